#include "engine/index/ContentIndex.h"

#include "engine/index/TrigramBits.h"
#include "engine/match/Pattern.h"
#include "engine/text/TextDecoder.h"
#include "platform/FileOpen.h"
#include "platform/Unicode.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <array>
#include <bit>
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
#include <time.h>
#include <unistd.h>
#include <utility>

namespace engine {

namespace {

// A bit set folded to 2^log2 bits holds a hash's bit at its low log2 bits, so that halving a
// set (or-ing its upper half onto its lower) keeps every bit a smaller set would have had.
constexpr int kMinLog2Bits = 6;
constexpr int kMaxLog2Bits = 23;
// The largest set a file is recorded in: every reader keeps the marks of its sets, a byte a bit,
// from file to file, and a search may have many readers. A file fills 2^20 bits past kMostFill
// only with more than half a million different trigrams.
constexpr int kMostRecordedLog2Bits = 20;
// Folding stops before more than this share of the bits is set: a text of k trigrams then
// passes a file that lacks it with a chance below 0.4^k.
constexpr double kMostFill = 0.4;

// The most bytes a file's set is kept in: an eighth of the file's.
std::int64_t MostSetBytes(std::int64_t fileSize) {
    return std::max<std::int64_t>(8, fileSize / 8);
}

// std::popcount without the instruction (not in the baseline) is a call per word.
int BitsSet(std::uint64_t word) {
    word -= (word >> 1) & 0x5555555555555555ULL;
    word = (word & 0x3333333333333333ULL) + ((word >> 2) & 0x3333333333333333ULL);
    word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((word * 0x0101010101010101ULL) >> 56);
}

std::uint64_t Mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return h;
}

// A hash of a few bytes (a name, the user's ids), continued from seed.
std::uint64_t Hash(const unsigned char* bytes, std::size_t size, std::uint64_t seed = 0) {
    std::uint64_t h = Mix(seed ^ (size * 0x9E3779B97F4A7C15ULL));
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, 8);
        h = (h ^ Mix(word)) * 0x100000001B3ULL;
    }
    std::uint64_t tail = 0;
    for (std::size_t shift = 0; i < size; ++i, shift += 8) {
        tail |= std::uint64_t{bytes[i]} << shift;
    }
    return Mix(h ^ Mix(tail + 1));
}

// A checksum over bytes, continued from seed, taken over every bit set of an index when it is
// read: four independent lanes, each word added in by a multiply and a rotation, so that it runs
// at the speed memory gives bytes. Changing any one word always changes its lane's final value,
// since each step is a bijection of the lane; the lanes are mixed together at the end.
std::uint64_t Checksum(const unsigned char* bytes, std::size_t size, std::uint64_t seed = 0) {
    constexpr std::uint64_t kP1 = 0x9E3779B185EBCA87ULL;
    constexpr std::uint64_t kP2 = 0xC2B2AE3D27D4EB4FULL;
    const auto round = [](std::uint64_t lane, std::uint64_t word) {
        return std::rotl(lane + word * kP2, 31) * kP1;
    };
    std::array<std::uint64_t, 4> lanes = {seed + kP1 + kP2, seed + kP2, seed, seed - kP1};
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        for (std::size_t lane = 0; lane < 4; ++lane) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + i + 8 * lane, 8);
            lanes[lane] = round(lanes[lane], word);
        }
    }
    for (std::size_t lane = 0; i + 8 <= size; i += 8, lane = (lane + 1) % 4) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, 8);
        lanes[lane] = round(lanes[lane], word);
    }
    std::uint64_t tail = 0;
    for (std::size_t shift = 0; i < size; ++i, shift += 8) {
        tail |= std::uint64_t{bytes[i]} << shift;
    }
    std::uint64_t h = Mix(size ^ Mix(tail + 1));
    for (const std::uint64_t lane : lanes) {
        h = Mix(h ^ lane) * kP1;
    }
    return Mix(h);
}

// The file's numbers are little-endian whatever the machine's order.
void Put64(unsigned char* to, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        to[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}
std::uint64_t Get64(const unsigned char* from) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        value |= std::uint64_t{from[i]} << (8 * i);
    }
    return value;
}

// Kept as one count of nanoseconds, which a time before 1677 or after 2262 overflows: counted
// modulo 2^64, so that such a time is still a state to compare, and two times alike there are
// 584 years apart.
std::int64_t NanosecondsOf(const timespec& time) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(time.tv_sec) * 1'000'000'000U +
                                     static_cast<std::uint64_t>(time.tv_nsec));
}

