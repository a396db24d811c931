// The reader pool on its own: a fake walk hands over files, fake readers finish them in a seeded
// random order, and what is committed must be exactly what one reader testing file after file
// gives: the same order, the limit's cut at the same file, the walk's own unreadable entries
// told even past the cut, a stop at any point leaving a beginning of that list, and no thread
// left behind.
#include "engine/flow/ReaderPool.h"

#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using engine::EVerdict;

struct TEntry {
    std::string Path;
    EVerdict Verdict = EVerdict::NoMatch;
    std::string Reason;
    bool operator==(const TEntry&) const = default;
};

void PrintTo(const TEntry& entry, std::ostream* out) {
    *out << entry.Path << (entry.Verdict == EVerdict::Match ? " hit" : " unreadable ")
         << entry.Reason;
}

// What the fake walk meets at position i: a folder it cannot open itself, or a file whose
// reading gives a hit, no hit, a failure with a reason, or an exception.
enum class EKind { Folder, Hit, Miss, Denied, OutOfMemory, Throws };

EKind KindOf(int i) {
    if (i % 9 == 8) {
        return EKind::Folder;
    }
    if (i % 5 == 0) {
        return EKind::Hit;
    }
    if (i % 7 == 3) {
        return EKind::Denied;
    }
    if (i % 11 == 4) {
        return EKind::OutOfMemory;
    }
    return i % 13 == 6 ? EKind::Throws : EKind::Miss;
}

std::string PathOf(int i) {
    return (KindOf(i) == EKind::Folder ? "d" : "f") + std::to_string(i);
}

// The fake reader's verdict on file i.
EVerdict Read(int i, std::string& reason) {
    switch (KindOf(i)) {
    case EKind::Hit:
        return EVerdict::Match;
    case EKind::Denied:
        reason = "Permission denied";
        return EVerdict::Unreadable;
    case EKind::OutOfMemory:
        throw std::bad_alloc();
    case EKind::Throws:
        throw std::runtime_error("Input/output error");
    default:
        return EVerdict::NoMatch;
    }
}

// One reader, file after file: what is reported, up to limit hits. Past the limit no file is
// read, but the walk goes on and tells the folders it cannot open.
std::vector<TEntry> OneReader(int files, int limit) {
    std::vector<TEntry> entries;
    int hits = 0;
    for (int i = 0; i < files; ++i) {
        if (KindOf(i) == EKind::Folder) {
            entries.push_back({PathOf(i), EVerdict::Unreadable, "No such file or directory"});
            continue;
        }
        if (hits >= limit) {
            continue;
        }
        std::string reason;
        EVerdict verdict = EVerdict::Unreadable;
        try {
            verdict = Read(i, reason);
        } catch (const std::bad_alloc&) {
            reason = "Out of memory";
        } catch (const std::exception& error) {
            reason = error.what();
        }
        if (verdict != EVerdict::NoMatch) {
            entries.push_back({PathOf(i), verdict, reason});
        }
        hits += verdict == EVerdict::Match ? 1 : 0;
    }
    return entries;
}

struct TRun {
    int Files = 120;
    int Readers = 2;
    int Limit = 1 << 20;
    unsigned Seed = 1;
    int StopAtCommit = -1;   // the stop flag is set while this entry is committed
    int StopBeforeFile = -1; // the walk sets the stop flag before handing over this position
};

struct TOutcome {
    std::vector<TEntry> Entries;
    int StoppedAt = -1; // entries committed when the stop flag was set
};

// Runs the fake walk over the pool, as the walk hands over files: in batches, polling between
// them, asking the reporter's question (is another hit wanted?) before each file.
TOutcome RunPool(const TRun& run) {
    std::mt19937 random(run.Seed);
    std::vector<int> sleepUs(static_cast<std::size_t>(run.Files));
    for (int& us : sleepUs) {
        // Mostly quick, now and then slow, so that files finish far out of order.
        us = random() % 8 == 0 ? 200 + static_cast<int>(random() % 800)
                               : static_cast<int>(random() % 60);
    }
    std::atomic<bool> stop{false};
    TOutcome outcome;
    int hits = 0;
    const std::size_t threadsBefore = testing_support::ThreadsOfThisProcess();
    {
        engine::TReaderPool pool(
            run.Readers,
            [&](std::size_t, const engine::TJob& job, std::string& reason) {
                const int i = std::stoi(job.Path.substr(1));
                std::this_thread::sleep_for(
                    std::chrono::microseconds(sleepUs[static_cast<std::size_t>(i)]));
                return Read(i, reason);
            },
            stop,
            [&](const std::string& path, const engine::TFileStatus&, EVerdict verdict,
                const std::string& reason) {
                if (verdict != EVerdict::NoMatch) {
                    outcome.Entries.push_back({path, verdict, reason});
                }
                hits += verdict == EVerdict::Match ? 1 : 0;
                if (static_cast<int>(outcome.Entries.size()) == run.StopAtCommit + 1 &&
                    !stop.load()) {
                    stop.store(true);
                    outcome.StoppedAt = static_cast<int>(outcome.Entries.size());
                }
                return hits < run.Limit;
            });
        EXPECT_EQ(pool.Readers(), static_cast<std::size_t>(run.Readers));
        for (int i = 0; i < run.Files; ++i) {
            if (i == run.StopBeforeFile) {
                stop.store(true);
                outcome.StoppedAt = static_cast<int>(outcome.Entries.size());
            }
            if (KindOf(i) == EKind::Folder) {
                pool.Decided(PathOf(i), EVerdict::Unreadable, "No such file or directory");
            } else if (hits < run.Limit) {
                engine::TJob job;
                job.Path = PathOf(i);
                pool.Submit(job);
            }
            if (i % 7 == 6) {
                pool.Flush();
            }
            pool.Poll();
        }
        pool.Finish();
    }
    EXPECT_EQ(testing_support::ThreadsAfterJoin(threadsBefore), threadsBefore);
    return outcome;
}

