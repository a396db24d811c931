// Readers side by side report exactly what one reader reports: the same files in the same order,
// the result limit reached at the same file, the same unreadable files in the same order; a stop
// at any moment leaves the beginning of that list and one final notification after it.
#include "engine/report/SearchThread.h"

#include "platform/Messages.h"
#include "support/SearchRecorder.h"
#include "support/TempDir.h"
#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iostream>
#include <mutex>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct TOutcome {
    std::vector<std::string> Paths;
    std::vector<std::string> Unreadable; // path and reason, in the order the walk told them
    int Finals = 0;
    bool FinalWasLast = false;
    std::int32_t ResultCount = 0;
    bool operator==(const TOutcome&) const = default;
};

void PrintTo(const TOutcome& outcome, std::ostream* out) {
    *out << outcome.Paths.size() << " path(s), " << outcome.Unreadable.size()
         << " unreadable, count " << outcome.ResultCount << ", " << outcome.Finals << " final(s)"
         << (outcome.FinalWasLast ? "" : ", not last");
    for (const std::string& path : outcome.Paths) {
        *out << "\n  " << path;
    }
    for (const std::string& path : outcome.Unreadable) {
        *out << "\n  unreadable " << path;
    }
}

struct TRequest {
    std::string Folder;
    std::u16string Text = u"needle";
    bool CaseSensitive = false;
    std::int32_t ResultLimit = 1 << 20;
    int Readers = 1;
    // Stop pressed this long after the start, or at the given result.
    std::optional<std::chrono::microseconds> StopAfter;
    int StopAtResult = -1;
};

// One search as the window sees it. Every thread the search started has ended once the worker
// is gone: none goes on reading.
TOutcome SearchOnce(const TRequest& request) {
    const std::size_t threadsBefore = testing_support::ThreadsOfThisProcess();
    engine::TSearchThread* worker = nullptr;
    std::atomic<int> results = 0;
    testing_support::TSearchRecorder recorder([&](platform::UINT message) {
        if (message == engine::SearchMessages().Result && ++results == request.StopAtResult) {
            worker->SetCompleted(true);
        }
    });
    TOutcome outcome;
    std::mutex m;
    engine::TSearchExtras extras;
    extras.Readers = request.Readers;
    extras.OnUnreadable = [&](const engine::TUnreadable& entry) {
        std::lock_guard lock(m);
        outcome.Unreadable.push_back(entry.Path + ": " + entry.Reason);
    };
    engine::TSearchThread thread(true, recorder.Handle(), request.ResultLimit, 31457280,
                                 request.Folder, u"*.*", request.Text, true, request.CaseSensitive,
                                 extras);
    worker = &thread;
    thread.Start();
    if (request.StopAfter) {
        std::this_thread::sleep_for(*request.StopAfter);
        thread.SetCompleted(true);
    }
    EXPECT_TRUE(recorder.WaitForFinal(120s));
    thread.Terminate();
    thread.WaitFor();
    EXPECT_EQ(testing_support::ThreadsAfterJoin(threadsBefore), threadsBefore);
    outcome.Paths = recorder.Paths();
    outcome.Finals = recorder.Finals();
    outcome.FinalWasLast = recorder.FinalWasLast();
    outcome.ResultCount = thread.ResultCount();
    return outcome;
}

