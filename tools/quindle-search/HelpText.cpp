/*
 * Picks the language of the help on the first call of Shown() and keeps it for the rest of the
 * run. Each text is then looked up with that same index, and the overload with arguments fills in
 * the placeholders.
 */
#include "HelpText.h"

#include "platform/Languages.h"

#include <algorithm>
#include <string>

namespace help {

namespace {

// 0 for English, else 1 + the place in kLanguages of the first of the user's languages that the
// help is written in.
std::size_t Chosen() {
    for (const std::string& language : platform::MessageLanguages()) {
        const auto* found = std::find(kLanguages.begin(), kLanguages.end(), language);
        if (found != kLanguages.end()) {
            return 1 + static_cast<std::size_t>(found - kLanguages.begin());
        }
    }
    return 0;
}

} // namespace

const char* TText::Shown() const {
    static const std::size_t chosen = Chosen();
    return fTexts[chosen];
}

std::string TText::Shown(std::initializer_list<std::string_view> arguments) const {
    const std::string_view text = Shown();
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // %1 means index 0. A % without a digit from 1 to 9 behind it, or with a number beyond the
        // arguments, is copied as it stands. Inserted arguments are not scanned for placeholders.
        const std::size_t number =
            i + 1 < text.size() && text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9'
                ? static_cast<std::size_t>(text[i + 1] - '1')
                : arguments.size();
        if (number < arguments.size()) {
            shown += arguments.begin()[number];
            ++i;
        } else {
            shown += text[i];
        }
    }
    return shown;
}

} // namespace help