class ReaderPoolTest : public ::testing::TestWithParam<int> {};

TEST_P(ReaderPoolTest, CommitsWhatOneReaderGivesInItsOrder) {
    const int readers = GetParam();
    const std::vector<TEntry> all = OneReader(120, 1 << 20);
    int found = 0;
    for (const TEntry& entry : all) {
        found += entry.Verdict == EVerdict::Match ? 1 : 0;
    }
    ASSERT_GT(found, 10);
    for (const unsigned seed : {1u, 2u, 3u}) {
        for (const int limit : {1 << 20, found, found - 1, found / 2, 3, 1, 0}) {
            TRun run;
            run.Readers = readers;
            run.Limit = limit;
            run.Seed = seed;
            EXPECT_EQ(RunPool(run).Entries, OneReader(run.Files, limit))
                << readers << " readers, seed " << seed << ", limit " << limit;
        }
    }
}

// After a stop nothing read is committed any more; what came before is the beginning of one
// reader's list. The walk's own entries may still be told: the walk goes on to its next check.
TEST_P(ReaderPoolTest, StopAtEveryPointLeavesABeginning) {
    const int readers = GetParam();
    TRun base;
    base.Files = 60;
    base.Readers = readers;
    const std::vector<TEntry> all = OneReader(base.Files, base.Limit);
    for (int point = 0; point < base.Files; ++point) {
        for (const bool atCommit : {false, true}) {
            TRun run = base;
            run.Seed = static_cast<unsigned>(point);
            (atCommit ? run.StopAtCommit : run.StopBeforeFile) = point;
            const TOutcome outcome = RunPool(run);
            if (atCommit && point >= static_cast<int>(all.size())) {
                EXPECT_EQ(outcome.Entries, all) << point;
                continue;
            }
            ASSERT_GE(outcome.StoppedAt, 0) << point;
            const auto stopped = static_cast<std::size_t>(outcome.StoppedAt);
            ASSERT_LE(stopped, outcome.Entries.size());
            for (std::size_t i = 0; i < stopped; ++i) {
                EXPECT_EQ(outcome.Entries[i], all[i]) << "stop at " << point << ", " << atCommit;
            }
            for (std::size_t i = stopped; i < outcome.Entries.size(); ++i) {
                EXPECT_EQ(outcome.Entries[i].Path[0], 'd')
                    << "read after the stop at " << point << ": " << outcome.Entries[i].Path;
            }
        }
    }
}

// A few files handed over are read while the walk goes on without waiting for them (a search
// whose names rarely pass shows its first hits before the walk ends), though too few of them to
// wake a reader at once.
TEST_P(ReaderPoolTest, FewFilesAreReadWhileTheWalkGoesOn) {
    std::atomic<bool> stop{false};
    std::vector<std::string> committed;
    engine::TReaderPool pool(
        GetParam(), [](std::size_t, const engine::TJob&, std::string&) { return EVerdict::Match; },
        stop,
        [&](const std::string& path, const engine::TFileStatus&, EVerdict, const std::string&) {
            committed.push_back(path);
            return true;
        });
    for (const char* path : {"a", "b", "c"}) {
        engine::TJob job;
        job.Path = path;
        pool.Submit(job);
    }
    pool.Flush();
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (committed.size() < 3 && std::chrono::steady_clock::now() < bound) {
        pool.Poll();
        std::this_thread::yield();
    }
    EXPECT_EQ(committed, (std::vector<std::string>{"a", "b", "c"}));
    pool.Finish();
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderPoolTest, ::testing::Values(2, 3, 8));

} // namespace
