/*
 * Checks the conversions from UTF-16 to UTF-8 and the reading of little-endian bytes into UTF-16
 * units. Each row of the table holds one text and two answers: the lenient conversion puts U+FFFD
 * in place of an unpaired surrogate, while the exact one gives no result for the whole text.
 */
#include "platform/Unicode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace platform::unicode;

struct TUtf16Case {
    const char* Name;
    std::u16string Text;
    std::string Lenient;
    std::optional<std::string> Exact;
};

class Utf16ToUtf8Test : public ::testing::TestWithParam<TUtf16Case> {};

TEST_P(Utf16ToUtf8Test, LenientAndExact) {
    const TUtf16Case& c = GetParam();
    EXPECT_EQ(Utf16ToUtf8(c.Text), c.Lenient);
    EXPECT_EQ(Utf16ToUtf8Exact(c.Text), c.Exact);
}

// U+FFFD in UTF-8; two lone surrogates in a row give it twice.
const std::string Fffd = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf16ToUtf8Test,
    ::testing::Values(TUtf16Case{"Empty", u"", "", ""},
                      TUtf16Case{"EveryLength", u"a\u00E9\u20AC\U0001F600",
                                 "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                                 "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
                      TUtf16Case{"LastBeforeSurrogates", u"\uD7FF\uE000",
                                 "\xED\x9F\xBF\xEE\x80\x80", "\xED\x9F\xBF\xEE\x80\x80"},
                      TUtf16Case{"HighAtEnd", u"a\xD800", "a" + Fffd, std::nullopt},
                      TUtf16Case{"HighBeforeOther", u"\xD800x", Fffd + "x", std::nullopt},
                      TUtf16Case{"HighBeforeHigh", u"\xD800\xD83D\xDE00", Fffd + "\xF0\x9F\x98\x80",
                                 std::nullopt},
                      TUtf16Case{"LoneLow", u"\xDC00", Fffd, std::nullopt},
                      TUtf16Case{"Reversed", u"\xDC00\xD800", Fffd + Fffd, std::nullopt}),
    [](const ::testing::TestParamInfo<TUtf16Case>& info) { return info.param.Name; });

TEST(Utf16LeUnitsTest, DropsAnOddByteAndStopsAtNulOnlyWhenAsked) {
    // The pairs are 'a', the unit D83D, a NUL and 'b', and the ninth byte has no partner. Reading
    // past the NUL gives four units, stopping at it gives two.
    const std::vector<std::uint8_t> bytes{0x61, 0x00, 0x3D, 0xD8, 0x00, 0x00, 0x62, 0x00, 0x63};
    // The length is passed because the constructor would otherwise end the text at its inner NUL.
    EXPECT_EQ(Utf16LeUnits(bytes.data(), bytes.size(), false), std::u16string(u"a\xD83D\0b", 4));
    EXPECT_EQ(Utf16LeUnits(bytes.data(), bytes.size(), true), u"a\xD83D");
    EXPECT_EQ(Utf16LeUnits(bytes.data(), 1, false), u"");
}

} // namespace
