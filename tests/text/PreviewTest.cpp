/*
 * Checks the preview of a file's matching lines: which lines are hits, how long ones are cut to a
 * window, which neighbours are shown with them, and how the result is laid out as text. Bytes
 * reach the engine from a file through BuildPreview, or from memory through ScanBytes, which also
 * sets how many are read at a time. Tables give the expected result outright, while the random
 * tests read the same bytes in tiny and in large chunks and demand equal output. Tests near the
 * end use real files, FIFOs and links for a huge line and for failures to open.
 */
#include "engine/preview/Preview.h"
#include "Generator.h"
#include "Reference.h"
#include "engine/match/Pattern.h"
#include "engine/match/TextSearch.h"
#include "platform/Unicode.h"
#include "support/BlockedFifoWriter.h"
#include "support/PreviewContextCases.h"
#include "support/TempDir.h"
#include "support/TextReading.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using testing_support::TBlockedFifoWriter;
using testing_support::TTempDir;

// The preview of bytes read chunk bytes at a time, case ignored, hit limit 250.
engine::TPreview ScanBytes(const std::string& bytes, const std::u16string& text, std::size_t chunk,
                           const engine::TPreviewShape& shape,
                           const engine::TTextPattern* pattern = nullptr) {
    // Case and hit limit are fixed here, so two calls on the same bytes and text can differ only
    // through chunk, shape and pattern. A null pattern leaves the search to the plain text.
    return engine::ScanPreview(testing_support::ReadingOf(bytes), text, false, 250, chunk, nullptr,
                               shape, pattern);
}

struct TPreviewCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only ASCII
    // letters, digits and underscores.
    const char* Name;
    std::string Bytes;
    std::u16string Text;
    bool CaseSensitive;
    // Negative shows all hits. Zero shows none but still tells whether there was one: LimitZero
    // expects LimitExceeded, LimitZeroNoMatch does not.
    int HitLimit;
    // One-based line numbers with the line's text, trimmed at both ends.
    std::vector<std::pair<int, std::u16string>> Hits;
    bool LimitExceeded;
};

class PreviewHits : public testing::TestWithParam<TPreviewCase> {};

