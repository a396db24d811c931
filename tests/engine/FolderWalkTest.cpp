// The walk with folders listed ahead of it, and the files' status taken ahead too: only the
// kernel's caches carry anything from the reading ahead to the walk, so the walk reports what it
// reports without it, in the same order, whatever the tree holds (links, a dangling link, a FIFO,
// hidden names, folders left out by pattern, a folder reached twice); and the reading ahead opens
// no folder the walk would not enter. Links on the kernel's own file systems are not followed.
#include "engine/walk/FolderWalk.h"
#include "engine/flow/Sink.h"
#include "engine/report/Reporter.h"
#include "engine/report/SearchMessages.h"

#include "support/SearchRecorder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Openings of folders, as the kernel tells them through inotify: an event is queued whenever a
// watched folder itself is opened, by whichever thread, so once the walk and its threads are done
// the counts are complete.
class TFolderOpenings {
public:
    TFolderOpenings() : fFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~TFolderOpenings() {
        if (fFd >= 0) {
            ::close(fFd);
        }
    }
    TFolderOpenings(const TFolderOpenings&) = delete;
    TFolderOpenings& operator=(const TFolderOpenings&) = delete;

    // Whether every watch took and no event was lost.
    bool Sound() const { return fFd >= 0 && !fFailed; }

    void Watch(const std::string& folder) {
        const int watch = ::inotify_add_watch(fFd, folder.c_str(), IN_OPEN | IN_ONLYDIR);
        fFailed = fFailed || watch < 0;
        fFolders[watch] = folder;
    }

    int Count(const std::string& folder) {
        Drain();
        return fCounts[folder];
    }

    // Waits, within a generous bound, until each of folders has been opened.
    bool WaitUntilOpened(const std::vector<std::string>& folders) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            Drain();
            bool all = true;
            for (const std::string& folder : folders) {
                all = all && fCounts[folder] > 0;
            }
            if (all) {
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            pollfd ready{fFd, POLLIN, 0};
            ::poll(&ready, 1, 100);
        }
    }

private:
    void Drain() {
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t length = ::read(fFd, buffer, sizeof buffer);
            if (length <= 0) {
                return;
            }
            for (ssize_t at = 0; at < length;) {
                inotify_event event{};
                std::memcpy(&event, buffer + at, sizeof event);
                fFailed = fFailed || (event.mask & IN_Q_OVERFLOW) != 0;
                // A folder's own opening comes without a name; its files' openings with theirs.
                if ((event.mask & IN_OPEN) != 0 && event.len == 0) {
                    ++fCounts[fFolders[event.wd]];
                }
                at += static_cast<ssize_t>(sizeof event + event.len);
            }
        }
    }

    int fFd;
    bool fFailed = false;
    std::map<int, std::string> fFolders;
    std::map<std::string, int> fCounts;
};

// The name sink, with the walk held at its start folder until hold returns: meanwhile the
// reading ahead alone opens folders.
class THeldSink final : public engine::TSink {
public:
    THeldSink(engine::TReporter& reporter, std::unique_ptr<engine::TSink> inner,
              std::function<void()> hold)
        : TSink(reporter), fInner(std::move(inner)), fHold(std::move(hold)) {}

    void FolderStart(const platform::TDirEnum& folder) override {
        if (fHold) {
            std::exchange(fHold, {})();
        }
        fInner->FolderStart(folder);
    }
    void File(const platform::TDirEnum& entry, const std::string& path, std::size_t nameOffset,
              const engine::TFileStatus& status) override {
        fInner->File(entry, path, nameOffset, status);
    }
    void FolderDone() override { fInner->FolderDone(); }
    void Unreadable(std::string path, std::string reason) override {
        fInner->Unreadable(std::move(path), std::move(reason));
    }
    void Poll() override { fInner->Poll(); }
    void Finish() override { fInner->Finish(); }

private:
    std::unique_ptr<engine::TSink> fInner;
    std::function<void()> fHold;
};

struct TReadAhead {
    const char* Name;
    int FolderReaders;
    bool StatAhead;
};

class FolderWalkTest : public ::testing::TestWithParam<TReadAhead> {};

std::vector<std::string> Walk(const std::string& root, const TReadAhead& readAhead,
                              bool includeHidden, std::function<void()> hold = {}) {
    testing_support::TSearchRecorder recorder;
    engine::TReporter reporter(recorder.Handle(), engine::SearchMessages().Result, 1 << 20, {});
    const std::atomic<bool> stop{false};
    THeldSink sink(reporter, engine::MakeSink(reporter, stop, u"", false, 0, 1), std::move(hold));
    engine::TWalkOptions options;
    options.NameFragment = u"*.*";
    options.FolderReaders = readAhead.FolderReaders;
    options.StatAhead = readAhead.StatAhead;
    options.Filter.IncludeHidden = includeHidden;
    options.SkipFolders = {"skipped"};
    options.ExcludePatterns = {"pruned/"};
    options.IgnoreFiles = true;
    engine::WalkFolders(root, sink, options, stop);
    return recorder.Paths();
}

