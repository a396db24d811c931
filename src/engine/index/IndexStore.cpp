// Where the indexes are kept, and how: one file per searched folder, written whole to a
// temporary file and renamed over the old one under a lock, and the least recently used dropped
// when all of them together pass the budget.
#include "engine/index/ContentIndex.h"

#include "engine/index/IndexFormat.h"
#include "engine/index/IndexInternal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <random>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace engine {

using namespace index_format;
using namespace index_internal;

namespace {

// A temporary file this old was left by a process that ended while writing.
constexpr auto kStaleTemporary = std::chrono::hours(1);

// bytes in the largest unit that keeps it whole, so that a budget reads as it was given.
std::string SizeText(std::uint64_t bytes) {
    for (const auto& [unit, name] :
         {std::pair{std::uint64_t{1} << 30, " GiB"}, std::pair{std::uint64_t{1} << 20, " MiB"},
          std::pair{std::uint64_t{1} << 10, " KiB"}}) {
        if (bytes >= unit && bytes % unit == 0) {
            return std::to_string(bytes / unit) + name;
        }
    }
    return std::to_string(bytes) + " bytes";
}

bool EndsWith(const char* name, const char* suffix) {
    const std::size_t n = std::strlen(name);
    const std::size_t s = std::strlen(suffix);
    return n >= s && std::strcmp(name + n - s, suffix) == 0;
}

} // namespace

namespace index_internal {

// Makes folder (and its parent, the program's cache folder) readable by its owner only, and
// opens it; -1 when it is not the user's own.
int OpenPrivateFolder(const std::string& folder, std::string& problem) {
    // Folders made on the way are the user's alone too; one that exists already stays as it is.
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        ::mkdir(folder.substr(0, slash).c_str(), 0700);
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        problem = "cannot make " + folder + ": " + std::strerror(errno);
        return -1;
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        problem = "cannot open " + folder + ": " + std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    }
    if (info.st_uid != ::geteuid()) {
        problem = folder + " belongs to another user";
        ::close(fd);
        return -1;
    }
    if ((info.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
        problem = folder + " is open to other users";
        ::close(fd);
        return -1;
    }
    return fd;
}

// name with "-n" before its suffix, or after it when it has none.
std::string AlternativeName(const std::string& name, int n) {
    const bool suffixed =
        name.size() > std::strlen(kSuffix) &&
        name.compare(name.size() - std::strlen(kSuffix), std::string::npos, kSuffix) == 0;
    const std::size_t at = suffixed ? name.size() - std::strlen(kSuffix) : name.size();
    return name.substr(0, at) + "-" + std::to_string(n) + name.substr(at);
}

const char* KindOf(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return "a folder";
    case S_IFIFO:
        return "a FIFO";
    case S_IFSOCK:
        return "a socket";
    case S_IFCHR:
    case S_IFBLK:
        return "a device";
    case S_IFLNK:
        return "a link";
    default:
        return "not a regular file";
    }
}

} // namespace index_internal

// ---- Where the indexes are ----

std::string DefaultIndexFolder() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') {
        return std::string(cache) + "/quindle/index";
    }
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        return std::string(home) + "/.cache/quindle/index";
    }
    if (const passwd* entry = ::getpwuid(::getuid());
        entry && entry->pw_dir && entry->pw_dir[0] == '/') {
        return std::string(entry->pw_dir) + "/.cache/quindle/index";
    }
    return {};
}

bool DeleteIndexes(const std::string& folder, int* deleted) {
    const std::string where = folder.empty() ? DefaultIndexFolder() : folder;
    int count = 0;
    if (deleted != nullptr) {
        *deleted = 0;
    }
    DIR* dir = where.empty() ? nullptr : ::opendir(where.c_str());
    if (dir == nullptr) {
        return errno == ENOENT;
    }
    bool all = true;
    int failure = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!EndsWith(entry->d_name, kSuffix) &&
            std::strstr(entry->d_name, kTemporaryMark) == nullptr) {
            continue;
        }
        // Only regular files and links are the program's, whatever the name of anything else.
        struct stat info {};
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !(S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))) {
            continue;
        }
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) {
            ++count;
        } else if (errno != ENOENT) {
            all = false;
            failure = errno;
        }
    }
    if (deleted != nullptr) {
        *deleted = count;
    }
    ::closedir(dir);
    errno = failure;
    return all;
}

void TContentIndex::Discard() {
    if (fTempFd >= 0) {
        ::close(fTempFd);
        ::unlinkat(fFolderFd, fTempName.c_str(), 0);
        fTempFd = -1;
    }
}

