/*
 * Checks how file bytes become lines and how a search text is matched against them, first on
 * strings and then on real files. Tables of hand-written answers feed the parameterized tests. The
 * decoding and line tables are run against the reference implementation as well as the engine, so
 * an error shared by both still shows. The file table sends each case through two routes, which
 * must give the same answer. The tests after it settle when a file is not opened, not read or left
 * early: empty text, missing file, FIFO, kernel file, size limit and stop check.
 */
#include "engine/match/TextSearch.h"
#include "Reference.h"
#include "engine/preview/Preview.h"
#include "support/TempDir.h"
#include "support/TextReading.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace std::string_literals;
using TLines = std::vector<std::u16string>;

namespace {

using testing_support::TTempDir;

struct TDecodeCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* Name;
    // Cases with a zero byte need the s suffix on their literal; a plain literal would be cut at
    // the first zero on its way into the string.
    std::string Bytes;
    // No lines and one empty line are different answers: an empty file gives {}, while "\r\n"
    // gives {u""}, because a break ends a line even when nothing stands before it. A break at the
    // very end starts no further line.
    TLines Lines;
};

class DecodeAndSplit : public testing::TestWithParam<TDecodeCase> {};

// Decoding and splitting are checked as one step. In "a\n\rb" the LF ends "a", the CR then ends an
// empty line and "b" is left over, which makes three lines; "a\r\nb" has a single break and makes
// two.
TEST_P(DecodeAndSplit, GivesTheLines) {
    const TDecodeCase& c = GetParam();
    // A fault after a UTF-8 mark empties the whole text, so even the good line "ab" before it is
    // gone. Without the mark a fault becomes U+FFFD: the cut-off sequence E2 82 gives one, but E0
    // 80 80 gives three, since 80 cannot follow E0 and each byte then fails by itself.
    EXPECT_EQ(testing_support::SplitLines(testing_support::DecodeText(c.Bytes)), c.Lines);
    EXPECT_EQ(reference::Lines(c.Bytes), c.Lines) << "the reference reading";
}

// One table across every encoding the reader knows, its faults and every kind of break.
INSTANTIATE_TEST_SUITE_P(
    Reader, DecodeAndSplit,
    testing::Values(TDecodeCase{"Empty", "", {}}, TDecodeCase{"OneLineNoBreak", "abc", {u"abc"}},
                    TDecodeCase{"FinalCrLfAddsNoLine", "abc\r\n", {u"abc"}},
                    TDecodeCase{"OnlyABreak", "\r\n", {u""}},
                    TDecodeCase{"TwoLfs", "\n\n", {u"", u""}},
                    TDecodeCase{"CrLfIsOneBreak", "a\r\nb", {u"a", u"b"}},
                    TDecodeCase{"LfCrIsTwoBreaks", "a\n\rb", {u"a", u"", u"b"}},
                    TDecodeCase{"LoneCrAndLf", "a\rb\nc\r", {u"a", u"b", u"c"}},
                    TDecodeCase{"TextEndsAtNul", "ab\0cd\nef"s, {u"ab"}},
                    TDecodeCase{"LeadingNulLeavesNothing", "\0abc"s, {}},
                    TDecodeCase{"NulAfterBreak", "ab\r\0cd"s, {u"ab"}},
                    TDecodeCase{"Utf8NoMark", "caf\xC3\xA9", {u"caf\u00E9"}},
                    TDecodeCase{"Utf8NoMarkAstral", "\xF0\x9F\x98\x80", {u"\U0001F600"}},
                    TDecodeCase{"LenientLoneByte",
                                "a\xFF"
                                "b",
                                {u"a\uFFFD"
                                 "b"}},
                    TDecodeCase{"LenientTruncatedAtEnd", "a\xE2\x82", {u"a\uFFFD"}},
                    TDecodeCase{"LenientTruncatedBeforeAscii", "\xE2\x82x", {u"\uFFFDx"}},
                    TDecodeCase{"LenientOverlong", "\xC0\xAF", {u"\uFFFD\uFFFD"}},
                    TDecodeCase{"LenientE0BadSecond", "\xE0\x80\x80", {u"\uFFFD\uFFFD\uFFFD"}},
                    TDecodeCase{"LenientSurrogate", "\xED\xA0\x80", {u"\uFFFD\uFFFD\uFFFD"}},
                    TDecodeCase{
                        "LenientAboveMax", "\xF4\x90\x80\x80", {u"\uFFFD\uFFFD\uFFFD\uFFFD"}},
                    TDecodeCase{"LenientFourByteTruncated", "\xF0\x9F\x98z", {u"\uFFFDz"}},
                    TDecodeCase{"ShortUtf8MarkIsLenient", "\xEF\xBB", {u"\uFFFD"}},
                    TDecodeCase{"Utf8MarkOnly", "\xEF\xBB\xBF", {}},
                    TDecodeCase{"Utf8Mark",
                                "\xEF\xBB\xBF"
                                "caf\xC3\xA9\r\nx",
                                {u"caf\u00E9", u"x"}},
                    TDecodeCase{"Utf8MarkInvalidEmptiesAll",
                                "\xEF\xBB\xBF"
                                "ab\ncd\xFF",
                                {}},
                    TDecodeCase{"Utf8MarkTruncatedEmptiesAll",
                                "\xEF\xBB\xBF"
                                "ab\xE2\x82",
                                {}},
                    TDecodeCase{"Utf8MarkFaultAfterNul",
                                "\xEF\xBB\xBF"
                                "ab\0\xC0"s,
                                {}},
                    TDecodeCase{"Utf8MarkSecondMarkIsText",
                                "\xEF\xBB\xBF\xEF\xBB\xBF"
                                "a",
                                {u"\uFEFF"
                                 "a"}},
                    TDecodeCase{"Utf16LeMarkOnly", "\xFF\xFE", {}},
                    TDecodeCase{"Utf16Le",
                                "\xFF\xFE"
                                "a\0b\0\r\0\n\0c\0"s,
                                {u"ab", u"c"}},
                    TDecodeCase{"Utf16LeOddLastByteDropped",
                                "\xFF\xFE"
                                "a\0b"s,
                                {u"a"}},
                    TDecodeCase{"Utf16LeNul",
                                "\xFF\xFE"
                                "a\0\0\0b\0"s,
                                {u"a"}},
                    TDecodeCase{"Utf16LeUnpairedSurrogate", "\xFF\xFE\x00\xD8x\0"s, {u"\xD800x"}},
                    TDecodeCase{"Utf16Be", "\xFE\xFF\0a\0\n\0\xE9"s, {u"a", u"\u00E9"}},
                    TDecodeCase{"Utf16BeLfCr", "\xFE\xFF\0a\0\n\0\r\0b"s, {u"a", u"", u"b"}},
                    TDecodeCase{"Utf16WithoutMarkStopsAtFirstNul", "a\0b\0"s, {u"a"}},
                    TDecodeCase{"LoneFf", "\xFF", {u"\uFFFD"}}),
    [](const testing::TestParamInfo<TDecodeCase>& info) { return info.param.Name; });