bool IsPrefix(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// A tree of uneven files: mostly small, a few of up to 2 MiB (some with the text at their very
// end, so that they finish long after the small files behind them), in every encoding and with
// every near miss the reader knows, under names of any bytes.
class TTree {
public:
    TTree(const std::string& root, unsigned seed) : fRandom(seed) { Folder(root, 0); }

    std::mt19937 fRandom;
    std::vector<std::string> Unreadable; // made unreadable later, when privileges allow

private:
    int Pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(fRandom); }

    std::string Content() {
        const std::size_t filler = static_cast<std::size_t>(
            Pick(40) == 0 ? 256 * 1024 + Pick(2 * 1024 * 1024) : Pick(4000));
        const std::string body = std::string(filler, 'y') + "\n";
        switch (Pick(9)) {
        case 0:
            return body + "a needle here\n";
        case 1:
            return body + "NEEDLE in capitals\r\n";
        case 2:
            return body + "nee\ndle split\n";
        case 3: {
            std::string text = "\xFF\xFE";
            for (const char c : body + "x needle") {
                text.push_back(c);
                text.push_back('\0');
            }
            return text;
        }
        case 4:
            return "\xEF\xBB\xBF" + body + "needle after a mark\n";
        case 5:
            return "\xEF\xBB\xBF" + body + "needle \xFF invalid\n";
        case 6:
            return body + std::string("zero\0needle", 11);
        case 7:
            return body + "nothing to see\n";
        default:
            return "";
        }
    }

    void Folder(const std::string& path, int depth) {
        fs::create_directories(path);
        const int files = Pick(14);
        for (int i = 0; i < files; ++i) {
            std::string name = "f" + std::to_string(i);
            if (Pick(10) == 0) {
                name += "\xC3\xA9\xFF";
            }
            const std::string file = path + "/" + name;
            const std::string content = Content();
            std::ofstream(file, std::ios::binary)
                .write(content.data(), static_cast<std::streamsize>(content.size()));
            if (Pick(12) == 0) {
                Unreadable.push_back(file);
            }
        }
        const int folders = depth < 3 ? Pick(4) + (depth == 0 ? 2 : 0) : 0;
        for (int i = 0; i < folders; ++i) {
            const std::string sub = path + "/d" + std::to_string(i);
            Folder(sub, depth + 1);
            if (Pick(15) == 0) {
                Unreadable.push_back(sub);
            }
        }
    }
};

void Write(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
}

