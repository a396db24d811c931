#include "engine/index/TrigramBits.h"
#include "engine/index/ContentIndex.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Random bytes: pieces drawn from a list, with a share of single bytes of any value.
struct TBytes {
    const char* Name;
    std::vector<std::string> Pieces;
    int AnyBytePercent;
};

void PrintTo(const TBytes& kind, std::ostream* out) {
    *out << kind.Name;
}

std::vector<std::string> Chars(const std::string& chars) {
    std::vector<std::string> pieces;
    for (const char c : chars) {
        pieces.emplace_back(1, c);
    }
    return pieces;
}

std::string RandomBytes(const TBytes& kind, std::size_t size, std::mt19937& random) {
    std::string bytes;
    while (bytes.size() < size) {
        if (static_cast<int>(random() % 100) < kind.AnyBytePercent) {
            bytes += static_cast<char>(random() % 256);
        } else {
            bytes += kind.Pieces[random() % kind.Pieces.size()];
        }
    }
    bytes.resize(size);
    return bytes;
}

const TBytes kKinds[] = {
    {"Letters", Chars("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"), 0},
    {"LinesOfFewLetters", Chars("aAbZz \r\n\t{}"), 0},
    {"AsciiWithZeros", Chars(std::string("xy\0\x7F\x01 @[`{", 10)), 0},
    {"NonAsciiNowAndThen", Chars("the quick brown fox\n"), 2},
    {"AnyBytes", Chars("a"), 100},
};

class AsciiTrigramsTest : public ::testing::TestWithParam<TBytes> {};

// Every loop that takes many bytes at once sets exactly the marks, leaves exactly the key and
// takes exactly the bytes of the loop that takes one at a time: at every length around its
// steps, from any position in memory, after any units, in sets of any size.
TEST_P(AsciiTrigramsTest, ManyAtOnceEqualsOneAtATime) {
    for (const engine::TTrigramLoop& loop : engine::AsciiTrigramLoops()) {
        std::mt19937 random(7);
        for (const std::size_t size : {0, 1, 2, 31, 32, 33, 63, 64, 65, 96, 127, 1000, 4099}) {
            for (const std::uint64_t key : {std::uint64_t{0}, std::uint64_t{0x0041'0042'000A},
                                            std::uint64_t{0x00E9'4E2D'D83D}}) {
                for (const int log2Bits : {6, 13, 20}) {
                    const std::string bytes = "..." + RandomBytes(GetParam(), size, random);
                    const std::size_t offset = random() % 3;
                    const auto* data =
                        reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
                    const std::uint32_t mask = (std::uint32_t{1} << log2Bits) - 1;
                    std::vector<std::uint8_t> plainMarks(std::size_t{1} << log2Bits);
                    std::vector<std::uint8_t> fastMarks = plainMarks;
                    std::uint64_t plainKey = key;
                    std::uint64_t fastKey = key;
                    const std::size_t plainTaken = engine::AddAsciiTrigramsPlain(
                        data, bytes.size() - offset, plainKey, plainMarks.data(), mask);
                    const std::size_t fastTaken =
                        loop.Add(data, bytes.size() - offset, fastKey, fastMarks.data(), mask);
                    const std::string where = loop.Name + ", size " + std::to_string(size) +
                                              ", key " + std::to_string(key) + ", bits 2^" +
                                              std::to_string(log2Bits);
                    ASSERT_EQ(fastTaken, plainTaken) << where;
                    ASSERT_EQ(fastKey, plainKey) << where;
                    ASSERT_EQ(fastMarks, plainMarks) << where;
                }
            }
        }
    }
}

// Marks become bits in place: mark i is bit i % 64 of word i / 64, whatever its neighbours.
TEST(PackMarksTest, MarkIsBitOfItsPlace) {
    std::mt19937 random(3);
    for (const std::size_t count : {64, 128, 4096}) {
        std::vector<std::uint8_t> marks(count);
        for (std::uint8_t& mark : marks) {
            mark = random() % 3 == 0 ? 1 : 0;
        }
        std::vector<std::uint64_t> bits(count / 64, ~std::uint64_t{0});
        engine::PackMarks(marks.data(), count, bits.data());
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ((bits[i / 64] >> (i % 64)) & 1, marks[i]) << "mark " << i << " of " << count;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Bytes, AsciiTrigramsTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.Name); });

// A file's record, its bytes fed whole or in pieces of any size.
struct TRecord {
    std::vector<std::uint64_t> Bits;
    int Log2Bits = 0;
    bool Whole = false;
    bool operator==(const TRecord&) const = default;
};