// The file's layout: the header, the folder's path, the bit sets one after another, and the
// table of entries, sorted by device and inode. The checksum covers the header (with the
// checksum's own place zero), the path and the table; each bit set has its own in its entry.
constexpr char kMagic[8] = {'Q', 'N', 'D', 'L', 'I', 'D', 'X', '\n'};
constexpr std::uint64_t kVersion = 3;
constexpr std::size_t kHeaderSize = 64;
constexpr std::size_t kChecksumAt = 48;
constexpr std::size_t kEntrySize = 64;
// Beyond this many entries (or path bytes) a header is taken for damaged, not believed.
constexpr std::uint64_t kMostEntries = std::uint64_t{1} << 26;
constexpr std::uint64_t kMostPath = 1 << 16;
constexpr std::uint64_t kMostBytes = std::uint64_t{1} << 38;
constexpr const char* kSuffix = ".idx";
// How many names an index or the lock may have: the first that is not taken by something else.
constexpr int kNames = 4;
constexpr const char* kTemporaryMark = ".idx.tmp";
// A temporary file this old was left by a process that ended while writing.
constexpr auto kStaleTemporary = std::chrono::hours(1);

// Who the index was written for: a file another user may open is not passed over for this one.
std::uint64_t Credentials() {
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(0, ::getgroups(0, nullptr))) + 1);
    const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
    groups.resize(static_cast<std::size_t>(std::max(0, count)));
    std::sort(groups.begin(), groups.end());
    std::vector<std::uint64_t> ids{::geteuid(), ::getegid()};
    ids.insert(ids.end(), groups.begin(), groups.end());
    return Hash(reinterpret_cast<const unsigned char*>(ids.data()),
                ids.size() * sizeof(std::uint64_t));
}

// pwrite or pread until all size bytes are through; false on a failure or an early end.
template <typename TBytes, typename TTransfer>
bool TransferAll(TTransfer transfer, int fd, TBytes* bytes, std::size_t size, std::uint64_t at) {
    while (size > 0) {
        const ssize_t done = transfer(fd, bytes, size, static_cast<off_t>(at));
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            return false;
        }
        bytes += done;
        size -= static_cast<std::size_t>(done);
        at += static_cast<std::uint64_t>(done);
    }
    return true;
}

bool WriteAll(int fd, const unsigned char* bytes, std::size_t size, std::uint64_t at) {
    return TransferAll([](int to, const unsigned char* from, std::size_t n,
                          off_t offset) { return ::pwrite(to, from, n, offset); },
                       fd, bytes, size, at);
}

bool ReadAll(int fd, unsigned char* bytes, std::size_t size, std::uint64_t at) {
    return TransferAll([](int from, unsigned char* to, std::size_t n,
                          off_t offset) { return ::pread(from, to, n, offset); },
                       fd, bytes, size, at);
}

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

bool EndsWith(const char* name, const char* suffix) {
    const std::size_t n = std::strlen(name);
    const std::size_t s = std::strlen(suffix);
    return n >= s && std::strcmp(name + n - s, suffix) == 0;
}

} // namespace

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

// ---- The text's trigrams ----

namespace {

// Adds the hashes of units' trigrams to hashes; units too short to give one, or that no line
// can hold, add none.
void AddTrigrams(std::u16string_view units, std::vector<std::uint32_t>& hashes) {
    if (units.size() < 3 ||
        units.find_first_of(std::u16string_view(u"\r\n\0", 3)) != std::u16string::npos) {
        return;
    }
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        key = ((key << 16) | platform::unicode::UpperAscii(units[i])) & kTrigramKeyMask;
        if (i >= 2) {
            hashes.push_back(TrigramHash(key));
        }
    }
}

} // namespace

std::optional<std::vector<std::uint32_t>> IndexQuery(const std::u16string& text,
                                                     const TTextPattern* pattern) {
    std::vector<std::uint32_t> hashes;
    if (pattern != nullptr && pattern->Mode() == ETextMode::AllWords) {
        // A matching file holds every word that is not excluded, each within a line, and so the
        // trigrams of them all.
        for (const TTextPattern::TWordRule& word : pattern->Words()) {
            if (!word.Word.Excluded) {
                AddTrigrams(word.Word.Text, hashes);
            }
        }
    } else if (pattern != nullptr) {
        std::u16string units;
        platform::unicode::DecodeUtf8(pattern->RequiredLiteral(), units, false);
        AddTrigrams(units, hashes);
    } else {
        AddTrigrams(text, hashes);
    }
    if (hashes.empty()) {
        return std::nullopt;
    }
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    return hashes;
}

TFileState TFileState::Of(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size), NanosecondsOf(info.st_mtim),
            NanosecondsOf(info.st_ctim)};
}

// ---- Recording a file ----

struct TTrigramRecorder::TDecoding {
    std::array<char, 3> Head{};
    std::size_t HeadSize = 0;
    std::optional<TTextDecoder> Decoder;
    bool Utf8 = true;
    bool Strict = false;
    bool Failed = false;  // UTF-8 after a mark proved invalid: the text is empty
    bool MayHold = false; // the decoder may hold the start of a sequence
    std::u16string Units;
};