// The engine and the plain reference reading are both held to the row's own values, not just to
// each other, so a mistake they share would still show.
TEST_P(PreviewHits, NumbersAndLimits) {
    const TPreviewCase& c = GetParam();
    TTempDir dir;
    const engine::TPreview preview =
        engine::BuildPreview(dir.Write("f", c.Bytes), c.Text, c.CaseSensitive, c.HitLimit);
    const engine::TPreview expected =
        reference::Preview(c.Bytes, c.Text, c.CaseSensitive, c.HitLimit);
    for (const engine::TPreview& p : {preview, expected}) {
        std::vector<std::pair<int, std::u16string>> hits;
        for (const engine::TPreviewHit& hit : p.Hits) {
            hits.emplace_back(hit.LineNumber, hit.Text);
        }
        const char* whose = &p == &preview ? "the engine" : "the reference";
        EXPECT_EQ(hits, c.Hits) << whose;
        EXPECT_EQ(p.LimitExceeded, c.LimitExceeded) << whose;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewHits,
    testing::Values(
        TPreviewCase{"NoMatchingLine", "a\nb", u"x", true, 250, {}, false},
        TPreviewCase{"ExactlyTheLimit", "x1\nx2", u"x", true, 2, {{1, u"x1"}, {2, u"x2"}}, false},
        TPreviewCase{"OverTheLimit", "x1\nx2\nx3", u"x", true, 2, {{1, u"x1"}, {2, u"x2"}}, true},
        TPreviewCase{"LimitZero", "a\nx1", u"x", true, 0, {}, true},
        TPreviewCase{"LimitZeroNoMatch", "a", u"x", true, 0, {}, false},
        TPreviewCase{"NegativeLimitNeverWarns",
                     "x1\nx2\nx3",
                     u"x",
                     true,
                     -1,
                     {{1, u"x1"}, {2, u"x2"}, {3, u"x3"}},
                     false},
        TPreviewCase{"BlankOnlyMatchingLine", "a\n \t \nb", u" ", true, 250, {{2, u""}}, false},
        TPreviewCase{"NumberingAcrossEmptyLines",
                     "\n\nfoo\r\n\r\nfoo",
                     u"foo",
                     true,
                     250,
                     {{3, u"foo"}, {5, u"foo"}},
                     false},
        TPreviewCase{
            "LfCrMakesAnEmptyLine", "x\n\rx", u"x", true, 250, {{1, u"x"}, {3, u"x"}}, false},
        TPreviewCase{"TrimsControlsAndBlanks",
                     "\x01 \tfoo bar \x1f",
                     u"foo",
                     true,
                     250,
                     {{1, u"foo bar"}},
                     false},
        TPreviewCase{
            "CaseIgnored", "ABC\nabc", u"aBc", false, 250, {{1, u"ABC"}, {2, u"abc"}}, false},
        TPreviewCase{"CaseSensitive", "ABC\nabc", u"aBc", true, 250, {}, false},
        TPreviewCase{"AccentNotFolded", "\xC3\x89", u"\u00E9", false, 250, {}, false},
        TPreviewCase{"InvalidAfterMarkHasNoLines",
                     "\xEF\xBB\xBF"
                     "x\xFF",
                     u"x",
                     true,
                     250,
                     {},
                     false}),
    [](const testing::TestParamInfo<TPreviewCase>& info) { return info.param.Name; });

// Lines longer than the window (8 units here, so 4 are kept before a later match) as shown,
// read in chunks that cut them anywhere.
struct TWindowCase {
    const char* Name;
    std::string Bytes;
    std::u16string Text;
    std::vector<std::pair<int, std::u16string>> Shown;
};

class PreviewWindow : public testing::TestWithParam<TWindowCase> {};

// Each case also as a regular expression that matches just the text: a pattern's window is the
// same, and so is the long line read in pieces.
TEST_P(PreviewWindow, CutsLongLinesAroundTheFirstMatch) {
    const TWindowCase& c = GetParam();
    // Quoting makes the text literal, which holds as long as no case contains \E itself. Case is
    // ignored as in ScanBytes, since rows such as EF and needle match letters of the other case.
    const engine::TTextPattern quoted(u"\\Q" + c.Text + u"\\E",
                                      engine::ETextMode::RegularExpression, false);
    // The cast gives both list elements the same type; a bare nullptr would leave the list's type
    // undeducible.
    for (const engine::TTextPattern* pattern :
         {&quoted, static_cast<const engine::TTextPattern*>(nullptr)}) {
        // The small chunks cut the lines at different places, while 64 is more than the bytes of
        // the longest case.
        for (std::size_t chunk : {4, 5, 7, 64}) {
            const engine::TPreview preview =
                ScanBytes(c.Bytes, c.Text, chunk, {.Window = 8}, pattern);
            std::vector<std::pair<int, std::u16string>> shown;
            for (const engine::TPreviewHit& hit : preview.Hits) {
                shown.emplace_back(hit.LineNumber, engine::PreviewLineText(hit));
            }
            EXPECT_EQ(shown, c.Shown) << "chunk " << chunk << (pattern ? " pattern" : "");
        }
    }
}

// The window is counted from the first unit that is not blank. A match ending within 8 units
// leaves it at the start: ef in 012345efXYZ ends at 8. In 0123456efXYZ it ends at 9, so the shown
// part starts 4 units before that end, at unit 5. NEEDLE, from 10 to 16, is longer than 4 units,
// so its own start is used and it stays whole. Trailing blanks beyond the window add no mark, but
// a later z does.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewWindow,
    testing::Values(
        TWindowCase{"ExactlyTheWindow", "abcdefgh", u"c", {{1, u"abcdefgh"}}},
        TWindowCase{"OneUnitMore", "abcdefghi", u"c", {{1, u"abcdefgh[\u2026]"}}},
        TWindowCase{"BlanksAtTheEndsDoNotCount", " \t abcdefgh \x01 ", u"c", {{1, u"abcdefgh"}}},
        TWindowCase{"BlanksAfterTheWindowAreNoCut", "abcdefgh    \t", u"a", {{1, u"abcdefgh"}}},
        TWindowCase{
            "BlanksThenTextAfterTheWindow", "abcdefgh  z", u"a", {{1, u"abcdefgh[\u2026]"}}},
        TWindowCase{
            "MatchEndingAtTheWindowsEdge", "012345efXYZ", u"ef", {{1, u"012345ef[\u2026]"}}},
        TWindowCase{"MatchEndingJustBeyond", "0123456efXYZ", u"ef", {{1, u"[\u2026]56efXYZ"}}},
        TWindowCase{"MatchInTheMiddle",
                    "0123456789abcdefghijklmnop",
                    u"EF",
                    {{1, u"[\u2026]cdefghij[\u2026]"}}},
        TWindowCase{"FirstOfSeveralMatches", "ab0123456789ab", u"ab", {{1, u"ab012345[\u2026]"}}},
        TWindowCase{
            "LongTextShownWhole", "xxxxxxxxxxNEEDLExx", u"needle", {{1, u"[\u2026]NEEDLExx"}}},
        TWindowCase{
            "MatchAmongLeadingBlanks", "   abcdefghijk", u"  a", {{1, u"abcdefgh[\u2026]"}}},
        TWindowCase{"NoMatchInALongLine", "0123456789abcdef\nab", u"z", {}},
        TWindowCase{"LinesAfterALongOne",
                    "0123456789ab\n  short ab \r\nab",
                    u"ab",
                    {{1, u"[\u2026]89ab"}, {2, u"short ab"}, {3, u"ab"}}}),
    [](const testing::TestParamInfo<TWindowCase>& info) { return info.param.Name; });

