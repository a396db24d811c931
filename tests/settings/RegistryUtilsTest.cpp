/*
 * Tests how settings are read from and written to the registry file, through the free functions
 * and once through TRegistry itself. Each test first builds a TTempConfig and then works on the
 * files below its root. A plain read under HKEY_CURRENT_USER also writes, because it stores its
 * default when the value is absent, so the order of calls within a test matters; the IfPresent
 * reads store nothing. Tables drive the edge cases of stored types and sizes, and the remaining
 * tests cover letter case, batches, the system folders, refused writes, the file's location and
 * its mode.
 */
#include "settings/RegistryUtils.h"

#include "CommonConsts.h"
#include "TempConfig.h"

#include <gtest/gtest.h>

#include <climits>
#include <sys/stat.h>
#include <variant>

using namespace platform;
using CommonConsts::SettingsKey;
using namespace testing_support;

namespace {

// The data of a REG_DWORD has its lowest byte first: Dword(4096) is 00 10 00 00.
RegValue Dword(std::uint32_t bits) {
    return RegValue{REG_DWORD,
                    {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                     static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)}};
}

// Gives the message of a registry error as text, so that a test can compare it whole. An exception
// of another type passes through and fails the test, and a call that succeeds gives a text that
// matches none of the expected messages.
std::string ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ERegistryException& error) {
        return error.what();
    }
    return "no error";
}

using TSetting = std::variant<std::int32_t, std::string>;

struct TReadCase {
    const char* Label;
    const char* Name;
    // Without a value the read finds the setting absent.
    std::optional<RegValue> Stored;
    TSetting Default;
    // Not compared when Error is set; such rows hold 0 or an empty string here.
    TSetting Expected;
    std::string Error = {}; // when set, the read raises this instead
};

void PrintTo(const TReadCase& c, std::ostream* out) {
    *out << c.Label;
}

class Read : public ::testing::TestWithParam<TReadCase> {};

// The type held by fallback picks the routine, so a row tests a mismatch by storing one type and
// giving a default of the other.
TSetting ReadSetting(HKEY root, const std::string& name, const TSetting& fallback) {
    if (const auto* number = std::get_if<std::int32_t>(&fallback)) {
        return ReadRegInteger(root, SettingsKey, name, *number);
    }
    return ReadRegString(root, SettingsKey, name, std::get<std::string>(fallback));
}

// The exact value that a stored default must have: "/d/" becomes REG_SZ with the bytes 2F 00 64 00
// 2F 00 00 00.
RegValue AsStored(const TSetting& setting) {
    if (const auto* number = std::get_if<std::int32_t>(&setting)) {
        return Dword(static_cast<std::uint32_t>(*number));
    }
    RegValue value{REG_SZ, {}};
    for (char c : std::get<std::string>(setting)) { // the defaults in the table are ASCII
        // Adding a zero byte makes a UTF-16 unit only from an ASCII character; a default with
        // other letters would need a real conversion.
        value.Data.insert(value.Data.end(), {static_cast<std::uint8_t>(c), 0});
    }
    // The closing NUL is a whole unit, so even an empty string takes two bytes.
    value.Data.insert(value.Data.end(), {0, 0});
    return value;
}

TEST_P(Read, ReturnsTheStoredValueOrStoresTheDefault) {
    const TReadCase& c = GetParam();
    TTempConfig config;
    if (c.Stored) {
        StoreValue(SettingsKey, c.Name, *c.Stored);
    }
    // Both branches lead to the same check of the stored value, so a read that raises an error
    // must leave the value untouched as well.
    if (c.Error.empty()) {
        EXPECT_EQ(ReadSetting(HKEY_CURRENT_USER, c.Name, c.Default), c.Expected);
    } else {
        EXPECT_EQ(ErrorOf([&] { ReadSetting(HKEY_CURRENT_USER, c.Name, c.Default); }), c.Error);
    }
    // A read stores only an absent value, and only its default.
    EXPECT_EQ(StoredValue(SettingsKey, c.Name), c.Stored ? *c.Stored : AsStored(c.Default));
}

