/*
 * Tests the text form of a hive, which Parse reads from a file's bytes and Format writes. One
 * export in three encodings must parse to the same hive, and a table of values is formatted,
 * compared with its expected spelling and parsed back. Damaged files must raise an error that
 * names the file and the line. The other tests settle how names that differ only in case merge,
 * which paths count as existing keys, and what a blank file gives.
 */
#include "platform/registry/HiveText.h"

#include "TempConfig.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace platform::hive;
using testing_support::Text;
using testing_support::Utf16Bytes;

namespace {

const std::string Quindle = "HKEY_CURRENT_USER\\Software\\Tarnwick Technologies\\Quindle";

// UTF-8 of a text without surrogates, to write the same export in both encodings.
std::string Utf8(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two bytes up to U+07FF: "ë" is 0xEB, so 0xC0 | 3 gives 0xC3 and 0x80 | 0x2B gives
            // 0xAB.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// What regedit writes on Windows, with the quirks a user's file may have.
const std::u16string Export = uR"(Windows Registry Editor Version 5.00

; brought over from Windows
[HKEY_CURRENT_USER\Software\Tarnwick Technologies\Quindle]
"Window State"=dword:ffffffff
"Target Directory"="C:\\Users\\Zoë \"Z\"\\Documents\\"
@="default"
"Path"=hex(2):25,00,55,00,53,00,45,00,52,00,50,00,52,00,4f,00,46,00,49,00,4c,00,\
  45,00,25,00,00,00
  "Result Count Limit" = hex(b):00,10,00,00,\
   00,00,00,00
"Blob"=hex:
"Multi"=hex(7):61,00,00,00,62,00,00,00,00,00

[HKEY_CURRENT_USER\Software\Tarnwick Technologies\Quindle\Empty]
)";

// The hive that Export must parse to, built through Create and Set so that it does not depend on
// the parser.
Hive ExpectedExport() {
    Hive hive;
    Key& key = hive.Create(Quindle);
    key.Set("Window State", RegValue{REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}});
    key.Set("Target Directory", Text(REG_SZ, u"C:\\Users\\Zoë \"Z\"\\Documents\\"));
    // The value written as @ in the file has the empty string as its name.
    key.Set("", Text(REG_SZ, u"default"));
    key.Set("Path", Text(REG_EXPAND_SZ, u"%USERPROFILE%"));
    // The file spreads these bytes over two lines and puts spaces around the name and the equals
    // sign; the parser must join them into one value. The bytes keep the order of the file, so
    // 00,10 is 0x1000.
    key.Set("Result Count Limit", RegValue{REG_QWORD, {0, 0x10, 0, 0, 0, 0, 0, 0}});
    key.Set("Blob", RegValue{REG_BINARY, {}});
    // The length 5 keeps both closing NULs, which gives the ten bytes listed in the file.
    key.Set("Multi", RegValue{REG_MULTI_SZ, Utf16Bytes(std::u16string(u"a\0b\0\0", 5))});
    // A key line with no values below it still creates its key.
    hive.Create(Quindle + "\\Empty");
    return hive;
}

std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

// Derives the UTF-16 file from the UTF-8 text, so that both come from the one Export. It handles
// only ASCII and letters whose first byte is 0xC3; another letter added to Export would come out
// wrong here.
std::string Utf16File(const std::string& utf8WithCrLf) {
    std::u16string units;
    for (std::size_t i = 0; i < utf8WithCrLf.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8WithCrLf[i]);
        if (c == 0xC3) { // the only non-ASCII letter in the export, "ë"
            // The increment also consumes the second byte of the pair: 0x40 + 0xAB is 0xEB, the
            // code of "ë".
            c = static_cast<unsigned char>(0x40 + static_cast<unsigned char>(utf8WithCrLf[++i]));
        }
        units += static_cast<char16_t>(c);
    }
    const auto bytes = Utf16Bytes(units);
    // FF FE is the byte order mark of little-endian UTF-16.
    return "\xFF\xFE" + std::string(bytes.begin(), bytes.end());
}

struct TEncoding {
    const char* Label;
    std::string Bytes;
};