TTrigramRecorder::TTrigramRecorder() : fDecoding(std::make_unique<TDecoding>()) {}
TTrigramRecorder::~TTrigramRecorder() = default;

void TTrigramRecorder::Expect(const TFileState* state) {
    fExpected = state != nullptr ? std::optional<TFileState>(*state) : std::nullopt;
    fAsExpected = false;
    fWhole = false;
    fState = {};
}

void TTrigramRecorder::Arm() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    fArmedNs = NanosecondsOf(now);
    fWhole = false;
    fTrusted = false;
    fAsExpected = false;
}

void TTrigramRecorder::Begin(const struct stat& info) {
    fState = TFileState::Of(info);
    fAsExpected = fExpected == fState;
    if (fAsExpected) {
        return;
    }
    // A write after this moment sets the change time to the present, which is past fArmedNs;
    // so the state tells apart every later version of the file only if its change time lies
    // before fArmedNs. Times kept to the whole millisecond or coarser are taken for a file
    // system that rounds them (FAT keeps 2 s): there the change time must be older by more.
    // And a page written through a mapping before that moment must have been written back
    // since, so that the next write to it faults and sets the time (WritebackBound).
    constexpr std::int64_t kCoarseMargin = 3'000'000'000;
    const bool coarse = fState.ChangedNs % 1'000'000 == 0;
    fTrusted = fSettleNs && fState.Size > 0 &&
               fState.ChangedNs < fArmedNs - *fSettleNs - (coarse ? kCoarseMargin : 0);
    // A record that would be thrown away is not made.
    if (!fTrusted) {
        return;
    }
    TDecoding& d = *fDecoding;
    d.HeadSize = 0;
    d.Decoder.reset();
    d.Failed = false;
    d.MayHold = false;
    fKey = 0;
    fEnded = false;
    // The set starts at the largest size Finish keeps (up to kMostRecordedLog2Bits), which holds
    // exactly the bits a larger set folded down to it would, and is small enough to stay in the
    // cache while every byte of the file sets one mark in it.
    const auto mostBytes = static_cast<std::uint64_t>(MostSetBytes(fState.Size));
    fLog2Bits = std::clamp(static_cast<int>(std::bit_width(mostBytes)) - 1 + 3, kMinLog2Bits,
                           kMostRecordedLog2Bits);
    fMarks.assign(std::size_t{1} << fLog2Bits, 0);
}

bool TTrigramRecorder::Ended() const {
    return !fTrusted || (fEnded && !fDecoding->Strict);
}

// Units up to the first zero, which ends the text.
void TTrigramRecorder::Units(const char16_t* units, std::size_t size) {
    if (fEnded) {
        return;
    }
    const std::uint32_t mask = (std::uint32_t{1} << fLog2Bits) - 1;
    std::uint8_t* marks = fMarks.data();
    std::uint64_t key = fKey;
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit == 0) {
            fEnded = true;
            break;
        }
        key = ((key << 16) | (unit < 128 ? kTrigramUnits[unit] : unit)) & kTrigramKeyMask;
        marks[TrigramHash(key) & mask] = 1;
    }
    fKey = key;
}

// ASCII bytes, which are their own units, up to the first that is not; returns how many. The
// caller has cut the bytes at the zero that ends the text.
std::size_t TTrigramRecorder::Bytes(const unsigned char* bytes, std::size_t size) {
    return AddAsciiTrigrams(bytes, size, fKey, fMarks.data(), (std::uint32_t{1} << fLog2Bits) - 1);
}

// The units the search's decoder gives for UTF-8 bytes, with runs of ASCII taken as they stand
// whenever the decoder holds nothing: an ASCII byte is never part of a longer sequence, so
// passing the decoder the first ASCII byte after other bytes settles whatever it holds.
void TTrigramRecorder::Utf8(const char* bytes, std::size_t size) {
    TDecoding& d = *fDecoding;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    while (i < size && !fEnded) {
        if (d.MayHold) {
            std::size_t ascii = i;
            while (ascii < size && data[ascii] >= 0x80) {
                ++ascii;
            }
            const std::size_t to = ascii < size ? ascii + 1 : size;
            d.Units.clear();
            if (!d.Decoder->Decode(std::string_view(bytes + i, to - i), d.Units)) {
                d.Failed = true;
                return;
            }
            Units(d.Units.data(), d.Units.size());
            d.MayHold = ascii >= size;
            i = to;
        } else {
            i += Bytes(data + i, size - i);
            d.MayHold = i < size;
        }
    }
}

