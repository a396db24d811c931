#include "settings/RegistryUtils.h"

#include "platform/registry/HiveText.h"

#include "CommonConsts.h"
#include "TempConfig.h"
#include "support/BlockedFifoWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using CommonConsts::SettingsKey;
using namespace testing_support;
namespace fs = std::filesystem;

namespace {

struct TChild {
    int Status = 0;
    std::string Report; // what the child's body returned, or the error it raised
};

// Runs body in a forked child, so that it may change its limits, identity or fate freely.
TChild InChild(const std::function<std::string()>& body) {
    int channel[2];
    if (pipe(channel) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        std::string report;
        try {
            report = body();
        } catch (const std::exception& error) {
            report = error.what();
        }
        const bool sent =
            write(channel[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    TChild child;
    char buffer[4096];
    for (ssize_t count; (count = read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (count > 0) {
            child.Report.append(buffer, static_cast<std::size_t>(count));
        } else if (errno != EINTR) {
            break;
        }
    }
    close(channel[0]);
    waitpid(pid, &child.Status, 0);
    return child;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Each call raises the registry error, its message beginning with expected.
void ExpectEachFails(const std::vector<std::function<void()>>& calls, const std::string& expected) {
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const ERegistryException& error) {
            EXPECT_TRUE(std::string_view(error.what()).starts_with(expected)) << error.what();
        }
    }
}

TEST(Reliability, TwoProcessesWritingAtOnceLoseNoValue) {
    TTempConfig config;
    constexpr int Count = 200;
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> writers;
    for (const char* prefix : {"First ", "Second "}) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(gate[1]);
            char ignored;
            (void)!read(gate[0], &ignored, 1); // returns when the parent opens the gate
            try {
                for (int i = 0; i < Count; ++i) {
                    WriteRegInteger(HKEY_CURRENT_USER, SettingsKey, prefix + std::to_string(i), i);
                }
            } catch (...) {
                _exit(1);
            }
            _exit(0);
        }
        writers.push_back(pid);
    }
    close(gate[0]);
    close(gate[1]);
    for (pid_t pid : writers) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const hive::Hive stored = hive::Parse(ReadBytes(config.UserFile()), config.UserFile());
    const hive::Key* key = stored.Find("HKEY_CURRENT_USER\\" + std::string(SettingsKey));
    ASSERT_NE(key, nullptr);
    for (const char* prefix : {"First ", "Second "}) {
        for (int i = 0; i < Count; ++i) {
            const RegValue* value = key->Find(prefix + std::to_string(i));
            const RegValue expected{REG_DWORD, {static_cast<std::uint8_t>(i), 0, 0, 0}};
            EXPECT_TRUE(value && *value == expected) << prefix << i;
        }
    }
}

TEST(Reliability, WriterKilledBeforeItsRenameLeavesTheOldFile) {
    TTempConfig config;
    WriteRegString(HKEY_CURRENT_USER, SettingsKey, "Target Directory", "/old/");
    const std::string old = ReadBytes(config.UserFile());

    // The file size limit kills the writer in the middle of writing its temporary file.
    const TChild child = InChild([] {
        const rlimit core{0, 0};
        const rlimit size{64 << 10, RLIM_INFINITY};
        setrlimit(RLIMIT_CORE, &core);
        setrlimit(RLIMIT_FSIZE, &size);
        signal(SIGXFSZ, SIG_DFL);
        WriteRegString(HKEY_CURRENT_USER, SettingsKey, "Target Directory",
                       std::string(1 << 20, 'x'));
        return std::string("the write was not stopped");
    });
    ASSERT_TRUE(WIFSIGNALED(child.Status) && WTERMSIG(child.Status) == SIGXFSZ)
        << child.Status << " " << child.Report;
    EXPECT_EQ(ReadBytes(config.UserFile()), old);
    EXPECT_EQ(FolderEntries(config.ConfigFolder()).size(), 3u) << "the half-written file is gone";

    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, SettingsKey, "Target Directory", "/d/"), "/old/");
    WriteRegString(HKEY_CURRENT_USER, SettingsKey, "Target Directory", "/new/");
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, SettingsKey, "Target Directory", "/d/"), "/new/");
    EXPECT_EQ(FolderEntries(config.ConfigFolder()),
              (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
}

TEST(Reliability, DamagedFileIsNeverOverwrittenAndEveryCallNamesItsLine) {
    TTempConfig config;
    const std::string damaged = "Windows Registry Editor Version 5.00\r\n\r\n"
                                "[HKEY_CURRENT_USER\\Software\\Tarnwick Technologies\\Quindle]\r\n"
                                "\"Window State\"=dword:00000000\r\n"
                                "\"Text Hit Limit\"=dword:0x10\r\n";
    WriteBytes(config.UserFile(), damaged);
    const std::string expected =
        "The settings file '" + config.UserFile() + "' cannot be read: line 5: ";
    const std::vector<std::function<void()>> calls = {
        [] { ReadRegInteger(HKEY_CURRENT_USER, SettingsKey, "Window State", -1); },
        [] { ReadRegString(HKEY_CURRENT_USER, SettingsKey, "Target Directory", "/d/"); },
        [] { WriteRegInteger(HKEY_CURRENT_USER, SettingsKey, "Window State", 2); },
        [] { WriteRegString(HKEY_CURRENT_USER, SettingsKey, "Target Directory", "/t/"); }};
    ExpectEachFails(calls, expected);
    EXPECT_EQ(ReadBytes(config.UserFile()), damaged);
    EXPECT_EQ(FolderEntries(config.ConfigFolder()),
              (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
}

// A settings file is a few hundred bytes: one far larger is damaged, not something to load whole
// at every read. The largest file taken is read as usual.
class OversizedSettingsFile : public ::testing::TestWithParam<std::size_t> {};

TEST_P(OversizedSettingsFile, OverTheLimitIsDamagedAndLeftAsItIs) {
    TTempConfig config;
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n"
                       "[HKEY_CURRENT_USER\\Software\\Tarnwick Technologies\\Quindle]\r\n"
                       "\"Window State\"=dword:00000000\r\n;";
    constexpr std::size_t limit = std::size_t{4} << 20;
    const std::size_t size = GetParam();
    text.append(size - text.size() - 2, 'x');
    text += "\r\n";
    WriteBytes(config.UserFile(), text);
    if (size <= limit) {
        EXPECT_EQ(ReadRegInteger(HKEY_CURRENT_USER, SettingsKey, "Window State", -1), 0);
        return;
    }
    const std::string expected = "The settings file '" + config.UserFile() + "' cannot be read";
    const std::vector<std::function<void()>> calls = {
        [] { ReadRegInteger(HKEY_CURRENT_USER, SettingsKey, "Window State", -1); },
        [] { WriteRegInteger(HKEY_CURRENT_USER, SettingsKey, "Window State", 2); }};
    ExpectEachFails(calls, expected);
    EXPECT_EQ(ReadBytes(config.UserFile()), text);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OversizedSettingsFile,
                         ::testing::Values(std::size_t{4} << 20, (std::size_t{4} << 20) + 1,
                                           std::size_t{64} << 20));

// A write never makes a file that no read would take. A value that fits exactly is stored; one
// byte more, and that value alone is left out: the rest of the same write is stored, the caller
// learns which value, and every later call reads the file.
TEST(Reliability, ValueTooLargeToReadBackIsLeftOutAndTheRestStored) {
    TTempConfig config;
    constexpr std::size_t limit = std::size_t{4} << 20;
    WriteRegString(HKEY_CURRENT_USER, SettingsKey, "Filler", "");
    WriteRegString(HKEY_CURRENT_USER, SettingsKey, "Kept", "old");
    // An ASCII text is written as it is, so each character adds one byte to the file.
    const std::size_t room = limit - ReadBytes(config.UserFile()).size();
    WriteRegString(HKEY_CURRENT_USER, SettingsKey, "Filler", std::string(room, 'f'));
    ASSERT_EQ(ReadBytes(config.UserFile()).size(), limit);
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, SettingsKey, "Filler", "").size(), room);

    try {
        WriteRegValues(HKEY_CURRENT_USER, SettingsKey,
                       {{"Filler", std::string(room + 1, 'f')}, {"Kept", std::string("new")}});
        ADD_FAILURE() << "a value too large was stored";
    } catch (const ERegistryValueTooLarge& error) {
        EXPECT_EQ(error.Name(), "Filler");
        EXPECT_NE(std::string(error.what()).find("'Filler' was not stored"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, SettingsKey, "Kept", ""), "new");
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, SettingsKey, "Filler", "").size(), room);
    EXPECT_LE(ReadBytes(config.UserFile()).size(), limit);

    const std::string before = ReadBytes(config.UserFile());
    EXPECT_THROW(WriteRegStringList(HKEY_CURRENT_USER, SettingsKey, "List", {"a", "b"}),
                 ERegistryValueTooLarge);
    EXPECT_THROW(WriteRegInteger(HKEY_CURRENT_USER, SettingsKey, "Number", 1),
                 ERegistryValueTooLarge);
    EXPECT_EQ(ReadBytes(config.UserFile()), before);
    EXPECT_EQ(ReadRegIntegerIfPresent(HKEY_CURRENT_USER, SettingsKey, "Number"), std::nullopt);
}

