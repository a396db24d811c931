// A file descriptor closed when its owner goes out of scope.
#pragma once

#include <unistd.h>
#include <utility>

namespace platform {

class TFd {
public:
    explicit TFd(int fd = -1) : fFd(fd) {}
    ~TFd() { Close(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    TFd(TFd&& other) noexcept : fFd(std::exchange(other.fFd, -1)) {}
    TFd& operator=(TFd&& other) noexcept {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }
    int Get() const { return fFd; }
    bool Valid() const { return fFd >= 0; }
    // Gives up ownership without closing.
    int Release() { return std::exchange(fFd, -1); }
    // Closes the descriptor held, if any, and takes fd.
    void Reset(int fd) {
        Close();
        fFd = fd;
    }
    // False when the close reports an error (a delayed write that failed).
    bool Close() {
        const int fd = std::exchange(fFd, -1);
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fFd;
};

} // namespace platform
