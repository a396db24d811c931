// Standard output of quindle-search, buffered, and how a path is shown.
#pragma once

#include "engine/walk/FileFilter.h"

#include <cerrno>
#include <string>
#include <string_view>

namespace cli {

// Standard output through one buffer: a search may print hundreds of thousands of paths. The
// search loop flushes it whenever it has nothing else to do and at least every 100 ms, so that a
// reader at the other end of a pipe sees the paths as they are found.
class TOutput {
public:
    explicit TOutput(char terminator = '\n') : fTerminator(terminator) {}
    ~TOutput() { Flush(); }
    TOutput(const TOutput&) = delete;
    TOutput& operator=(const TOutput&) = delete;

    void Line(std::string_view text);
    bool Pending() const { return !fBuffer.empty(); }
    // False once anything could not be written (a full disk, a closed pipe); errno tells why.
    bool Flush();
    // The reader has gone: what is printed would never be read, as after a failed write to a
    // pipe. Noticed without writing, so that a search that prints nothing more still ends.
    bool ReaderGone();
    bool Failed() const { return fFailed; }
    int Errno() const { return fErrno; }

private:
    static constexpr std::size_t kFlushAt = 1 << 20;
    char fTerminator;
    std::string fBuffer;
    bool fFailed = false;
    int fErrno = 0;
};

// "  1234567 2024-05-01 09:30:00 " before a path, in local time; "-" for what is unknown.
std::string LongPrefix(const engine::TFileStatus& status);

// Says that the output could not be written, and why; gives the exit status.
int WriteError(int error = errno);

} // namespace cli