struct TMatchCase {
    std::u16string Line;
    std::u16string Text;
    bool CaseSensitive;
    bool Expected;
};

class LineMatch : public testing::TestWithParam<TMatchCase> {};

// An empty text is held by no line, with or without case. For a whole file the rule is the
// opposite: there the empty text is always found, as the file table shows.
TEST_P(LineMatch, FollowsTheRule) {
    const TMatchCase& c = GetParam();
    EXPECT_EQ(testing_support::LineMatches(c.Line, c.Text, c.CaseSensitive), c.Expected);
    EXPECT_EQ(reference::LineHolds(c.Line, c.Text, c.CaseSensitive), c.Expected)
        << "the reference matcher";
}

// The backquote (0x60) and @ (0x40) lie 0x20 apart, just as a and A do, and so do { (0x7B) and [
// (0x5B). A fold that only flipped that bit, without a range check, would make these pairs equal.
// The accented pair shows that letters outside ASCII match only themselves, even when case is
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Rule, LineMatch,
    testing::Values(TMatchCase{u"xabcx", u"abc", true, true},
                    TMatchCase{u"ABC", u"abc", true, false},
                    TMatchCase{u"ABC", u"abc", false, true},
                    TMatchCase{u"xAbCx", u"aBc", false, true},
                    TMatchCase{u"\u00C9", u"\u00E9", false, false},
                    TMatchCase{u"\u00E9", u"\u00E9", false, true},
                    // Only a-z fold: the neighbours of the letters stay themselves.
                    TMatchCase{u"`", u"@", false, false}, TMatchCase{u"[", u"{", false, false},
                    TMatchCase{u"abc", u"", true, false}, TMatchCase{u"abc", u"", false, false},
                    TMatchCase{u"", u"a", false, false}, TMatchCase{u"ab", u"abc", true, false},
                    TMatchCase{u" ", u" ", true, true}));

// Takes both ends of the range, a and z, together with the characters just outside the upper and
// lower case letters, so a bound that is off by one shows.
TEST(UpperCaseAscii, FoldsOnlyAToZ) {
    EXPECT_EQ(engine::UpperCaseAscii(u"az@[`{\u00E9\u00FF"), u"AZ@[`{\u00E9\u00FF");
}

