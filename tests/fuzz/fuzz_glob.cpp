// Fuzzer for the wildcard translation: whatever the pattern, it becomes a regular expression that
// PCRE2 compiles (or is refused for a range out of order, at a '['), and matching any name ends
// without an error. Two answers are checked that need no reading of sets: a pattern without *, ?
// and [ matches exactly the names equal to it with A-Z and a-z equated, and a pattern of n
// question marks exactly the names of n characters. What sets mean is compared with Python's
// fnmatch in GlobTest.
//
// Input: one byte giving the pattern's length in symbols, that many symbol bytes, then the name's
// symbol bytes; each byte is mapped onto a small alphabet of the characters that mean something
// in a pattern and the characters that are easy to mishandle.
#include "engine/match/Pattern.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Pattern characters, letters in both cases and their non-ASCII partners under Unicode folding
// (which names must not use), a line break, a pair and lone surrogates.
const std::u16string kAlphabet[] = {
    u"*",      u"?",      u"[",      u"]",  u"!",          u"^",      u"-",      u"\\",
    u"a",      u"A",      u"k",      u"K",  u"z",          u"Z",      u"_",      u"`",
    u"\u212A", u"\u00E9", u"\u00C9", u"\n", u"\U0001F600", u"\xD800", u"\xDC00", u"."};

std::u16string Symbols(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    for (std::size_t i = 0; i < size; ++i) {
        text += kAlphabet[data[i] % (sizeof kAlphabet / sizeof kAlphabet[0])];
    }
    return text;
}

std::size_t Characters(std::u16string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool high = text[i] >= 0xD800 && text[i] < 0xDC00;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            ++i;
        }
        ++count;
    }
    return count;
}

// A surrogate that is not half of a pair: in no name decoded from UTF-8.
bool HasLoneSurrogate(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool high = text[i] >= 0xD800 && text[i] < 0xDC00;
        const bool low = text[i] >= 0xDC00 && text[i] < 0xE000;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            ++i;
        } else if (high || low) {
            return true;
        }
    }
    return false;
}

[[noreturn]] void Fail(const char* what, const std::u16string& glob, const std::u16string& name) {
    std::fprintf(stderr, "%s: glob \"%s\", name \"%s\"\n", what,
                 platform::unicode::Utf16ToUtf8(glob).c_str(),
                 platform::unicode::Utf16ToUtf8(name).c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::size_t globLength = std::min<std::size_t>(data[0], size - 1);
    const std::u16string glob = Symbols(data + 1, globLength);
    const std::u16string name = Symbols(data + 1 + globLength, size - 1 - globLength);

    std::optional<engine::TNamePattern> pattern;
    try {
        pattern.emplace(glob, engine::ENameMode::Wildcards);
    } catch (const engine::EPatternError& error) {
        // Only a set can be refused, and it is named by its '['.
        if (error.Offset() >= glob.size() || glob[error.Offset()] != u'[' ||
            error.Problem().find("out of order") == std::string::npos) {
            Fail(error.what(), glob, name);
        }
        return 0;
    }
    bool matches = false;
    try {
        matches = pattern->Matches(name);
    } catch (const std::exception& error) {
        Fail(error.what(), glob, name);
    }

    if (HasLoneSurrogate(glob) || HasLoneSurrogate(name)) {
        return 0;
    }
    if (glob.find_first_of(u"*?[") == std::u16string::npos) {
        const bool equal = engine::UpperCaseAscii(glob) == engine::UpperCaseAscii(name);
        if (matches != equal) {
            Fail("a plain pattern differs from the name compared", glob, name);
        }
    }
    if (glob.find_first_not_of(u'?') == std::u16string::npos) {
        if (matches != (Characters(name) == glob.size())) {
            Fail("question marks differ from the name's characters", glob, name);
        }
    }
    return 0;
}
