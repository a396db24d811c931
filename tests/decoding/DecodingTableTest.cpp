// Every layer that turns UTF-8 bytes into text answers the same for the same bytes: the file
// search, the settings store, the version reader. The cases are the ones decoders disagree on.
#include "TempConfig.h"
#include "engine/match/TextSearch.h"
#include "engine/text/TextDecoder.h"
#include "platform/Unicode.h"
#include "platform/Utf8.h"
#include "platform/versioninfo/VersionInfo.h"
#include "settings/RegistryUtils.h"
#include "support/TempDir.h"
#include "support/TextReading.h"
#include "text/Reference.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct TCase {
    const char* Name;
    std::string Bytes;
    std::u16string Lenient; // each maximal invalid subsequence is one U+FFFD
    bool Valid;             // what the strict decoder says
};

void PrintTo(const TCase& c, std::ostream* os) {
    *os << c.Name;
}

const TCase kCases[] = {
    {"Ascii", "Ab", u"Ab", true},
    {"TwoBytes", "\xC3\xA9", u"\u00E9", true},
    {"Supplementary", "\xF0\x9F\x98\x80", u"\U0001F600", true},
    {"LastCodePoint", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
    {"MarkAsText", "x\xEF\xBB\xBF", u"x\uFEFF", true},
    {"E0OverlongThenA", "\xE0\x80\x80\x41", u"\uFFFD\uFFFD\uFFFD\u0041", false},
    {"AboveLastCodePoint", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"OverlongSlash", "\xC0\xAF", u"\uFFFD\uFFFD", false},
    {"OverlongThreeBytes", "\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD", false},
    {"OverlongFourBytes", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"FirstFourBytes", "\xF0\x90\x80\x80", u"\U00010000", true},
    {"LeadAfterF4", "\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"LastBeforeSurrogates", "\xED\x9F\xBF", u"\uD7FF", true},
    {"Surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
    {"FiveByteForm", "\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"TruncatedAtEnd", "a\xE2\x82", u"a\uFFFD", false},
    {"TruncatedBeforeAscii", "\xE2\x82z", u"\uFFFDz", false},
    {"TruncatedFourBytes", "\xF0\x9F\x98z", u"\uFFFDz", false},
    {"LoneContinuation", "a\x80z", u"a\uFFFDz", false},
    {"TwoContinuations", "\xBF\xBF", u"\uFFFD\uFFFD", false},
    {"NeverUsedByte", "\xFF", u"\uFFFD", false},
};

class Decoding : public testing::TestWithParam<TCase> {};

TEST_P(Decoding, PlatformDecoder) {
    const TCase& c = GetParam();
    std::u16string lenient;
    EXPECT_TRUE(platform::unicode::DecodeUtf8(c.Bytes, lenient, false));
    EXPECT_EQ(lenient, c.Lenient);
    std::u16string strict;
    EXPECT_EQ(platform::unicode::DecodeUtf8(c.Bytes, strict, true), c.Valid);
}

TEST_P(Decoding, StreamingDecoderOneByteAtATime) {
    const TCase& c = GetParam();
    platform::unicode::TUtf8Decoder decoder(false);
    std::u16string out;
    for (const char b : c.Bytes) {
        ASSERT_TRUE(decoder.Decode(std::string_view(&b, 1), out));
    }
    ASSERT_TRUE(decoder.Finish(out));
    EXPECT_EQ(out, c.Lenient);
}

TEST_P(Decoding, FileText) {
    const TCase& c = GetParam();
    EXPECT_EQ(testing_support::DecodeText(c.Bytes), c.Lenient);
    // After a UTF-8 mark any fault empties the whole text.
    EXPECT_EQ(testing_support::DecodeText("\xEF\xBB\xBF" + c.Bytes), c.Valid ? c.Lenient : u"");
}

// The reading the engine's readers are compared with decodes on its own, by the same rules.
TEST_P(Decoding, ReferenceReading) {
    const TCase& c = GetParam();
    EXPECT_EQ(reference::Decode(c.Bytes), c.Lenient);
    EXPECT_EQ(reference::Decode("\xEF\xBB\xBF" + c.Bytes), c.Valid ? c.Lenient : u"");
}

TEST_P(Decoding, VersionInformationText) {
    const TCase& c = GetParam();
    EXPECT_EQ(platform::versioninfo::Utf8ToUtf16(c.Bytes), c.Lenient);
}

TEST_P(Decoding, SettingWrittenByTheProgram) {
    const TCase& c = GetParam();
    testing_support::TTempConfig config;
    WriteRegString(platform::HKEY_CURRENT_USER, "Software\\Test", "Text", c.Bytes);
    EXPECT_EQ(ReadRegStringIfPresent(platform::HKEY_CURRENT_USER, "Software\\Test", "Text"),
              platform::unicode::Utf16ToUtf8(c.Lenient));
}

// A settings file is the user's data: one that is not UTF-8 is refused, never half-read.
TEST_P(Decoding, SettingsFileRead) {
    const TCase& c = GetParam();
    testing_support::TTempConfig config;
    std::filesystem::create_directories(config.ConfigFolder());
    std::ofstream(config.UserFile(), std::ios::binary)
        << "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Test]\r\n"
           "\"Text\"=\""
        << c.Bytes << "\"\r\n";
    if (c.Valid) {
        EXPECT_EQ(ReadRegStringIfPresent(platform::HKEY_CURRENT_USER, "Software\\Test", "Text"),
                  c.Bytes);
        return;
    }
    try {
        ReadRegStringIfPresent(platform::HKEY_CURRENT_USER, "Software\\Test", "Text");
        ADD_FAILURE() << "a settings file that is not UTF-8 was read";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find(config.UserFile()), std::string::npos)
            << error.what();
    }
}

// The command line's text is decoded as the file is: a file holding what the bytes decode to
// is found by them. The brackets make a decoding with fewer U+FFFD miss.
TEST_P(Decoding, CommandLineText) {
    const TCase& c = GetParam();
    const testing_support::TTempDir dir("quindle-decoding");
    std::ofstream(dir.Root() + "/f.txt", std::ios::binary)
        << "<" + platform::unicode::Utf16ToUtf8(c.Lenient) + ">";
    const testing_support::TTempDir outputs("quindle-decoding-out");
    const std::string out = outputs.Root() + "/out";
    const std::string command = std::string(QUINDLE_SEARCH_BIN) + " --text '<" + c.Bytes + ">' '" +
                                dir.Root() + "' >'" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), dir.Root() + "/f.txt\n");
}

INSTANTIATE_TEST_SUITE_P(Bytes, Decoding, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TCase>& info) { return info.param.Name; });

