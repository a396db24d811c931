#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sched.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Records that Execute ran, then idles until told to terminate.
class TIdleThread : public platform::TThread {
public:
    explicit TIdleThread(bool suspended) : TThread(suspended) { AfterConstruction(); }
    ~TIdleThread() override { StopAndJoin(); }

    bool WaitUntilRunning() {
        std::unique_lock lock(fMutex);
        return fChanged.wait_for(lock, 10s, [this] { return fRuns > 0; });
    }
    int Runs() {
        std::lock_guard lock(fMutex);
        return fRuns;
    }

protected:
    void Execute() override {
        {
            std::lock_guard lock(fMutex);
            ++fRuns;
        }
        fChanged.notify_all();
        WaitForTerminateRequest();
    }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    int fRuns = 0; // guarded by fMutex
};

TEST(TThread, CreatedRunningStartsAndEndsOnTerminate) {
    TIdleThread thread(false);
    ASSERT_TRUE(thread.WaitUntilRunning());
    EXPECT_FALSE(thread.Finished());
    thread.Terminate();
    thread.WaitFor();
    EXPECT_TRUE(thread.Finished());
    EXPECT_TRUE(thread.Terminated());
    EXPECT_EQ(thread.Runs(), 1);
}

TEST(TThread, CreatedSuspendedRunsOnlyAfterStartAndOnlyOnce) {
    TIdleThread thread(true);
    EXPECT_EQ(thread.Runs(), 0);
    thread.Start();
    ASSERT_TRUE(thread.WaitUntilRunning());
    thread.Start();
    thread.Terminate();
    thread.WaitFor();
    thread.Start();
    EXPECT_EQ(thread.Runs(), 1);
}

TEST(TThread, DeletingIdleOrNeverStartedThreadReturns) {
    auto running = std::make_unique<TIdleThread>(false);
    ASSERT_TRUE(running->WaitUntilRunning());
    running.reset();
    auto suspended = std::make_unique<TIdleThread>(true);
    suspended.reset();
    SUCCEED();
}

TEST(TThread, TerminateBeforeTheIdleWaitIsNotLost) {
    TIdleThread thread(true);
    thread.Terminate();
    thread.Start();
    thread.WaitFor();
    EXPECT_EQ(thread.Runs(), 1);
}

// Deletes itself after Execute; the test learns of it through the destructor.
class TSelfFreeingThread : public platform::TThread {
public:
    TSelfFreeingThread(std::atomic<bool>& destroyed, std::condition_variable& cv, std::mutex& m)
        : TThread(true), fDestroyed(destroyed), fCv(cv), fMutex(m) {
        FreeOnTerminate = true;
        AfterConstruction();
    }
    ~TSelfFreeingThread() override {
        StopAndJoin();
        // Notified under the lock: the waiting test may end, and free both, once it is released.
        std::lock_guard lock(fMutex);
        fDestroyed.store(true);
        fCv.notify_all();
    }

protected:
    void Execute() override {}

private:
    std::atomic<bool>& fDestroyed;
    std::condition_variable& fCv;
    std::mutex& fMutex;
};

TEST(TThread, FreeOnTerminateReleasesItself) {
    std::atomic<bool> destroyed{false};
    std::condition_variable cv;
    std::mutex m;
    auto* thread = new TSelfFreeingThread(destroyed, cv, m);
    thread->Start();
    std::unique_lock lock(m);
    EXPECT_TRUE(cv.wait_for(lock, 10s, [&] { return destroyed.load(); }));
}

// A process narrowed to one core, as by taskset or a container's CPU set, counts one core however
// many the machine has.
TEST(UsableCores, FollowTheAffinityMask) {
    EXPECT_GE(platform::UsableCores(), 1);
    int counted = 0;
    std::thread([&] {
        // The mask is the thread's own: narrowing it here leaves the test's other threads alone.
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        if (sched_setaffinity(0, sizeof one, &one) == 0) {
            counted = platform::UsableCores();
        }
    }).join();
    EXPECT_EQ(counted, 1);
}

} // namespace