// Under fWriting.
bool TContentIndex::StartTemporary() {
    if (fTempFd >= 0 || fTempFailed) {
        return !fTempFailed;
    }
    std::random_device random;
    for (int attempt = 0; attempt < 8 && fTempFd < 0; ++attempt) {
        fTempName = fName.substr(0, fName.size() - std::strlen(kSuffix)) + kTemporaryMark +
                    std::to_string(random());
        fTempFd = ::openat(fFolderFd, fTempName.c_str(),
                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (fTempFd < 0) {
        WriteFailed(errno);
        return false;
    }
    // The header's place is filled last, when the table's is known.
    std::vector<unsigned char> start(header::kSize, 0);
    start.insert(start.end(), fPath.begin(), fPath.end());
    fTempEnd = start.size();
    if (!WriteAll(fTempFd, start.data(), start.size(), 0)) {
        WriteFailed(errno);
    }
    return !fTempFailed;
}

// Under fWriting, or alone.
void TContentIndex::NoteTrouble(const std::string& what, int error) {
    if (!fTrouble.empty()) {
        fTrouble += "; ";
    }
    fTrouble += what;
    if (error != 0) {
        fTrouble += std::string(": ") + std::strerror(error);
    }
}

// Under fWriting: a failed write is told once, and what follows it is not written.
void TContentIndex::WriteFailed(int error) {
    if (!fTempFailed) {
        NoteTrouble("the index cannot be written in " + fFolder, error);
    }
    fTempFailed = true;
}

// The lock file, under the first of its names that nothing else has taken; -1 when none can be
// had, told.
int TContentIndex::OpenLock() {
    for (int n = 0; n < kNames; ++n) {
        const std::string name = n == 0 ? "lock" : AlternativeName("lock", n);
        const int fd = ::openat(fFolderFd, name.c_str(),
                                O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        struct stat info {};
        if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            return fd;
        }
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        struct stat there {};
        if (::fstatat(fFolderFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
            S_ISREG(there.st_mode)) {
            NoteTrouble("cannot open the lock file " + fFolder + "/" + name, error);
            return -1;
        }
        NoteTrouble(fFolder + "/" + name + " is not the lock file (" + KindOf(there.st_mode) +
                    "): left alone");
    }
    return -1;
}

void TContentIndex::TBatch::Add(const TTrigramRecorder& recorder, std::uint64_t pathKey) {
    const std::vector<std::uint64_t>& words = recorder.Bits();
    const std::size_t from = Bits.size();
    Bits.resize(from + words.size() * 8);
    for (std::size_t i = 0; i < words.size(); ++i) {
        Put64(Bits.data() + from + 8 * i, words[i]);
    }
    Files.push_back({recorder.State(), pathKey, BitsChecksum(Bits.data() + from, words.size() * 8),
                     static_cast<std::uint8_t>(recorder.Log2Bits())});
}

void TContentIndex::Record(TBatch& batch) {
    if (batch.Files.empty()) {
        return;
    }
    const std::lock_guard lock(fWriting);
    if (!StartTemporary()) {
        // Told already.
    } else if (WriteAll(fTempFd, batch.Bits.data(), batch.Bits.size(), fTempEnd)) {
        std::uint64_t offset = fTempEnd;
        for (const TBatch::TFile& file : batch.Files) {
            TEntry entry;
            entry.State = file.State;
            entry.PathKey = file.PathKey;
            entry.Log2Bits = file.Log2Bits;
            entry.BitsChecksum = file.BitsChecksum;
            entry.Fresh = true;
            entry.Offset = offset;
            offset += entry.Bytes();
            fNew.push_back(entry);
        }
        fTempEnd = offset;
        fChanged.store(true, std::memory_order_relaxed);
    } else {
        WriteFailed(errno);
    }
    batch.Bits.clear();
    batch.Files.clear();
}

void TContentIndex::Save(bool wholeTree) {
    const std::lock_guard lock(fWriting);
    bool dropped = false;
    for (std::size_t i = 0; i < fOld.size() && wholeTree && !dropped; ++i) {
        dropped = fFate[i].load(std::memory_order_relaxed) == kUnseen;
    }
    if (!fChanged.load() && !dropped) {
        if (fOldFd >= 0) {
            ::futimens(fOldFd, nullptr); // its last use, for the budget
        }
        return;
    }
    if (!StartTemporary()) {
        Discard();
        return;
    }
    // The entries that still stand are carried over, their bits copied (and checked once
    // more) in large reads and writes.
    std::vector<TEntry> all = std::move(fNew);
    std::vector<unsigned char> out;
    const auto flush = [&] {
        if (!fTempFailed && !WriteAll(fTempFd, out.data(), out.size(), fTempEnd)) {
            WriteFailed(errno);
        }
        fTempEnd += out.size();
        out.clear();
    };
    EachSet(
        fOldFd, fSetsEnd, fOld,
        [&](std::size_t i) {
            const std::uint8_t fate = fFate[i].load(std::memory_order_relaxed);
            return fate != kStale && (fate != kUnseen || !wholeTree);
        },
        [&](std::size_t i, const unsigned char* bits) {
            TEntry entry = fOld[i];
            if (BitsChecksum(bits, entry.Bytes()) != entry.BitsChecksum) {
                return;
            }
            entry.PathKey = fPaths[i].load(std::memory_order_relaxed);
            entry.Offset = fTempEnd + out.size();
            out.insert(out.end(), bits, bits + entry.Bytes());
            all.push_back(entry);
            if (out.size() >= kChunk) {
                flush();
            }
        },
        [] { return false; });
    flush();
    // A file met twice (hard links) or recorded over an old entry keeps its newest record.
    std::stable_sort(all.begin(), all.end(), [](const TEntry& a, const TEntry& b) {
        return a.Before(b) || (!b.Before(a) && a.Fresh && !b.Fresh);
    });
    all.erase(
        std::unique(all.begin(), all.end(),
                    [](const TEntry& a, const TEntry& b) { return !a.Before(b) && !b.Before(a); }),
        all.end());
    std::vector<unsigned char> table(all.size() * entry::kSize);
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i].Write(table.data() + i * entry::kSize);
    }
    std::array<unsigned char, header::kSize> head{};
    WriteHeader(head.data(), fPath.size(), all.size(), fTempEnd, Credentials());
    // The path and the table are checked as one run of bytes, as Load reads them.
    std::vector<unsigned char> rest(fPath.begin(), fPath.end());
    rest.insert(rest.end(), table.begin(), table.end());
    const std::uint64_t sum =
        Checksum(rest.data(), rest.size(), Checksum(head.data(), head.size()));
    Put64(head.data() + header::kChecksumAt, sum);
    const std::uint64_t size = fTempEnd + table.size();
    if (!fTempFailed &&
        (!WriteAll(fTempFd, table.data(), table.size(), fTempEnd) ||
         !WriteAll(fTempFd, head.data(), head.size(), 0) || ::fsync(fTempFd) != 0)) {
        WriteFailed(errno);
    }
    if (!fTempFailed && static_cast<std::int64_t>(size) > fBudget) {
        NoteTrouble("the index of " + fPath + " takes " + SizeText(size) +
                    ", more than the budget of " +
                    SizeText(static_cast<std::uint64_t>(std::max<std::int64_t>(0, fBudget))) +
                    ": it is not kept");
    }
    if (fTempFailed || static_cast<std::int64_t>(size) > fBudget) {
        Discard();
        return;
    }
    // One writer at a time renames and trims; whoever renames last wins, which is right since
    // every entry is checked against its file's state anyway.
    const int lockFd = OpenLock();
    bool locked = false;
    for (int attempt = 0; lockFd >= 0 && attempt < 200 && !locked; ++attempt) {
        locked = ::flock(lockFd, LOCK_EX | LOCK_NB) == 0;
        if (!locked) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (lockFd >= 0 && !locked) {
        NoteTrouble("another search held the index's lock for 2 s: what this one learnt is not "
                    "kept");
    }
    if (locked && ::renameat(fFolderFd, fTempName.c_str(), fFolderFd, fName.c_str()) != 0) {
        NoteTrouble("cannot put the index in place as " + fFolder + "/" + fName, errno);
    } else if (locked) {
        ::close(fTempFd);
        fTempFd = -1;
        ::fsync(fFolderFd);
        TrimToBudget();
    }
    if (lockFd >= 0) {
        ::close(lockFd); // lets the lock go
    }
    Discard();
}

void TContentIndex::TrimToBudget() {
    struct TFile {
        std::string Name;
        std::int64_t Size;
        std::int64_t UsedNs;
    };
    std::vector<TFile> files;
    const int fd = ::dup(fFolderFd);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (dir == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        return;
    }
    const std::int64_t staleBefore =
        std::chrono::duration_cast<std::chrono::nanoseconds>(
            (std::chrono::system_clock::now() - kStaleTemporary).time_since_epoch())
            .count();
    std::int64_t total = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const bool temporary = std::strstr(entry->d_name, kTemporaryMark) != nullptr;
        struct stat info {};
        // Whatever is not a regular file is not the program's, whatever its name.
        if ((!temporary && !EndsWith(entry->d_name, kSuffix)) ||
            ::fstatat(fFolderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode)) {
            continue;
        }
        if (temporary) {
            if (NanosecondsOf(info.st_mtim) < staleBefore) {
                ::unlinkat(fFolderFd, entry->d_name, 0);
            }
            continue;
        }
        total += info.st_size;
        // The index just written is the most recent of all.
        const std::int64_t used = entry->d_name == fName ? INT64_MAX : NanosecondsOf(info.st_mtim);
        files.push_back({entry->d_name, info.st_size, used});
    }
    ::closedir(dir);
    std::sort(files.begin(), files.end(),
              [](const TFile& a, const TFile& b) { return a.UsedNs < b.UsedNs; });
    for (const TFile& file : files) {
        if (total <= fBudget) {
            break;
        }
        if (::unlinkat(fFolderFd, file.Name.c_str(), 0) == 0) {
            total -= file.Size;
        }
    }
}

} // namespace engine
