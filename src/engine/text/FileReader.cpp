/*
 * Opens files for the text search and reads them piece by piece, turning a failed system call into
 * an EFileError that names the file by its label.
 */
#include "engine/text/FileReader.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace engine {

EFileError FileError(std::string_view path, std::string_view reason, int error) {
    std::string message = "Cannot open file \"";
    message.append(path).append("\". ").append(reason);
    return EFileError(message, std::string(reason), error);
}

TFileHandle OpenRegularFile(int dirFd, const char* name, std::string_view label, bool listed) {
    platform::TReadableFile file;
    const int error = listed ? platform::OpenListedFile(dirFd, name, file)
                             : platform::OpenForReading(dirFd, name, file);
    // A directory or other unread kind is no error and still yields a handle, so the caller must
    // check Regular before reading.
    if (error != 0) {
        throw FileError(label, std::strerror(error), error);
    }
    return TFileHandle(std::move(file.Fd), file.Kind, file.Info);
}

const char* NotReadReason(const TFileHandle& file) {
    if (file.Directory) {
        return std::strerror(EISDIR);
    }
    return file.KernelFile ? "Kernel file without a size, not read" : "Not a regular file";
}

std::size_t ReadSome(int fd, std::string_view label, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        // A count below size is not yet the end of the file.
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            // Saved at once, since building the message may change errno.
            const int error = errno;
            throw FileError(label, std::strerror(error), error);
        }
    }
}

} // namespace engine