// Runs check in a child process as a user whom the permissions deny, which cannot be undone;
// the child ends with check's status. The folders above root are opened to that user.
// EXPECT_EXIT's own expansion nests deeper than the size check allows.
// NOLINTNEXTLINE(readability-function-size)
void AsUnprivilegedChild(const std::string& root, const std::function<int()>& check) {
    for (fs::path up = root; up.has_relative_path() && up.parent_path() != up;
         up = up.parent_path()) {
        if (up.string().starts_with(fs::temp_directory_path().string() + "/")) {
            fs::permissions(up, fs::perms::others_exec | fs::perms::others_read,
                            fs::perm_options::add);
        }
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto child = [&] {
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
            std::exit(3);
        }
        std::exit(check());
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

class ParallelSearchTest : public ::testing::Test {
protected:
    testing_support::TTempDir fDir{"quindle-parallel"};
    std::string fRoot = fDir.Root() + "/tree";
};

TEST_F(ParallelSearchTest, ManyReadersReportWhatOneReaderReports) {
    TTree tree(fRoot, 20261215);
    for (const bool caseSensitive : {false, true}) {
        TRequest one;
        one.Folder = fRoot;
        one.CaseSensitive = caseSensitive;
        const TOutcome reference = SearchOnce(one);
        ASSERT_GT(reference.Paths.size(), 40u);
        ASSERT_EQ(reference.Finals, 1);
        ASSERT_TRUE(reference.FinalWasLast);
        // Limits falling on the first hit, inside folders, on the last hit and beyond.
        const std::int32_t found = static_cast<std::int32_t>(reference.Paths.size());
        for (const std::int32_t limit :
             {found + 1, 1, 2, found / 3, found / 2 + 1, found - 1, found, 0, -1}) {
            TRequest single = one;
            single.ResultLimit = limit;
            const TOutcome expected = limit > found ? reference : SearchOnce(single);
            ASSERT_TRUE(IsPrefix(expected.Paths, reference.Paths));
            ASSERT_EQ(expected.Paths.size(), static_cast<std::size_t>(std::clamp(limit, 0, found)));
            for (const int readers : {2, 3, 8}) {
                TRequest many = single;
                many.Readers = readers;
                EXPECT_EQ(SearchOnce(many), expected)
                    << readers << " readers, limit " << limit << ", case " << caseSensitive;
            }
        }
    }
}

TEST_F(ParallelSearchTest, StopAtAnyMomentLeavesTheBeginningAndOneFinalNotification) {
    TTree tree(fRoot, 7);
    TRequest one;
    one.Folder = fRoot;
    const TOutcome reference = SearchOnce(one);
    ASSERT_GT(reference.Paths.size(), 20u);
    std::mt19937 random(99);
    for (int round = 0; round < 24; ++round) {
        TRequest request = one;
        request.Readers = round % 2 == 0 ? 4 : 1 + round % 5;
        if (round % 3 == 0) {
            // At a result: nothing after the stop is reported any more.
            request.StopAtResult = 1 + static_cast<int>(random() % reference.Paths.size());
        } else {
            request.StopAfter = std::chrono::microseconds(random() % 20000);
        }
        const TOutcome outcome = SearchOnce(request);
        EXPECT_TRUE(IsPrefix(outcome.Paths, reference.Paths)) << round;
        EXPECT_EQ(outcome.Finals, 1) << round;
        EXPECT_TRUE(outcome.FinalWasLast) << round;
        EXPECT_EQ(outcome.ResultCount, static_cast<std::int32_t>(outcome.Paths.size())) << round;
        if (request.StopAtResult > 0) {
            EXPECT_EQ(outcome.Paths.size(), static_cast<std::size_t>(request.StopAtResult))
                << round;
        }
    }
}

// Unreadable files and folders are told in the walk's order and cut off by the limit at the same
// place, whatever the readers; and with few descriptors left the readers wait for them instead
// of failing. Run as a user whom the permissions deny, in a child process with a low limit of
// descriptors, neither of which can be undone.
TEST_F(ParallelSearchTest, UnreadablesInOrderAndFewDescriptors) {
    TTree tree(fRoot, 4242);
    ASSERT_FALSE(tree.Unreadable.empty());
    for (const std::string& path : tree.Unreadable) {
        fs::permissions(path, fs::perms::none);
    }
    fs::permissions(fDir.Root(), fs::perms::owner_all | fs::perms::group_exec |
                                     fs::perms::others_exec | fs::perms::others_read);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto compare = [&] {
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
            std::exit(3);
        }
        TRequest one;
        one.Folder = fRoot;
        const TOutcome reference = SearchOnce(one);
        if (reference.Unreadable.empty() || reference.Paths.size() < 10) {
            std::exit(4);
        }
        struct rlimit low;
        low.rlim_cur = low.rlim_max = 48;
        setrlimit(RLIMIT_NOFILE, &low);
        const std::int32_t found = static_cast<std::int32_t>(reference.Paths.size());
        for (const std::int32_t limit : {found + 1, found / 2, 3}) {
            TRequest single = one;
            single.ResultLimit = limit;
            const TOutcome expected = SearchOnce(single);
            for (const int readers : {2, 8}) {
                TRequest many = single;
                many.Readers = readers;
                if (!(SearchOnce(many) == expected)) {
                    std::exit(10 + readers);
                }
            }
        }
        std::exit(0);
    };
    EXPECT_EXIT(compare(), ::testing::ExitedWithCode(0), "");
    for (const std::string& path : tree.Unreadable) {
        fs::permissions(path, fs::perms::owner_all);
    }
}

} // namespace