// Lines cut into pieces anywhere are windowed as the same lines read whole.
TEST(PreviewWindow, PiecesGiveWhatWholeLinesGive) {
    // A fixed seed, with plain remainders instead of library distributions, gives the same cases
    // on every platform, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        // The count is drawn once, in the initialiser; drawn in the condition it would change on
        // each pass.
        for (int line = 0, lines = 1 + static_cast<int>(random() % 4); line < lines; ++line) {
            for (int i = 0, length = static_cast<int>(random() % 40); i < length; ++i) {
                // Few different characters, blanks among them, make matches frequent. The
                // remainder stops short of the literal's closing NUL.
                bytes += "ab \tB"[random() % 5];
            }
            bytes += '\n';
        }
        std::u16string text;
        // At least one unit, as an empty text would match nothing and leave the round without a
        // check.
        for (int i = 0, length = 1 + static_cast<int>(random() % 3); i < length; ++i) {
            text += u"ab "[random() % 3];
        }
        // Windows of 1 to 10 units also cover texts longer than the window.
        const std::size_t window = 1 + random() % 10;
        std::vector<std::vector<std::u16string>> shown;
        // At most 4 lines of 40 bytes each, 160 in all, fit in the large chunk, so its lines are
        // not cut into pieces.
        for (std::size_t chunk : {4, 1 << 16}) {
            const engine::TPreview preview = ScanBytes(bytes, text, chunk, {.Window = window});
            // Comparing the finished layout covers the count, the line numbers and the cut marks
            // as well as the text.
            shown.push_back(engine::PreviewLines("f", text, preview));
        }
        ASSERT_EQ(shown[0], shown[1]) << bytes << " window " << window;
    }
}

// The text "hit" as it is, as a whole word, and as a regular expression that finds what it
// finds.
struct TContextMode {
    const char* Name;
    engine::ETextMode Mode;
    // Both searched for and printed in the summary line, so its letter case shows in the expected
    // output.
    std::u16string Text;
};

// A pattern over a line read in pieces, a stretch of the line at a time, finds and shows what
// it finds over the whole line, for matches no longer than the window: look-behinds, word
// boundaries and $ at the seams between stretches included.
TEST(PreviewWindow, PatternPiecesGiveWhatWholeLinesGive) {
    std::mt19937 random(11);
    for (int round = 0; round < 3000; ++round) {
        const testing_support::TPatternLinesCase c = testing_support::NextPatternLinesCase(random);
        const engine::TTextPattern pattern(c.Text, c.Mode, false);
        // Windows of 4 to 11 units, with no context or one line of it on both sides.
        const std::size_t window = 4 + random() % 8;
        const int context = static_cast<int>(random() % 2);
        std::vector<std::vector<std::u16string>> shown;
        for (std::size_t chunk : {3, 1 << 16}) {
            const engine::TPreview preview =
                ScanBytes(c.Bytes, c.Text, chunk,
                          {.Window = window, .Before = context, .After = context}, &pattern);
            shown.push_back(engine::PreviewLines("f", c.Text, preview));
        }
        ASSERT_EQ(shown[0], shown[1])
            << c.Bytes << " pattern " << platform::unicode::Utf16ToUtf8(c.Text) << " window "
            << window;
    }
}

// Each context case runs under each mode and must show the same lines, whichever way the hit was
// found.
class PreviewContext
    : public testing::TestWithParam<std::tuple<testing_support::TContextCase, TContextMode>> {};

