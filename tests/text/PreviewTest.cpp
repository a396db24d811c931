#include "engine/Preview.h"
#include "Reference.h"
#include "engine/TextSearch.h"
#include "support/BlockedFifoWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using testing_support::TBlockedFifoWriter;
using testing_support::TTempDir;

struct TPreviewCase {
    const char* Name;
    std::string Bytes;
    std::u16string Text;
    bool CaseSensitive;
    int HitLimit;
    std::vector<std::pair<int, std::u16string>> Hits;
    bool LimitExceeded;
};

class PreviewHits : public testing::TestWithParam<TPreviewCase> {};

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

TEST(PreviewLines, LayoutOfThePane) {
    engine::TPreview preview;
    preview.Hits = {{2, u"foo"}, {7, u""}};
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
    EXPECT_EQ(engine::PreviewLimitWarning(0),
              u"The results returned more than 0 text hits. Only the "
              u"first 0 will be displayed.");
}

TEST(BuildPreview, UnreadableFileFailsWithoutBlocking) {
    TTempDir dir;
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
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
    ASSERT_EQ(engine::BuildPreview(hit, u"needle", true, 250).Hits.size(), 1u);
    TBlockedFifoWriter writer(fifo);
    for (const std::string& target : {fifo, std::string("/dev/zero")}) {
        ASSERT_EQ(::unlink(hit.c_str()), 0);
        ASSERT_EQ(::symlink(target.c_str(), hit.c_str()), 0);
        try {
            engine::BuildPreview(hit, u"needle", true, 250);
            ADD_FAILURE() << "no failure for " << target;
        } catch (const engine::EFileError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot open file \"" + hit + "\". Not a regular file");
        }
        EXPECT_TRUE(writer.StillBlocked()) << target;
    }
}

} // namespace