void TTrigramRecorder::Decode(const char* bytes, std::size_t size) {
    TDecoding& d = *fDecoding;
    if (d.Failed || Ended()) {
        return;
    }
    if (!d.Utf8) {
        d.Units.clear();
        d.Decoder->Decode(std::string_view(bytes, size), d.Units);
        Units(d.Units.data(), d.Units.size());
        return;
    }
    std::size_t end = 0;
    if (!fEnded) {
        // The text ends at the first zero byte, the only one that gives the unit 0.
        const void* zero = std::memchr(bytes, 0, size);
        end = zero == nullptr ? size
                              : static_cast<std::size_t>(static_cast<const char*>(zero) - bytes);
        Utf8(bytes, end);
        if (zero == nullptr || d.Failed) {
            return;
        }
        // What the decoder holds becomes units before the zero.
        d.Units.clear();
        if (!d.Decoder->Decode(std::string_view(bytes + end, 1), d.Units)) {
            d.Failed = true;
            return;
        }
        Units(d.Units.data(), d.Units.size());
        fEnded = true;
        ++end;
    }
    // After a mark the rest must still be valid for the text to count at all.
    if (d.Strict && end < size) {
        d.Units.clear();
        d.Failed = !d.Decoder->Decode(std::string_view(bytes + end, size - end), d.Units);
    }
}

void TTrigramRecorder::Feed(const char* bytes, std::size_t size) {
    if (!fTrusted) {
        return;
    }
    TDecoding& d = *fDecoding;
    if (!d.Decoder) {
        const std::size_t take = std::min(size, 3 - d.HeadSize);
        std::memcpy(d.Head.data() + d.HeadSize, bytes, take);
        d.HeadSize += take;
        bytes += take;
        size -= take;
        if (d.HeadSize < 3) {
            return;
        }
        const TMark mark = DetectMark(std::string_view(d.Head.data(), 3));
        d.Decoder.emplace(mark.Encoding);
        d.Utf8 = mark.Encoding == EEncoding::Utf8 || mark.Encoding == EEncoding::Utf8Strict;
        d.Strict = mark.Encoding == EEncoding::Utf8Strict;
        Decode(d.Head.data() + mark.Length, 3 - mark.Length);
    }
    Decode(bytes, size);
}

bool TTrigramRecorder::Finish(std::int64_t total) {
    TDecoding& d = *fDecoding;
    if (!fTrusted || !(total == fState.Size || Ended())) {
        return false;
    }
    if (!d.Decoder) {
        // Fewer than three bytes: no mark, and no line of three units.
        const TMark mark = DetectMark(std::string_view(d.Head.data(), d.HeadSize));
        d.Decoder.emplace(mark.Encoding);
        d.Utf8 = false;
        d.Units.clear();
        d.Decoder->Decode(std::string_view(d.Head.data() + mark.Length, d.HeadSize - mark.Length),
                          d.Units);
        Units(d.Units.data(), d.Units.size());
    }
    d.Units.clear();
    fBits.resize(fMarks.size() / 64);
    if (d.Failed || !d.Decoder->Finish(d.Units)) {
        // Invalid UTF-8 after a mark: the search sees no text at all.
        std::fill(fBits.begin(), fBits.end(), 0);
    } else {
        if (!fEnded) {
            Units(d.Units.data(), d.Units.size());
        }
        PackMarks(fMarks.data(), fMarks.size(), fBits.data());
    }
    // Fold while the set stays sparse, and always down to an eighth of the file's bytes. The
    // bits are counted once; a fold's fill is then estimated as for independent bits, which
    // only weighs size against misses: any fold keeps every bit that is asked for.
    const std::int64_t mostBytes = MostSetBytes(fState.Size);
    std::int64_t set = 0;
    for (const std::uint64_t word : fBits) {
        set += BitsSet(word);
    }
    double fill = static_cast<double>(set) / static_cast<double>(fBits.size() * 64);
    while (fLog2Bits > kMinLog2Bits) {
        const double folded = 1 - (1 - fill) * (1 - fill);
        const bool tooLarge = static_cast<std::int64_t>(fBits.size() * 8) > mostBytes;
        if (!tooLarge && folded > kMostFill) {
            break;
        }
        const std::size_t half = fBits.size() / 2;
        for (std::size_t i = 0; i < half; ++i) {
            fBits[i] |= fBits[i + half];
        }
        fBits.resize(half);
        --fLog2Bits;
        fill = folded;
    }
    fWhole = true;
    return true;
}

// ---- The index of one tree ----

struct TContentIndex::TEntry {
    TFileState State;
    std::uint64_t PathKey = 0; // of the path its file was last met at
    std::uint64_t Offset = 0;  // of the bit set in its file
    std::uint32_t BitsChecksum = 0;
    std::uint8_t Log2Bits = 0;
    bool Fresh = false; // recorded by this search (its bits are in the temporary file)

