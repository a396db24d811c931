// The walk's matcher reads, searches and stops on raw bytes, or on units decoded chunk by chunk;
// it must answer exactly as decoding the whole file, splitting it into lines and matching each
// line would.
#include "Generator.h"
#include "Reference.h"
#include "engine/match/Pattern.h"
#include "engine/match/TextSearch.h"
#include "engine/text/StreamScan.h"
#include "support/TempDir.h"
#include "support/TextReading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace std::string_literals;

namespace {

using testing_support::Hex;
using testing_support::TCase;
using testing_support::TGenerator;
using testing_support::TTempDir;

TEST(FastPath, AgreesWithDecodingSplittingAndMatching) {
    TTempDir dir;
    const std::string path = dir.Path("f");
    TGenerator generator(20261215);
    int failures = 0;
    for (int round = 0; round < 4000 && failures < 5; ++round) {
        const TCase c = generator.Next();
        dir.Write("f", c.Bytes);
        for (bool caseSensitive : {true, false}) {
            const bool expected = reference::Contains(c.Bytes, c.Text, caseSensitive);
            // Small chunks put every seam between reads somewhere inside a match.
            for (std::size_t chunk : {4, 5, 7, 33, 64, 256 * 1024}) {
                engine::TTextMatcher matcher(c.Text, caseSensitive, chunk);
                if (testing_support::FileContains(matcher, path) != expected) {
                    ++failures;
                    ADD_FAILURE() << "bytes: " << Hex(c.Bytes) << "\ntext: " << Hex(c.Text)
                                  << "\ncase-sensitive: " << caseSensitive << " chunk: " << chunk
                                  << " expected: " << expected;
                    break;
                }
            }
        }
    }
}

// A piece of text as a regular expression that matches exactly it: punctuation escaped with a
// backslash, so that the pattern keeps a literal the byte search can look for first.
std::u16string Escaped(std::u16string_view text) {
    std::u16string pattern;
    for (const char16_t c : text) {
        if (c < 0x80 && !std::isalnum(c)) {
            if (c < 0x20) {
                const char* hex = "0123456789ABCDEF";
                pattern += u"\\x{";
                pattern += static_cast<char16_t>(hex[c >> 4]);
                pattern += static_cast<char16_t>(hex[c & 15]);
                pattern += u'}';
                continue;
            }
            pattern += u'\\';
        }
        pattern += c;
    }
    return pattern;
}

// The patterns tried on a case: the text as a whole word, and regular expressions made around
// the text, with and without a literal to search for first, with anchors, sets and repeats.
std::vector<std::pair<engine::ETextMode, std::u16string>> PatternsFor(const std::u16string& text) {
    const std::u16string x = Escaped(text);
    using engine::ETextMode;
    return {{ETextMode::WholeWord, text},
            {ETextMode::RegularExpression, x},
            {ETextMode::RegularExpression, u"^" + x},
            {ETextMode::RegularExpression, x + u"$"},
            {ETextMode::RegularExpression, x + u"+[ab]"},
            {ETextMode::RegularExpression, u"(?:a|b)" + x},
            {ETextMode::RegularExpression, x + u"|\\x{E9}"},
            {ETextMode::RegularExpression, u"[aA]" + x + u".?z"},
            {ETextMode::RegularExpression, u"^.{0,3}$"},
            {ETextMode::RegularExpression, u"\\bb"}};
}

// Patterns read lines whole: the byte search finds a literal and only its line is decoded and
// matched; the answer must be that of matching every decoded line.
TEST(FastPath, PatternsAgreeWithMatchingEveryLine) {
    TTempDir dir;
    const std::string path = dir.Path("f");
    TGenerator generator(20261216);
    int failures = 0;
    for (int round = 0; round < 500 && failures < 5; ++round) {
        const TCase c = generator.Next();
        dir.Write("f", c.Bytes);
        const std::vector<std::u16string> lines = reference::Lines(c.Bytes);
        for (bool caseSensitive : {true, false}) {
            for (const auto& [mode, text] : PatternsFor(c.Text)) {
                std::shared_ptr<const engine::TTextPattern> pattern;
                try {
                    pattern =
                        std::make_shared<const engine::TTextPattern>(text, mode, caseSensitive);
                } catch (const engine::EPatternError&) {
                    continue; // an unpaired surrogate, which no pattern may hold
                }
                const bool expected =
                    std::any_of(lines.begin(), lines.end(),
                                [&](const std::u16string& line) { return pattern->Matches(line); });
                for (std::size_t chunk : {4, 7, 64, 256 * 1024}) {
                    engine::TTextMatcher matcher(text, caseSensitive, chunk, pattern);
                    if (testing_support::FileContains(matcher, path) != expected) {
                        ++failures;
                        ADD_FAILURE()
                            << "bytes: " << Hex(c.Bytes) << "\npattern: " << Hex(text) << " mode "
                            << static_cast<int>(mode) << "\ncase-sensitive: " << caseSensitive
                            << " chunk: " << chunk << " expected: " << expected;
                        break;
                    }
                }
            }
        }
    }
}

// Lines longer than four chunks are matched a stretch at a time as they are read, with or without
// a literal to look for first, in UTF-8 with and without a mark and in UTF-16: the answer must be
// that of matching each whole line, also where a match is longer than a chunk or needs the line's
// end to be decided.
TEST(FastPath, PatternsOverLongLinesAgreeWithWholeLines) {
    const std::vector<std::pair<engine::ETextMode, std::u16string>> longMatches{
        {engine::ETextMode::RegularExpression, u"a[^\t]*B"},
        {engine::ETextMode::RegularExpression, u"^a.*b$"},
        {engine::ETextMode::RegularExpression, u"(?<=\t)[ab ]{9,}B"},
        {engine::ETextMode::RegularExpression, u"(?:ab|b ){4}"},
    };
    std::mt19937 random(29);
    int failures = 0;
    for (int round = 0; round < 3000 && failures < 5; ++round) {
        testing_support::TPatternLinesCase c = testing_support::NextPatternLinesCase(random);
        if (random() % 3 == 0) {
            std::tie(c.Mode, c.Text) = longMatches[random() % longMatches.size()];
        }
        const bool caseSensitive = random() % 2 == 0;
        const auto pattern =
            std::make_shared<const engine::TTextPattern>(c.Text, c.Mode, caseSensitive);
        const std::vector<std::u16string> lines = reference::Lines(c.Bytes);
        const bool expected = std::any_of(lines.begin(), lines.end(),
                                          [&](const auto& line) { return pattern->Matches(line); });
        std::string bytes = c.Bytes;
        switch (random() % 3) {
        case 0:
            bytes = "\xEF\xBB\xBF" + bytes;
            break;
        case 1:
            bytes = "\xFF\xFE";
            for (const char b : c.Bytes) {
                bytes += std::string{b, '\0'};
            }
            break;
        default:
            break;
        }
        const engine::TPreparedText text(c.Text, caseSensitive, pattern);
        for (std::size_t chunk : {4, 5, 11}) {
            engine::TStreamScanner scanner(chunk);
            if (scanner.Contains(text, testing_support::ReadingOf(bytes), -1) != expected) {
                ++failures;
                ADD_FAILURE() << "bytes: " << Hex(bytes) << "\npattern: " << Hex(c.Text)
                              << "\ncase-sensitive: " << caseSensitive << " chunk: " << chunk
                              << " expected: " << expected;
                break;
            }
        }
    }
}

// Reads that return fewer bytes than asked, down to one, as a pipe or a network file system
// may: the scan must not depend on how the bytes arrive.
TEST(FastPath, AgreesWhateverTheReadSizes) {
    TGenerator generator(7);
    std::mt19937 random(11);
    engine::TStreamScanner scanner(64);
    int failures = 0;
    for (int round = 0; round < 3000 && failures < 5; ++round) {
        const TCase c = generator.Next();
        for (bool caseSensitive : {true, false}) {
            const engine::TPreparedText text(c.Text, caseSensitive);
            std::size_t offset = 0;
            const engine::TReadFn read = [&](char* buffer, std::size_t size) {
                const std::size_t most = std::min(size, c.Bytes.size() - offset);
                const std::size_t got = std::min<std::size_t>(most, 1 + random() % 9);
                std::memcpy(buffer, c.Bytes.data() + offset, got);
                offset += got;
                return got;
            };
            const bool expected = reference::Contains(c.Bytes, c.Text, caseSensitive);
            if (scanner.Contains(text, read, -1) != expected) {
                ++failures;
                ADD_FAILURE() << "bytes: " << Hex(c.Bytes) << "\ntext: " << Hex(c.Text)
                              << "\ncase-sensitive: " << caseSensitive << " expected: " << expected;
            }
        }
    }
}

// A match placed on each side of the default read size, in a file of each encoding.
TEST(FastPath, FindsTheTextAcrossTheDefaultSeam) {
    TTempDir dir;
    constexpr std::size_t kSeam = std::size_t{256} * 1024;
    for (std::size_t shift = 0; shift <= 8; ++shift) {
        std::string utf8(kSeam - shift, 'x');
        utf8 += "Needle\xC3\xA9";
        utf8 += std::string(20, 'y');
        const std::string path = dir.Write("utf8", utf8);
        engine::TTextMatcher caseless(u"nEEDLE\u00E9", false);
        EXPECT_TRUE(testing_support::FileContains(caseless, path)) << shift;
        engine::TTextMatcher cased(u"nEEDLE\u00E9", true);
        EXPECT_FALSE(testing_support::FileContains(cased, path)) << shift;

        std::string utf16 = "\xFF\xFE";
        for (char ch : utf8) {
            utf16 += std::string{ch == '\xC3' ? '\xE9' : ch, '\0'};
        }
        utf16.erase(utf16.find("\xA9\0"s), 2);
        const std::string path16 = dir.Write("utf16", utf16.substr(0, utf16.size() - shift % 2));
        EXPECT_TRUE(testing_support::FileContains(caseless, path16)) << shift;
    }
}

} // namespace
