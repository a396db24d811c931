// The pattern modes of the name and the text: what matches in each, what a bad pattern says, and
// that a pattern that backtracks without end costs one file, not the search.
#include "engine/match/Pattern.h"
#include "engine/match/TextSearch.h"
#include "engine/preview/Preview.h"
#include "support/TempDir.h"
#include "support/TextReading.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using engine::ENameMode;
using engine::ETextMode;

struct TTextRow {
    std::optional<ETextMode> Mode; // none: Contains, through the search's scan
    std::u16string Pattern;
    bool CaseSensitive;
    std::u16string Line;
    bool Matches;
};

TEST(Pattern, TextModes) {
    const std::vector<TTextRow> rows = {
        // Contains, as it always was: A-Z folded only, no pattern characters.
        {std::nullopt, u"needle", false, u"a NEEDLE here", true},
        {std::nullopt, u"needle", true, u"a NEEDLE here", false},
        {std::nullopt, u"n.e", false, u"nee", false},
        {std::nullopt, u"\u00E9", false, u"\u00C9", false},
        // Whole word: bounded by non-word characters, word characters in Unicode.
        {ETextMode::WholeWord, u"cat", false, u"the cat sat", true},
        {ETextMode::WholeWord, u"cat", false, u"CAT", true},
        {ETextMode::WholeWord, u"cat", true, u"CAT", false},
        {ETextMode::WholeWord, u"cat", false, u"concat", false},
        {ETextMode::WholeWord, u"cat", false, u"cats", false},
        {ETextMode::WholeWord, u"cat", false, u"cat_1", false},
        {ETextMode::WholeWord, u"cat", false, u"cat2", false},
        {ETextMode::WholeWord, u"cat", false, u"(cat)", true},
        {ETextMode::WholeWord, u"cat", false, u"\u00E9cat", false},
        {ETextMode::WholeWord, u"cat", false, u"cat\u0416", false},
        {ETextMode::WholeWord, u"cat", false, u"concat cat", true},
        {ETextMode::WholeWord, u"a.b", false, u"a.b", true},
        {ETextMode::WholeWord, u"a.b", false, u"axb", false},
        {ETextMode::WholeWord, u"-x", false, u"a -x b", true},
        {ETextMode::WholeWord, u"\u00E9t\u00E9", false, u"un \u00E9t\u00E9 chaud", true},
        {ETextMode::WholeWord, u"\u00E9t\u00E9", false, u"\u00C9T\u00C9", false},
        // Regular expressions, within one line; Case Sensitive applies.
        {ETextMode::RegularExpression, u"fn_[a-z]+_init", true, u"call fn_uart_init();", true},
        {ETextMode::RegularExpression, u"fn_[a-z]+_init", true, u"fn_UART_init", false},
        {ETextMode::RegularExpression, u"fn_[a-z]+_init", false, u"FN_UART_INIT", true},
        {ETextMode::RegularExpression, u"[0-9]{4}-[0-9]{2}-[0-9]{2}", true, u"on 2026-12-15.",
         true},
        {ETextMode::RegularExpression, u"^abc$", true, u"abc", true},
        {ETextMode::RegularExpression, u"^abc$", true, u"abcd", false},
        {ETextMode::RegularExpression, u"\\bcat\\b", true, u"\u00E9cat", false},
        {ETextMode::RegularExpression, u"caf\u00E9", false, u"CAF\u00C9", true},
        {ETextMode::RegularExpression, u"a.c", true, u"a\U0001F600c", true},
        {ETextMode::RegularExpression, u"x|y", true, u"y", true},
        // An unpaired surrogate in a line matches nothing and fails nothing.
        {ETextMode::RegularExpression, u"b", true, std::u16string{u'a', 0xD800, u'b'}, true},
    };
    for (const TTextRow& row : rows) {
        bool matches = false;
        if (!row.Mode) {
            matches = testing_support::LineMatches(row.Line, row.Pattern, row.CaseSensitive);
        } else {
            const engine::TTextPattern pattern(row.Pattern, *row.Mode, row.CaseSensitive);
            matches = pattern.Matches(row.Line);
        }
        EXPECT_EQ(matches, row.Matches)
            << testing::PrintToString(std::string(row.Pattern.begin(), row.Pattern.end()))
            << " mode " << (row.Mode ? static_cast<int>(*row.Mode) : -1) << " case-sensitive "
            << row.CaseSensitive;
    }
}