// GoogleTest finds this function through the type of its argument and prints the label when a test
// fails, in place of the bytes of the struct.
void PrintTo(const TEncoding& c, std::ostream* out) {
    *out << c.Label;
}

class ExportEncoding : public ::testing::TestWithParam<TEncoding> {};

TEST_P(ExportEncoding, ParsesToTheSameHive) {
    EXPECT_EQ(Parse(GetParam().Bytes, "export.reg"), ExpectedExport());
}

// Line ends and byte order marks vary along with the encoding: LF without a mark, then CR LF with
// one. The labels become part of the test names, so they must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Regedit, ExportEncoding,
    ::testing::Values(TEncoding{"Utf8Lf", Utf8(Export)},
                      TEncoding{"Utf8MarkCrLf", "\xEF\xBB\xBF" + WithCrLf(Utf8(Export))},
                      TEncoding{"Utf16MarkCrLf", Utf16File(WithCrLf(Utf8(Export)))}),
    [](const auto& info) { return std::string(info.param.Label); });

struct TRoundTrip {
    const char* Label;
    RegValue Value;
    std::string Written; // the first line of the value in the file, after "="
};

void PrintTo(const TRoundTrip& c, std::ostream* out) {
    *out << c.Label;
}

class RoundTrip : public ::testing::TestWithParam<TRoundTrip> {};

TEST_P(RoundTrip, WriteThenParseKeepsEveryByte) {
    Hive hive;
    hive.Create(Quindle).Set("Value", GetParam().Value);
    const std::string text = Format(hive);
    // The leading newline ties the match to the start of a line.
    const std::size_t start = text.find("\n\"Value\"=");
    ASSERT_NE(start, std::string::npos) << text;
    const std::size_t end = text.find('\n', start + 1);
    // The text searched for is 9 characters long: the newline, seven for the quoted name and the
    // equals sign. The comparison stops at the next newline, so a value continued over several
    // lines is checked only up to its first backslash.
    EXPECT_EQ(text.substr(start + 9, end - start - 9), GetParam().Written);
    // Measures every line in bytes without its newline; a long value has to be broken to stay
    // within 80.
    for (std::size_t at = 0, next; (next = text.find('\n', at)) != std::string::npos;
         at = next + 1) {
        EXPECT_LE(next - at, 80u) << text.substr(at, next - at);
    }
    const Hive parsed = Parse(text, "round.reg");
    EXPECT_EQ(parsed, hive);
    // Formatting what was parsed must give the same text again, so a rewrite without changes
    // leaves the text as it was.
    EXPECT_EQ(Format(parsed), text);
}

// Bytes that count up and start again at 0 after 255, so that a byte lost or moved at a line break
// shows. With 300 bytes the last one is 43.
std::vector<std::uint8_t> Counting(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    return bytes;
}