// The number 4096 in eight bytes; a row below also puts the same bytes under REG_DWORD.
const RegValue Qword{REG_QWORD, {0, 0x10, 0, 0, 0, 0, 0, 0}};

// For integers two errors are told apart: text or binary data, even of four bytes, has an invalid
// type, while a REG_QWORD, or a REG_DWORD that is not four bytes long, fails to give its data. For
// strings a value of size zero reads as empty whatever its type in these rows, and the default is
// not used, because the value is present. Text ends at its first NUL, so the five units of "/a",
// NUL, "/b" read as "/a", and text without a NUL is read to its end.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, Read,
    ::testing::Values(
        TReadCase{"AbsentIntegerStoresDefault", "Text Hit Limit", {}, 250, 250},
        TReadCase{"AbsentStringStoresDefault", "Target Directory", {}, "/home/u/", "/home/u/"},
        TReadCase{"MinusOneReadsAsMinusOne", "Window State", Dword(0xFFFFFFFF), 0, -1},
        TReadCase{"StoredIntegerBeatsDefault", "Result Count Limit", Dword(4096), 10, 4096},
        TReadCase{"StringWhereIntegerExpected", "Text Hit Limit", Text(REG_SZ, u"250"), 250, 0,
                  "Invalid data type for 'Text Hit Limit'"},
        TReadCase{"EightByteInteger", "Result Count Limit", Qword, 4096, 0,
                  "Failed to get data for 'Result Count Limit'"},
        TReadCase{"DwordOfEightBytes", "Result Count Limit", RegValue{REG_DWORD, Qword.Data}, 4096,
                  0, "Failed to get data for 'Result Count Limit'"},
        TReadCase{"DwordOfTwoBytes", "Window Width", RegValue{REG_DWORD, {1, 2}}, 859, 0,
                  "Failed to get data for 'Window Width'"},
        TReadCase{"BinaryOfFourBytes", "Window Height", RegValue{REG_BINARY, {1, 2, 3, 4}}, 448, 0,
                  "Invalid data type for 'Window Height'"},
        TReadCase{"ExpandableStaysUnexpanded", "Target Directory",
                  Text(REG_EXPAND_SZ, u"%HOME%/Documents"), "/d/", "%HOME%/Documents"},
        TReadCase{"SizeZeroText", "Target Directory", RegValue{REG_SZ, {}}, "/d/", ""},
        TReadCase{"SizeZeroDword", "Target Directory", RegValue{REG_DWORD, {}}, "/d/", ""},
        TReadCase{"SizeZeroBinary", "Target Directory", RegValue{REG_BINARY, {}}, "/d/", ""},
        TReadCase{"SizeZeroUnknownType", "Target Directory", RegValue{0x1234, {}}, "/d/", ""},
        TReadCase{"EmptyTextKeepsDefaultAway", "Target Directory", Text(REG_SZ, u""), "/d/", ""},
        TReadCase{"TextEndsAtFirstNul", "Target Directory",
                  Text(REG_SZ, std::u16string(u"/a\0/b", 5)), "/d/", "/a"},
        TReadCase{"TextWithoutNul", "Target Directory", RegValue{REG_SZ, Utf16Bytes(u"/a")}, "/d/",
                  "/a"},
        TReadCase{"DwordWhereStringExpected", "Target Directory", Dword(1), "/d/", "",
                  "Invalid data type for 'Target Directory'"},
        TReadCase{"MultiWhereStringExpected", "Target Directory", Text(REG_MULTI_SZ, u"a"), "/d/",
                  "", "Invalid data type for 'Target Directory'"}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(RegistryUtils, FirstReadStoresTheDefaultAndLaterDefaultsDoNotApply) {
    TTempConfig config;
    EXPECT_EQ(ReadRegInteger(HKEY_CURRENT_USER, SettingsKey, "Text Hit Limit", 250), 250);
    // The read before this one stored 250, so the default 7 has no effect.
    EXPECT_EQ(ReadRegInteger(HKEY_CURRENT_USER, SettingsKey, "Text Hit Limit", 7), 250);
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, SettingsKey, "Target Directory", "/a/"), "/a/");
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, SettingsKey, "Target Directory", "/b/"), "/a/");
}

