// How many threads of a pool are awake at once. While the work comes from memory the cores are
// the limit, and more threads would only take turns at them; work that waits for the disk leaves
// the cores idle, and more threads keep more reads in flight. So a thread whose turns waited
// several times in a row lets one more thread be awake, up to the pool's size. Both the readers
// of file contents and the threads listing folders ahead of the walk follow it, and the walk's
// own folders, timed now and then, tell the same way when to start listing ahead.
#pragma once

#include "platform/WaitClock.h"

#include <algorithm>
#include <cstdint>

namespace engine {

class TWakePolicy {
public:
    // A thread's own record of its turns, kept by the thread.
    class TStreak {
    public:
        // Counts a turn that waited or not. True once enough turns in a row waited to tell the
        // disk from the processor taken by another program now and then; a run so told starts
        // the count again.
        bool Ended(bool waited) {
            fWaits = waited ? fWaits + 1 : 0;
            if (fWaits < kWaitsInRow) {
                return false;
            }
            fWaits = 0;
            return true;
        }

    private:
        int fWaits = 0; // turns in a row that waited
    };

    // awake threads may run at first, at most most in the end.
    TWakePolicy(std::uint64_t awake, std::uint64_t most)
        : fMost(most), fAwake(std::min(awake, most)) {}

    // Whether a turn of items units of work, timed by clock, spent more time off the processor
    // than such work takes from memory.
    static bool Waited(const platform::TWaitClock& clock, std::uint64_t items) {
        return clock.Waited(kWaitNsPerItem * static_cast<std::int64_t>(items));
    }

    // A thread's turn has ended, and waited or not. True when one more thread may be awake from
    // now on; the policy has counted it. Called under the pool's lock.
    bool TurnEnded(TStreak& streak, bool waited) {
        if (!streak.Ended(waited) || fAwake >= fMost) {
            return false;
        }
        ++fAwake;
        return true;
    }

    // One thread fewer may be awake, but never none: the work held something all threads
    // share (descriptors) that ran out.
    void Fewer() { fAwake = std::max<std::uint64_t>(1, std::min(fAwake, fMost) - 1); }

    // No more than threads can ever be awake (fewer could be started).
    void Cap(std::uint64_t threads) {
        fMost = std::min(fMost, threads);
        fAwake = std::min(fAwake, fMost);
    }

    // Threads that may be awake at once.
    std::uint64_t Awake() const { return fAwake; }

    // Sleeping threads to wake for queued units of work: one for every perWake beyond what the
    // threads awake are expected to take, and no more than the threads allowed awake. Threads
    // waiting on the disk leave the queue growing, which wakes more of them; small work done
    // from memory leaves it short, and few threads are woken in vain. Unless urgent (someone
    // waits for the work), fewer than perWake units wake nobody: threads that finish work
    // faster than it comes would otherwise sleep and be woken again for every few units.
    std::uint64_t ToWake(std::uint64_t queued, std::uint64_t awake, std::uint64_t sleepers,
                         std::uint64_t perWake, bool urgent = true) const {
        const std::uint64_t wanted = (queued + (urgent ? perWake - 1 : 0)) / perWake;
        const std::uint64_t room = fAwake > awake ? fAwake - awake : 0;
        return wanted > awake ? std::min({wanted - awake, sleepers, room}) : 0;
    }

private:
    // A unit of work read from memory runs all the time it takes; one that spent more than this
    // off the processor waited for the disk, or for another program.
    static constexpr std::int64_t kWaitNsPerItem = 50'000;
    static constexpr int kWaitsInRow = 3;

    std::uint64_t fMost;
    std::uint64_t fAwake;
};

} // namespace engine