struct TNameRow {
    std::optional<ENameMode> Mode; // none: the walk's Contains filter, tested with the search
    std::u16string Pattern;
    std::u16string Name;
    bool Matches;
};

TEST(Pattern, NameModes) {
    const std::vector<TNameRow> rows = {
        {ENameMode::Wildcards, u"*.txt", u"notes.txt", true},
        {ENameMode::Wildcards, u"*.txt", u"notes.txt.bak", false},
        {ENameMode::Wildcards, u"*.txt", u"NOTES.TXT", true},
        {ENameMode::Wildcards, u"*.txt", u".txt", true},
        {ENameMode::Wildcards, u"?.c", u"a.c", true},
        {ENameMode::Wildcards, u"?.c", u"ab.c", false},
        {ENameMode::Wildcards, u"?.c", u"\u00E9.c", true},
        {ENameMode::Wildcards, u"[ab]*", u"Beta", true},
        {ENameMode::Wildcards, u"[!ab]*", u"beta", false},
        {ENameMode::Wildcards, u"[^ab]*", u"gamma", true},
        {ENameMode::Wildcards, u"[^ab]*", u"beta", false},
        {ENameMode::Wildcards, u"file[0-9].log", u"file7.log", true},
        {ENameMode::Wildcards, u"file[0-9].log", u"fileX.log", false},
        {ENameMode::Wildcards, u"[]]x", u"]x", true},
        {ENameMode::Wildcards, u"a[b", u"a[b", true},
        {ENameMode::Wildcards, u"a+b(c)", u"a+b(c)", true},
        {ENameMode::Wildcards, u"report", u"annual report", false},
        {ENameMode::Wildcards, u"\u00E9*", u"\u00C9t\u00E9", false},
        {ENameMode::Wildcards, u"*", u"line\nbreak", true},
        {ENameMode::RegularExpression, u"\\.txt$", u"a.TXT", true},
        {ENameMode::RegularExpression, u"\\.txt$", u"a.txt.bak", false},
        {ENameMode::RegularExpression, u"^re", u"README", true},
        {ENameMode::RegularExpression, u"port", u"report.pdf", true},
        {ENameMode::RegularExpression, u"\u00E9", u"\u00C9", false},
        {ENameMode::RegularExpression, u"^[0-9]+$", u"2026", true},
    };
    for (const TNameRow& row : rows) {
        const engine::TNamePattern pattern(row.Pattern, *row.Mode);
        EXPECT_EQ(pattern.Matches(row.Name), row.Matches)
            << testing::PrintToString(std::string(row.Pattern.begin(), row.Pattern.end())) << " "
            << testing::PrintToString(std::string(row.Name.begin(), row.Name.end()));
    }
}

// A pattern that cannot be compiled says what is wrong and where, before anything is read.
TEST(Pattern, BadPatternsNameTheProblemAndItsPlace) {
    struct TRow {
        std::optional<ETextMode> Text;
        std::optional<ENameMode> Name;
        std::u16string Pattern;
        std::size_t Offset;
        std::string Problem; // a piece of the problem's text
    };
    const std::vector<TRow> rows = {
        {ETextMode::RegularExpression, {}, u"fn_(init", 8, "missing closing parenthesis"},
        {ETextMode::RegularExpression, {}, u"ab[cd", 5, "missing terminating ]"},
        {ETextMode::RegularExpression, {}, u"x{2,1}", 5, "out of order"},
        {ETextMode::RegularExpression, {}, u"*a", 0, "quantifier does not follow"},
        {{}, ENameMode::RegularExpression, u"a)", 1, "closing parenthesis"},
        {{}, ENameMode::Wildcards, u"ab[z-a]", 2, "out of order"},
    };
    for (const TRow& row : rows) {
        try {
            if (row.Text) {
                engine::TTextPattern pattern(row.Pattern, *row.Text, true);
            } else {
                engine::TNamePattern pattern(row.Pattern, *row.Name);
            }
            ADD_FAILURE() << "no error for " << row.Problem;
        } catch (const engine::EPatternError& error) {
            EXPECT_EQ(error.Offset(), row.Offset) << error.what();
            EXPECT_NE(error.Problem().find(row.Problem), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(" at character "), std::string::npos);
        }
    }
}

