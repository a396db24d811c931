// Small files and texts built to meet every rule of the reader: breaks, NUL, both cases,
// valid and invalid UTF-8 of every length, marks, UTF-16 in both byte orders, and texts that
// need decoding (U+FFFD, lone surrogates).
#pragma once

#include "Reference.h"
#include "engine/match/Pattern.h"

#include <cstddef>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace testing_support {

using namespace std::string_literals;

inline std::string Hex(std::string_view bytes) {
    std::ostringstream out;
    for (unsigned char b : bytes) {
        out << std::hex << (b < 16 ? "0" : "") << int(b) << ' ';
    }
    return out.str();
}

inline std::string Hex(std::u16string_view text) {
    std::ostringstream out;
    for (char16_t c : text) {
        out << std::hex << int(c) << ' ';
    }
    return out.str();
}

// Bytes chosen to meet every rule: breaks, NUL, both cases, the neighbours of the letters,
// valid and invalid UTF-8 of every length, and a mark's bytes in the middle of a file.
inline const std::vector<std::string> kByteAtoms = {"a",
                                                    "A",
                                                    "b",
                                                    "B",
                                                    "z",
                                                    "Z",
                                                    " ",
                                                    "@",
                                                    "`",
                                                    "[",
                                                    "{",
                                                    "\r",
                                                    "\n",
                                                    "\0"s,
                                                    "\xC3\xA9",
                                                    "\xC3\x89",
                                                    "\xC3",
                                                    "\xE2\x82",
                                                    "\xE2\x82\xAC",
                                                    "\xF0\x9F\x98\x80",
                                                    "\xF0\x9F",
                                                    "\xED\xA0\x80",
                                                    "\xFF",
                                                    "\x80",
                                                    "\xBF",
                                                    "\xEF\xBB\xBF",
                                                    "\xEF\xBF\xBD"};

inline const std::vector<char16_t> kUnitAtoms = {
    u'a',   u'A',   u'b',   u'B',   u' ',   u'@',   u'`',   u'\r',  u'\n', u'\0',
    0x00E9, 0x00C9, 0xD83D, 0xDE00, 0xFFFD, 0x6100, 0x0061, 0xFEFF, 0x4100};

struct TCase {
    std::string Bytes;
    std::u16string Text;
};

class TGenerator {
public:
    explicit TGenerator(unsigned seed) : fRandom(seed) {}

    TCase Next() {
        TCase c;
        const int kind = static_cast<int>(Pick(10));
        if (kind < 6) { // no mark, or a UTF-8 mark
            if (kind == 5) {
                c.Bytes = "\xEF\xBB\xBF";
            }
            const std::size_t atoms = Pick(Pick(4) == 0 ? 400 : 40);
            for (std::size_t i = 0; i < atoms; ++i) {
                c.Bytes += kByteAtoms[Pick(kByteAtoms.size())];
            }
        } else {
            const bool little = kind < 8;
            c.Bytes = little ? "\xFF\xFE" : "\xFE\xFF";
            const std::size_t units = Pick(Pick(4) == 0 ? 300 : 30);
            for (std::size_t i = 0; i < units; ++i) {
                const char16_t u = kUnitAtoms[Pick(kUnitAtoms.size())];
                const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
                c.Bytes += little ? std::string{lo, hi} : std::string{hi, lo};
            }
            if (Pick(4) == 0) {
                c.Bytes += 'x';
            }
        }
        c.Text = PickText(c.Bytes);
        return c;
    }

private:
    std::size_t Pick(std::size_t n) { return n == 0 ? 0 : fRandom() % n; }

    // Mostly a piece of the file's own text with its letters' case shuffled, so that matches
    // are common; sometimes a text made of atoms, which may be absent or unmatchable.
    std::u16string PickText(const std::string& bytes) {
        // After a UTF-8 mark, take the text from the lenient reading, so that files whose one
        // fault empties them still offer texts that would otherwise match.
        const bool mark = bytes.starts_with("\xEF\xBB\xBF");
        const std::u16string decoded = reference::Decode(mark ? bytes.substr(3) : bytes);
        std::u16string text;
        if (!decoded.empty() && Pick(4) != 0) {
            const std::size_t at = Pick(decoded.size());
            text = decoded.substr(at, 1 + Pick(6));
        } else {
            const std::size_t length = 1 + Pick(4);
            for (std::size_t i = 0; i < length; ++i) {
                text += kUnitAtoms[Pick(kUnitAtoms.size())];
            }
        }
        for (char16_t& u : text) {
            if (((u | 0x20) >= u'a' && (u | 0x20) <= u'z') && Pick(3) == 0) {
                u ^= 0x20;
            }
        }
        return text;
    }

    std::mt19937 fRandom;
};

// Lines of a, b, B and blanks, and a pattern over them whose matches are short, with what reaches
// across the seams of a line read a stretch at a time: look-behinds, word boundaries, anchors.
struct TPatternLinesCase {
    std::string Bytes;
    engine::ETextMode Mode;
    std::u16string Text;
};

inline TPatternLinesCase NextPatternLinesCase(std::mt19937& random) {
    static const std::vector<std::pair<engine::ETextMode, std::u16string>> patterns{
        {engine::ETextMode::RegularExpression, u"ab"},
        {engine::ETextMode::RegularExpression, u"\\bab\\b"},
        {engine::ETextMode::RegularExpression, u"a{1,3}b"},
        {engine::ETextMode::RegularExpression, u"b$"},
        {engine::ETextMode::RegularExpression, u"^ ?a"},
        {engine::ETextMode::RegularExpression, u"(?<=a)b "},
        {engine::ETextMode::RegularExpression, u"a.?b|\t"},
        {engine::ETextMode::WholeWord, u"ab"},
        {engine::ETextMode::WholeWord, u"B"},
    };
    TPatternLinesCase c;
    for (int line = 0, lines = 1 + static_cast<int>(random() % 3); line < lines; ++line) {
        for (int i = 0, length = static_cast<int>(random() % 120); i < length; ++i) {
            c.Bytes += "aab \tB"[random() % 6];
        }
        c.Bytes += '\n';
    }
    std::tie(c.Mode, c.Text) = patterns[random() % patterns.size()];
    return c;
}

} // namespace testing_support
