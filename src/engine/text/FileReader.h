// Opening and reading files for the text search without ever blocking on a FIFO or device.
#pragma once

#include "engine/match/TextSearch.h"
#include "platform/Fd.h"
#include "platform/FileOpen.h"

#include <cstdint>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

// "Cannot open file "<path>". <reason>"
// error: the errno value behind the reason, if any.
EFileError FileError(std::string_view path, std::string_view reason, int error = 0);

// A file opened for the text search: its descriptor is open only for a regular file.
struct TFileHandle {
    TFileHandle(platform::TFd fd, platform::TFileKind kind, const struct stat& info)
        : Fd(std::move(fd)), Regular(kind == platform::TFileKind::Regular),
          Directory(kind == platform::TFileKind::Directory),
          KernelFile(kind == platform::TFileKind::KernelFile), Size(info.st_size), Info(info) {}

    platform::TFd Fd;
    bool Regular = false;
    bool Directory = false;
    bool KernelFile = false; // regular, but not to be read (platform::OpenForReading)
    std::int64_t Size = 0;
    struct stat Info {}; // the status the open took
};

// Opens name relative to dirFd (AT_FDCWD for a plain path) when it is a regular file whose
// contents may be read; anything else is examined without being opened, so that neither a FIFO
// nor a device notices. label names the file in the failure's message. listed: dirFd's listing
// gave name as a regular file and dirFd is not on a kernel file system
// (platform::OpenListedFile).
TFileHandle OpenRegularFile(int dirFd, const char* name, std::string_view label,
                            bool listed = false);

// Why a file that OpenRegularFile did not open is not read, for its failure's message.
const char* NotReadReason(const TFileHandle& file);

// One read() retried on EINTR; returns the count, 0 at the end. Throws EFileError on failure.
std::size_t ReadSome(int fd, std::string_view label, char* buffer, std::size_t size);

} // namespace engine