namespace {

// Small trees whose unreadable entries sit where a pool could tell them out of place: behind a
// large file that holds the window's head, and just after the file that reaches the limit.
struct TFixture {
    const char* Name;
    std::int32_t Limit;
    void (*Make)(const std::string& root);
};

void PrintTo(const TFixture& fixture, std::ostream* out) {
    *out << fixture.Name;
}

void LargeThenUnreadable(const std::string& root) {
    Write(root + "/large", std::string(6 << 20, 'y') + "\n");
    Write(root + "/denied", "needle\n");
    Write(root + "/shut/inside", "needle\n");
    Write(root + "/after", "needle\n");
    Write(root + "/open/inside", "needle\n");
    fs::permissions(root + "/denied", fs::perms::none);
    fs::permissions(root + "/shut", fs::perms::none);
}

void LimitBeforeUnreadableFolders(const std::string& root) {
    Write(root + "/hit", "needle\n");
    Write(root + "/open/hit", "needle\n");
    for (const char* name : {"/shut1", "/shut2", "/shut3"}) {
        Write(root + name + "/inside", "needle\n");
        fs::permissions(root + name, fs::perms::none);
    }
}

class ParallelFixtureTest : public ::testing::TestWithParam<TFixture> {
protected:
    testing_support::TTempDir fDir{"quindle-fixture"};
    std::string fRoot = fDir.Root() + "/tree";
};

TEST_P(ParallelFixtureTest, ManyReadersTellTheUnreadableEntriesOneReaderTells) {
    GetParam().Make(fRoot);
    AsUnprivilegedChild(fRoot, [&] {
        TRequest one;
        one.Folder = fRoot;
        one.ResultLimit = GetParam().Limit;
        const TOutcome expected = SearchOnce(one);
        if (expected.Unreadable.empty()) {
            return 4;
        }
        for (const int readers : {2, 8}) {
            TRequest many = one;
            many.Readers = readers;
            for (int round = 0; round < 5; ++round) {
                const TOutcome outcome = SearchOnce(many);
                if (!(outcome == expected)) {
                    std::cerr << ::testing::PrintToString(outcome) << "\nexpected "
                              << ::testing::PrintToString(expected) << "\n";
                    return 10 + readers;
                }
            }
        }
        return 0;
    });
    fs::permissions(fRoot, fs::perms::owner_all);
    for (const fs::directory_entry& entry : fs::directory_iterator(fRoot)) {
        fs::permissions(entry.path(), fs::perms::owner_all);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Trees, ParallelFixtureTest,
    ::testing::Values(TFixture{"LargeThenUnreadable", 1 << 20, LargeThenUnreadable},
                      TFixture{"LargeThenUnreadableLimitOne", 1, LargeThenUnreadable},
                      TFixture{"LimitBeforeUnreadableFolders", 1, LimitBeforeUnreadableFolders},
                      TFixture{"LimitTwoBeforeUnreadableFolders", 2, LimitBeforeUnreadableFolders}),
    [](const ::testing::TestParamInfo<TFixture>& info) { return std::string(info.param.Name); });

} // namespace

namespace {

// Readers share the descriptors the process may open with the walk and each other: when they
// run out, fewer files are read at once and the file is read again, so every hit is still found.
// Run in a child process, whose limit cannot be raised again.
class DescriptorLimitTest : public ::testing::TestWithParam<int> {
protected:
    testing_support::TTempDir fDir{"quindle-descriptors"};
    std::string fRoot = fDir.Root() + "/tree";
};

TEST_P(DescriptorLimitTest, ReadersFindWhatOneReaderFinds) {
    if (QUINDLE_SANITIZED && GetParam() < 24) {
        // The sanitizers' checks open descriptors of their own (a pipe to probe memory), and
        // fail as false reports when the limit leaves them none.
        GTEST_SKIP() << "the sanitizers need descriptors of their own";
    }
    for (int folder = 0; folder < 8; ++folder) {
        for (int file = 0; file < 60; ++file) {
            // Every fifth file large, so that readers hold their files a while.
            const std::size_t filler = file % 5 == 0 ? 256 * 1024 : 10;
            Write(fRoot + "/d" + std::to_string(folder) + "/f" + std::to_string(file),
                  std::string(filler, 'y') + "\nneedle\n");
        }
    }
    const rlim_t descriptors = static_cast<rlim_t>(GetParam());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto compare = [&] {
        TRequest one;
        one.Folder = fRoot;
        const TOutcome expected = SearchOnce(one);
        if (expected.Paths.size() != 480 || !expected.Unreadable.empty()) {
            std::exit(4);
        }
        struct rlimit low;
        low.rlim_cur = low.rlim_max = descriptors;
        if (setrlimit(RLIMIT_NOFILE, &low) != 0) {
            std::exit(5);
        }
        for (const int readers : {1, 2, 8, 16}) {
            TRequest many = one;
            many.Readers = readers;
            const TOutcome outcome = SearchOnce(many);
            if (!(outcome == expected)) {
                std::cerr << readers
                          << " readers: " << ::testing::PrintToString(outcome).substr(0, 2000)
                          << "\n";
                std::exit(10 + readers);
            }
        }
        std::exit(0);
    };
    EXPECT_EXIT(compare(), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(DescriptorLimits, DescriptorLimitTest, ::testing::Values(11, 12, 16, 24));

} // namespace
