#include "platform/DirEnum.h"

#include "platform/FileOpen.h"

#include <algorithm>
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
constexpr std::size_t kBufferSize = std::size_t{16} * 1024;

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

} // namespace

int TDirEnum::OpenFolder(int parentFd, const char* name, struct stat& st) {
    // O_DIRECTORY refuses a FIFO or device before it is opened, so nothing here can block.
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return -errno;
    }
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        return -error;
    }
    return fd;
}

int TDirEnum::Open(int parentFd, const char* name) {
    Close();
    struct stat st;
    const int fd = OpenFolder(parentFd, name, st);
    if (fd < 0) {
        return -fd;
    }
    fDevice = st.st_dev;
    fInode = st.st_ino;
    fMode = st.st_mode;
    fOwner = st.st_uid;
    if (!fBuffer) {
        fBuffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
        fCapacity = kBufferSize;
    }
    fFd.Reset(fd);
    fLength = 0;
    fPosition = 0;
    fFills = 0;
    fWholeListing = false;
    fAtEnd = false;
    fRewind = false;
    fName = {};
    fClassified = false;
    fKernel.reset();
    return 0;
}

void TDirEnum::Park() {
    if (!fFd.Valid()) {
        return;
    }
    // Keep only what this pass has not yet yielded, then append the rest of the listing.
    std::memmove(fBuffer.get(), fBuffer.get() + fPosition, fLength - fPosition);
    fLength -= fPosition;
    fPosition = 0;
    if (fRewind) {
        fRewind = false;
        fAtEnd = lseek(fFd.Get(), 0, SEEK_SET) != 0;
    }
    while (!fAtEnd && !fWholeListing) {
        if (fCapacity - fLength < kBufferSize) {
            auto grown = std::make_unique_for_overwrite<char[]>(fCapacity * 2);
            std::memcpy(grown.get(), fBuffer.get(), fLength);
            fBuffer = std::move(grown);
            fCapacity *= 2;
        }
        const ssize_t n = getdents64(fFd.Get(), fBuffer.get() + fLength, fCapacity - fLength);
        if (n <= 0) {
            break;
        }
        fLength += static_cast<std::size_t>(n);
    }
    fAtEnd = true;
    // The listing no longer starts at the folder's first entry: a later pass must read again.
    fWholeListing = false;
    Close();
}

bool TDirEnum::Resume(int parentFd, const char* name) {
    struct stat st;
    const int fd = OpenFolder(parentFd, name, st);
    if (fd < 0) {
        return false;
    }
    if (st.st_dev != fDevice || st.st_ino != fInode) {
        close(fd);
        return false;
    }
    fFd.Reset(fd);
    return true;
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
        if (lseek(fFd.Get(), 0, SEEK_SET) != 0) {
            fAtEnd = true;
            return false;
        }
    }
    ssize_t n = getdents64(fFd.Get(), fBuffer.get(), fCapacity);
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

void TDirEnum::Classify() const {
    const char* name = fName.data();
    unsigned char type = fType;
    fAttr = HiddenName(fName) ? faHidden : 0;
    fRegular = type == DT_REG;
    if (type == DT_LNK || type == DT_UNKNOWN) {
        // Following the link; a dangling link, or an entry gone since the listing, is a file
        // that cannot be read.
        struct stat st;
        if (fstatat(fFd.Get(), name, &st, 0) == 0) {
            type = S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
            fRegular = S_ISREG(st.st_mode);
        }
    }
    if (type == DT_DIR) {
        fAttr |= faDirectory;
    }
    fClassified = true;
}

bool TDirEnum::OnKernelFileSystem() const {
    if (!fKernel) {
        fKernel = platform::OnKernelFileSystem(fFd.Get());
    }
    return *fKernel;
}

std::uint32_t TDirEnum::Attr() const {
    if (!fClassified) {
        Classify();
    }
    return fAttr;
}

bool TDirEnum::IsRegularFile() const {
    if (!fClassified) {
        Classify();
    }
    return fRegular;
}

bool TDirEnum::FindNext(std::uint32_t attr) {
    if (!fFd.Valid()) {
        return false;
    }
    const std::uint32_t excluded = ~attr & (faHidden | faSysFile | faDirectory);
    for (;;) {
        if (fPosition >= fLength) {
            if (fAtEnd || fWholeListing || !Fill()) {
                fPosition = fLength;
                fName = {};
                return false;
            }
        }
        const auto* entry = reinterpret_cast<const dirent64*>(fBuffer.get() + fPosition);
        fPosition += entry->d_reclen;
        const char* name = entry->d_name;
        if (IsDotOrDotDot(name)) {
            continue;
        }
        fName = std::string_view(name);
        fType = entry->d_type;
        fEntryInode = entry->d_ino;
        fClassified = false;
        // Only a request that passes over folders needs to know now whether a link is one.
        if ((excluded & faHidden) != 0 && HiddenName(fName)) {
            continue;
        }
        if ((excluded & faDirectory) != 0 && (Attr() & faDirectory) != 0) {
            continue;
        }
        return true;
    }
}

void TDirEnum::Close() {
    fFd.Close();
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

std::size_t FolderDescriptorBudget() {
    constexpr rlim_t kReserved = 128;
    constexpr rlim_t kFewest = 8;
    constexpr rlim_t kMost = 1 << 16;
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return kFewest;
    }
    const rlim_t spare = limit.rlim_cur > kReserved ? (limit.rlim_cur - kReserved) / 2 : 0;
    return static_cast<std::size_t>(std::clamp(spare, kFewest, kMost));
}

} // namespace platform