    std::size_t Bytes() const { return std::size_t{1} << (Log2Bits - 3); }
    bool Before(const TEntry& other) const {
        return State.Device != other.State.Device ? State.Device < other.State.Device
                                                  : State.Inode < other.State.Inode;
    }
    void Write(unsigned char* to) const {
        Put64(to, State.Device);
        Put64(to + 8, State.Inode);
        Put64(to + 16, static_cast<std::uint64_t>(State.Size));
        Put64(to + 24, static_cast<std::uint64_t>(State.ModifiedNs));
        Put64(to + 32, static_cast<std::uint64_t>(State.ChangedNs));
        Put64(to + 40, Offset);
        Put64(to + 48, BitsChecksum | (std::uint64_t{Log2Bits} << 32));
        Put64(to + 56, PathKey);
    }
    void Read(const unsigned char* from) {
        State.Device = Get64(from);
        State.Inode = Get64(from + 8);
        State.Size = static_cast<std::int64_t>(Get64(from + 16));
        State.ModifiedNs = static_cast<std::int64_t>(Get64(from + 24));
        State.ChangedNs = static_cast<std::int64_t>(Get64(from + 32));
        Offset = Get64(from + 40);
        const std::uint64_t last = Get64(from + 48);
        BitsChecksum = static_cast<std::uint32_t>(last);
        Log2Bits = static_cast<std::uint8_t>(last >> 32);
        PathKey = Get64(from + 56);
    }
};

namespace {

enum EFate : std::uint8_t { kUnseen = 0, kConfirmed = 1, kStale = 2 };

// A place of the table of old entries by path key holds the key's upper half beside the entry's
// index + 1, so that a probe rarely reads an entry that is not the one sought.
constexpr std::uint64_t kPathKeyHigh = ~std::uint64_t{0} << 32;

std::uint32_t BitsChecksum(const unsigned char* bytes, std::size_t size) {
    return static_cast<std::uint32_t>(Checksum(bytes, size));
}

void Header(unsigned char* to, std::uint64_t pathSize, std::uint64_t count,
            std::uint64_t tableOffset, std::uint64_t credentials) {
    std::memset(to, 0, kHeaderSize);
    std::memcpy(to, kMagic, sizeof kMagic);
    Put64(to + 8, kVersion);
    Put64(to + 16, credentials);
    Put64(to + 24, pathSize);
    Put64(to + 32, count);
    Put64(to + 40, tableOffset);
}

} // namespace

std::string TContentIndex::FileName(const std::string& canonical) {
    static constexpr char kHex[] = "0123456789abcdef";
    const std::uint64_t h =
        Hash(reinterpret_cast<const unsigned char*>(canonical.data()), canonical.size());
    std::string name(16, '0');
    for (int i = 0; i < 16; ++i) {
        name[static_cast<std::size_t>(i)] = kHex[(h >> (60 - 4 * i)) & 15];
    }
    return name + kSuffix;
}