TRecord Record(const std::string& content, const std::vector<std::size_t>& pieces) {
    engine::TTrigramRecorder recorder;
    struct stat info {};
    info.st_size = static_cast<off_t>(content.size());
    info.st_ctim.tv_sec = 1000; // long past, to the nanosecond: the record is trusted
    info.st_ctim.tv_nsec = 1;
    recorder.Arm();
    recorder.Begin(info);
    std::size_t at = 0;
    for (std::size_t piece = 0; at < content.size(); ++piece) {
        const std::size_t size = std::min(
            content.size() - at, pieces.empty() ? content.size() : pieces[piece % pieces.size()]);
        recorder.Feed(content.data() + at, size);
        at += size;
    }
    TRecord record;
    record.Whole = recorder.Finish(static_cast<std::int64_t>(content.size()));
    record.Bits = recorder.Bits();
    record.Log2Bits = recorder.Log2Bits();
    return record;
}

struct TContent {
    const char* Name;
    std::string Prefix; // a byte order mark, or nothing
    TBytes Body;
};

void PrintTo(const TContent& content, std::ostream* out) {
    *out << content.Name;
}

class RecordPiecesTest : public ::testing::TestWithParam<TContent> {};

// A file's text as Python decodes it: after a UTF-8 mark strictly (any fault: no text), after a
// UTF-16 mark as its units, otherwise as UTF-8 with each invalid run one U+FFFD; up to the first
// zero; as UTF-16 units, a-z upper-cased and a line break (CR or LF) as 0.
constexpr const char* kUnitsScript = R"(import sys
data = open(sys.argv[1], 'rb').read()
if data.startswith(b'\xef\xbb\xbf'):
    try:
        raw = data[3:].decode('utf-8').encode('utf-16-le')
    except UnicodeDecodeError:
        raw = b''
elif data.startswith(b'\xff\xfe'):
    raw = data[2:]
elif data.startswith(b'\xfe\xff'):
    body = data[2:]
    raw = b''.join(body[i:i + 2][::-1] for i in range(0, len(body) - 1, 2))
else:
    raw = data.decode('utf-8', 'replace').encode('utf-16-le', 'surrogatepass')
units = []
for i in range(0, len(raw) - 1, 2):
    unit = raw[i] | raw[i + 1] << 8
    if unit == 0:
        break
    if ord('a') <= unit <= ord('z'):
        unit -= 32
    if unit in (10, 13):
        unit = 0
    units.append(unit)
print(' '.join(map(str, units)))
)";

// The bits a set of 2^log2Bits bits must hold for content: every trigram of the units Python
// gives, the first two after the two zeros a record starts from, each hashed as TrigramHash
// hashes a trigram.
std::set<std::uint32_t> ReferenceBits(const std::string& content, int log2Bits) {
    const testing_support::TTempDir dir("quindle-trigrams");
    const std::string script = dir.Write("units.py", kUnitsScript);
    const std::string file = dir.Write("content", content);
    FILE* out = ::popen(("/usr/bin/python3 " + script + " " + file).c_str(), "r");
    EXPECT_NE(out, nullptr);
    std::string text;
    char buffer[4096];
    for (std::size_t got;
         out != nullptr && (got = std::fread(buffer, 1, sizeof buffer, out)) > 0;) {
        text.append(buffer, got);
    }
    EXPECT_EQ(out == nullptr ? -1 : ::pclose(out), 0);
    std::set<std::uint32_t> bits;
    std::istringstream units(text);
    std::uint64_t key = 0;
    const std::uint32_t mask = (std::uint32_t{1} << log2Bits) - 1;
    for (std::uint64_t unit = 0; units >> unit;) {
        key = ((key << 16) | unit) & engine::kTrigramKeyMask;
        bits.insert(engine::TrigramHash(key) & mask);
    }
    return bits;
}

std::set<std::uint32_t> BitsOf(const TRecord& record) {
    std::set<std::uint32_t> bits;
    for (std::size_t i = 0; i < record.Bits.size() * 64; ++i) {
        if (((record.Bits[i / 64] >> (i % 64)) & 1) != 0) {
            bits.insert(static_cast<std::uint32_t>(i));
        }
    }
    return bits;
}