// The byte-order mark chooses the decoding of a file's text.
TEST(FileTextMarks, EachMarkChoosesItsDecoding) {
    const struct {
        std::string Bytes;
        std::u16string Text;
    } cases[] = {
        {"\xEF\xBB\xBF", u""},
        {"\xEF\xBB\xBF\xEF\xBB\xBF", u"\uFEFF"},
        {"\xEF\xBB", u"\uFFFD"},
        {std::string("\xFF\xFE"
                     "A\0",
                     4),
         u"A"},
        {std::string("\xFE\xFF\0A", 4), u"A"},
        {"\xFF\xFE"
         "A",
         u""},
        {"\xFE\xFF\xD8\x3D", u"\xD83D"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(testing_support::DecodeText(c.Bytes), c.Text);
        EXPECT_EQ(reference::Decode(c.Bytes), c.Text) << "the reference reading";
    }
}

TEST(Utf16Units, BothOrdersAndAnOddLastByte) {
    std::u16string units;
    platform::unicode::AppendUtf16Units(std::string_view("\x41\x00\x3D\xD8\x07", 5), false, units);
    platform::unicode::AppendUtf16Units(std::string_view("\x00\x42\xD8\x3D", 4), true, units);
    EXPECT_EQ(units, std::u16string(u"A\xD83D"
                                    u"B\xD83D"));
}

} // namespace