std::unique_ptr<TContentIndex> TContentIndex::Open(const TIndexSettings& settings,
                                                   const std::string& start,
                                                   std::vector<std::uint32_t> query,
                                                   std::string& problem) {
    std::unique_ptr<TContentIndex> index(new TContentIndex());
    index->fFolder = settings.Folder.empty() ? DefaultIndexFolder() : settings.Folder;
    if (index->fFolder.empty()) {
        problem = "no home folder is known";
        return nullptr;
    }
    char* canonical = ::realpath(start.c_str(), nullptr);
    if (canonical == nullptr) {
        problem = "cannot resolve " + start + ": " + std::strerror(errno);
        return nullptr;
    }
    index->fPath = canonical;
    std::free(canonical);
    index->fFolderFd = OpenPrivateFolder(index->fFolder, problem);
    if (index->fFolderFd < 0) {
        return nullptr;
    }
    index->fBudget = settings.Budget;
    index->fQuery = std::move(query);
    // Tests of whole programs cannot wait for the kernel's writeback: they name the bound to
    // assume in QUINDLE_TEST_WRITEBACK_NS.
    std::string unbounded;
    const char* forced = std::getenv("QUINDLE_TEST_WRITEBACK_NS");
    index->fSettleNs = settings.WritebackBoundNs ? settings.WritebackBoundNs
                       : forced != nullptr       ? std::optional<std::int64_t>(std::atoll(forced))
                                                 : WritebackBound(unbounded);
    if (!index->fSettleNs) {
        index->NoteTrouble(unbounded);
    }
    // Something else under the index's name (a folder, a FIFO) is not the program's to use or
    // remove: the index is kept under the next name instead.
    const std::string first = FileName(index->fPath);
    for (int n = 0; n < kNames && index->fName.empty(); ++n) {
        const std::string name = n == 0 ? first : AlternativeName(first, n);
        struct stat info {};
        if (::fstatat(index->fFolderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) {
            index->fName = name;
        } else {
            index->NoteTrouble(index->fFolder + "/" + name + " is not an index file (" +
                               KindOf(info.st_mode) + "): left alone");
        }
    }
    if (index->fName.empty()) {
        problem = index->fTrouble;
        return nullptr;
    }
    const int fd = ::openat(index->fFolderFd, index->fName.c_str(),
                            O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 && !index->Load(fd)) {
        // Damaged, foreign or out of date: as if there were none; it is written anew.
        index->fOld.clear();
        ::close(fd);
    } else if (fd >= 0) {
        index->fOldFd = fd;
    }
    index->fFate = std::make_unique<std::atomic<std::uint8_t>[]>(index->fOld.size());
    index->fPaths = std::make_unique<std::atomic<std::uint64_t>[]>(index->fOld.size());
    // Twice as many places as entries keeps the runs short.
    index->fByPath.assign(index->fOld.empty() ? 0 : std::bit_ceil(2 * index->fOld.size()), 0);
    for (std::size_t i = 0; i < index->fOld.size(); ++i) {
        const std::uint64_t key = index->fOld[i].PathKey;
        index->fPaths[i].store(key, std::memory_order_relaxed);
        const std::size_t mask = index->fByPath.size() - 1;
        std::size_t place = key & mask;
        while (index->fByPath[place] != 0) {
            place = (place + 1) & mask;
        }
        index->fByPath[place] = (key & kPathKeyHigh) | (i + 1);
    }
    // An entry the survey leaves unanswered has its file read.
    index->fAnswer = std::make_unique<std::atomic<EAnswer>[]>(index->fOld.size());
    TContentIndex* surveyed = index.get();
    const auto ended = [surveyed] {
        surveyed->fSurveyEnded.store(true, std::memory_order_release);
        surveyed->fSurveyProgress.fetch_add(1, std::memory_order_release);
        surveyed->fSurveyProgress.notify_all();
    };
    if (index->fOld.empty()) {
        ended();
        return index;
    }
    try {
        index->fSurvey = std::thread([surveyed, ended] {
            try {
                surveyed->Survey();
            } catch (...) {
                // Out of memory: what is not answered is read.
            }
            ended();
        });
    } catch (...) {
        ended();
    }
    return index;
}

bool TContentIndex::Load(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0 || info.st_size < static_cast<off_t>(kHeaderSize)) {
        return false;
    }
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    std::array<unsigned char, kHeaderSize> header{};
    if (!ReadAll(fd, header.data(), header.size(), 0) ||
        std::memcmp(header.data(), kMagic, sizeof kMagic) != 0 ||
        Get64(header.data() + 8) != kVersion || Get64(header.data() + 16) != Credentials()) {
        return false;
    }
    const std::uint64_t pathSize = Get64(header.data() + 24);
    const std::uint64_t count = Get64(header.data() + 32);
    const std::uint64_t tableOffset = Get64(header.data() + 40);
    if (pathSize != fPath.size() || pathSize > kMostPath || count > kMostEntries ||
        fileSize >= kMostBytes || tableOffset < kHeaderSize + pathSize || tableOffset > fileSize ||
        fileSize - tableOffset != count * kEntrySize) {
        return false;
    }
    std::vector<unsigned char> rest(pathSize + count * kEntrySize);
    if (!ReadAll(fd, rest.data(), pathSize, kHeaderSize) ||
        !ReadAll(fd, rest.data() + pathSize, count * kEntrySize, tableOffset)) {
        return false;
    }
    const std::uint64_t stored = Get64(header.data() + kChecksumAt);
    Put64(header.data() + kChecksumAt, 0);
    if (Checksum(rest.data(), rest.size(), Checksum(header.data(), header.size())) != stored ||
        std::memcmp(rest.data(), fPath.data(), pathSize) != 0) {
        return false;
    }
    fOld.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        TEntry& entry = fOld[i];
        entry.Read(rest.data() + pathSize + i * kEntrySize);
        if (entry.Log2Bits < kMinLog2Bits || entry.Log2Bits > kMaxLog2Bits ||
            entry.Offset < kHeaderSize + pathSize || entry.Offset > tableOffset ||
            tableOffset - entry.Offset < entry.Bytes() || (i > 0 && !fOld[i - 1].Before(entry))) {
            return false;
        }
    }
    fSetsEnd = tableOffset;
    return true;
}

