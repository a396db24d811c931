#include "engine/report/SearchThread.h"

#include "platform/Messages.h"
#include "support/BlockedFifoWriter.h"
#include "support/BranchingLinks.h"
#include "support/SearchRecorder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct TSearchArgs {
    std::string Path;
    std::u16string FileName = u"*.*";
    std::u16string Text;
    bool InDir = true;
    bool CaseSensitive = false;
    std::int32_t ResultLimit = 4096;
    std::int32_t SizeLimit = 31457280;
    engine::TSearchExtras Extras;
};

// What one search sent, as the window would decode it.
struct TRun {
    std::vector<std::string> Paths;
    // Each hit's size and time, when the search was asked for them (in the order of Paths).
    std::vector<engine::TFileStatus> Statuses;
    int Completions = 0;
    int Errors = 0;
    bool FinalWasLast = false; // nothing followed the final notification
    bool Completed = false;
    bool Stopped = false;
    std::int32_t ResultCount = 0;
    std::int64_t UnreadableCount = 0;
    std::vector<engine::TUnreadable> FirstUnreadable;
};

// Called on the worker's thread for every message, before it is recorded.
using TOnMessage = std::function<void(engine::TSearchThread&, platform::UINT message)>;

const platform::UINT kResult = engine::SearchMessages().Result;

// Runs one worker through a registered receiver, as the window does. Checks that no atom is left
// behind.
TRun Search(const TSearchArgs& args, const TOnMessage& onMessage = {},
            bool stopBeforeStart = false) {
    const std::size_t atomsBefore = platform::GlobalAtomCount();
    engine::TSearchThread* worker = nullptr;
    testing_support::TSearchRecorder recorder([&](platform::UINT message) {
        if (onMessage) {
            onMessage(*worker, message);
        }
    });
    auto thread = std::make_unique<engine::TSearchThread>(
        true, recorder.Handle(), args.ResultLimit, args.SizeLimit, args.Path, args.FileName,
        args.Text, args.InDir, args.CaseSensitive, args.Extras);
    worker = thread.get();
    if (stopBeforeStart) {
        thread->SetCompleted(true);
    }
    thread->Start();
    EXPECT_TRUE(recorder.WaitForFinal(60s)) << "the search sent no final notification";
    thread->Terminate();
    thread->WaitFor();
    TRun run;
    run.Paths = recorder.Paths();
    run.Statuses = recorder.Statuses();
    run.Completions = recorder.Count(engine::SearchMessages().Completed);
    run.Errors = recorder.Count(engine::SearchMessages().Error);
    run.FinalWasLast = recorder.FinalWasLast() && recorder.Finals() == 1;
    run.Completed = thread->Completed();
    run.Stopped = thread->Stopped();
    run.ResultCount = thread->ResultCount();
    run.UnreadableCount = thread->Unreadable().Count();
    run.FirstUnreadable = thread->Unreadable().First();
    thread.reset();
    EXPECT_EQ(platform::GlobalAtomCount(), atomsBefore) << "atoms left in the table";
    return run;
}

class SearchThreadTest : public ::testing::Test {
protected:
    void Write(const fs::path& relative, const std::string& content = "x") {
        fs::create_directories((fRoot / relative).parent_path());
        std::ofstream(fRoot / relative, std::ios::binary) << content;
    }
    TSearchArgs Args() const {
        TSearchArgs args;
        args.Path = fRoot.string();
        return args;
    }

    testing_support::TTempDir fDir{"quindle-search"};
    fs::path fRoot{fDir.Root()};
};

// The walk's order, rebuilt from the listing order: a folder's files, then each subfolder's
// whole results in turn.
void ExpectedOrder(const fs::path& folder, std::vector<std::string>& out) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_directory()) {
            out.push_back(entry.path().string());
        }
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_directory()) {
            ExpectedOrder(entry.path(), out);
        }
    }
}

TEST_F(SearchThreadTest, FilesPassThenSubfoldersDepthFirst) {
    for (const char* name : {"b.txt", "a/c.txt", "a/deep/d.txt", "e.txt", "f/g.txt", "f/h.txt",
                             "a/i.txt", ".hidden/j.txt", "empty/"}) {
        if (std::string(name).back() == '/') {
            fs::create_directories(fRoot / name);
        } else {
            Write(name);
        }
    }
    std::vector<std::string> expected;
    ExpectedOrder(fRoot, expected);

    const TRun run = Search(Args());
    EXPECT_EQ(run.Paths, expected);
    EXPECT_TRUE(run.FinalWasLast);
    EXPECT_EQ(run.Completions, 1);
    EXPECT_TRUE(run.Completed);
    EXPECT_EQ(run.ResultCount, static_cast<std::int32_t>(expected.size()));

    // A trailing delimiter changes nothing; without subfolders only the start folder's files.
    TSearchArgs args = Args();
    args.Path += "/";
    EXPECT_EQ(Search(args).Paths, expected);
    args.InDir = false;
    const std::vector<std::string> own(expected.begin(), expected.begin() + 2);
    EXPECT_EQ(Search(args).Paths, own);
}

