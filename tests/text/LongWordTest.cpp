// A whole word longer than one compiled pattern may hold (a text field takes 32 767 characters):
// found exactly where a word of any length is, in a short line and in one of megabytes that is
// matched a stretch at a time. The answers come from a plain scan of the test's own, over
// characters whose class is beyond doubt (Python's \w agrees on each).
#include "engine/match/Pattern.h"
#include "engine/match/TextSearch.h"
#include "platform/Unicode.h"
#include "support/TempDir.h"
#include "support/TextReading.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using engine::ETextMode;
using engine::TPartMatch;
using engine::TTextPattern;

std::u16string Utf16(std::u32string_view text) {
    std::u16string units;
    for (const char32_t c : text) {
        if (c >= 0x10000) {
            units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(c));
        }
    }
    return units;
}

// 40 000 characters, a few of them non-ASCII letters and one outside the BMP in each round.
std::u16string LongWord() {
    const std::u32string round = U"abc\u00E9de\u0416fg\U0001D538hij7_k";
    std::u32string word;
    for (std::size_t i = 0; i < 40000; ++i) {
        word.push_back(round[i % round.size()]);
    }
    return Utf16(word + U"z");
}

std::u16string UpperAscii(std::u16string text) {
    for (char16_t& c : text) {
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - u'a' + u'A');
        }
    }
    return text;
}

// Word characters among those the lines hold: letters, digits, _, and the test's non-ASCII
// letters; space and the punctuation used are not.
bool IsWordCharacter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') ||
           c == U'_' || c == U'\u00E9' || c == U'\u0416' || c == U'\U0001D538';
}

bool WordBefore(std::u16string_view line, std::size_t at) {
    if (at == 0) {
        return false;
    }
    const char16_t last = line[at - 1];
    if (last >= 0xDC00 && last < 0xE000 && at >= 2) {
        return IsWordCharacter(0x10000 + ((static_cast<char32_t>(line[at - 2]) - 0xD800) << 10) +
                               (last - 0xDC00));
    }
    return IsWordCharacter(last);
}

bool WordAfter(std::u16string_view line, std::size_t at) {
    if (at >= line.size()) {
        return false;
    }
    const char16_t first = line[at];
    if (first >= 0xD800 && first < 0xDC00 && at + 1 < line.size()) {
        return IsWordCharacter(0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10) +
                               (line[at + 1] - 0xDC00));
    }
    return IsWordCharacter(first);
}

// Every place where the word stands whole, left to right (a word cannot overlap itself whole).
std::vector<engine::TSpan> ReferenceSpans(std::u16string_view line, std::u16string_view word,
                                          bool caseSensitive) {
    const std::u16string subject =
        caseSensitive ? std::u16string(line) : UpperAscii(std::u16string(line));
    const std::u16string needle =
        caseSensitive ? std::u16string(word) : UpperAscii(std::u16string(word));
    std::vector<engine::TSpan> spans;
    for (std::size_t at = subject.find(needle); at != std::u16string::npos;
         at = subject.find(needle, at + 1)) {
        if (!WordBefore(subject, at) && !WordAfter(subject, at + needle.size())) {
            spans.push_back({at, at + needle.size()});
        }
    }
    return spans;
}

struct TCase {
    const char* What;
    std::u16string Word;
    std::u16string Line;
    bool CaseSensitive;
};

std::vector<TCase> Cases() {
    const std::u16string word = LongWord();
    const std::u16string pair = Utf16(U"\U0001D538");
    // A word whose head, as far as one pattern holds, would end within a surrogate pair.
    const std::u16string split = std::u16string(4095, u'a') + pair + u"bc";
    std::u16string changed = word;
    std::size_t far = 30000;
    while (changed[far] < u'a' || changed[far] > u'z') {
        ++far;
    }
    changed[far] = changed[far] == u'a' ? u'b' : u'a';
    return {
        {"alone", word, word, true},
        {"between punctuation", word, u"say " + word + u".", true},
        {"a letter before", word, u"x" + word + u" ", true},
        {"_ after", word, u" " + word + u"_", true},
        {"a letter outside the BMP before", word, pair + word + u" ", true},
        {"a letter outside the BMP after", word, u"(" + word + pair, true},
        {"a non-ASCII letter after", word, u"(" + word + u"\u00E9", true},
        {"other case, ignored", word, u"(" + UpperAscii(word) + u")", false},
        {"other case, heeded", word, u"(" + UpperAscii(word) + u")", true},
        {"glued, then whole", word, u"x" + word + u" " + word + u".", true},
        {"the word cut short", word, u" " + word.substr(0, word.size() - 1) + u" ", true},
        {"a character changed far in", word, u" " + changed + u" ", true},
        {"the head split at a pair, whole", split, u" " + split + u" ", true},
        {"the head split at a pair, glued", split, u" " + split + u"d", true},
    };
}

