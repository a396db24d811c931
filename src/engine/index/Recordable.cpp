// Which files may be recorded at all, and how long after their last change: the rules that let
// a recorded state prove a file unchanged.
#include "engine/index/ContentIndex.h"

#include "platform/FileOpen.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace engine {

bool FileSystemIndexable(unsigned long type) {
    // Network file systems: their times come from another machine's clock, and a FUSE file
    // system keeps whatever times it likes.
    constexpr std::array<unsigned long, 9> kRemote = {
        0x6969,     // NFS
        0x517B,     // SMB
        0xFE534D42, // SMB2
        0xFF534D42, // CIFS
        0x65735546, // FUSE
        0x01021997, // 9P
        0x00C36400, // Ceph
        0x5346414F, // AFS
        0x47504653, // GPFS
    };
    // File systems in memory: tmpfs, ramfs, hugetlbfs.
    constexpr std::array<unsigned long, 3> kMemory = {0x01021994, 0x858458F6, 0x958458F6};
    const unsigned long low = type & 0xFFFFFFFFUL;
    return std::find(kRemote.begin(), kRemote.end(), low) == kRemote.end() &&
           std::find(kMemory.begin(), kMemory.end(), low) == kMemory.end() &&
           !platform::KernelFileSystemType(type);
}

// A page written through a shared mapping is made writable by a fault, which sets the file's
// change time; later writes to it set nothing until the page is written back, which makes it
// fault again. The kernel's flusher wakes every dirty_writeback_centisecs and writes what has
// been dirty for dirty_expire_centisecs: a page is written back within the sum of both, unless
// the disk falls behind, for which the sum is doubled. A file whose change time is older than
// that when it is opened has no page left dirty from before, so any later write faults and
// changes the time. One write() still copying is covered alike while it lasts less than that: it
// sets the time when it starts.
std::optional<std::int64_t> WritebackBound(std::string& why) {
    const auto read = [&why](const char* name) -> std::optional<std::int64_t> {
        const std::string path = std::string("/proc/sys/vm/") + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        char text[32] = {};
        const ssize_t got = fd < 0 ? -1 : ::read(fd, text, sizeof text - 1);
        if (fd >= 0) {
            ::close(fd);
        }
        char* end = nullptr;
        const long long value = got > 0 ? std::strtoll(text, &end, 10) : -1;
        if (got <= 0 || end == text || value < 0 || value > INT32_MAX) {
            why = "the kernel's writeback times cannot be read from " + path +
                  ", so no file is recorded";
            return std::nullopt;
        }
        return value;
    };
    const std::optional<std::int64_t> expire = read("dirty_expire_centisecs");
    const std::optional<std::int64_t> period = read("dirty_writeback_centisecs");
    if (!expire || !period) {
        return std::nullopt;
    }
    if (*period == 0) {
        why = "the kernel's periodic writeback is off (vm.dirty_writeback_centisecs is 0), so no "
              "file is recorded";
        return std::nullopt;
    }
    constexpr std::int64_t kNsPerCentisecond = 10'000'000;
    return 2 * (*expire + *period) * kNsPerCentisecond;
}

} // namespace engine