TEST_F(SearchThreadTest, FolderThatCannotBeListedSendsOnlyCompletion) {
    Write("file.txt");
    for (const fs::path& start : {fRoot / "missing", fRoot / "file.txt", fs::path()}) {
        TSearchArgs args = Args();
        args.Path = start.string();
        const TRun run = Search(args);
        EXPECT_TRUE(run.Paths.empty()) << start;
        EXPECT_TRUE(run.FinalWasLast);
        EXPECT_EQ(run.Completions, 1);
    }
}

TEST_F(SearchThreadTest, ResultLimitEndsReportingNotTheWalk) {
    for (int i = 0; i < 5; ++i) {
        Write("f" + std::to_string(i));
        Write("sub/g" + std::to_string(i));
    }
    for (std::int32_t limit : {2, 7, 0, -1}) {
        TSearchArgs args = Args();
        args.ResultLimit = limit;
        const TRun run = Search(args);
        EXPECT_EQ(run.Paths.size(), static_cast<std::size_t>(std::max(limit, 0))) << limit;
        EXPECT_EQ(run.ResultCount, std::max(limit, 0));
        EXPECT_TRUE(run.FinalWasLast);
        EXPECT_EQ(run.Completions, 1);
    }
}

// A worker terminated before its thread runs walks nothing and sends nothing.
TEST_F(SearchThreadTest, TerminatedBeforeTheRunReturnsAtOnce) {
    Write("f");
    std::atomic<int> messages{0};
    const platform::HWND window =
        platform::RegisterReceiver([&](auto...) { messages.fetch_add(1); });
    engine::TSearchThread worker(true, window, 10, 0, fRoot.string(), u"*.*", u"", true, false);
    worker.Terminate();
    worker.Start();
    worker.WaitFor();
    platform::UnregisterReceiver(window);
    EXPECT_EQ(messages.load(), 0);
    EXPECT_FALSE(worker.Completed());
    EXPECT_EQ(worker.ResultCount(), 0);
}

// Posts to a window that is gone fail; each still counts against the limit, and the atoms made
// for them do not stay in the table.
TEST_F(SearchThreadTest, FailedPostsStillCountAndLeaveNoAtoms) {
    for (int i = 0; i < 5; ++i) {
        Write("f" + std::to_string(i));
    }
    const std::size_t atomsBefore = platform::GlobalAtomCount();
    const platform::HWND gone = platform::RegisterReceiver([](auto...) {});
    platform::UnregisterReceiver(gone);
    engine::TSearchThread worker(false, gone, 3, 0, fRoot.string(), u"*.*", u"", true, false);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!worker.Completed() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(worker.Completed());
    EXPECT_EQ(worker.ResultCount(), 3);
    EXPECT_EQ(platform::GlobalAtomCount(), atomsBefore);
}

TEST_F(SearchThreadTest, StopBeforeStartStillHandlesEachPassesFirstEntry) {
    Write("file");
    for (int i = 0; i < 20; ++i) {
        Write("sub" + std::to_string(i) + "/inner");
    }
    // The files pass handles the first file wherever the listing puts it; the subfolders pass
    // handles the first entry, which enters that folder only when it is one.
    std::vector<std::string> expected = {(fRoot / "file").string()};
    const fs::directory_entry first = *fs::directory_iterator(fRoot);
    if (first.is_directory()) {
        expected.push_back((first.path() / "inner").string());
    }
    const TRun run = Search(Args(), {}, true);
    EXPECT_EQ(run.Paths, expected);
    EXPECT_TRUE(run.FinalWasLast);
    EXPECT_EQ(run.Completions, 1);
    EXPECT_TRUE(run.Completed);
}

TEST_F(SearchThreadTest, StopDuringTheWalkEndsItWithOneCompletion) {
    for (int i = 0; i < 200; ++i) {
        Write("f" + std::to_string(i));
        Write("sub/g" + std::to_string(i));
    }
    const TRun run = Search(Args(), [](engine::TSearchThread& worker, platform::UINT message) {
        if (message == kResult) {
            worker.SetCompleted(true);
        }
    });
    // The flag is read after the next fetch, so the first report ends the files pass; the
    // subfolders pass then enters its first folder only for that folder's first entry.
    EXPECT_LE(run.Paths.size(), 2u);
    EXPECT_TRUE(run.FinalWasLast);
    EXPECT_EQ(run.Completions, 1);
    EXPECT_EQ(run.ResultCount, static_cast<std::int32_t>(run.Paths.size()));
}

// While a hit is reported the walk is in the hit's folder: that is the folder a window shows.
TEST_F(SearchThreadTest, CurrentFolderIsTheFolderOfEachHitAndAWholeWalkIsNotStopped) {
    for (const char* name : {"a", "sub/b", "sub/deeper/c", "other/d"}) {
        Write(name);
    }
    TSearchArgs args = Args();
    args.Extras.Readers = 1;
    std::vector<std::string> folders;
    const TRun run = Search(args, [&](engine::TSearchThread& worker, platform::UINT message) {
        if (message == kResult) {
            folders.push_back(worker.CurrentFolder());
        }
    });
    ASSERT_EQ(run.Paths.size(), 4u);
    std::vector<std::string> expected;
    for (const std::string& path : run.Paths) {
        expected.push_back(fs::path(path).parent_path().string() + '/');
    }
    EXPECT_EQ(folders, expected);
    EXPECT_FALSE(run.Stopped);
}