// A file's bit set is wanted only for the search's few trigrams, and only once: so every set is
// read here, where they lie one after another, in a few large reads instead of one small read
// per file met, and left behind as one answer per entry. A set that fails its checksum answers
// nothing, and its file is read as if it had no entry. Runs on a thread of its own while the
// walk starts; Advise waits for it.
namespace {

constexpr std::uint64_t kChunk = std::uint64_t{1} << 20;

// Calls visit(i, bits) for every entry i of entries that wanted(i) takes, in the order their bit
// sets lie in the file fd (all of them before setsEnd), read kChunk bytes at a time: a few large
// reads instead of one per set. False, with the rest not visited, when a read fails or stop()
// says so.
template <typename TEntries, typename TWanted, typename TVisit, typename TStop>
bool EachSet(int fd, std::uint64_t setsEnd, const TEntries& entries, const TWanted& wanted,
             const TVisit& visit, const TStop& stop) {
    // Offsets lie below 2^38 (Load sees to it) and entries number below 2^26: one word sorts
    // both, by offset.
    std::vector<std::uint64_t> order;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (wanted(i)) {
            order.push_back((entries[i].Offset << 26) | i);
        }
    }
    std::sort(order.begin(), order.end());
    std::vector<unsigned char> buffer;
    std::uint64_t start = 0; // of what buffer holds, in the file
    for (const std::uint64_t key : order) {
        const std::size_t i = key & ((std::uint64_t{1} << 26) - 1);
        const std::uint64_t offset = entries[i].Offset;
        const std::uint64_t bytes = entries[i].Bytes();
        if (offset < start || offset + bytes > start + buffer.size()) {
            if (stop()) {
                return false;
            }
            start = offset;
            buffer.resize(std::min(std::max(kChunk, bytes), setsEnd - start));
            if (!ReadAll(fd, buffer.data(), buffer.size(), start)) {
                return false;
            }
        }
        visit(i, buffer.data() + (offset - start));
    }
    return true;
}

} // namespace

// A file's bit set is wanted only for the search's few trigrams, and only once: so every set is
// read here, where they lie one after another, and left behind as one answer per entry. A set
// that fails its checksum answers nothing, and its file is read as if it had no entry. Runs on
// a thread of its own while the walk goes; Advise waits only for the answer it needs. The sets
// lie mostly in the order their files were first met, so the answers come about as fast as the
// walk asks for them.
void TContentIndex::Survey() {
    ::posix_fadvise(fOldFd, 0, 0, POSIX_FADV_SEQUENTIAL);
    EachSet(
        fOldFd, fSetsEnd, fOld, [](std::size_t) { return true; },
        [this](std::size_t i, const unsigned char* bits) {
            const TEntry& entry = fOld[i];
            if (BitsChecksum(bits, entry.Bytes()) != entry.BitsChecksum) {
                fAnswer[i].store(EAnswer::None, std::memory_order_release);
                return;
            }
            const std::uint32_t mask = (std::uint32_t{1} << entry.Log2Bits) - 1;
            EAnswer answer = EAnswer::MayHold;
            for (const std::uint32_t hash : fQuery) {
                const std::uint32_t bit = hash & mask;
                if ((bits[bit >> 3] & (1U << (bit & 7))) == 0) {
                    answer = EAnswer::Lacks;
                    break;
                }
            }
            fAnswer[i].store(answer, std::memory_order_release);
        },
        [this] {
            // Called before each further read: the answers so far are given.
            fSurveyProgress.fetch_add(1, std::memory_order_release);
            fSurveyProgress.notify_all();
            return fQuit.load(std::memory_order_relaxed);
        });
}

TContentIndex::EAnswer TContentIndex::AnswerFor(std::size_t entry) {
    for (;;) {
        const std::uint32_t seen = fSurveyProgress.load(std::memory_order_acquire);
        const EAnswer answer = fAnswer[entry].load(std::memory_order_acquire);
        if (answer != EAnswer::Pending) {
            return answer;
        }
        if (fSurveyEnded.load(std::memory_order_acquire)) {
            // Ended after its last answer: one still missing is never given.
            const EAnswer last = fAnswer[entry].load(std::memory_order_acquire);
            return last == EAnswer::Pending ? EAnswer::None : last;
        }
        // Returns at once if the survey moved on since seen was read.
        fSurveyProgress.wait(seen, std::memory_order_acquire);
    }
}

TContentIndex::~TContentIndex() {
    fQuit.store(true, std::memory_order_relaxed);
    if (fSurvey.joinable()) {
        fSurvey.join();
    }
    Discard();
    if (fOldFd >= 0) {
        ::close(fOldFd);
    }
    if (fFolderFd >= 0) {
        ::close(fFolderFd);
    }
}

void TContentIndex::Discard() {
    if (fTempFd >= 0) {
        ::close(fTempFd);
        ::unlinkat(fFolderFd, fTempName.c_str(), 0);
        fTempFd = -1;
    }
}

std::uint64_t TContentIndex::PathKey(const std::string& path) {
    return Hash(reinterpret_cast<const unsigned char*>(path.data()), path.size());
}

// The old entry whose path key is pathKey, or fOld.size(). A key only ever leads to an entry
// whose state is then compared with the file's, so the key is told by its place and its upper
// half alone, without reading the entry (a miss of the cache per file): two keys alike in both
// only make a file's state be compared with another file's entry.
std::size_t TContentIndex::ByPath(std::uint64_t pathKey) const {
    if (fByPath.empty()) {
        return fOld.size();
    }
    const std::size_t mask = fByPath.size() - 1;
    for (std::size_t place = pathKey & mask; fByPath[place] != 0; place = (place + 1) & mask) {
        const std::uint64_t slot = fByPath[place];
        if ((slot & kPathKeyHigh) == (pathKey & kPathKeyHigh)) {
            return (slot & ~kPathKeyHigh) - 1;
        }
    }
    return fOld.size();
}