TEST_P(FolderWalkTest, ReadingAheadChangesNothingTheWalkReports) {
    const testing_support::TTempDir tree("quindle-walk");
    for (int folder = 0; folder < 12; ++folder) {
        const std::string name = "d" + std::to_string(folder);
        fs::create_directories(tree.Path(name + "/inner/deeper"));
        fs::create_directories(tree.Path(name + "/.cache/sub"));
        fs::create_directories(tree.Path(name + "/skipped"));
        fs::create_directories(tree.Path(name + "/pruned"));
        fs::create_directories(tree.Path(name + "/built"));
        for (int file = 0; file < 5; ++file) {
            tree.Write(name + "/f" + std::to_string(file), "x");
            tree.Write(name + "/inner/g" + std::to_string(file), "y");
        }
        tree.Write(name + "/.hidden", "z");
        tree.Write(name + "/inner/deeper/h", "w");
        tree.Write(name + "/.cache/sub/c", "v");
        tree.Write(name + "/skipped/s", "u");
        tree.Write(name + "/pruned/p", "t");
        tree.Write(name + "/built/b", "s");
    }
    // Left out by ignore files: at the top of a work tree, and deeper.
    fs::create_directories(tree.Path(".git"));
    tree.Write(".gitignore", "built/\n");
    tree.Write("d1/.gitignore", "inner/\n");
    fs::create_directory_symlink(tree.Path("d3"), tree.Path("d4/again"));
    fs::create_symlink(tree.Path("d0/f0"), tree.Path("d5/linked"));
    fs::create_symlink(tree.Path("gone"), tree.Path("d6/dangling"));
    ASSERT_EQ(::mkfifo(tree.Path("d7/pipe").c_str(), 0600), 0);

    for (const bool hidden : {false, true}) {
        const std::vector<std::string> alone = Walk(tree.Root(), {"none", 0, false}, hidden);
        ASSERT_GT(alone.size(), 12U * 10U);

        // The folders the walk enters besides the start, which the reading ahead is to open
        // while the walk is held at the start; and those it does not enter.
        std::vector<std::string> entered;
        std::vector<std::string> passedOver;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree.Root())) {
            if (!entry.is_directory() || entry.is_symlink()) {
                continue;
            }
            const std::string path = entry.path().string();
            const bool hiddenFolder = path.find("/.") != std::string::npos;
            const bool skipped = path.find("/skipped") != std::string::npos ||
                                 path.find("/pruned") != std::string::npos ||
                                 path.find("/built") != std::string::npos ||
                                 path.find("/d1/inner") != std::string::npos ||
                                 entry.path().filename() == ".git";
            (skipped || (hiddenFolder && !hidden) ? passedOver : entered).push_back(path);
        }
        TFolderOpenings openings;
        for (const std::vector<std::string>* folders : {&entered, &passedOver}) {
            for (const std::string& folder : *folders) {
                openings.Watch(folder);
            }
        }
        ASSERT_TRUE(openings.Sound());
        const std::vector<std::string> ahead = Walk(tree.Root(), GetParam(), hidden, [&] {
            EXPECT_TRUE(openings.WaitUntilOpened(entered)) << "hidden " << hidden;
        });
        EXPECT_EQ(ahead, alone) << "hidden " << hidden;

        EXPECT_TRUE(openings.Sound());
        for (const std::string& folder : passedOver) {
            EXPECT_EQ(openings.Count(folder), 0) << folder << " opened, hidden " << hidden;
        }
        for (const std::string& folder : entered) {
            EXPECT_GT(openings.Count(folder), 0) << folder << " never opened, hidden " << hidden;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ReadAhead, FolderWalkTest,
                         ::testing::Values(TReadAhead{"Folders", 3, false},
                                           TReadAhead{"FoldersAndStatus", 3, true},
                                           TReadAhead{"OneThreadWithStatus", 1, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Whether path, below start, passes through a link (the last name aside).
bool ThroughLink(const std::string& start, const std::string& path) {
    for (std::size_t slash = path.find('/', start.size() + 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        struct stat info {};
        if (::lstat(path.substr(0, slash).c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            return true;
        }
    }
    return false;
}

// Records what the walk hands over, and stops it at the first path reached through a link or
// once far more files came than the folder holds.
class TLinkCheckingSink final : public engine::TSink {
public:
    TLinkCheckingSink(engine::TReporter& reporter, std::string start, std::atomic<bool>& stop)
        : TSink(reporter), fStart(std::move(start)), fStop(stop) {}

    void FolderStart(const platform::TDirEnum&) override {}
    void File(const platform::TDirEnum&, const std::string& path, std::size_t,
              const engine::TFileStatus&) override {
        Paths.push_back(path);
        if (ThroughLink(fStart, path)) {
            Through.push_back(path);
        }
        if (!Through.empty() || Paths.size() > 200'000) {
            fStop.store(true);
        }
    }
    void FolderDone() override {}
    void Unreadable(std::string, std::string) override {}
    void Poll() override {}
    void Finish() override {}

    std::vector<std::string> Paths;
    std::vector<std::string> Through;

private:
    const std::string fStart;
    std::atomic<bool>& fStop;
};

// /proc/PID/root, /proc/PID/cwd and /proc/PID/fd/N lead to the whole file system: a walk of a
// process's folder (with folders read ahead, which follow the same rule) lists its own files and
// nothing reached through such a link, and so ends soon.
TEST(KernelFileSystemLinksTest, WalkOfProcSelfFollowsNoLinkOutOfIt) {
    const std::string start = "/proc/self";
    testing_support::TSearchRecorder recorder;
    engine::TReporter reporter(recorder.Handle(), engine::SearchMessages().Result, 1 << 20, {});
    std::atomic<bool> stop{false};
    TLinkCheckingSink sink(reporter, start, stop);
    engine::TWalkOptions options;
    options.NameFragment = u"*.*";
    options.FolderReaders = 3;
    engine::WalkFolders(start, sink, options, stop);

    EXPECT_TRUE(sink.Through.empty()) << sink.Through.front();
    EXPECT_LT(sink.Paths.size(), 200'000U);
    // Its own folders are walked: the main thread's status lies two folders down.
    const std::string own = start + "/task/" + std::to_string(::getpid()) + "/status";
    EXPECT_NE(std::find(sink.Paths.begin(), sink.Paths.end(), own), sink.Paths.end()) << own;
}

} // namespace