TEST_F(SearchThreadTest, StopDuringTheWalkIsToldAsAStop) {
    Write("f");
    Write("sub/g");
    const TRun run = Search(Args(), [](engine::TSearchThread& worker, platform::UINT message) {
        if (message == kResult) {
            worker.SetCompleted(true);
        }
    });
    EXPECT_TRUE(run.Stopped);
}

TEST_F(SearchThreadTest, TerminateDuringTheWalkIsNoticedOnlyAfterIt) {
    for (int i = 0; i < 20; ++i) {
        Write("f" + std::to_string(i));
    }
    const TRun run = Search(Args(), [](engine::TSearchThread& worker, platform::UINT message) {
        if (message == kResult) {
            worker.Terminate();
        }
    });
    EXPECT_EQ(run.Paths.size(), 20u);
    EXPECT_EQ(run.Completions, 1);
    EXPECT_TRUE(run.FinalWasLast);
}

class ChangedBeforeReadTest : public SearchThreadTest,
                              public ::testing::WithParamInterface<bool> {};

TEST_P(ChangedBeforeReadTest, FileGoneOrNowAFifoIsPassedOver) {
    const bool makeFifo = GetParam();
    Write("a", "needle");
    Write("b", "needle");
    // A folder others may write to, as /tmp: anyone there could swap a file for a FIFO.
    fs::permissions(fRoot, fs::perms::all | fs::perms::sticky_bit);
    // Both names are listed in one read before the first is reported; with one reader the
    // other one is then read only after it has changed (readers side by side may read it
    // before). A writer waits at each FIFO: neither may be opened.
    std::vector<std::unique_ptr<testing_support::TBlockedFifoWriter>> writers;
    bool changed = false;
    TSearchArgs args = Args();
    args.Text = u"needle";
    args.Extras.Readers = 1;
    const TRun run = Search(args, [&](engine::TSearchThread&, platform::UINT message) {
        if (message != kResult || std::exchange(changed, true)) {
            return;
        }
        for (const char* name : {"a", "b"}) {
            fs::remove(fRoot / name);
            if (makeFifo) {
                mkfifo((fRoot / name).c_str(), 0600);
                writers.push_back(
                    std::make_unique<testing_support::TBlockedFifoWriter>(fRoot / name));
            }
        }
    });
    EXPECT_EQ(run.Paths.size(), 1u);
    EXPECT_EQ(run.Completions, 1);
    for (const auto& writer : writers) {
        EXPECT_TRUE(writer->StillBlocked());
    }
}

INSTANTIATE_TEST_SUITE_P(RemovedOrFifo, ChangedBeforeReadTest, ::testing::Bool());

TEST_F(SearchThreadTest, DeletingTheWorkerMidWalkStopsIt) {
    for (int i = 0; i < 50; ++i) {
        Write("f" + std::to_string(i));
    }
    // The receiver holds the walk at its first result until the owner has begun deleting.
    std::mutex m;
    std::condition_variable cv;
    bool atFirst = false;
    bool deleting = false;
    int results = 0;
    const platform::HWND window = platform::RegisterReceiver(
        [&](platform::UINT message, platform::WPARAM wParam, platform::LPARAM) {
            std::unique_lock lock(m);
            if (message == kResult) {
                platform::GlobalDeleteAtom(static_cast<platform::ATOM>(wParam));
                ++results;
                atFirst = true;
                cv.notify_all();
                cv.wait(lock, [&] { return deleting; });
            }
        });
    auto worker = std::make_unique<engine::TSearchThread>(false, window, 4096, 0, fRoot.string(),
                                                          u"*.*", u"", true, false);
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, 60s, [&] { return atFirst; }));
    }
    // The object lives until its walk is let go, since its destructor joins the thread.
    engine::TSearchThread* const raw = worker.get();
    std::thread owner([&] { worker.reset(); });
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!raw->Completed() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(raw->Completed());
    {
        std::lock_guard lock(m);
        deleting = true;
    }
    cv.notify_all();
    owner.join();
    platform::UnregisterReceiver(window);
    EXPECT_EQ(results, 1);
}

TEST_F(SearchThreadTest, FailureEscapingTheWalkSendsOneErrorAndNothingElse) {
    Write("a");
    Write("b");
    Write("sub/c");
    // A receiver that runs out of memory while queueing a result: the failure reaches the walk.
    const TRun run = Search(Args(), [](engine::TSearchThread&, platform::UINT message) {
        if (message == kResult) {
            throw std::bad_alloc();
        }
    });
    EXPECT_TRUE(run.Paths.empty());
    EXPECT_EQ(run.Errors, 1);
    EXPECT_EQ(run.Completions, 0);
    EXPECT_TRUE(run.FinalWasLast);
    EXPECT_FALSE(run.Completed);
}