TEST(RegistryUtils, ReadIfPresentStoresNothingAndReadsWhatIsThere) {
    TTempConfig config;
    EXPECT_EQ(ReadRegStringIfPresent(HKEY_CURRENT_USER, SettingsKey, "Skip Folders"), std::nullopt);
    // Not even an empty file may be left behind by a read that found nothing.
    EXPECT_FALSE(std::filesystem::exists(config.UserFile()));
    // Creates the file and the key, so that the next read finds the key present and only the value
    // missing.
    WriteRegInteger(HKEY_CURRENT_USER, SettingsKey, "Text Hit Limit", 5);
    const std::string before = ReadBytes(config.UserFile());
    EXPECT_EQ(ReadRegStringIfPresent(HKEY_CURRENT_USER, SettingsKey, "Skip Folders"), std::nullopt);
    EXPECT_EQ(ReadBytes(config.UserFile()), before);
    WriteRegString(HKEY_CURRENT_USER, SettingsKey, "Skip Folders", ".git;node_modules");
    EXPECT_EQ(ReadRegStringIfPresent(HKEY_CURRENT_USER, SettingsKey, "skip folders"),
              ".git;node_modules");
    // A value of the wrong type counts as present: it raises an error and is not reported as
    // absent.
    EXPECT_EQ(
        ErrorOf([] { ReadRegStringIfPresent(HKEY_CURRENT_USER, SettingsKey, "Text Hit Limit"); }),
        "Invalid data type for 'Text Hit Limit'");
}

