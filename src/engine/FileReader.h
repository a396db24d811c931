// Opening and reading files for the text search without ever blocking on a FIFO or device.
#pragma once

#include "engine/TextSearch.h"

#include <cstdint>
#include <fcntl.h>
#include <string>
#include <string_view>

namespace textio {

// "Cannot open file "<path>". <reason>"
EFileError FileError(std::string_view path, std::string_view reason);

// An open descriptor, closed when the handle goes.
class TFileHandle {
public:
    TFileHandle() = default;
    TFileHandle(int fd, bool regular, bool directory, std::int64_t size)
        : Fd(fd), Regular(regular), Directory(directory), Size(size) {}
    TFileHandle(TFileHandle&& other) noexcept;
    TFileHandle& operator=(TFileHandle&&) = delete;
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    ~TFileHandle();

    int Fd = -1;
    bool Regular = false;
    bool Directory = false;
    std::int64_t Size = 0;
};

// Opens name relative to dirFd (AT_FDCWD for a plain path) with O_NONBLOCK, so that a FIFO
// without a writer cannot hold the caller, and tells from fstat whether it is a regular file.
// label names the file in the failure's message.
TFileHandle OpenRegularFile(int dirFd, const char* name, std::string_view label);

// Reads from fd to its end into out (replacing its content); sizeHint is the size fstat gave.
void ReadAll(int fd, std::string_view label, std::int64_t sizeHint, std::string& out);

// One read() retried on EINTR; returns the count, 0 at the end. Throws EFileError on failure.
std::size_t ReadSome(int fd, std::string_view label, char* buffer, std::size_t size);

} // namespace textio