// Text is quoted only when the quoted form can carry every byte; an odd size, an inner or missing
// NUL, a line break or a lone surrogate sends it to hex(1). In the same way a REG_DWORD that is
// not four bytes long becomes hex(4). The first line of LongBinary has 12 characters before the
// bytes, 22 bytes of three characters and a backslash, 79 in all; one more byte would pass 80.
INSTANTIATE_TEST_SUITE_P(
    EveryType, RoundTrip,
    ::testing::Values(
        TRoundTrip{"Text", Text(REG_SZ, u"C:\\Users\\\"Q\"\tx"), R"("C:\\Users\\\"Q\"	x")"},
        TRoundTrip{"EmptyText", Text(REG_SZ, u""), R"("")"},
        TRoundTrip{"TextOutsideBmp", Text(REG_SZ, u"\U0001F600é"), "\"\U0001F600é\""},
        TRoundTrip{"TextOfSizeZero", RegValue{REG_SZ, {}}, "hex(1):"},
        TRoundTrip{"TextOfOddSize", RegValue{REG_SZ, {0x41, 0, 0}}, "hex(1):41,00,00"},
        TRoundTrip{"TextWithInnerNul", Text(REG_SZ, std::u16string(u"a\0b", 3)),
                   "hex(1):61,00,00,00,62,00,00,00"},
        TRoundTrip{"TextWithoutNul", RegValue{REG_SZ, Utf16Bytes(u"ab")}, "hex(1):61,00,62,00"},
        TRoundTrip{"TextWithLineBreak", Text(REG_SZ, u"a\r\n"), "hex(1):61,00,0d,00,0a,00,00,00"},
        TRoundTrip{"TextWithLoneSurrogate", Text(REG_SZ, u"\xD800"), "hex(1):00,d8,00,00"},
        TRoundTrip{"Dword", RegValue{REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}}, "dword:ffffffff"},
        TRoundTrip{"DwordSmall", RegValue{REG_DWORD, {0x00, 0x10, 0, 0}}, "dword:00001000"},
        TRoundTrip{"DwordOfTwoBytes", RegValue{REG_DWORD, {1, 2}}, "hex(4):01,02"},
        TRoundTrip{"Expandable", Text(REG_EXPAND_SZ, u"%A%"), "hex(2):25,00,41,00,25,00,00,00"},
        TRoundTrip{"EmptyBinary", RegValue{REG_BINARY, {}}, "hex:"},
        TRoundTrip{"LongBinary", RegValue{REG_BINARY, Counting(300)},
                   "hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\"},
        TRoundTrip{"Multi", RegValue{REG_MULTI_SZ, {0x61, 0, 0, 0, 0, 0}},
                   "hex(7):61,00,00,00,00,00"},
        TRoundTrip{"Qword", RegValue{REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
                   "hex(b):01,02,03,04,05,06,07,08"},
        TRoundTrip{"None", RegValue{REG_NONE, {}}, "hex(0):"},
        TRoundTrip{"UnknownType", RegValue{0xFFFFFFFF, {0xAB}}, "hex(ffffffff):ab"}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(HiveText, NamesRoundTripWithTheirCase) {
    Hive hive;
    // The brackets inside the key's name mean that a key line cannot be taken to end at its first
    // closing bracket.
    Key& key = hive.Create(Quindle + "\\Mixed Case ]Name[");
    // The empty name is written as a bare @, so a value really named "@" must be written in
    // another way for both to come back.
    for (const char* name : {"", "@", "Quote \" and \\ backslash", "Zoë", "UPPER lower"}) {
        key.Set(name, Text(REG_SZ, u"x"));
    }
    hive.Create("HKEY_LOCAL_MACHINE\\Software\\Other Root Kept");
    const std::string text = Format(hive);
    EXPECT_NE(text.find("\n@=\"x\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("Quote \" and \\ backslash"="x")"), std::string::npos) << text;
    EXPECT_EQ(Parse(text, "names.reg"), hive);
}

TEST(HiveText, LaterValuesAndKeysOfTheSameNameMerge) {
    // The second section names the same key and value in lower case. The first spelling stays and
    // the later data wins, so one value "A" holding 2 remains.
    const Hive hive = Parse("Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n"
                            "\"A\"=dword:1\n[hkey_current_user\\k]\n\"a\"=dword:2\n",
                            "merge.reg");
    ASSERT_EQ(hive.Keys.size(), 1u);
    EXPECT_EQ(hive.Keys[0].Path, "HKEY_CURRENT_USER\\K");
    ASSERT_EQ(hive.Keys[0].Values.size(), 1u);
    EXPECT_EQ(hive.Keys[0].Values[0].Name, "A");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(hive.Keys[0].Values[0].Data, (RegValue{REG_DWORD, {2, 0, 0, 0}}));
}

TEST(Hive, ParentsOfAKeyExistButNamesSharingItsStartDoNot) {
    Hive hive;
    // Creating this one key also makes its parents exist, but only at whole components: "Software"
    // is a parent, while "Soft" merely shares its first letters.
    hive.Create("HKEY_CURRENT_USER\\Software\\Tarnwick");
    EXPECT_TRUE(hive.Exists("hkey_current_user\\software"));
    EXPECT_TRUE(hive.Exists("HKEY_CURRENT_USER\\Software\\TARNWICK"));
    EXPECT_FALSE(hive.Exists("HKEY_CURRENT_USER\\Soft"));
    EXPECT_FALSE(hive.Exists("HKEY_CURRENT_USER\\Software\\Tarnwick\\Quindle"));
}

TEST(HiveText, BlankFileIsAnEmptyHive) {
    for (const char* blank : {"", "\n", " \r\n\t\n"}) {
        EXPECT_TRUE(Parse(blank, "blank.reg").Keys.empty()) << '"' << blank << '"';
    }
}

struct TDamage {
    const char* Label;
    std::string Bytes;
    // The expected line, counted from 1.
    int Line;
};

void PrintTo(const TDamage& c, std::ostream* out) {
    *out << c.Label;
}

class Damaged : public ::testing::TestWithParam<TDamage> {};

TEST_P(Damaged, ErrorNamesTheFileAndTheLine) {
    try {
        Parse(GetParam().Bytes, "/some/where/registry.reg");
        FAIL() << "parsed";
    } catch (const ERegistryException& error) {
        const std::string expected = "The settings file '/some/where/registry.reg' cannot be read: "
                                     "line " +
                                     std::to_string(GetParam().Line) + ": ";
        // Only the beginning is compared, so the reason given after the line number can be
        // reworded without touching the table.
        EXPECT_TRUE(std::string_view(error.what()).starts_with(expected)) << error.what();
    }
}

const std::string Head = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n";

std::string Utf16Damaged() {
    auto bytes = Utf16Bytes(u"Windows Registry Editor Version 5.00\n\"a\"=\"\xDC00\"\n");
    return "\xFF\xFE" + std::string(bytes.begin(), bytes.end());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Damaged,
    ::testing::Values(TDamage{"OtherHeader", "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n", 1},
                      TDamage{"ValueBeforeKey",
                              "Windows Registry Editor Version 5.00\n\"a\"=\"b\"\n", 2},
                      TDamage{"KeyWithoutBracket", Head + "[HKEY_CURRENT_USER\\L\n", 4},
                      TDamage{"EmptyKeyComponent", Head + "[HKEY_CURRENT_USER\\\\L]\n", 4},
                      TDamage{"DeletedKey", Head + "[-HKEY_CURRENT_USER\\L]\n", 4},
                      TDamage{"DeletedValue", Head + "\"a\"=-\n", 4},
                      TDamage{"UnclosedName", Head + "\"a=\"b\n", 4},
                      TDamage{"UnclosedText", Head + "\"a\"=\"C:\\\"\n", 4},
                      TDamage{"MissingEquals", Head + "\"a\" \"b\"\n", 4},
                      TDamage{"TextThenJunk", Head + "\"a\"=\"b\" c\n", 4},
                      TDamage{"UnknownData", Head + "\"a\"=qword:1\n", 4},
                      TDamage{"DwordNotHex", Head + "\"a\"=dword:xyz\n", 4},
                      TDamage{"DwordTooLong", Head + "\"a\"=dword:123456789\n", 4},
                      TDamage{"HexNotHex", Head + "\"a\"=hex:0g\n", 4},
                      TDamage{"HexWithoutComma", Head + "\"a\"=hex:01 02\n", 4},
                      TDamage{"HexBadType", Head + "\"a\"=hex(z):01\n", 4},
                      TDamage{"HexBadContinuation", Head + "\"a\"=hex:01,\\\n  zz\n", 5},
                      TDamage{"HexPastTheEnd", Head + "\"a\"=hex:01,\\", 4},
                      TDamage{"StrayLine", Head + "\"a\"=\"b\"\nstray\n", 5},
                      TDamage{"NotUtf8", Head + "\"a\"=\"\xFF\"\n", 4},
                      TDamage{"NulInLine", Head + std::string("\"a\"=\"\0\"\n", 7), 4},
                      TDamage{"Utf16LoneSurrogate", Utf16Damaged(), 2},
                      TDamage{"Utf16OddSize", std::string("\xFF\xFEW\0\n\0x", 7), 2}),
    [](const auto& info) { return std::string(info.param.Label); });

} // namespace
