// A writer waiting in its open of a FIFO, to show that a reader did not open the FIFO: any open
// for reading, even a non-blocking one, lets the waiting open return.
#pragma once

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace testing_support {

class TBlockedFifoWriter {
public:
    // Starts a thread that opens the FIFO at path for writing, and waits until it is held there.
    explicit TBlockedFifoWriter(std::string path) : fPath(std::move(path)) {
        fThread = std::thread([this] {
            fTid = static_cast<pid_t>(::syscall(SYS_gettid));
            const int fd = ::open(fPath.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
            }
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!StillBlocked() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Lets the writer through and waits for it.
    ~TBlockedFifoWriter() {
        const int fd = ::open(fPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        fThread.join();
        if (fd >= 0) {
            ::close(fd);
        }
    }
    TBlockedFifoWriter(const TBlockedFifoWriter&) = delete;
    TBlockedFifoWriter& operator=(const TBlockedFifoWriter&) = delete;

    // True while the writer sleeps in its open, waiting for a reader. A writer that a reader
    // released is running, or past that wait, at once: the reader's open wakes it before
    // returning. Where the kernel names the function a thread sleeps in, only the FIFO's wait
    // counts (not a lock taken on the way there or back); elsewhere, an interruptible sleep in
    // the open call.
    bool StillBlocked() const {
        const pid_t tid = fTid.load();
        if (tid == 0) {
            return false;
        }
        const std::string task = "/proc/self/task/" + std::to_string(tid);
        std::string sleepsIn;
        std::ifstream(task + "/wchan") >> sleepsIn;
        if (!sleepsIn.empty() && sleepsIn != "0") {
            return sleepsIn == "wait_for_partner";
        }
        std::string call;
        std::ifstream(task + "/syscall") >> call;
        std::string status;
        std::getline(std::ifstream(task + "/stat"), status);
        // The state follows the command name, which ends with the last ')'.
        const std::size_t close = status.rfind(')');
        return call == std::to_string(SYS_openat) && close != std::string::npos &&
               status.compare(close, 3, ") S") == 0;
    }

private:
    std::string fPath;
    std::atomic<pid_t> fTid{0};
    std::thread fThread;
};

} // namespace testing_support