TEST(RegistryUtils, ListsAndNumbersReadIfPresentStoreNothing) {
    TTempConfig config;
    EXPECT_EQ(ReadRegIntegerIfPresent(HKEY_CURRENT_USER, SettingsKey, "Size Column"), std::nullopt);
    EXPECT_EQ(ReadRegStringListIfPresent(HKEY_CURRENT_USER, SettingsKey, "Recent"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(config.UserFile()));
    WriteRegInteger(HKEY_CURRENT_USER, SettingsKey, "Size Column", 1);
    EXPECT_EQ(ReadRegIntegerIfPresent(HKEY_CURRENT_USER, SettingsKey, "size column"), 1);
    // The key exists by now, and looking for another name in it must still leave every byte of the
    // file as it was.
    const std::string before = ReadBytes(config.UserFile());
    EXPECT_EQ(ReadRegStringListIfPresent(HKEY_CURRENT_USER, SettingsKey, "Recent"), std::nullopt);
    EXPECT_EQ(ReadBytes(config.UserFile()), before);
    EXPECT_EQ(
        ErrorOf([] { ReadRegStringListIfPresent(HKEY_CURRENT_USER, SettingsKey, "Size Column"); }),
        "Invalid data type for 'Size Column'");
}

// Entries with separators of other formats, quotes and letters beyond the first plane come
// back as they went in; an empty entry is left out rather than ending the list early.
TEST(RegistryUtils, StringListsReadBackWhatWasWritten) {
    TTempConfig config;
    const std::vector<std::string> written{"/home/Zoë/a;b/", "", "\"quoted\", with comma",
                                           "\U0001F600", "tab\there"};
    WriteRegStringList(HKEY_CURRENT_USER, SettingsKey, "Recent", written);
    const std::vector<std::string> expected{"/home/Zoë/a;b/", "\"quoted\", with comma",
                                            "\U0001F600", "tab\there"};
    EXPECT_EQ(ReadRegStringListIfPresent(HKEY_CURRENT_USER, SettingsKey, "Recent"), expected);
    EXPECT_EQ(StoredValue(SettingsKey, "Recent")->Type, REG_MULTI_SZ);
    // Writing an empty list does not remove the value. It reads back as a list without entries,
    // which differs from the nullopt of a list that was never written.
    WriteRegStringList(HKEY_CURRENT_USER, SettingsKey, "Recent", {});
    EXPECT_EQ(ReadRegStringListIfPresent(HKEY_CURRENT_USER, SettingsKey, "Recent"),
              std::vector<std::string>{});
}

struct TWriteCase {
    const char* Label;
    TSetting Value;
    // The type and bytes expected in the file, compared before the value is read back through the
    // routines.
    RegValue Stored;
};

void PrintTo(const TWriteCase& c, std::ostream* out) {
    *out << c.Label;
}

class Write : public ::testing::TestWithParam<TWriteCase> {};

TEST_P(Write, StoresTypedDataThatReadsBack) {
    TTempConfig config;
    const TSetting& value = GetParam().Value;
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        WriteRegInteger(HKEY_CURRENT_USER, SettingsKey, "Name", *number);
    } else {
        WriteRegString(HKEY_CURRENT_USER, SettingsKey, "Name", std::get<std::string>(value));
    }
    EXPECT_EQ(StoredValue(SettingsKey, "Name"), GetParam().Stored);
    // Has the type of the value, since ReadSetting chooses by it, and differs from each value in
    // the table, so a read that wrongly returned its default would fail.
    const TSetting other = std::holds_alternative<std::int32_t>(value) ? TSetting(5) : "other";
    EXPECT_EQ(ReadSetting(HKEY_CURRENT_USER, "Name", other), value);
    // A value written together with others is stored as its own routine stores it.
    WriteRegValues(HKEY_CURRENT_USER, SettingsKey, {{"First", 1}, {"Batch", value}});
    EXPECT_EQ(StoredValue(SettingsKey, "Batch"), GetParam().Stored);
}

// Values written together are stored together or not at all: one that cannot be written keeps
// the others out too, and the error names it.
TEST(RegistryUtils, ValuesWrittenTogetherAreAllStoredOrNone) {
    TTempConfig config;
    WriteRegValues(HKEY_CURRENT_USER, SettingsKey,
                   {{"Target Directory", "/a/"}, {"Window State", 0}, {"Window Width", 700}});
    const std::string before = ReadBytes(config.UserFile());
    // The value that can be written comes first, so a routine storing one value after the other
    // would leave "/b/" behind before it failed. Both the bytes of the file and the values read
    // afterwards must be the old ones.
    EXPECT_EQ(ErrorOf([] {
                  WriteRegValues(HKEY_CURRENT_USER, SettingsKey,
                                 {{"Target Directory", "/b/"}, {"Bad\nName", 1}});
              }),
              "Failed to set data for 'Bad\nName'");
    EXPECT_EQ(ReadBytes(config.UserFile()), before);
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, SettingsKey, "Target Directory", ""), "/a/");
    EXPECT_EQ(ReadRegInteger(HKEY_CURRENT_USER, SettingsKey, "Window Width", 0), 700);
}