// Only a literal that every match holds may be searched for first; the differential test
// checks that the answers stay the same, this that the short-cut is taken where it should be.
TEST(Pattern, RequiredLiteral) {
    struct TRow {
        ETextMode Mode;
        std::u16string Pattern;
        bool CaseSensitive;
        std::string Literal;
    };
    const std::vector<TRow> rows = {
        {ETextMode::WholeWord, u"needle", false, "needle"},
        {ETextMode::RegularExpression, u"fn_[a-z]+_init", true, "_init"},
        {ETextMode::RegularExpression, u"[0-9]{4}-[0-9]{2}", true, "-"},
        {ETextMode::RegularExpression, u"[0-9]+", true, ""},
        {ETextMode::RegularExpression, u"abc|def", true, ""},
        {ETextMode::RegularExpression, u"abcd?e", true, "abc"},
        {ETextMode::RegularExpression, u"abx*", true, "ab"},
        {ETextMode::RegularExpression, u"ab+c", true, "ab"},
        {ETextMode::RegularExpression, u"a\\.b\\w", true, "a.b"},
        {ETextMode::RegularExpression, u"(?i)needle", true, ""},
        {ETextMode::RegularExpression, u"(x)needle", true, "needle"},
        {ETextMode::RegularExpression, u"task", false, "ta"},
        {ETextMode::RegularExpression, u"caf\u00E9s", true, "caf\xC3\xA9s"},
        {ETextMode::RegularExpression, u"caf\u00E9s", false, "caf"},
        // An escape's operand is no literal text, whatever it looks like.
        {ETextMode::RegularExpression, u"\\x41BC", true, "BC"},
        {ETextMode::RegularExpression, u"\\x{41}BC", true, "BC"},
        {ETextMode::RegularExpression, u"\\101BC", true, "BC"},
        {ETextMode::RegularExpression, u"\\cABC", true, "BC"},
        {ETextMode::RegularExpression, u"\\p{Lu}xyz\\pLq", true, "xyz"},
        {ETextMode::RegularExpression, u"(a)\\g1bcd", true, "bcd"},
        {ETextMode::RegularExpression, u"a\\.+b", true, "a."},
        {ETextMode::RegularExpression, u"ab\\Qcd\\E", true, ""},
        {ETextMode::RegularExpression, u"abc(?x)d", true, ""},
    };
    for (const TRow& row : rows) {
        const engine::TTextPattern pattern(row.Pattern, row.Mode, row.CaseSensitive);
        EXPECT_EQ(pattern.RequiredLiteral(), row.Literal)
            << std::string(row.Pattern.begin(), row.Pattern.end());
        EXPECT_EQ(pattern.LiteralFolds(), !row.CaseSensitive);
    }
}