// Another program that keeps the lock (hung, or stopped in a debugger) delays a write only for a
// while: it then fails as any write that cannot be made, and reads go on from the whole file
// that every write leaves.
TEST(Reliability, LockHeldElsewhereFailsTheWriteAfterAWhile) {
    TTempConfig config;
    WriteRegInteger(HKEY_CURRENT_USER, SettingsKey, "Window State", 0);
    const std::string before = ReadBytes(config.UserFile());
    // Its own open file: a lock of another open file conflicts as another process's does.
    const int holder = open((config.UserFile() + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_THROW(WriteRegInteger(HKEY_CURRENT_USER, SettingsKey, "Window State", 2),
                 ERegistryException);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
    EXPECT_EQ(ReadRegInteger(HKEY_CURRENT_USER, SettingsKey, "Window State", -1), 0);
    close(holder);
    EXPECT_EQ(ReadBytes(config.UserFile()), before);
    WriteRegInteger(HKEY_CURRENT_USER, SettingsKey, "Window State", 2);
    EXPECT_EQ(ReadRegInteger(HKEY_CURRENT_USER, SettingsKey, "Window State", -1), 2);
}

// A FIFO in the settings file's place is neither read nor replaced, and a writer waiting at it
// goes on waiting: it is never opened.
TEST(Reliability, SettingsFileThatIsAFifoIsNeverOpened) {
    TTempConfig config;
    fs::create_directories(config.ConfigFolder());
    ASSERT_EQ(mkfifo(config.UserFile().c_str(), 0600), 0);
    const TBlockedFifoWriter writer(config.UserFile());
    EXPECT_THROW(ReadRegInteger(HKEY_CURRENT_USER, SettingsKey, "Window State", -1),
                 ERegistryException);
    EXPECT_THROW(WriteRegInteger(HKEY_CURRENT_USER, SettingsKey, "Window State", 2),
                 ERegistryException);
    EXPECT_TRUE(fs::is_fifo(config.UserFile()));
    EXPECT_TRUE(writer.StillBlocked());
}

// A settings file kept with the user's dotfiles is a link, perhaps to a volume not mounted now.
struct TLinkCase {
    const char* Name;
    std::vector<std::string> Links; // the settings file's link, then any link it leads to
    std::string Target;             // where the last link points, relative to the root
    bool TargetExists;
    bool TargetFolderExists;
};

class LinkedSettingsFile : public ::testing::TestWithParam<TLinkCase> {};

// The links stay as they are. The value is written to the file at their end, created when only
// its folder exists; without that folder the write fails as any write that cannot be made.
TEST_P(LinkedSettingsFile, StaysALinkAndIsWrittenThroughOrFails) {
    const TLinkCase& c = GetParam();
    TTempConfig config;
    fs::create_directories(config.ConfigFolder());
    const std::string target = config.Root() + "/" + c.Target;
    if (c.TargetFolderExists) {
        fs::create_directories(fs::path(target).parent_path());
    }
    if (c.TargetExists) {
        WriteBytes(target, "Windows Registry Editor Version 5.00\n");
    }
    std::vector<std::string> chain = {config.UserFile()};
    for (const std::string& link : c.Links) {
        chain.push_back(config.Root() + "/" + link);
    }
    std::vector<std::string> pointsTo(chain.begin() + 1, chain.end());
    pointsTo.push_back(target);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        fs::create_directories(fs::path(chain[i]).parent_path());
        // Relative where the link and what it names share the root, as dotfile managers make.
        fs::create_symlink(fs::relative(pointsTo[i], fs::path(chain[i]).parent_path()), chain[i]);
    }
    std::vector<fs::path> linked;
    linked.reserve(chain.size());
    for (const std::string& link : chain) {
        linked.push_back(fs::read_symlink(link));
    }

    if (c.TargetFolderExists) {
        WriteRegInteger(HKEY_CURRENT_USER, SettingsKey, "Window State", 2);
        EXPECT_NE(ReadBytes(target).find("\"Window State\"=dword:00000002"), std::string::npos);
        if (!c.TargetExists) {
            EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write);
        }
        EXPECT_EQ(ReadRegInteger(HKEY_CURRENT_USER, SettingsKey, "Window State", -1), 2);
    } else {
        try {
            WriteRegInteger(HKEY_CURRENT_USER, SettingsKey, "Window State", 2);
            ADD_FAILURE() << "the write did not fail";
        } catch (const ERegistryException& error) {
            EXPECT_STREQ(error.what(), "Failed to set data for 'Window State'");
        }
        EXPECT_FALSE(fs::exists(fs::path(target).parent_path()));
    }
    for (std::size_t i = 0; i < chain.size(); ++i) {
        EXPECT_TRUE(fs::is_symlink(chain[i])) << chain[i];
        EXPECT_EQ(fs::read_symlink(chain[i]), linked[i]) << chain[i];
    }
    EXPECT_EQ(FolderEntries(config.ConfigFolder()),
              (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
}

INSTANTIATE_TEST_SUITE_P(
    Reliability, LinkedSettingsFile,
    ::testing::Values(
        TLinkCase{"ToAnExistingFile", {}, "dotfiles/registry.reg", true, true},
        TLinkCase{"ToAMissingFileInAnExistingFolder", {}, "dotfiles/registry.reg", false, true},
        TLinkCase{
            "ThroughASecondLink", {"dotfiles/current"}, "dotfiles/v2/registry.reg", false, true},
        TLinkCase{"IntoAFolderThatIsGone", {}, "unmounted/dotfiles/registry.reg", false, false},
        TLinkCase{"ThroughASecondLinkIntoAFolderThatIsGone",
                  {"dotfiles/current"},
                  "unmounted/registry.reg",
                  false,
                  false}),
    [](const ::testing::TestParamInfo<TLinkCase>& info) { return info.param.Name; });

enum class TFault { NoSpace, FileTooLarge, ReadOnlyFolder, FileIsFolder };

struct TFaultCase {
    const char* Label;
    TFault Fault;
    std::string ReadAfter; // what a read of the value gives after the failed write
};

void PrintTo(const TFaultCase& c, std::ostream* out) {
    *out << c.Label;
}

class DiskFault : public ::testing::TestWithParam<TFaultCase> {};

// Unmounts a tmpfs mounted for one test.
struct TMount {
    std::string Path;
    ~TMount() {
        if (!Path.empty()) {
            umount2(Path.c_str(), MNT_DETACH);
        }
    }
};

constexpr uid_t Nobody = 65534;

// Root is refused nothing by permissions, so the write runs as nobody in a read-only folder.
// False when the files cannot be handed to nobody here.
bool MakeFolderReadOnly(const TTempConfig& config) {
    if (geteuid() == 0) {
        fs::permissions(config.Root(), fs::perms::owner_all | fs::perms::others_exec);
        for (const std::string& path : {config.Root() + "/config", config.ConfigFolder(),
                                        config.UserFile(), config.UserFile() + ".lock"}) {
            if (chown(path.c_str(), Nobody, Nobody) != 0) {
                return false;
            }
        }
    }
    fs::permissions(config.ConfigFolder(), fs::perms::owner_read | fs::perms::owner_exec);
    return true;
}

constexpr const char* CannotBecomeNobody = "cannot become nobody";

TEST_P(DiskFault, FailedWriteRaisesTheErrorAndKeepsTheOldFile) {
    const TFault fault = GetParam().Fault;
    TTempConfig config;
    TMount mounted;
    if (fault == TFault::NoSpace) {
        const std::string folder = config.Root() + "/config";
        fs::create_directories(folder);
        if (::mount("quindle-test", folder.c_str(), "tmpfs", 0, "size=16k,mode=0700") != 0) {
            GTEST_SKIP() << "a small tmpfs cannot be mounted here (needs CAP_SYS_ADMIN)";
        }
        mounted.Path = folder;
    }
    WriteRegString(HKEY_CURRENT_USER, SettingsKey, "Target Directory", "/old/");
    std::string old = ReadBytes(config.UserFile());
    if (fault == TFault::ReadOnlyFolder && !MakeFolderReadOnly(config)) {
        GTEST_SKIP() << "the settings cannot be handed to the user nobody here";
    }
    if (fault == TFault::FileIsFolder) {
        fs::remove(config.UserFile());
        WriteBytes(config.UserFile() + "/inside", old = "left alone");
    }

    const TChild child = InChild([&] {
        if (fault == TFault::FileTooLarge) {
            const rlimit size{4096, RLIM_INFINITY};
            signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &size);
        }
        if (fault == TFault::ReadOnlyFolder && geteuid() == 0 &&
            (setgid(Nobody) != 0 || setuid(Nobody) != 0)) {
            return std::string(CannotBecomeNobody);
        }
        std::string report;
        try {
            WriteRegString(HKEY_CURRENT_USER, SettingsKey, "Target Directory",
                           std::string(64 << 10, 'n'));
            report = "written";
        } catch (const ERegistryException& error) {
            report = error.what();
        }
        try {
            return report + " | " +
                   ReadRegString(HKEY_CURRENT_USER, SettingsKey, "Target Directory", "/d/");
        } catch (const ERegistryException& error) {
            return report + " | " + error.what();
        }
    });
    ASSERT_TRUE(WIFEXITED(child.Status) && WEXITSTATUS(child.Status) == 0) << child.Status;
    if (child.Report == CannotBecomeNobody) {
        GTEST_SKIP() << "the test cannot drop root's privileges here";
    }
    EXPECT_EQ(child.Report, "Failed to set data for 'Target Directory' | " + GetParam().ReadAfter);
    if (fault == TFault::FileIsFolder) {
        EXPECT_EQ(ReadBytes(config.UserFile() + "/inside"), old);
    } else {
        EXPECT_EQ(ReadBytes(config.UserFile()), old);
    }
    EXPECT_EQ(FolderEntries(config.ConfigFolder()),
              (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, DiskFault,
    ::testing::Values(TFaultCase{"NoSpace", TFault::NoSpace, "/old/"},
                      TFaultCase{"FileTooLarge", TFault::FileTooLarge, "/old/"},
                      TFaultCase{"ReadOnlyFolder", TFault::ReadOnlyFolder, "/old/"},
                      TFaultCase{"FileIsFolder", TFault::FileIsFolder,
                                 "Failed to set data for 'Target Directory'"}),
    [](const auto& info) { return std::string(info.param.Label); });

} // namespace
