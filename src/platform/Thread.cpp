#include "platform/Thread.h"

#include <algorithm>
#include <sched.h>

namespace platform {

int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

TThread::TThread(bool CreateSuspended) : fCreateSuspended(CreateSuspended) {}

TThread::~TThread() {
    StopAndJoin();
}

void TThread::AfterConstruction() {
    if (!fCreateSuspended) {
        Start();
    }
}

void TThread::Start() {
    std::lock_guard lock(fMutex);
    // A thread that has run once is never run again.
    if (fThread.joinable() || fFinished.load()) {
        return;
    }
    fThread = std::thread(&TThread::Run, this);
}

void TThread::Run() {
    try {
        Execute();
    } catch (...) {
        // An exception leaving a std::thread would end the whole process; the derived class
        // reports its own failures, so whatever still arrives here has nobody to tell.
    }
    bool freeSelf = false;
    {
        // Taking the lock also waits for Start to finish assigning fThread.
        std::lock_guard lock(fMutex);
        fFinished.store(true);
        freeSelf = FreeOnTerminate;
        if (freeSelf) {
            fThread.detach();
        }
    }
    fWake.notify_all();
    if (freeSelf) {
        delete this;
    }
}

void TThread::Terminate() {
    {
        // Raised under the lock so that an idle wait between its test and its sleep cannot
        // miss the wake-up.
        std::lock_guard lock(fMutex);
        fTerminated.store(true);
    }
    fWake.notify_all();
}

void TThread::WaitFor() {
    std::thread finished;
    {
        std::unique_lock lock(fMutex);
        if (fThread.get_id() == std::this_thread::get_id()) {
            return;
        }
        fWake.wait(lock, [this] { return !fThread.joinable() || fFinished.load(); });
        finished = std::move(fThread);
    }
    if (finished.joinable()) {
        finished.join();
    }
}

void TThread::WaitForTerminateRequest() {
    std::unique_lock lock(fMutex);
    fWake.wait(lock, [this] { return fTerminated.load(); });
}

void TThread::StopAndJoin() {
    Terminate();
    WaitFor();
}

} // namespace platform