// Negative numbers are stored as their two's complement bits: -1 is FFFFFFFF and INT_MIN is
// 80000000, so the full signed range fits in the four bytes. The empty string is stored as its NUL
// alone.
INSTANTIATE_TEST_SUITE_P(
    Values, Write,
    ::testing::Values(TWriteCase{"MinusOne", -1, Dword(0xFFFFFFFF)},
                      TWriteCase{"Lowest", INT_MIN, Dword(0x80000000)},
                      TWriteCase{"Highest", INT_MAX, Dword(0x7FFFFFFF)},
                      TWriteCase{"EmptyStringIsTwoBytes", "", RegValue{REG_SZ, {0, 0}}},
                      TWriteCase{"Unicode", "/home/Zoë/\U0001F600/",
                                 Text(REG_SZ, u"/home/Zoë/\U0001F600/")},
                      TWriteCase{"QuotesAndBackslashes", "a\"b\\c", Text(REG_SZ, u"a\"b\\c")}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(RegistryUtils, KeysAndNamesIgnoreCaseAndKeepTheirFirstCase) {
    TTempConfig config;
    WriteRegInteger(HKEY_CURRENT_USER, SettingsKey, "Window State", 0);
    // The same key in other letters and with a backslash at each end; it must lead to the existing
    // key.
    WriteRegInteger(HKEY_CURRENT_USER, "\\software\\TARNWICK technologies\\quindle\\",
                    "WINDOW state", 2);
    EXPECT_EQ(ReadRegInteger(HKEY_CURRENT_USER, SettingsKey, "window state", -1), 2);
    // The whole file is compared, so a second key or value created by the other spelling would
    // show. The number is the new one and the names keep the case of the first write.
    EXPECT_EQ(ReadBytes(config.UserFile()), "Windows Registry Editor Version 5.00\n\n"
                                            "[HKEY_CURRENT_USER\\Software\\Tarnwick "
                                            "Technologies\\Quindle]\n"
                                            "\"Window State\"=dword:00000002\n\n");
}

TEST(RegistryUtils, ReadUnderLocalMachineCreatesNothing) {
    TTempConfig config;
    // Under this root a missing value gives the default without storing it, unlike under
    // HKEY_CURRENT_USER, and neither folder may appear.
    EXPECT_EQ(ReadRegInteger(HKEY_LOCAL_MACHINE, SettingsKey, "Window State", -1), -1);
    EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, SettingsKey, "Target Directory", "/d/"), "/d/");
    EXPECT_FALSE(std::filesystem::exists(config.Root() + "/config"));
    EXPECT_FALSE(std::filesystem::exists(config.Root() + "/system"));
}

TEST(RegistryUtils, LocalMachineIsReadFromTheFirstSystemFolderHoldingAFileAndNeverWritten) {
    TTempConfig config;
    const std::string first = config.Root() + "/system";
    const std::string second = config.Root() + "/vendor";
    const std::string file = second + "/quindle/registry.reg";
    const std::string text = "Windows Registry Editor Version 5.00\n\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\Tarnwick Technologies\\Quindle]\n"
                             "\"Text Hit Limit\"=dword:00000063\n";
    WriteBytes(file, text);
    // This folder exists but holds no settings file, so the search has to go on to the second one.
    std::filesystem::create_directories(first);
    // The relative entry and the empty one between the two colons must be passed over, as XDG
    // paths have to be absolute.
    TTempConfig::Set("XDG_CONFIG_DIRS", "relative/ignored::" + first + ":" + second);

    EXPECT_EQ(HiveFilePath(HKEY_LOCAL_MACHINE), file);
    // The file holds 0x63, which is 99.
    EXPECT_EQ(ReadRegInteger(HKEY_LOCAL_MACHINE, SettingsKey, "Text Hit Limit", 250), 99);
    // The file is found but lacks this value, so the default is returned; the comparison of the
    // file's text below shows that it is not stored.
    EXPECT_EQ(ReadRegInteger(HKEY_LOCAL_MACHINE, SettingsKey, "Result Count Limit", 4096), 4096);
    EXPECT_EQ(
        ErrorOf([] { WriteRegInteger(HKEY_LOCAL_MACHINE, SettingsKey, "Text Hit Limit", 1); }),
        "Failed to set data for 'Text Hit Limit'");
    EXPECT_EQ(ReadBytes(file), text);
    // Neither the reads nor the refused write may leave a lock file in the system folder.
    EXPECT_FALSE(std::filesystem::exists(file + ".lock"));
}