std::string Name(const TCase& c) {
    return std::string(c.What) + (c.CaseSensitive ? " (case heeded)" : " (case ignored)");
}

TEST(LongWholeWord, InAShortLine) {
    for (const TCase& c : Cases()) {
        const TTextPattern pattern(c.Word, ETextMode::WholeWord, c.CaseSensitive);
        const std::vector<engine::TSpan> expected = ReferenceSpans(c.Line, c.Word, c.CaseSensitive);
        EXPECT_EQ(pattern.Matches(c.Line), !expected.empty()) << Name(c);
        const std::vector<engine::TSpan> spans = pattern.Spans(c.Line);
        ASSERT_EQ(spans.size(), expected.size()) << Name(c);
        for (std::size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].Start, expected[i].Start) << Name(c);
            EXPECT_EQ(spans[i].End, expected[i].End) << Name(c);
        }
        // The line's parts as they arrive: a match is given only once nothing that follows can
        // change it, and nothing is passed over that may still start one.
        for (std::size_t cut = 0; cut <= c.Line.size();
             cut += cut + 997 < c.Line.size() ? 997 : 1) {
            // Parts that end within a surrogate pair are left out: PCRE2 takes the lone half at
            // the end for an invalid unit, with a word of any length.
            if (cut > 0 && c.Line[cut - 1] >= 0xD800 && c.Line[cut - 1] < 0xDC00) {
                continue;
            }
            const std::u16string_view part = std::u16string_view(c.Line).substr(0, cut);
            const TPartMatch found = pattern.FirstIn(part, 0, true, TTextPattern::EPartEnd::More);
            const std::string where = Name(c) + " cut at " + std::to_string(cut);
            if (!expected.empty() && expected[0].End < cut) {
                ASSERT_EQ(found.Kind, TPartMatch::Match) << where;
            }
            if (found.Kind == TPartMatch::Match) {
                ASSERT_FALSE(expected.empty()) << where;
                EXPECT_EQ(found.Span.Start, expected[0].Start) << where;
                EXPECT_EQ(found.Span.End, expected[0].End) << where;
            } else if (found.Kind == TPartMatch::Undecided) {
                EXPECT_TRUE(expected.empty() || expected[0].Start >= found.Span.Start) << where;
            } else if (!expected.empty()) {
                EXPECT_GE(expected[0].Start, cut) << where;
            }
        }
    }
}

// Lines of some 6 MB, so that the word is found in a stretch that slides, read in small pieces
// (the word spans many) and in the search's own.
TEST(LongWholeWord, InALineOfMegabytes) {
    std::u16string filler;
    while (filler.size() < std::size_t{3} * 1024 * 1024) {
        filler += u"lorem ipsum dolor ";
    }
    testing_support::TTempDir dir;
    for (const TCase& c : Cases()) {
        const std::u16string line = filler + c.Line + u" " + filler;
        const bool expected = !ReferenceSpans(line, c.Word, c.CaseSensitive).empty();
        const auto pattern =
            std::make_shared<const TTextPattern>(c.Word, ETextMode::WholeWord, c.CaseSensitive);
        EXPECT_EQ(pattern->Matches(line), expected) << Name(c);
        const std::string path =
            dir.Write("line", platform::unicode::Utf16ToUtf8(line) + "\nlast line\n");
        for (const std::size_t chunk : {std::size_t{4096}, engine::TStreamScanner::kDefaultChunk}) {
            engine::TTextMatcher matcher(u"x", c.CaseSensitive, chunk, pattern);
            EXPECT_EQ(testing_support::FileContains(matcher, path), expected)
                << Name(c) << " chunk " << chunk;
        }
    }
}

} // namespace