struct TFileCase {
    const char* Name;
    std::string Bytes;
    std::u16string Text;
    bool CaseSensitive;
    // One answer for both routes; a case on which they differ fails whichever value stands here.
    bool Expected;
};

class FileContains : public testing::TestWithParam<TFileCase> {};

// The plain reader and the walk's matcher agree on every small file.
TEST_P(FileContains, BothPathsAgree) {
    const TFileCase& c = GetParam();
    TTempDir dir;
    // Both routes take a path, so the bytes have to be on disk.
    const std::string path = dir.Write("f", c.Bytes);
    EXPECT_EQ(testing_support::FileContainsText(path, c.Text, c.CaseSensitive), c.Expected);
    engine::TTextMatcher matcher(c.Text, c.CaseSensitive);
    EXPECT_EQ(testing_support::FileContains(matcher, path), c.Expected);
}

// Several cases hold the wanted bytes and still expect false: "b\nc" would cross a line break,
// "cd" stands after the zero byte that ends the text, and "abc" stands in a marked file whose
// later fault empties it. In UTF-16 without a mark the text ends at the first zero byte, so only
// "a" is left to search.
INSTANTIATE_TEST_SUITE_P(
    SmallFiles, FileContains,
    testing::Values(TFileCase{"EmptyFile", "", u"a", false, false},
                    TFileCase{"EmptyText", "abc", u"", true, true},
                    TFileCase{"Plain", "one\ntwo\nthree", u"two", true, true},
                    TFileCase{"CaseDiffers", "ABC", u"abc", true, false},
                    TFileCase{"CaseIgnored", "ABC", u"abc", false, true},
                    TFileCase{"AccentNotFolded", "\xC3\x89", u"\u00E9", false, false},
                    TFileCase{"Utf8WithoutMark", "caf\xC3\xA9", u"caf\u00E9", true, true},
                    TFileCase{"SpansABreak", "ab\ncd", u"b\nc", true, false},
                    TFileCase{"SpansABreakWithoutIt", "ab\ncd", u"bc", true, false},
                    TFileCase{"AfterNul", "ab\0cd"s, u"cd", true, false},
                    TFileCase{"MarkWithFault",
                              "\xEF\xBB\xBF"
                              "abc\xFF",
                              u"abc", true, false},
                    TFileCase{"MarkValid",
                              "\xEF\xBB\xBF"
                              "abc",
                              u"abc", true, true},
                    TFileCase{"Utf16LeInFull",
                              "\xFF\xFE"
                              "a\0\n\0B\0c\0"s,
                              u"bc", false, true},
                    TFileCase{"Utf16BeInFull", "\xFE\xFF\0a\0\n\0b\0c"s, u"bc", true, true},
                    TFileCase{"Utf16WithoutMarkNeverMatches", "a\0b\0c\0"s, u"bc", true, false},
                    TFileCase{"ReplacementFromInvalidByte",
                              "a\xFF"
                              "b",
                              u"a\uFFFD"
                              "b",
                              true, true}),
    [](const testing::TestParamInfo<TFileCase>& info) { return info.param.Name; });

// Opening this path would throw, as the next test shows for a missing file, so a plain true proves
// that the answer comes before any open.
TEST(FileContainsText, EmptyTextDoesNotOpenTheFile) {
    EXPECT_TRUE(testing_support::FileContainsText("/nonexistent/quindle/file", u"", false));
    engine::TTextMatcher matcher(u"", false);
    EXPECT_TRUE(testing_support::FileContains(matcher, "/nonexistent/quindle/file"));
}

TEST(FileContainsText, MissingFileFailsWithItsPathAndReason) {
    TTempDir dir;
    const std::string path = dir.Path("missing");
    // The reason at the end is the system's text for ENOENT.
    const std::string expected = "Cannot open file \"" + path + "\". No such file or directory";
    try {
        testing_support::FileContainsText(path, u"a", false);
        // Without this line a call that returned normally would let the test pass.
        FAIL() << "no failure";
    } catch (const engine::EFileError& e) {
        EXPECT_EQ(e.what(), expected);
    }
    engine::TTextMatcher matcher(u"a", false);
    // For the matcher only the type of the exception is checked, not its message.
    EXPECT_THROW(testing_support::FileContains(matcher, path), engine::EFileError);
}

// A FIFO with no writer would hold a blocking open or read for ever.
TEST(FileContainsText, FifoIsNeverRead) {
    TTempDir dir;
    const std::string path = dir.Path("fifo");
    // Must hold before going on: with no FIFO at the path, the calls below would meet a missing
    // file and throw instead of answering false.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(testing_support::FileContainsText(path, u"a", false));
    engine::TTextMatcher matcher(u"a", false);
    EXPECT_FALSE(testing_support::FileContains(matcher, path));
}