std::string Quoted(const std::string& arg) {
    std::string quoted = "'";
    for (const char c : arg) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// How many lines of the file grep -P finds the pattern in: the independent answer.
int GrepCount(const std::string& pattern, const std::string& path) {
    const std::string command =
        "LC_ALL=C.UTF-8 grep -c -P -e " + Quoted(pattern) + " " + Quoted(path);
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    int count = -1;
    if (std::fscanf(pipe, "%d", &count) != 1) {
        count = -1;
    }
    ::pclose(pipe);
    return count;
}

// A pattern that can match nothing matches a line wherever it matches at all, empty or not, as
// grep -P says: in short lines, in one line of megabytes that is matched a stretch at a time,
// and in the preview, which lists such a line though it marks nothing in it.
TEST(Pattern, APatternThatCanMatchNothingMatchesAsGrepSays) {
    testing_support::TTempDir dir;
    const std::size_t huge = std::size_t{3} * 1024 * 1024;
    std::string words;
    while (words.size() < huge) {
        words += "lorem ipsum dolor ";
    }
    const std::vector<std::string> files{
        dir.Write("short", "abc\n\n-- --\nsay x\n"),
        dir.Write("words", words + "\n"),
        dir.Write("dashes", std::string(huge, '-') + "\n"),
        dir.Write("dashes-x", std::string(huge, '-') + "x"),
    };
    const std::vector<std::string> patterns{"c?",     "q*",  "\\b", "\\B",   "(?=x)",
                                            "(?=zz)", "x*$", "^",   "(?<=x)"};
    for (const std::string& text : patterns) {
        const std::u16string text16(text.begin(), text.end());
        const engine::TTextPattern pattern(text16, engine::ETextMode::RegularExpression, true);
        const auto shared = std::make_shared<const engine::TTextPattern>(
            text16, engine::ETextMode::RegularExpression, true);
        for (const std::string& path : files) {
            const int lines = GrepCount(text, path);
            ASSERT_GE(lines, 0) << text << " " << path;
            for (const std::size_t chunk : {std::size_t{256} * 1024, std::size_t{4096}}) {
                engine::TTextMatcher matcher(u"x", true, chunk, shared);
                EXPECT_EQ(testing_support::FileContains(matcher, path), lines > 0)
                    << text << " " << path << " chunk " << chunk;
            }
            const engine::TPreview preview =
                engine::BuildPreview(path, text16, true, -1, nullptr, {}, &pattern);
            EXPECT_EQ(preview.MatchCount(), lines) << text << " " << path;
        }
    }
}

// A match that may run on past all that a search holds of one line (^lorem.*tail$ decides only
// at the line's end): within that the answer is exact, beyond it the file is reported with the
// reason instead of held whole or guessed at.
TEST(Pattern, AMatchLongerThanALineHeldIsReportedNotGuessed) {
    const engine::TTextPattern pattern(u"^lorem.*tail$", engine::ETextMode::RegularExpression,
                                       true);
    const std::size_t most = std::size_t{64} * 1024;
    for (const std::size_t length : {most / 2, 2 * most}) {
        const std::u16string line = u"lorem" + std::u16string(length, u'x') + u"tail";
        engine::TPatternPieces pieces(pattern, 1024, engine::TPatternPieces::EFull::Hold, most);
        std::optional<engine::TSpan> found;
        bool reported = false;
        try {
            for (std::size_t at = 0; at < line.size() && !found; at += 4096) {
                const std::u16string_view piece = std::u16string_view(line).substr(at, 4096);
                found = pieces.Add(piece, at + piece.size() < line.size());
            }
        } catch (const engine::ELongMatch& error) {
            reported = true;
            EXPECT_NE(error.Reason().find("too long for the pattern"), std::string::npos);
        }
        EXPECT_EQ(reported, length > most) << length;
        EXPECT_EQ(found.has_value(), length < most) << length;
        if (found) {
            EXPECT_EQ(found->Start, 0u);
            EXPECT_EQ(found->End, line.size());
        }
    }
    // Through a search, with what it holds by default: the file is one it could not read.
    testing_support::TTempDir dir;
    const std::string path = dir.Write(
        "huge", "lorem" + std::string(engine::TPatternPieces::kMostHeld + 1024, 'x') + "tail\n");
    engine::TTextMatcher matcher(u"x", true, engine::TStreamScanner::kDefaultChunk,
                                 std::make_shared<const engine::TTextPattern>(
                                     u"^lorem.*tail$", engine::ETextMode::RegularExpression, true));
    EXPECT_THROW(testing_support::FileContains(matcher, path), engine::ELongMatch);
}

// Nested repeats that backtrack without end: the file is one that could not be read, with the
// reason, and the matcher goes on to the next file; also where small reads make the line one
// that is matched a stretch at a time.
TEST(Pattern, ABacktrackingBombEndsAsAnUnreadableFile) {
    testing_support::TTempDir dir;
    dir.Write("bomb", std::string(40, 'a') + "!b\n");
    dir.Write("plain", "aab\naaaa\n");
    // Without a literal, and with one ("b") that the line holds, so that the line is matched.
    for (const char16_t* text : {u"(a|aa)+$", u"(a|aa)+b"}) {
        const auto pattern =
            std::make_shared<const engine::TTextPattern>(text, ETextMode::RegularExpression, true);
        for (const std::size_t chunk : {std::size_t{256} * 1024, std::size_t{4}}) {
            engine::TTextMatcher matcher(u"x", true, chunk, pattern);
            try {
                testing_support::FileContains(matcher, dir.Path("bomb"));
                ADD_FAILURE() << "the bomb went off quietly, chunk " << chunk;
            } catch (const engine::EFileError& error) {
                EXPECT_NE(error.Reason().find("match limit"), std::string::npos) << error.Reason();
            }
            EXPECT_TRUE(testing_support::FileContains(matcher, dir.Path("plain")));
        }
    }
}

} // namespace
