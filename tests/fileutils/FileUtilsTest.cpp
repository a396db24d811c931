/*
 * Checks how version details and modification times are read from files. The version tests build a
 * resource block in memory, wrap it in a small executable image in a temporary directory and
 * compare the text read back; two groups hand the block straight to the parser instead. The date
 * tests give a file a known UTC time under a chosen time zone and compare the local fields
 * returned. That zone is process-wide state, so it must be set before the date is read and put
 * back afterwards, and these tests can't share a process with threads that depend on TZ.
 */
#include "fileutils/fileutils.h"
#include "ImageBuilders.h"
#include "platform/versioninfo/VersionInfoWriter.h"
#include "support/BlockedFifoWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace vi = platform::versioninfo;
using testimages::Bytes;
using testing_support::TTempDir;

namespace {

// The index is the kind number passed to GetFileVersionValue, so the order matters: 1 asks for
// CompanyName and 9 for ProductName. Kind 12, just past the end, is the numeric version, which has
// no string name.
const char* const kNames[12] = {"Comments",        "CompanyName",      "FileDescription",
                                "FileVersion",     "InternalName",     "LegalCopyright",
                                "LegalTrademarks", "OriginalFilename", "PrivateBuild",
                                "ProductName",     "ProductVersion",   "SpecialBuild"};

// Writes Block into an executable image of the given kind and returns its path.
std::string ImageFile(const TTempDir& Dir, const Bytes& Block, bool Elf = false) {
    // The two kinds get different names, so one directory can hold both images of a test at once.
    std::string path = Dir.Path(Elf ? "program" : "program.exe");
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(testimages::WriteFile(path, Elf ? testimages::MakeElf(Block, true, false)
                                                : testimages::MakePe(Block, true)));
    return path;
}

// The marker text shows whether the call wrote its output at all: a test expecting "" fails if the
// reader leaves the string untouched when it finds nothing.
std::string Value(const std::string& Path, int Kind) {
    std::string value = "<unset>";
    GetFileVersionValue(Path, Kind, value);
    return value;
}

// MS and LS each hold two 16-bit numbers, high half first: 0x000A00C8 is 10 and 200, 0x0BB89C40 is
// 3000 and 40000, giving 10.200.3000.40000.
struct VersionCase {
    const char* Text;
    std::uint32_t MS, LS;
};

class NumericVersion : public testing::TestWithParam<VersionCase> {};

// The same block must read alike from a PE and from an ELF image.
TEST_P(NumericVersion, IsFourDecimalNumbersFromTheFixedPart) {
    TTempDir dir;
    const auto [text, ms, ls] = GetParam();
    EXPECT_EQ(Value(ImageFile(dir, testimages::SampleBlock(ms, ls)), 12), text);
    EXPECT_EQ(Value(ImageFile(dir, testimages::SampleBlock(ms, ls), true), 12), text);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, NumericVersion,
    testing::Values(VersionCase{"1.5.0.0", 0x00010005, 0}, VersionCase{"0.0.0.0", 0, 0},
                    VersionCase{"65535.65535.65535.65535", 0xFFFFFFFF, 0xFFFFFFFF},
                    VersionCase{"10.200.3000.40000", 0x000A00C8, 0x0BB89C40}));

// The fixed part is read as it stands, whatever its signature says; only one too short to hold
// the file version gives nothing.
struct FixedPartCase {
    const char* Name;
    std::uint32_t Signature;
    std::size_t Length;
    const char* Expected;
};

class NumericVersionSignatureNotChecked : public testing::TestWithParam<FixedPartCase> {};

TEST_P(NumericVersionSignatureNotChecked, FixedPartAsItStands) {
    const auto& c = GetParam();
    vi::Node root = vi::MakeVersionInfo({0x00010005, 0}, {}, {});
    // Overwrites the first four bytes with the signature, lowest byte first.
    for (int i = 0; i < 4; ++i) {
        root.Value[std::size_t(i)] = std::uint8_t(c.Signature >> (8 * i));
    }
    // The file version takes bytes 8 to 15 of the fixed part. A length of 16 therefore just keeps
    // it, while 12 cuts off its lower half and must give an empty string rather than half a
    // version.
    root.Value.resize(c.Length);
    TTempDir dir;
    EXPECT_EQ(Value(ImageFile(dir, vi::WriteNode(root)), 12), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumericVersionSignatureNotChecked,
    testing::Values(FixedPartCase{"OtherSignature", 0, 52, "1.5.0.0"},
                    FixedPartCase{"EndsAfterFileVersion", 0xFEEF04BD, 16, "1.5.0.0"},
                    FixedPartCase{"EndsInsideFileVersion", 0xFEEF04BD, 12, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

// Each string holds its own name, so a kind mapped to the wrong entry shows up in the value. The
// table key 040904E4 is the translation pair 0x0409, 0x04E4 written as eight hex digits; the two
// must agree for the table to be found.
TEST(FileVersionValue, EveryKindNamesItsString) {
    vi::StringTable table{"040904E4", {}};
    for (const char* name : kNames) {
        table.Values.emplace_back(name, std::string("value of ") + name);
    }
    TTempDir dir;
    const std::string path =
        ImageFile(dir, vi::WriteNode(vi::MakeVersionInfo({}, {table}, {{0x0409, 0x04E4}})));
    for (int kind = 0; kind < 12; ++kind) {
        EXPECT_EQ(Value(path, kind), std::string("value of ") + kNames[kind]) << kind;
    }
}

// The text file starts with the two letters of an executable's header, so recognising those alone
// isn't enough. Kind 12 is included: without a block it gives an empty string, not 0.0.0.0.
TEST(FileVersionValue, NothingWithoutABlock) {
    TTempDir dir;
    const std::string text = dir.Path("notes.txt");
    std::ofstream(text) << "MZ but nothing more\n";
    for (const std::string& path : {text, dir.Path("missing.exe"), dir.Path("")}) {
        for (int kind = 0; kind <= 12; ++kind) {
            EXPECT_EQ(Value(path, kind), "") << path << " kind " << kind;
        }
    }
}

// Every translation is asked in table order and the last one decides, also when it lacks the
// name that an earlier one has.
struct TranslationCase {
    const char* Name;
    bool FirstHasIt, SecondHasIt;
    const char* Expected;
};

class LastTranslationDecides : public testing::TestWithParam<TranslationCase> {};

// With OnlyFirst, the second table's lack of a company name must clear what the first one gave.
// ProductName stands in both tables, so the last check shows that an empty company name doesn't
// come from a failed table lookup.
TEST_P(LastTranslationDecides, CompanyName) {
    const auto& c = GetParam();
    vi::StringTable first{"040904E4", {{"ProductName", "Quindle"}}};
    vi::StringTable second{"0C0A04B0", {{"ProductName", "Quindle"}}}; // upper-case hex key
    if (c.FirstHasIt) {
        first.Values.emplace_back("CompanyName", "First Company");
    }
    if (c.SecondHasIt) {
        second.Values.emplace_back("CompanyName", "Second Company");
    }
    TTempDir dir;
    const std::string path =
        ImageFile(dir, vi::WriteNode(vi::MakeVersionInfo({}, {first, second},
                                                         {{0x0409, 0x04E4}, {0x0C0A, 0x04B0}})));
    EXPECT_EQ(Value(path, 1), c.Expected);
    EXPECT_EQ(Value(path, 9), "Quindle");
}

INSTANTIATE_TEST_SUITE_P(Cases, LastTranslationDecides,
                         testing::Values(TranslationCase{"OnlyFirst", true, false, ""},
                                         TranslationCase{"OnlySecond", false, true,
                                                         "Second Company"},
                                         TranslationCase{"Both", true, true, "Second Company"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Entries are four bytes, language then character set, each low byte first: 09 04 E4 04 is 0x0409,
// 0x04E4. The array starts with three entries, so the size of 2 also proves that old contents are
// replaced, not appended to.
TEST(VersionTranslations, TrailingBytesAreIgnored) {
    vi::Node root = vi::MakeVersionInfo({}, {}, {});
    // Ten bytes: two whole entries and half of a third.
    root.Children.push_back({"VarFileInfo",
                             true,
                             {},
                             {{"Translation",
                               false,
                               {0x09, 0x04, 0xE4, 0x04, 0x07, 0x04, 0xB0, 0x04, 0xFF, 0xFF},
                               {}}}});
    TTransRecArray translations{{1, 2}, {3, 4}, {5, 6}};
    GetVersionTranslations(vi::WriteNode(root), translations);
    ASSERT_EQ(translations.size(), 2u);
    EXPECT_EQ(translations[0].Lang, 0x0409);
    EXPECT_EQ(translations[0].CharSet, 0x04E4);
    EXPECT_EQ(translations[1].Lang, 0x0407);
    EXPECT_EQ(translations[1].CharSet, 0x04B0);

    // A block without translations must empty the array still filled by the call above.
    GetVersionTranslations(vi::WriteNode(vi::MakeVersionInfo({}, {}, {})), translations);
    EXPECT_TRUE(translations.empty());
}

TEST(StringFileInfoValue, FoundOrEmpty) {
    const Bytes block = testimages::SampleBlock();
    std::string value = "stale";
    GetStringFileInfoValue(block, "040904E4", "CompanyName", value);
    EXPECT_EQ(value, "Tarnwick Technologies");
    GetStringFileInfoValue(block, "040904E4", "Comments", value);
    EXPECT_EQ(value, "");
    // The value is already empty here, so it is made stale again; otherwise the next check would
    // pass even if the call wrote nothing.
    value = "stale";
    GetStringFileInfoValue(Bytes{}, "040904E4", "CompanyName", value);
    EXPECT_EQ(value, "");
}

// --- GetFileDateTime ----------------------------------------------------------------------------

class ScopedTimeZone {
public:
    // Copies the old value, since the pointer from getenv may not survive setenv. The flag tells
    // an unset TZ from an empty one, which the destructor must restore differently. tzset is
    // needed after each change because localtime_r need not reread TZ itself.
    explicit ScopedTimeZone(const char* Zone) {
        if (const char* old = std::getenv("TZ")) {
            fOld = old, fHadOld = true;
        }
        setenv("TZ", Zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (fHadOld) {
            setenv("TZ", fOld.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::string fOld;
    bool fHadOld = false;
};

// timegm ignores TZ, so the result is the same inside any ScopedTimeZone. It also carries days
// past the month's end: January 100 of 2023 becomes 10 April.
std::time_t Utc(int Year, int Month, int Day, int Hour, int Minute, int Second) {
    std::tm t{};
    t.tm_year = Year - 1900, t.tm_mon = Month - 1, t.tm_mday = Day;
    t.tm_hour = Hour, t.tm_min = Minute, t.tm_sec = Second;
    return timegm(&t);
}

// Sets the access time as well as the modification time. A failed assertion leaves only this
// helper, not the calling test.
void SetModified(const std::string& Path, std::time_t When, long Nanoseconds = 0) {
    const timespec times[2] = {{When, Nanoseconds}, {When, Nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path.c_str(), times, 0), 0);
}

struct DateCase {
    const char* Name;
    // The sign is reversed from everyday use: XST-3 is three hours ahead of UTC, so 07:15 UTC
    // reads 10:15, and XST+5 is five hours behind.
    const char* Zone; // POSIX TZ rules, so no time-zone database is needed
    std::time_t Modified;
    TDateTime Expected;
};

class FileDateTime : public testing::TestWithParam<DateCase> {};

TEST_P(FileDateTime, IsLocalAndFlooredToEvenSeconds) {
    const auto& c = GetParam();
    ScopedTimeZone zone(c.Zone);
    TTempDir dir;
    const std::string path = dir.Path("file");
    std::ofstream(path) << "x";
    // The 0.9 second fraction catches rounding up: both 36.9 and 37.9 must give 36, not 38.
    SetModified(path, c.Modified, 900000000);
    const TDateTime t = GetFileDateTime(path);
    const TDateTime& e = c.Expected;
    EXPECT_EQ(std::tie(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second),
              std::tie(e.Year, e.Month, e.Day, e.Hour, e.Minute, e.Second));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileDateTime,
    testing::Values(
        DateCase{
            "OddSecondRoundedDown", "XST-3", Utc(2024, 3, 9, 7, 15, 37), {2024, 3, 9, 10, 15, 36}},
        DateCase{"EvenSecondKept", "XST-3", Utc(2024, 3, 9, 7, 15, 36), {2024, 3, 9, 10, 15, 36}},
        DateCase{
            "OffsetCrossesMidnight", "XST+5", Utc(2000, 1, 1, 2, 0, 1), {1999, 12, 31, 21, 0, 0}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A file written in summer time, read while standard time is in force, shows its UTC time
// shifted by today's offset, not by the offset of its own date.
TEST(FileDateTimeNow, OffsetIsTheOneInForceNow) {
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    gmtime_r(&now, &today);
    // Summer time for twenty days half a year away from today, so never today.
    const int fileDay = std::clamp((today.tm_yday + 1 + 182) % 365, 20, 345);
    // Standard time is UTC+1 and summer time UTC+2. The J form counts days 1 to 365 and never
    // counts 29 February, so fileDay means the same date in every year.
    const std::string zone = "AAA-1BBB-2,J" + std::to_string(fileDay - 10) + "/0,J" +
                             std::to_string(fileDay + 10) + "/0";
    ScopedTimeZone scoped(zone.c_str());
    const std::time_t written = Utc(2023, 1, fileDay, 8, 15, 37); // 2023 has no 29 February
    std::tm fileLocal{};
    localtime_r(&written, &fileLocal);
    // Without summer time on that date both offsets would give 9 o'clock, and the check for hour 9
    // below would prove nothing.
    ASSERT_EQ(fileLocal.tm_hour, 10) << "the zone's summer time should cover the file's date";
    TTempDir dir;
    const std::string path = dir.Path("file");
    std::ofstream(path) << "x";
    SetModified(path, written);
    const TDateTime t = GetFileDateTime(path);
    EXPECT_EQ(t.Year, 2023);
    EXPECT_EQ(t.Month, fileLocal.tm_mon + 1);
    EXPECT_EQ(t.Day, fileLocal.tm_mday);
    EXPECT_EQ(t.Hour, 9);
    EXPECT_EQ(t.Minute, 15);
    EXPECT_EQ(t.Second, 36);
}

// The current local time is returned instead, with odd seconds kept: flooring to even seconds
// could fall below the time taken before the call.
TEST(FileDateTimeNow, WhenTheFileCannotBeOpened) {
    ScopedTimeZone zone("XST-3");
    TTempDir dir;
    const std::time_t before = std::time(nullptr);
    const TDateTime t = GetFileDateTime(dir.Path("missing"));
    const std::time_t after = std::time(nullptr);
    std::tm local{};
    local.tm_year = t.Year - 1900, local.tm_mon = t.Month - 1, local.tm_mday = t.Day;
    local.tm_hour = t.Hour, local.tm_min = t.Minute, local.tm_sec = t.Second;
    // Lets mktime work out whether summer time applies, as TDateTime's fields don't say.
    local.tm_isdst = -1;
    const std::time_t got = std::mktime(&local);
    EXPECT_GE(got, before);
    EXPECT_LE(got, after);
}

// A FIFO is dated without being opened: neither does it block, nor does a writer waiting at it
// go on.
TEST(FileDateTimeNow, FifoDoesNotBlock) {
    ScopedTimeZone zone("XST-3");
    TTempDir dir;
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    SetModified(fifo, Utc(2024, 3, 9, 7, 15, 37));
    // Opening a FIFO for writing waits until someone opens it for reading, so a writer still
    // blocked at the end shows that dating it opened no reading end. The time is set before the
    // writer starts, and hour 10 is 07:15 UTC plus three.
    const testing_support::TBlockedFifoWriter writer(fifo);
    EXPECT_EQ(GetFileDateTime(fifo).Hour, 10);
    EXPECT_TRUE(writer.StillBlocked());
}

} // namespace
