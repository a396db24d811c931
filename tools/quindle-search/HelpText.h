// The languages of quindle-search's help: English, the texts' own, and the window's others. The
// tool has no Qt, so its few texts carry their translations themselves.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace help {

// The languages besides English, in the order a TText takes them.
inline constexpr std::array<const char*, 3> kLanguages{"de", "es", "fr"};

// One text of the help in English and in each of kLanguages. The constructor takes them all, so
// that a text without its translations does not compile.
class TText {
public:
    consteval TText(const char* english, const char* german, const char* spanish,
                    const char* french)
        : fTexts{english, german, spanish, french} {}

    const char* English() const { return fTexts[0]; }
    // The text in the language of the user's messages.
    const char* Shown() const;
    // Shown with %1, %2... replaced by the arguments in their order, wherever the language puts
    // them.
    std::string Shown(std::initializer_list<std::string_view> arguments) const;

private:
    std::array<const char*, 1 + kLanguages.size()> fTexts;
};

} // namespace help
