// Tells whether a thread waited (for the disk, mostly) instead of running: elapsed time against
// the thread's own processor time. What is read from memory runs all the time it takes.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

// What clock reads now, in nanoseconds.
inline std::int64_t NowNs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

class TWaitClock {
public:
    TWaitClock() : fWall(NowNs(CLOCK_MONOTONIC)), fRun(NowNs(CLOCK_THREAD_CPUTIME_ID)) {}

    // Whether the thread spent more than waitNs off the processor since construction.
    bool Waited(std::int64_t waitNs) const {
        return (NowNs(CLOCK_MONOTONIC) - fWall) - (NowNs(CLOCK_THREAD_CPUTIME_ID) - fRun) > waitNs;
    }

private:
    std::int64_t fWall;
    std::int64_t fRun;
};

} // namespace platform