// The filters through the whole search: a table of (filter, listed files) for a name search and
// a text search alike. Sizes: small 10 bytes, big 5000, both hidden ones 10. Times: small in 2020,
// every other file in 2024. A dangling link has no size or time.
struct TFilterCase {
    const char* Label;
    engine::TFileFilter Filter;
    std::vector<std::string> Listed; // by name; a text search also lists them, but for the link
};

void PrintTo(const TFilterCase& c, std::ostream* out) {
    *out << c.Label;
}

engine::TFileFilter Filter(std::optional<std::int64_t> min, std::optional<std::int64_t> max,
                           std::optional<engine::TTimePoint> from,
                           std::optional<engine::TTimePoint> before, bool hidden = true) {
    engine::TFileFilter filter;
    filter.MinSize = min;
    filter.MaxSize = max;
    filter.ModifiedFrom = from;
    filter.ModifiedBefore = before;
    filter.IncludeHidden = hidden;
    return filter;
}

constexpr engine::TTimePoint k2020{1577836800, 0}; // 2020-01-01 UTC
constexpr engine::TTimePoint k2024{1717200000, 0}; // 2024-06-01 UTC

class FilterTest : public SearchThreadTest, public ::testing::WithParamInterface<TFilterCase> {
protected:
    void SetUp() override {
        for (const auto& [name, size, time] :
             {std::tuple{"small.txt", 10, k2020}, std::tuple{"big.txt", 5000, k2024},
              std::tuple{".hidden.txt", 10, k2024}, std::tuple{".hid/inner.txt", 10, k2024}}) {
            Write(name, std::string(static_cast<std::size_t>(size), 'x'));
            const timespec times[2] = {{time.Seconds, 0}, {time.Seconds, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, (fRoot / name).c_str(), times, 0), 0);
        }
        fs::create_symlink(fRoot / "nowhere", fRoot / "dangling.txt");
    }
    static std::vector<std::string> Names(std::vector<std::string> paths, const fs::path& root) {
        for (std::string& path : paths) {
            path = fs::relative(path, root).string();
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }
};

TEST_P(FilterTest, ListsWhatPassesInNameAndTextSearches) {
    const TFilterCase& c = GetParam();
    std::vector<std::string> listed = c.Listed;
    std::sort(listed.begin(), listed.end());
    for (const std::u16string text : {u"", u"x"}) {
        TSearchArgs args = Args();
        args.Text = text;
        args.Extras.Filter = c.Filter;
        args.Extras.Readers = 1;
        const TRun run = Search(args);
        std::vector<std::string> expected = listed;
        if (!text.empty()) {
            expected.erase(std::remove(expected.begin(), expected.end(), "dangling.txt"),
                           expected.end());
        }
        EXPECT_EQ(Names(run.Paths, fRoot), expected) << (text.empty() ? "names" : "text");
        EXPECT_EQ(run.UnreadableCount, 0);
        EXPECT_TRUE(run.Statuses.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilterTest,
    ::testing::Values(
        TFilterCase{
            "None", {}, {"small.txt", "big.txt", ".hidden.txt", ".hid/inner.txt", "dangling.txt"}},
        TFilterCase{"AtLeastOneMoreThanSmall", Filter(11, {}, {}, {}), {"big.txt"}},
        TFilterCase{"AtMostSmallExactly",
                    Filter({}, 10, {}, {}),
                    {"small.txt", ".hidden.txt", ".hid/inner.txt"}},
        TFilterCase{"AtMostOneLess", Filter({}, 9, {}, {}), {}},
        TFilterCase{"ChangedFrom2024",
                    Filter({}, {}, k2024, {}),
                    {"big.txt", ".hidden.txt", ".hid/inner.txt"}},
        TFilterCase{"ChangedBefore2024", Filter({}, {}, {}, k2024), {"small.txt"}},
        TFilterCase{
            "NoHidden", Filter({}, {}, {}, {}, false), {"small.txt", "big.txt", "dangling.txt"}},
        TFilterCase{"BigAndNotHidden",
                    Filter(100, {}, engine::TTimePoint{k2020.Seconds, 1}, {}, false),
                    {"big.txt"}}),
    [](const auto& info) { return std::string(info.param.Label); });

// Asked for, each hit comes with its size and time; a link to nothing with neither, and still
// listed.
TEST_F(FilterTest, StatusOfEachHitPrecedesIt) {
    TSearchArgs args = Args();
    args.InDir = false;
    args.FileName = u"a";
    args.Extras.ReportStatus = true;
    const TRun run = Search(args);
    ASSERT_EQ(Names(run.Paths, fRoot), (std::vector<std::string>{"dangling.txt", "small.txt"}));
    ASSERT_EQ(run.Statuses.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const bool link = fs::path(run.Paths[i]).filename() == "dangling.txt";
        EXPECT_EQ(run.Statuses[i].Size, link ? -1 : 10);
        EXPECT_EQ(run.Statuses[i].Modified, link ? std::nullopt : std::optional(k2020));
    }
    EXPECT_TRUE(run.FinalWasLast);
}

struct TNameCase {
    const char* Name; // file name bytes
    std::u16string Fragment;
    bool Passes;
};

class NameFilterTest : public SearchThreadTest, public ::testing::WithParamInterface<TNameCase> {};

TEST_P(NameFilterTest, FragmentAgainstName) {
    const TNameCase& c = GetParam();
    Write(c.Name);
    TSearchArgs args = Args();
    args.FileName = c.Fragment;
    const TRun run = Search(args);
    EXPECT_EQ(!run.Paths.empty(), c.Passes);
}

INSTANTIATE_TEST_SUITE_P(
    Fragments, NameFilterTest,
    ::testing::Values(TNameCase{"notes.txt", u"*.*", true}, TNameCase{".hidden", u"*.*", true},
                      TNameCase{"a.txt", u"*.txt", false}, TNameCase{"a.txt", u"?.txt", false},
                      TNameCase{"x*.txt", u"*.txt", true}, TNameCase{"a.txt", u"*.TXT", false},
                      TNameCase{"a.txt", u"", false}, TNameCase{"notes.txt", u"TXT", true},
                      TNameCase{"TXTfile.doc", u"txt", true}, TNameCase{"a.txt.bak", u"Txt", true},
                      TNameCase{"a.doc", u"txt", false}, TNameCase{"\xC3\x89t\xC3\xA9", u"é", true},
                      TNameCase{"\xC3\x89t\xC3\x89", u"é", false},
                      TNameCase{"bad\xFF.txt", u"\uFFFD.TXT", true},
                      TNameCase{"bad\xEF\xBF\xBD", u"d\uFFFD", true},
                      TNameCase{"bad\xC0\xAF", u"/", false},
                      TNameCase{"\xEF\xBB\xBFmark", u"\uFEFFMARK", true},
                      TNameCase{"half", std::u16string(1, u'\xD800'), false},
                      TNameCase{"\xF0\x9F\x98\x80.txt", u"\U0001F600.", true}));

struct TSizeCase {
    std::int32_t Limit;
    std::string Content;
    bool Reported;
};

class SizeLimitTest : public SearchThreadTest, public ::testing::WithParamInterface<TSizeCase> {};

TEST_P(SizeLimitTest, FileOfTheLimitIsReadOneByteMoreIsNot) {
    const TSizeCase& c = GetParam();
    Write("file", c.Content);
    TSearchArgs args = Args();
    args.Text = u"needle";
    args.SizeLimit = c.Limit;
    EXPECT_EQ(Search(args).Paths.size(), c.Reported ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, SizeLimitTest,
    ::testing::Values(TSizeCase{9, "a needle!", true}, TSizeCase{8, "a needle!", false},
                      TSizeCase{10, "a needle!", true}, TSizeCase{0, "a needle!", false},
                      TSizeCase{0, "", false}, TSizeCase{-1, "needle", false}));

TEST_F(SearchThreadTest, SpecialFilesNeverBlockAndLinkLoopsEnd) {
    Write("sub/needle.txt", "needle");
    ASSERT_EQ(mkfifo((fRoot / "pipe").c_str(), 0600), 0);
    fs::create_directory_symlink(fRoot, fRoot / "sub" / "up");
    fs::create_directory_symlink(".", fRoot / "self");
    fs::create_symlink(fRoot / "nowhere", fRoot / "dangling");
    fs::create_symlink(fRoot / "sub" / "needle.txt", fRoot / "link.txt");

    // Names only: every non-folder is listed, the FIFO and the dangling link included; the
    // links back up the tree are not entered again.
    TRun run = Search(Args());
    std::sort(run.Paths.begin(), run.Paths.end());
    const std::vector<std::string> all = {(fRoot / "dangling").string(),
                                          (fRoot / "link.txt").string(), (fRoot / "pipe").string(),
                                          (fRoot / "sub" / "needle.txt").string()};
    EXPECT_EQ(run.Paths, all);
    EXPECT_EQ(run.Completions, 1);

    // With a text, only readable regular files are opened.
    TSearchArgs args = Args();
    args.Text = u"NEEDLE";
    run = Search(args);
    std::sort(run.Paths.begin(), run.Paths.end());
    EXPECT_EQ(run.Paths, std::vector<std::string>({all[1], all[3]}));
    EXPECT_EQ(run.Completions, 1);
}

// Without the once-per-search guard the walk would take time and memory exponential in the
// levels. The case runs in a child of its own, bounded in both, so that such a fault fails this
// case alone and at once instead of stalling the run or exhausting the machine's memory.
TEST_F(SearchThreadTest, FolderReachedThroughManyLinksIsEnteredOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto walkBounded = [this] {
    // The sanitizers reserve far more address space than the search uses; there only the
    // time is bounded.
#if !QUINDLE_SANITIZED
        struct rlimit memory {};
        memory.rlim_cur = memory.rlim_max = rlim_t{2} << 30;
        setrlimit(RLIMIT_AS, &memory);
#endif
        alarm(60);
        constexpr int kLevels = 40;
        testing_support::MakeBranchingLinks(fRoot, kLevels);
        TSearchArgs args = Args();
        args.Path = (fRoot / "d0").string();
        for (const std::u16string text : {u"", u"needle"}) {
            args.Text = text;
            const TRun run = Search(args);
            // The first link listed in each folder leads on; the second finds its folder
            // entered.
            EXPECT_EQ(run.Paths.size(), kLevels + 1u);
            for (int i = 0; i <= kLevels && i < static_cast<int>(run.Paths.size()); ++i) {
                EXPECT_TRUE(fs::equivalent(run.Paths[i], fRoot / ("d" + std::to_string(i)) / "f"));
                EXPECT_EQ(run.Paths[i].size(), args.Path.size() + std::size_t{2} * i + 2);
            }
            EXPECT_EQ(run.Completions, 1);
        }

        // From above, the folders are met in listing order, each by the first path to reach it.
        const TRun run = Search(Args());
        std::vector<std::string> files;
        for (const std::string& path : run.Paths) {
            files.push_back(fs::canonical(path));
        }
        std::sort(files.begin(), files.end());
        EXPECT_EQ(std::unique(files.begin(), files.end()), files.end());
        EXPECT_EQ(files.size(), kLevels + 1u);
        // The child ends without the fixture's clean-up.
        std::error_code ignored;
        fs::remove_all(fRoot, ignored);
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
    };
    EXPECT_EXIT(walkBounded(), ::testing::ExitedWithCode(0), "");
}

// Kernel files that read as empty are listed by name but never read: some give what they hold
// only once (/proc/kmsg, which a content search as root would take from the system logger).
TEST_F(SearchThreadTest, KernelFilesOfSizeZeroAreListedButNotRead) {
    struct stat st {};
    if (stat("/proc/self/status", &st) != 0 || st.st_size != 0) {
        GTEST_SKIP() << "no kernel file that reads as empty";
    }
    TSearchArgs args;
    args.Path = "/proc/self";
    args.InDir = false; // its links lead to the whole file system
    args.FileName = u"status";
    const std::vector<std::string> listed = Search(args).Paths;
    EXPECT_NE(std::find(listed.begin(), listed.end(), "/proc/self/status"), listed.end());
    args.Text = u"Name:"; // the file's first line
    const TRun run = Search(args);
    EXPECT_TRUE(run.Paths.empty());
    EXPECT_EQ(run.Completions, 1);
}

TEST_F(SearchThreadTest, UnusualPathsArriveWhole) {
    // Longer than an atom once allowed, and a name made of every byte a name may hold.
    const std::string longFolder(200, 'l');
    Write(longFolder + "/" + longFolder + "/file");
    std::string everyByte;
    for (int c = 1; c < 256; ++c) {
        if (c != '/') {
            everyByte.push_back(static_cast<char>(c));
        }
    }
    Write(everyByte);
    TRun run = Search(Args());
    std::sort(run.Paths.begin(), run.Paths.end());
    const std::string longPath = (fRoot / longFolder / longFolder / "file").string();
    ASSERT_GT(longPath.size(), 255u);
    EXPECT_EQ(run.Paths, std::vector<std::string>({(fRoot / everyByte).string(), longPath}));
}

TEST_F(SearchThreadTest, NamesDifferingInCaseArriveAsThemselves) {
    Write("readme.txt");
    Write("README.txt");
    TRun run = Search(Args());
    std::sort(run.Paths.begin(), run.Paths.end());
    EXPECT_EQ(run.Paths, std::vector<std::string>(
                             {(fRoot / "README.txt").string(), (fRoot / "readme.txt").string()}));
}

TEST_F(SearchThreadTest, TreeNestedThousandDeep) {
    // Built through descriptors: the whole path is longer than the system allows in one call.
    int fd = open(fRoot.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    const std::string level(8, 'd');
    constexpr int kDepth = 1000;
    for (int i = 0; i < kDepth; ++i) {
        ASSERT_EQ(mkdirat(fd, level.c_str(), 0700), 0);
        const int next = openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    close(openat(fd, "bottom", O_WRONLY | O_CREAT, 0600));
    close(fd);

    TSearchArgs args = Args();
    args.FileName = u"bottom";
    const TRun run = Search(args);
    ASSERT_EQ(run.Paths.size(), 1u);
    EXPECT_EQ(run.Paths[0].size(), fRoot.string().size() + kDepth * (level.size() + 1) + 7);
    EXPECT_EQ(run.Completions, 1);

    // std::filesystem cannot remove it: the path is too long.
    std::string command = "rm -rf '" + fRoot.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// Creates count nested folders named name under fd, a file "f" in each; returns the deepest.
int NestFolders(int fd, const char* name, int count) {
    for (int i = 0; i < count; ++i) {
        close(openat(fd, "f", O_WRONLY | O_CREAT, 0600));
        if (mkdirat(fd, name, 0700) != 0) {
            return -1;
        }
        const int next = openat(fd, name, O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
    }
    return fd;
}

TEST_F(SearchThreadTest, TreeDeeperThanTheDescriptorLimit) {
    // 300 levels, and at level 200 a link into a second chain of 50 outside the tree, so that
    // folders are parked and found again both through ".." and by name.
    fs::create_directory(fRoot / "tree");
    int fd = NestFolders(open((fRoot / "tree").c_str(), O_RDONLY | O_DIRECTORY), "d", 200);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(symlinkat((fRoot / "other").c_str(), fd, "link"), 0);
    close(NestFolders(fd, "d", 100));
    fs::create_directory(fRoot / "other");
    close(NestFolders(open((fRoot / "other").c_str(), O_RDONLY | O_DIRECTORY), "e", 50));
    TSearchArgs args = Args();
    args.Path = (fRoot / "tree").string();

    const std::vector<std::string> expected = Search(args).Paths;
    ASSERT_EQ(expected.size(), 350u);
    // In a child process: the lowered hard limit cannot be raised again. The child starts
    // afresh rather than forking a process that may hold other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto searchUnderLowLimit = [&] {
        struct rlimit low;
        low.rlim_cur = low.rlim_max = 64;
        setrlimit(RLIMIT_NOFILE, &low);
        const bool same = Search(args).Paths == expected;
        // The child builds a tree of its own and ends without the fixture's clean-up.
        const int removed = std::system(("rm -rf '" + fRoot.string() + "'").c_str());
        std::exit(same && removed == 0 ? 0 : 1);
    };
    EXPECT_EXIT(searchUnderLowLimit(), ::testing::ExitedWithCode(0), "");
    ASSERT_EQ(std::system(("rm -rf '" + fRoot.string() + "'").c_str()), 0);
}

TEST_F(SearchThreadTest, FolderRemovedWhileWalkedContributesWhatWasSeen) {
    Write("a");
    for (int i = 0; i < 100; ++i) {
        Write("sub/f" + std::to_string(i));
    }
    const fs::path sub = fRoot / "sub";
    const TRun run = Search(Args(), [&](engine::TSearchThread&, platform::UINT message) {
        if (message == kResult) {
            fs::remove_all(sub);
        }
    });
    EXPECT_GE(run.Paths.size(), 1u);
    EXPECT_EQ(run.Completions, 1);
    EXPECT_TRUE(run.FinalWasLast);
}

// Another program keeps rewriting a file, from empty up to 4 MiB and back, while searches read
// it: every read meets it growing or shrinking, and every search still ends once.
TEST_F(SearchThreadTest, FileGrowingOrShrinkingWhileReadEndsTheSearch) {
    Write("steady.txt", "needle");
    Write("changing.txt", "");
    const int fd = open((fRoot / "changing.txt").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        const std::string block(std::size_t{64} * 1024, 'x');
        while (!done) {
            for (int i = 0; i < 64 && !done; ++i) {
                ASSERT_EQ(write(fd, block.data(), block.size()),
                          static_cast<ssize_t>(block.size()));
            }
            ASSERT_EQ(ftruncate(fd, 0), 0);
        }
    });
    TSearchArgs args = Args();
    args.Text = u"needle";
    for (int i = 0; i < 30; ++i) {
        const TRun run = Search(args);
        EXPECT_EQ(run.Paths, std::vector<std::string>({(fRoot / "steady.txt").string()}));
        EXPECT_EQ(run.Completions, 1);
        EXPECT_TRUE(run.FinalWasLast);
    }
    done = true;
    writer.join();
    close(fd);
}

TEST_F(SearchThreadTest, FolderOfAHundredThousandEntries) {
    constexpr int kEntries = 100000;
    const int fd = open(fRoot.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < kEntries; ++i) {
        close(openat(fd, ("entry" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT, 0600));
    }
    close(fd);
    TSearchArgs args = Args();
    args.ResultLimit = kEntries + 1;
    TRun run = Search(args);
    EXPECT_EQ(run.Paths.size(), static_cast<std::size_t>(kEntries));
    std::sort(run.Paths.begin(), run.Paths.end());
    EXPECT_EQ(std::adjacent_find(run.Paths.begin(), run.Paths.end()), run.Paths.end());
    EXPECT_EQ(run.Completions, 1);
}

class SkipAndUnreadableTest : public SearchThreadTest {
protected:
    void WriteTree() {
        for (const char* name : {"a.txt", ".git/config", ".git/objects/o.txt", ".github/w.txt",
                                 "src/node_modules/m.txt", "src/b.txt", "src/Node_modules/n.txt",
                                 "lib/.git", "locked/l.txt", "secret.txt"}) {
            Write(name, "needle");
        }
    }
    std::vector<std::string> Sorted(std::vector<std::string> paths) const {
        for (std::string& path : paths) {
            path = path.substr(fRoot.string().size() + 1);
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }
};

// Left unused, the additions leave the walk's results, order and count exactly as they were.
TEST_F(SkipAndUnreadableTest, UnusedAdditionsChangeNoResult) {
    WriteTree();
    const auto extras = [](std::vector<std::string> skip, bool listen) {
        engine::TSearchExtras e;
        e.SkipFolders = std::move(skip);
        if (listen) {
            e.OnUnreadable = [](const engine::TUnreadable&) {};
        }
        return e;
    };
    for (const auto& [text, inDir] :
         {std::pair<std::u16string, bool>{u"", true}, {u"needle", true}, {u"needle", false}}) {
        TSearchArgs args = Args();
        args.Text = text;
        args.InDir = inDir;
        const TRun plain = Search(args);
        for (const engine::TSearchExtras& unused :
             {extras({}, false), extras({}, true), extras({"absent", "", "a.txt"}, true)}) {
            TSearchArgs with = args;
            with.Extras = unused;
            const TRun run = Search(with);
            EXPECT_EQ(run.Paths, plain.Paths);
            EXPECT_EQ(run.ResultCount, plain.ResultCount);
            EXPECT_EQ(run.UnreadableCount, 0);
        }
    }
}

TEST_F(SkipAndUnreadableTest, SkippedFoldersAreNotEnteredAtAnyDepth) {
    WriteTree();
    TSearchArgs args = Args();
    args.Extras.SkipFolders = {".git", "node_modules"};
    // Exact names only: ".github" and "Node_modules" are searched, and a file named ".git" is
    // still a file.
    EXPECT_EQ(Sorted(Search(args).Paths),
              std::vector<std::string>({".github/w.txt", "a.txt", "lib/.git", "locked/l.txt",
                                        "secret.txt", "src/Node_modules/n.txt", "src/b.txt"}));

    // The start folder is searched even when its own name is in the list.
    args.Path = (fRoot / ".git").string();
    EXPECT_EQ(Search(args).Paths.size(), 2u);
}

TEST_F(SkipAndUnreadableTest, WhatCouldNotBeOpenedIsCountedWithItsReason) {
    WriteTree();
    ASSERT_EQ(mkfifo((fRoot / "pipe").c_str(), 0600), 0);
    fs::create_symlink(fRoot / "nowhere", fRoot / "dangling");
    fs::permissions(fRoot / "locked", fs::perms::none);
    fs::permissions(fRoot / "secret.txt", fs::perms::none);
    // Root is refused nothing: the walk runs as nobody, who may enter the test's folder.
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        fs::permissions(fRoot,
                        fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        ASSERT_EQ(setegid(65534), 0);
        ASSERT_EQ(seteuid(65534), 0);
    }
    TSearchArgs args = Args();
    std::vector<engine::TUnreadable> reported;
    args.Extras.OnUnreadable = [&reported](const engine::TUnreadable& entry) {
        reported.push_back(entry);
    };
    const TRun names = Search(args);
    args.Text = u"needle";
    const std::vector<engine::TUnreadable> namesReported = std::exchange(reported, {});
    const TRun texts = Search(args);
    if (asRoot) {
        ASSERT_EQ(seteuid(0), 0);
        ASSERT_EQ(setegid(0), 0);
    }
    fs::permissions(fRoot / "locked", fs::perms::owner_all);
    const std::string denied = std::strerror(EACCES);
    const auto paths = [](const std::vector<engine::TUnreadable>& list) {
        std::vector<std::string> out;
        out.reserve(list.size());
        for (const engine::TUnreadable& entry : list) {
            out.push_back(entry.Path + ": " + entry.Reason);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::string locked = (fRoot / "locked").string() + ": " + denied;
    const std::string secret = (fRoot / "secret.txt").string() + ": " + denied;
    // Without a text no file is opened; the FIFO and the dangling link are never opened.
    EXPECT_EQ(names.UnreadableCount, 1);
    EXPECT_EQ(paths(names.FirstUnreadable), std::vector<std::string>({locked}));
    EXPECT_EQ(paths(namesReported), std::vector<std::string>({locked}));
    EXPECT_EQ(texts.UnreadableCount, 2);
    EXPECT_EQ(paths(texts.FirstUnreadable), std::vector<std::string>({locked, secret}));
    EXPECT_EQ(paths(reported), std::vector<std::string>({locked, secret}));

    // A start folder that is missing is named as it was given.
    args.Path = (fRoot / "missing").string();
    const TRun missing = Search(args);
    EXPECT_EQ(paths(missing.FirstUnreadable),
              std::vector<std::string>({args.Path + ": " + std::strerror(ENOENT)}));
}

TEST(UnreadableLogTest, CountsAllKeepsTheFirstFew) {
    engine::TUnreadableLog log;
    for (std::size_t i = 0; i <= engine::TUnreadableLog::kKept + 1; ++i) {
        log.Add("p" + std::to_string(i), "r");
    }
    EXPECT_EQ(log.Count(), static_cast<std::int64_t>(engine::TUnreadableLog::kKept + 2));
    const std::vector<engine::TUnreadable> first = log.First();
    ASSERT_EQ(first.size(), engine::TUnreadableLog::kKept);
    EXPECT_EQ(first.front().Path, "p0");
    EXPECT_EQ(first.back().Path, "p" + std::to_string(engine::TUnreadableLog::kKept - 1));
}

} // namespace