TEST_P(PreviewContext, ShowsTheLinesAroundEachHitOnce) {
    const auto& [c, mode] = GetParam();
    // Stays null for Contains, which takes the plain search. It must outlive the BuildPreview
    // call, which gets only the raw pointer.
    std::unique_ptr<engine::TTextPattern> pattern;
    if (mode.Mode != engine::ETextMode::Contains) {
        pattern = std::make_unique<engine::TTextPattern>(mode.Text, mode.Mode, false);
    }
    TTempDir dir;
    const engine::TPreview preview =
        engine::BuildPreview(dir.Write("f", c.Bytes), mode.Text, false, c.HitLimit, nullptr,
                             {.Before = c.Before, .After = c.After}, pattern.get());
    // The four heading lines come from the count and the mode's text; the rows after them come
    // from the case. The path is a fixed /f, so the expectation does not depend on the temporary
    // directory.
    std::vector<std::string> expected{"/f", "",
                                      std::to_string(c.Count) + " line(s) found containing: " +
                                          platform::unicode::Utf16ToUtf8(mode.Text),
                                      ""};
    expected.insert(expected.end(), c.Shown.begin(), c.Shown.end());
    std::vector<std::string> shown;
    for (const std::u16string& line : engine::PreviewLines("/f", mode.Text, preview)) {
        shown.push_back(platform::unicode::Utf16ToUtf8(line));
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(preview.LimitExceeded, c.LimitExceeded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewContext,
    testing::Combine(testing::ValuesIn(testing_support::kContextCases),
                     testing::Values(TContextMode{"Contains", engine::ETextMode::Contains, u"hit"},
                                     TContextMode{"WholeWord", engine::ETextMode::WholeWord,
                                                  u"HIT"},
                                     TContextMode{"Regex", engine::ETextMode::RegularExpression,
                                                  u"\\bh[aeiou]t\\b"})),
    [](const auto& info) {
        // An underscore joins the two names because test names allow no other punctuation.
        return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param).Name;
    });

// A line around a hit is windowed from its start, like any line that is not a hit.
TEST(PreviewContext, LongLinesAroundAHitAreCutAtTheirEnd) {
    const engine::TPreview preview = ScanBytes("0123456789\nab x\n  0123456789", u"x", 4,
                                               {.Window = 8, .Before = 1, .After = 1});
    std::vector<std::u16string> shown;
    for (const engine::TPreviewHit& hit : preview.Hits) {
        shown.push_back(engine::PreviewNumberedLine(hit));
    }
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"1-01234567[\u2026]", u"2:ab x",
                                                  u"3-  012345[\u2026]"}));
}

TEST(PreviewLines, LayoutOfThePane) {
    engine::TPreview preview;
    // The second hit has empty text, as a matching line of blanks would, and must still get its
    // label and its own text line.
    preview.Hits = {{2, u"foo"}, {7, u""}};
    // Four heading lines, then three for each hit: label, text and an empty line. The path is
    // decoded as UTF-8, its invalid last byte becoming U+FFFD.
    const std::vector<std::u16string> expected{u"/d/caf\u00E9\uFFFD",
                                               u"",
                                               u"2 line(s) found containing: fo",
                                               u"",
                                               u"Line 2:",
                                               u"foo",
                                               u"",
                                               u"Line 7:",
                                               u"",
                                               u""};
    EXPECT_EQ(engine::PreviewLines("/d/caf\xC3\xA9\xFF", u"fo", preview), expected);
}

// With an empty text the path need not be readable: no EFileError comes, unlike for a missing file
// with a text to find. The count line is left out as well.
TEST(PreviewLines, NoTextShowsOnlyThePath) {
    EXPECT_EQ(
        engine::PreviewLines("/missing", u"", engine::BuildPreview("/missing", u"", true, 250)),
        (std::vector<std::u16string>{u"/missing", u"", u""}));
}

TEST(PreviewLines, NoHitGivesACountOfZero) {
    EXPECT_EQ(engine::PreviewLines("/p", u"x", engine::TPreview{}),
              (std::vector<std::u16string>{u"/p", u"", u"0 line(s) found containing: x", u""}));
}

TEST(PreviewTexts, Formats) {
    EXPECT_EQ(engine::PreviewSummary(12, u"a b"), u"12 line(s) found containing: a b");
    EXPECT_EQ(engine::PreviewHitLabel(1), u"Line 1:");
}