// Where the reads cut a file changes nothing in its record: not a cut inside a run of ASCII,
// inside a UTF-8 sequence, before a zero, or inside a byte order mark. And the record holds
// exactly the trigrams of the text Python decodes, folded to the record's size.
TEST_P(RecordPiecesTest, PiecesOfAnySizeGiveTheRecordOfTheWhole) {
    std::mt19937 random(11);
    for (const std::size_t size : {40, 700, 9000}) {
        const std::string content = GetParam().Prefix + RandomBytes(GetParam().Body, size, random);
        const TRecord whole = Record(content, {});
        ASSERT_TRUE(whole.Whole);
        EXPECT_EQ(BitsOf(whole), ReferenceBits(content, whole.Log2Bits)) << "size " << size;
        for (const std::vector<std::size_t>& pieces :
             std::vector<std::vector<std::size_t>>{{1}, {2, 1}, {31, 33}, {64, 5, 100}}) {
            EXPECT_EQ(Record(content, pieces), whole)
                << "size " << size << ", first piece " << pieces.front();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Contents, RecordPiecesTest,
    ::testing::Values(
        TContent{"Ascii",
                 "",
                 {"", {"int", " main", "(void)", " {", "\r\n", "\t", "return 0;", "\n"}, 0}},
        TContent{"Utf8",
                 "",
                 {"",
                  {"na\xC3\xAFve", " ", "\xE4\xB8\xAD\xE6\x96\x87", "\xF0\x9F\x98\x80", "ok", "\n"},
                  0}},
        TContent{"Utf8AfterMark", "\xEF\xBB\xBF", {"", {"caf\xC3\xA9", " au", " lait", "\n"}, 0}},
        TContent{"ZeroAfterText", "", {"", {"some text\n", std::string("\0", 1), "more"}, 0}},
        TContent{"Utf16",
                 "\xFF\xFE",
                 {"", {std::string("a\0b\0", 4), std::string("\n\0", 2), "\x2D\x4E"}, 0}},
        TContent{"AnyBytes", "", {"", Chars("a"), 100}}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace

struct TFillCase {
    const char* Name;
    TBytes Body;
    std::size_t Size;
};

void PrintTo(const TFillCase& fill, std::ostream* out) {
    *out << fill.Name;
}

// Characters that a-z upper-casing leaves alone, so that nearly every trigram of a random text
// of them differs from the others: 64 of them make 262 144 trigrams.
const std::vector<std::string> kSixtyFour = [] {
    std::vector<std::string> chars;
    for (char c = '!'; c <= '`'; ++c) {
        chars.emplace_back(1, c);
    }
    return chars;
}();

// CJK ideographs in UTF-8, each a unit of its own.
const std::vector<std::string> kIdeographs = [] {
    std::vector<std::string> chars;
    for (unsigned point = 0x4E00; point < 0x4E00 + 4096; ++point) {
        chars.push_back({static_cast<char>(0xE0 | (point >> 12)),
                         static_cast<char>(0x80 | ((point >> 6) & 0x3F)),
                         static_cast<char>(0x80 | (point & 0x3F))});
    }
    return chars;
}();

class SetFillTest : public ::testing::TestWithParam<TFillCase> {};

// A record's set is never more than kMostSetFill full, which is what bounds the files a short
// text sends a search to read; it still holds exactly the trigrams Python decodes. A file with
// more different trigrams than even the largest set (2^20 bits) holds within the bound gets the
// smallest set, full, which every search reads past.
TEST_P(SetFillTest, SetIsNeverFilledPastTheBound) {
    std::mt19937 random(3);
    const std::string content = RandomBytes(GetParam().Body, GetParam().Size, random);
    const TRecord record = Record(content, {});
    ASSERT_TRUE(record.Whole);
    const std::set<std::uint32_t> bits = BitsOf(record);
    const double size = std::ldexp(1.0, record.Log2Bits);
    if (record.Log2Bits == 6 && bits.size() == 64) {
        EXPECT_GT(static_cast<double>(ReferenceBits(content, 20).size()),
                  engine::kMostSetFill * std::ldexp(1.0, 20));
        return;
    }
    EXPECT_LE(static_cast<double>(bits.size()), engine::kMostSetFill * size)
        << bits.size() << " of " << size << " bits set";
    EXPECT_EQ(bits, ReferenceBits(content, record.Log2Bits));
}

// Sizes on either side of a power of two, where the number of bits a set starts from changes.
INSTANTIATE_TEST_SUITE_P(
    Contents, SetFillTest,
    ::testing::Values(TFillCase{"DifferentTrigramsBelowAPowerOfTwo", {"", kSixtyFour, 0}, 8191},
                      TFillCase{"DifferentTrigramsAboveAPowerOfTwo", {"", kSixtyFour, 0}, 8193},
                      TFillCase{"DifferentTrigramsLarge", {"", kSixtyFour, 0}, 200000},
                      TFillCase{"Ideographs", {"", kIdeographs, 0}, 60000},
                      TFillCase{"FewDifferentTrigrams",
                                {"", {"int", " main", "(void)", " {", "\n", "return 0;"}, 0},
                                65535},
                      TFillCase{"TooManyForTheLargestSet", {"", kIdeographs, 0}, 900000}),
    [](const auto& info) { return std::string(info.param.Name); });
