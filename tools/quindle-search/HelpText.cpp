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

} // namespace help
