#include "platform/DirEnum.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// Large enough that most folders arrive in one read, which then also serves the second pass;
// small enough that a walk holding one per level of a very deep tree stays modest.
constexpr std::size_t kBufferSize = 16 * 1024;

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

} // namespace

TDirEnum::~TDirEnum() {
    Close();
}

TDirEnum::TDirEnum(TDirEnum&& other) noexcept {
    *this = std::move(other);
}

TDirEnum& TDirEnum::operator=(TDirEnum&& other) noexcept {
    if (this != &other) {
        Close();
        fFd = std::exchange(other.fFd, -1);
        fDevice = other.fDevice;
        fInode = other.fInode;
        fBuffer = std::move(other.fBuffer);
        fLength = other.fLength;
        fPosition = other.fPosition;
        fFills = other.fFills;
        fWholeListing = other.fWholeListing;
        fAtEnd = other.fAtEnd;
        fRewind = other.fRewind;
        fName = other.fName;
        fAttr = other.fAttr;
        fRegular = other.fRegular;
    }
    return *this;
}

int TDirEnum::Open(int parentFd, const char* name) {
    Close();
    // O_DIRECTORY refuses a FIFO or device before it is opened, so nothing here can block.
    int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int error = errno;
        close(fd);
        return error;
    }
    if (!fBuffer) {
        fBuffer = std::make_unique<char[]>(kBufferSize);
    }
    fFd = fd;
    fDevice = st.st_dev;
    fInode = st.st_ino;
    fLength = 0;
    fPosition = 0;
    fFills = 0;
    fWholeListing = false;
    fAtEnd = false;
    fRewind = false;
    fName = {};
    fAttr = 0;
    return 0;
}

void TDirEnum::Restart() {
    fPosition = 0;
    if (!fWholeListing) {
        fLength = 0;
        fFills = 0;
        fAtEnd = false;
        fRewind = true;
    }
}

bool TDirEnum::Fill() {
    if (fRewind) {
        fRewind = false;
        if (lseek(fFd, 0, SEEK_SET) != 0) {
            fAtEnd = true;
            return false;
        }
    }
    ssize_t n = getdents64(fFd, fBuffer.get(), kBufferSize);
    if (n <= 0) {
        // The previous fill, when it was the only one, holds the whole listing: the next pass
        // reads it from memory instead of asking the kernel again.
        fWholeListing = n == 0 && fFills == 1;
        fAtEnd = true;
        return false;
    }
    ++fFills;
    fLength = static_cast<std::size_t>(n);
    fPosition = 0;
    return true;
}

void TDirEnum::Classify(const char* name, unsigned char type) {
    fAttr = name[0] == '.' ? faHidden : 0;
    fRegular = type == DT_REG;
    if (type == DT_LNK || type == DT_UNKNOWN) {
        // Following the link; a dangling link, or an entry gone since the listing, is a file
        // that cannot be read.
        struct stat st;
        if (fstatat(fFd, name, &st, 0) == 0) {
            type = S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
            fRegular = S_ISREG(st.st_mode);
        }
    }
    if (type == DT_DIR) {
        fAttr |= faDirectory;
    }
}

bool TDirEnum::FindNext(std::uint32_t attr) {
    if (fFd < 0) {
        return false;
    }
    const std::uint32_t excluded = ~attr & (faHidden | faSysFile | faDirectory);
    for (;;) {
        if (fPosition >= fLength) {
            if (fAtEnd || fWholeListing || !Fill()) {
                fPosition = fLength;
                return false;
            }
        }
        const auto* entry = reinterpret_cast<const dirent64*>(fBuffer.get() + fPosition);
        fPosition += entry->d_reclen;
        const char* name = entry->d_name;
        if (IsDotOrDotDot(name)) {
            continue;
        }
        Classify(name, entry->d_type);
        if ((fAttr & excluded) != 0) {
            continue;
        }
        fName = std::string_view(name);
        return true;
    }
}

void TDirEnum::Close() {
    if (fFd >= 0) {
        close(fFd);
        fFd = -1;
    }
    fName = {};
}

void RaiseOpenFileLimit() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct rlimit limit;
        if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            // Refused when the hard limit is unlimited; the walk then works within the old one.
            setrlimit(RLIMIT_NOFILE, &limit);
        }
    });
}

} // namespace platform
