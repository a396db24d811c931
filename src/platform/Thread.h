// A small thread base with the create-suspended / terminate / idle contract the search worker
// relies on.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

class TThread {
public:
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;
    // Requests termination and joins. A derived class must call StopAndJoin() in its own
    // destructor, since Execute may still be using the derived part.
    virtual ~TThread();

    // Starts a thread that was created suspended; does nothing when it already runs.
    void Start();
    // Callable from any thread: raises Terminated and wakes an idle Execute.
    void Terminate();
    bool Terminated() const { return fTerminated.load(); }
    // Blocks until Execute has returned (never call it from the thread itself).
    void WaitFor();
    // True once Execute has returned.
    bool Finished() const { return fFinished.load(); }

    // When true the object deletes itself after Execute returns; its owner must then not delete
    // it. Set before the thread starts.
    bool FreeOnTerminate = false;

protected:
    explicit TThread(bool CreateSuspended);
    // The thread's body, run once on the new thread.
    virtual void Execute() = 0;
    // The last statement of the most-derived constructor: starts the thread unless it was
    // created suspended, so Execute never sees a half-built object.
    void AfterConstruction();
    // Blocks without work until Terminate is called.
    void WaitForTerminateRequest();
    // For derived destructors: Terminate, then WaitFor.
    void StopAndJoin();

private:
    void Run();

    bool fCreateSuspended;
    std::thread fThread;
    std::atomic<bool> fTerminated{false}; // written by any thread, read by Execute
    std::atomic<bool> fFinished{false};   // written by the thread when Execute returns
    std::mutex fMutex;                    // guards the idle wait and fThread's start
    std::condition_variable fWake;
};

// The cores this process may run on: its affinity mask, which taskset or a container's CPU set
// narrows, where the count of the machine's cores would not. At least 1.
int UsableCores();

} // namespace platform