// One line of megabytes with the text deep inside: the hit is found, and what is shown is a
// bounded window around it, marked as cut on both sides; the same for a pattern.
TEST(BuildPreview, HugeLineShowsABoundedWindowAroundItsMatch) {
    TTempDir dir;
    const std::string bytes =
        std::string(2'000'000, 'x') + "Needle" + std::string(1'000'000, 'y') + "\nNeedle 2\n";
    const engine::TTextPattern regex(u"n[aeiou]{2}dle", engine::ETextMode::RegularExpression,
                                     false);
    const engine::TTextPattern word(u"needle", engine::ETextMode::WholeWord, false);
    // The plain text, the expression and the whole word take turns on the same bytes.
    for (const engine::TTextPattern* pattern :
         {static_cast<const engine::TTextPattern*>(nullptr), &regex, &word}) {
        const bool wholeWord = pattern == &word;
        const engine::TPreview preview = engine::BuildPreview(dir.Write("long", bytes), u"needle",
                                                              false, 250, nullptr, {}, pattern);
        // Leaves early because the checks below index two hits.
        if (wholeWord) {
            // Between x and y the text is no whole word.
            ASSERT_EQ(preview.Hits.size(), 1u);
            EXPECT_EQ(preview.Hits[0].LineNumber, 2);
            continue;
        }
        ASSERT_EQ(preview.Hits.size(), 2u);
        EXPECT_EQ(preview.Hits[0].LineNumber, 1);
        EXPECT_LE(preview.Hits[0].Text.size(), 65536u);
        // One unit on either side of the match proves that the window surrounds it.
        EXPECT_NE(preview.Hits[0].Text.find(u"xNeedley"), std::u16string::npos);
        const std::vector<std::u16string> lines = engine::PreviewLines("/long", u"needle", preview);
        // Four heading lines and two hits of three lines make 10, which puts the hit texts at 5
        // and 8. Checked first, since a shorter list would be indexed past its end.
        ASSERT_EQ(lines.size(), 10u);
        // A failure prints only the length, as the line itself may run to tens of thousands of
        // units.
        EXPECT_TRUE(lines[5].starts_with(u"[\u2026]")) << lines[5].size();
        EXPECT_TRUE(lines[5].ends_with(u"[\u2026]")) << lines[5].size();
        EXPECT_EQ(lines[8], u"Needle 2");
    }
}

TEST(BuildPreview, UnreadableFileFailsWithoutBlocking) {
    TTempDir dir;
    const std::string fifo = dir.Path("fifo");
    // Had this failed, the next check could pass merely because the path does not exist.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // No writer ever opens this FIFO, so an ordinary blocking open for reading would hang the test
    // here.
    EXPECT_THROW(engine::BuildPreview(fifo, u"a", true, 250), engine::EFileError);
    EXPECT_THROW(engine::BuildPreview(dir.Path("gone"), u"a", true, 250), engine::EFileError);
    EXPECT_THROW(engine::BuildPreview(dir.Path(""), u"a", true, 250), engine::EFileError);
}

// A hit replaced, after the search, by a link to a FIFO with a writer waiting, or to a device:
// the preview fails with the usual message and opens neither, so the writer goes on waiting.
TEST(BuildPreview, HitReplacedByALinkToAFifoOrDeviceIsNotOpened) {
    TTempDir dir;
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string hit = dir.Write("hit", "needle");
    // Shows that the path previews normally while it is a regular file, so the later failures come
    // from the replacement.
    ASSERT_EQ(engine::BuildPreview(hit, u"needle", true, 250).Hits.size(), 1u);
    // Needs the FIFO to exist already. Opening a FIFO for writing waits for a reader, so a preview
    // that opened it, however briefly, would release the writer.
    TBlockedFifoWriter writer(fifo);
    // Reading /dev/zero never reaches an end, so a preview that opened it and read on would not
    // return.
    for (const std::string& target : {fifo, std::string("/dev/zero")}) {
        // symlink does not replace an existing name, so the file, and in the second round the
        // first link, is removed beforehand.
        ASSERT_EQ(::unlink(hit.c_str()), 0);
        ASSERT_EQ(::symlink(target.c_str(), hit.c_str()), 0);
        try {
            engine::BuildPreview(hit, u"needle", true, 250);
            ADD_FAILURE() << "no failure for " << target;
        } catch (const engine::EFileError& e) {
            // The message names the path that was asked for, not the link's target.
            EXPECT_EQ(std::string(e.what()),
                      "Cannot open file \"" + hit + "\". Not a regular file");
        }
        EXPECT_TRUE(writer.StillBlocked()) << target;
    }
}

} // namespace
