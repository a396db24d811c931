/*
 * Builds the ordered list of message languages from environment variables read through a callback,
 * so the lookup can be replaced. The public function picks the locale and passes each candidate to
 * AddLocale, which appends to one shared vector. Order in that vector is preference, so the cut at
 * English comes last.
 */
#include "platform/Languages.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace platform {

namespace {

// An empty value counts as unset, so an empty LC_ALL falls through to LC_MESSAGES.
const char* Set(const TGetEnv& getEnv, const char* name) {
    const char* value = getEnv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

bool IsCLocale(std::string_view locale) {
    const std::string_view name = locale.substr(0, locale.find_first_of(".@"));
    return name == "C" || name == "POSIX";
}

// "de_AT.UTF-8@euro" gives "de_AT" and "de"; a name that is not a language gives nothing.
void AddLocale(std::string_view locale, std::vector<std::string>& languages) {
    const std::string_view name = locale.substr(0, locale.find_first_of(".@"));
    const std::string_view language = name.substr(0, name.find('_'));
    // Also drops empty list items, as in "de::fr", and "C".
    if (language.size() < 2 || language.size() > 3 ||
        !std::all_of(language.begin(), language.end(),
                     [](char c) { return c >= 'a' && c <= 'z'; })) {
        return;
    }
    // For plain "de" both names are equal, and the search drops the second.
    for (const std::string_view entry : {name, language}) {
        if (std::find(languages.begin(), languages.end(), entry) == languages.end()) {
            languages.emplace_back(entry);
        }
    }
}

} // namespace

std::vector<std::string> MessageLanguages(const TGetEnv& getEnv) {
    const char* locale = Set(getEnv, "LC_ALL");
    if (locale == nullptr) {
        locale = Set(getEnv, "LC_MESSAGES");
    }
    if (locale == nullptr) {
        locale = Set(getEnv, "LANG");
    }
    std::vector<std::string> languages;
    if (locale == nullptr || IsCLocale(locale)) {
        return languages;
    }
    if (const char* list = Set(getEnv, "LANGUAGE")) {
        std::string_view rest(list);
        while (!rest.empty()) {
            const std::size_t colon = std::min(rest.find(':'), rest.size());
            AddLocale(rest.substr(0, colon), languages);
            // The last item has no colon, so the clamp keeps the removal within the view: "fr"
            // removes 2, not 3.
            rest.remove_prefix(std::min(colon + 1, rest.size()));
        }
    }
    AddLocale(locale, languages);
    const auto english = std::find_if(languages.begin(), languages.end(), [](const std::string& l) {
        return l == "en" || l.starts_with("en_");
    });
    // Without an English entry this erases nothing; de, en, fr leaves de.
    languages.erase(english, languages.end());
    return languages;
}

std::vector<std::string> MessageLanguages() {
    return MessageLanguages([](const char* name) { return std::getenv(name); });
}

} // namespace platform