const TFileState& TContentIndex::OldState(std::size_t entry) const {
    return fOld[entry].State;
}

TContentIndex::TAdvice TContentIndex::Advise(int folderFd, const char* name, std::uint64_t pathKey,
                                             TTally& tally) {
    // Without an index every file is recorded, and its opening takes the only status needed.
    if (fOld.empty()) {
        ++tally.Read;
        return {};
    }
    // A file that may hold the text is opened anyway, and the opening takes its status: the
    // entry at its path is then compared with that, instead of with a status taken first.
    const std::size_t hinted = ByPath(pathKey);
    if (hinted < fOld.size()) {
        // Its state is compared once the file's status is taken: fetched meanwhile.
        __builtin_prefetch(&fOld[hinted]);
        if (AnswerFor(hinted) == EAnswer::MayHold) {
            ++tally.Read;
            return {EAdvice::Check, hinted};
        }
    }
    struct stat info {};
    if (::fstatat(folderFd, name, &info, 0) != 0 || !S_ISREG(info.st_mode)) {
        ++tally.Read;
        return {};
    }
    TEntry wanted;
    wanted.State = TFileState::Of(info);
    // Mostly the file met at the path before; the search among all entries is for the others.
    const auto found =
        hinted < fOld.size() && fOld[hinted].State == wanted.State
            ? fOld.begin() + static_cast<std::ptrdiff_t>(hinted)
            : std::lower_bound(fOld.begin(), fOld.end(), wanted,
                               [](const TEntry& a, const TEntry& b) { return a.Before(b); });
    const bool known = found != fOld.end() && !wanted.Before(*found);
    const auto entry = static_cast<std::size_t>(found - fOld.begin());
    const auto stale = [&] {
        if (known) {
            fFate[entry].store(kStale, std::memory_order_relaxed);
            fChanged.store(true, std::memory_order_relaxed);
        }
        ++tally.Read;
        return TAdvice{};
    };
    if (!known || !(found->State == wanted.State)) {
        return stale();
    }
    const EAnswer answer = AnswerFor(entry);
    if (answer == EAnswer::None) {
        return stale();
    }
    fFate[entry].store(kConfirmed, std::memory_order_relaxed);
    // Where the file was met last, kept whenever the index is written for another reason.
    fPaths[entry].store(pathKey, std::memory_order_relaxed);
    if (answer == EAnswer::Lacks) {
        ++tally.Skipped;
        return {EAdvice::Skip, entry};
    }
    ++tally.Read;
    return {EAdvice::Read, entry};
}

void TContentIndex::Add(const TTally& tally) {
    fSkipped.fetch_add(tally.Skipped, std::memory_order_relaxed);
    fRead.fetch_add(tally.Read, std::memory_order_relaxed);
}

void TContentIndex::Settle(std::size_t entry, const TTrigramRecorder& recorder) {
    if (recorder.AsExpected()) {
        fFate[entry].store(kConfirmed, std::memory_order_relaxed);
    } else if (recorder.State().Device == fOld[entry].State.Device &&
               recorder.State().Inode == fOld[entry].State.Inode) {
        // The same file, changed; another file at the path leaves the entry to its own file.
        fFate[entry].store(kStale, std::memory_order_relaxed);
        fChanged.store(true, std::memory_order_relaxed);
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
    std::vector<unsigned char> start(kHeaderSize, 0);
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
    std::vector<unsigned char> table(all.size() * kEntrySize);
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i].Write(table.data() + i * kEntrySize);
    }
    std::array<unsigned char, kHeaderSize> header{};
    Header(header.data(), fPath.size(), all.size(), fTempEnd, Credentials());
    // The path and the table are checked as one run of bytes, as Load reads them.
    std::vector<unsigned char> rest(fPath.begin(), fPath.end());
    rest.insert(rest.end(), table.begin(), table.end());
    const std::uint64_t sum =
        Checksum(rest.data(), rest.size(), Checksum(header.data(), header.size()));
    Put64(header.data() + kChecksumAt, sum);
    const std::uint64_t size = fTempEnd + table.size();
    if (!fTempFailed &&
        (!WriteAll(fTempFd, table.data(), table.size(), fTempEnd) ||
         !WriteAll(fTempFd, header.data(), header.size(), 0) || ::fsync(fTempFd) != 0)) {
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

TIndexStats TContentIndex::Stats() const {
    TIndexStats stats;
    stats.Used = true;
    stats.Skipped = fSkipped.load();
    stats.Read = fRead.load();
    stats.Trouble = fTrouble;
    return stats;
}

} // namespace engine
