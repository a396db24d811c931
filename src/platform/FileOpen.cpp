#include "platform/FileOpen.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <linux/magic.h>
#include <sys/vfs.h>

namespace platform {

namespace {

// File systems whose files the kernel makes up as they are read. Those missing from the headers
// are given by their published numbers.
constexpr unsigned long kConfigfsMagic = 0x62656570;
constexpr unsigned long kFusectlMagic = 0x65735543;
constexpr unsigned long kRpcPipefsMagic = 0x67596969;
constexpr unsigned long kKernelFileSystems[] = {
    PROC_SUPER_MAGIC,   SYSFS_MAGIC,         DEBUGFS_MAGIC,  TRACEFS_MAGIC,  SECURITYFS_MAGIC,
    CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, PSTOREFS_MAGIC, EFIVARFS_MAGIC, BPF_FS_MAGIC,
    SELINUX_MAGIC,      SMACK_MAGIC,         BINFMTFS_MAGIC, NSFS_MAGIC,     kConfigfsMagic,
    kFusectlMagic,      kRpcPipefsMagic,
};

// Opens the file that pathFd locates; the descriptor, or the errno value negated. Through /proc
// the open reaches that very file, whatever its name leads to by now. Without /proc (a bare
// chroot) the name is opened once more and kept only when it is still the file examined: a file
// swapped in at that moment is opened but not read.
int Reopen(int pathFd, int dirFd, const char* name, const struct stat& examined) {
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    char procPath[32];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", pathFd);
    const int fd = open(procPath, kFlags);
    if (fd >= 0) {
        return fd;
    }
    if (errno != ENOENT) {
        return -errno;
    }
    TFd byName(openat(dirFd, name, kFlags));
    struct stat now {};
    if (!byName.Valid() || fstat(byName.Get(), &now) != 0) {
        return -errno;
    }
    if (now.st_dev != examined.st_dev || now.st_ino != examined.st_ino) {
        return -ENOENT;
    }
    return byName.Release();
}

} // namespace

bool ListingIsTrusted(std::uint32_t mode, std::uint32_t owner, std::uint32_t user) {
    // Root may change any folder anyway; anyone else's folder is theirs to change.
    return (mode & (S_IWGRP | S_IWOTH)) == 0 && (owner == user || owner == 0);
}

bool OnKernelFileSystem(int fd) {
    struct statfs info {};
    if (fstatfs(fd, &info) != 0) {
        return false;
    }
    return KernelFileSystemType(static_cast<unsigned long>(info.f_type));
}

bool KernelFileSystemType(unsigned long type) {
    return std::find(std::begin(kKernelFileSystems), std::end(kKernelFileSystems), type) !=
           std::end(kKernelFileSystems);
}

int OpenListedFile(int dirFd, const char* name, TReadableFile& file) {
    TFd fd(openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (!fd.Valid()) {
        return errno == ELOOP ? OpenForReading(dirFd, name, file) : errno;
    }
    if (fstat(fd.Get(), &file.Info) != 0) {
        return errno;
    }
    if (S_ISREG(file.Info.st_mode)) {
        // A kernel file mounted over the name is still not read.
        const bool kernel = file.Info.st_size == 0 && OnKernelFileSystem(fd.Get());
        file.Kind = kernel ? TFileKind::KernelFile : TFileKind::Regular;
        if (!kernel) {
            file.Fd.Reset(fd.Release());
        }
    } else {
        file.Kind = S_ISDIR(file.Info.st_mode) ? TFileKind::Directory : TFileKind::Special;
    }
    return 0;
}

int OpenForReading(int dirFd, const char* name, TReadableFile& file) {
    const TFd location(openat(dirFd, name, O_PATH | O_CLOEXEC));
    if (!location.Valid() || fstat(location.Get(), &file.Info) != 0) {
        return errno;
    }
    if (S_ISDIR(file.Info.st_mode)) {
        file.Kind = TFileKind::Directory;
    } else if (!S_ISREG(file.Info.st_mode)) {
        file.Kind = TFileKind::Special;
    } else if (file.Info.st_size == 0 && OnKernelFileSystem(location.Get())) {
        file.Kind = TFileKind::KernelFile;
    } else {
        const int fd = Reopen(location.Get(), dirFd, name, file.Info);
        if (fd < 0) {
            return -fd;
        }
        file.Fd.Reset(fd);
        file.Kind = TFileKind::Regular;
    }
    return 0;
}

} // namespace platform