// A kernel file that reads as empty is not read whatever it holds and whatever the limit: some
// give their contents only once (/proc/kmsg). Previewed, it fails as a file that is not read.
TEST(TextMatcher, KernelFileOfSizeZeroIsNotRead) {
    struct stat st {};
    // Skips where /proc is absent or gives this file a size, since the rule under test applies
    // only to a reported size of zero.
    if (::stat("/proc/self/status", &st) != 0 || st.st_size != 0) {
        GTEST_SKIP() << "no kernel file that reads as empty";
    }
    // FileContainsAt takes a name relative to an open directory; the test owns this descriptor and
    // closes it itself.
    const int dirFd = ::open("/proc/self", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);
    // The text stands at the very start, so even one short read would find it, and false can only
    // mean that nothing was read.
    engine::TTextMatcher matcher(u"Name:", true); // the first line of the file
    // A size of zero is within each of these limits, 0 included, so the size limit cannot be what
    // turns the file away.
    for (const int limit : {0, 5, 1 << 20}) {
        EXPECT_FALSE(matcher.FileContainsAt(dirFd, "status", limit)) << limit;
    }
    ::close(dirFd);
    try {
        engine::BuildPreview("/proc/self/status", u"Name:", true, 250);
        FAIL() << "no failure";
    } catch (const engine::EFileError& e) {
        // Wrapped in a string so that the characters are compared; two C strings would be compared
        // by address.
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open file \"/proc/self/status\". Kernel file without a size, not read");
    }
}

// The file has 4 bytes, so a limit of 3 shuts it out while 4 and 5 let it in. A limit of 0 is a
// real limit, not a sign for "no limit".
TEST(TextMatcher, SizeLimitIsInclusive) {
    TTempDir dir;
    dir.Write("f", "abcd");
    // An empty name gives the folder's own path with a slash at the end.
    const int dirFd = ::open(dir.Path("").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);
    engine::TTextMatcher matcher(u"cd", true);
    EXPECT_FALSE(matcher.FileContainsAt(dirFd, "f", 3));
    EXPECT_TRUE(matcher.FileContainsAt(dirFd, "f", 4));
    EXPECT_TRUE(matcher.FileContainsAt(dirFd, "f", 5));
    EXPECT_FALSE(matcher.FileContainsAt(dirFd, "f", 0));
    ::close(dirFd);
}

// The stop check is asked before the open and before every chunk: a file is left at the chunk
// where the answer turns, and a match after that point is not reported.
TEST(TextMatcher, StopCheckLeavesTheFileAtTheNextChunk) {
    TTempDir dir;
    // 70 bytes in chunks of 8: the needle begins at byte 64 and so lies in the ninth chunk, beyond
    // every early stop tried below.
    dir.Write("f", std::string(64, 'x') + "needle");
    const int dirFd = ::open(dir.Path("").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);
    for (const bool caseSensitive : {true, false}) {
        engine::TTextMatcher matcher(u"needle", caseSensitive, 8);
        int asked = 0;
        int stopAt = 0;
        // Both counters are captured by reference, so the lines below can reset and move the
        // stopping point without setting a new check. The first stopAt calls answer false and the
        // next one answers true.
        matcher.SetStopCheck([&] { return ++asked > stopAt; });
        // Stopped before the open: a missing file is not even looked for.
        EXPECT_FALSE(matcher.FileContainsAt(dirFd, "missing", 100));
        // The single question is the one before the open; going on to open the missing file would
        // have thrown.
        EXPECT_EQ(asked, 1);
        for (stopAt = 1; stopAt < 8; ++stopAt) {
            asked = 0;
            EXPECT_FALSE(matcher.FileContainsAt(dirFd, "f", 100)) << stopAt;
            // With stopAt 3, the first question comes before the open and the next two before
            // chunks. The fourth stops the search, with at most 16 bytes read. One more question
            // would mean that the search went on after being told to stop.
            EXPECT_EQ(asked, stopAt + 1);
        }
        // Far more than the one question for the open and the nine for the chunks, so the search
        // runs to the needle. This shows that the earlier false answers came from the stop and
        // that the matcher can be used again after one.
        stopAt = 1000;
        EXPECT_TRUE(matcher.FileContainsAt(dirFd, "f", 100));
    }
    // The same for a text that the decoded units must be searched for.
    engine::TTextMatcher decoding(u"\uFFFDneedle", true, 8);
    int asked = 0;
    decoding.SetStopCheck([&] { return ++asked > 3; });
    EXPECT_FALSE(decoding.FileContainsAt(dirFd, "f", 100));
    // The file has no invalid byte, so this text would not be found even without a stop. The count
    // is therefore the real proof: three questions let the search go on and the fourth ended it.
    EXPECT_EQ(asked, 4);
    ::close(dirFd);
}

} // namespace