TEST(RegistryUtils, ReadOnlyAccessRefusesWrites) {
    TTempConfig config;
    TRegistry registry(KEY_READ);
    // Opening the key succeeds although there is no file yet, so the refusal tested here comes
    // from the write itself.
    ASSERT_TRUE(registry.OpenKey(SettingsKey, true));
    EXPECT_EQ(ErrorOf([&] { registry.WriteInteger("Window State", 0); }),
              "Failed to set data for 'Window State'");
    EXPECT_FALSE(std::filesystem::exists(config.UserFile()));
}

TEST(RegistryUtils, KeyThatCannotBeCreatedFailsTheDefaultsWrite) {
    TTempConfig config;
    // A plain file in the folder's place stops the creation of anything below it, also for root,
    // whom permissions would not stop.
    WriteBytes(config.Root() + "/config", "a file where the folder should be");
    // A read raises the error of a write here: the value is absent, so its default has to be
    // stored, and that fails.
    EXPECT_EQ(ErrorOf([] { ReadRegInteger(HKEY_CURRENT_USER, SettingsKey, "Window State", -1); }),
              "Failed to set data for 'Window State'");
    EXPECT_EQ(
        ErrorOf([] { WriteRegString(HKEY_CURRENT_USER, SettingsKey, "Target Directory", ""); }),
        "Failed to set data for 'Target Directory'");
}

struct TLocation {
    const char* Label;
    std::optional<std::string> ConfigHome; // below the temporary root when absolute
    std::string Expected;                  // below the temporary root
};

void PrintTo(const TLocation& c, std::ostream* out) {
    *out << c.Label;
}

class Location : public ::testing::TestWithParam<TLocation> {};

TEST_P(Location, UserFileFollowsXdgConfigHome) {
    TTempConfig config;
    const auto& home = GetParam().ConfigHome;
    if (!home) {
        unsetenv("XDG_CONFIG_HOME");
    } else {
        // An absolute value is moved below the temporary root, while an empty or relative one is
        // set as it stands, to show that it is ignored.
        TTempConfig::Set("XDG_CONFIG_HOME", home->starts_with("/") ? config.Root() + *home : *home);
    }
    const std::string expected = config.Root() + GetParam().Expected;
    EXPECT_EQ(HiveFilePath(HKEY_CURRENT_USER), expected);
    // With an umask of 0 the system removes no permission bits, so the modes checked below are
    // those that the program asked for.
    const mode_t old = umask(0);
    WriteRegInteger(HKEY_CURRENT_USER, SettingsKey, "Window State", 0);
    // Restored before the assertions, since a failed ASSERT leaves the test at once and the umask
    // belongs to the whole process.
    umask(old);
    struct stat info {};
    ASSERT_EQ(stat(expected.c_str(), &info), 0);
    // Only the owner may read or write the file, and only the owner may enter its folder.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_EQ(stat(std::filesystem::path(expected).parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

// Unset, empty and relative values all lead to the .config folder in the home folder; only an
// absolute path is followed.
INSTANTIATE_TEST_SUITE_P(
    Xdg, Location,
    ::testing::Values(TLocation{"Set", "/cfg", "/cfg/quindle/registry.reg"},
                      TLocation{"Unset", std::nullopt, "/home/.config/quindle/registry.reg"},
                      TLocation{"Empty", "", "/home/.config/quindle/registry.reg"},
                      TLocation{"Relative", "cfg", "/home/.config/quindle/registry.reg"}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(RegistryUtils, RewriteKeepsTheModeTheUserGaveTheFile) {
    TTempConfig config;
    WriteRegInteger(HKEY_CURRENT_USER, SettingsKey, "Window State", 0);
    // Differs from the 0600 of a newly created file, so a rewrite that put a new file in place
    // without carrying the mode over would be noticed.
    ASSERT_EQ(chmod(config.UserFile().c_str(), 0640), 0);
    WriteRegInteger(HKEY_CURRENT_USER, SettingsKey, "Window State", 2);
    struct stat info {};
    ASSERT_EQ(stat(config.UserFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

} // namespace
