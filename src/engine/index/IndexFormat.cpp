/*
 * Turns an index's header and entries into bytes and back, and decides whether a file found on
 * disk may be used as the old index. The hashes here serve three ends: naming the file after its
 * folder, recognising the user it was written for, and detecting damage. Load ties them together:
 * it checks the file's ownership, then its header, then the sizes that header claims, then the
 * checksum over header, path and table, and last each entry. The bit sets are not read here, so
 * Load vouches only for where they lie.
 */
#include "engine/index/IndexFormat.h"

#include "engine/index/ContentIndex.h"
#include "engine/index/IndexInternal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace engine {

namespace index_format {

namespace {

// Each step can be undone (a shift-xor, or a multiply by an odd number), so different inputs never
// give the same result. Zero stays zero, which is why the callers add 1 to a tail before mixing
// it.
std::uint64_t Mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return h;
}

template <typename TBytes, typename TTransfer>
bool TransferAll(TTransfer transfer, int fd, TBytes* bytes, std::size_t size, std::uint64_t at) {
    // A call may move less than was asked: if 60 of 100 bytes at offset 64 go through, the next
    // round asks for 40 at offset 124.
    while (size > 0) {
        const ssize_t done = transfer(fd, bytes, size, static_cast<off_t>(at));
        // Interrupted before anything moved, so the same range is tried again unchanged.
        if (done < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as failure too: at the end of a file pread keeps returning it, and the loop
        // would not end.
        if (done <= 0) {
            return false;
        }
        bytes += done;
        size -= static_cast<std::size_t>(done);
        at += static_cast<std::uint64_t>(done);
    }
    return true;
}

} // namespace

// File names and Credentials() rest on this hash, so changing its arithmetic leaves existing
// indexes unfound or refused. The size enters the start value because the zero-filled tail cannot
// tell "a" from "a" followed by a zero byte.
std::uint64_t Hash(const unsigned char* bytes, std::size_t size, std::uint64_t seed) {
    std::uint64_t h = Mix(seed ^ (size * 0x9E3779B97F4A7C15ULL));
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, 8);
        h = (h ^ Mix(word)) * 0x100000001B3ULL;
    }
    std::uint64_t tail = 0;
    // The last 0 to 7 bytes, lowest first: 0x01 then 0x02 give 0x0201.
    for (std::size_t shift = 0; i < size; ++i, shift += 8) {
        tail |= std::uint64_t{bytes[i]} << shift;
    }
    return Mix(h ^ Mix(tail + 1));
}

// A checksum over bytes, continued from seed, taken over every bit set of an index when it is
// read: four independent lanes, each word added in by a multiply and a rotation, so that it runs
// at the speed memory gives bytes. Changing any one word always changes its lane's final value,
// since each step is a bijection of the lane; the lanes are mixed together at the end.
std::uint64_t Checksum(const unsigned char* bytes, std::size_t size, std::uint64_t seed) {
    constexpr std::uint64_t kP1 = 0x9E3779B185EBCA87ULL;
    constexpr std::uint64_t kP2 = 0xC2B2AE3D27D4EB4FULL;
    const auto round = [](std::uint64_t lane, std::uint64_t word) {
        return std::rotl(lane + word * kP2, 31) * kP1;
    };
    // The lanes start from different values, so the same words fed to two lanes leave them
    // different.
    std::array<std::uint64_t, 4> lanes = {seed + kP1 + kP2, seed + kP2, seed, seed - kP1};
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        for (std::size_t lane = 0; lane < 4; ++lane) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + i + 8 * lane, 8);
            lanes[lane] = round(lanes[lane], word);
        }
    }
    // At most three whole words remain, and they go to the first lanes in turn: of 60 bytes, 32
    // went through the loop above, those at 32, 40 and 48 go to lanes 0, 1 and 2, and the last 4
    // form the tail.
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

// Cut to the low 32 bits because the entry keeps the set's size in the upper half of the same
// word.
std::uint32_t BitsChecksum(const unsigned char* bytes, std::size_t size) {
    return static_cast<std::uint32_t>(Checksum(bytes, size));
}

std::uint64_t Credentials() {
    // One place more than the count, so that the second call never passes a size of 0, which would
    // only ask for the count again.
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(0, ::getgroups(0, nullptr))) + 1);
    const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
    groups.resize(static_cast<std::size_t>(std::max(0, count)));
    // The system promises no order for the groups; sorted, the same membership always hashes
    // alike.
    std::sort(groups.begin(), groups.end());
    std::vector<std::uint64_t> ids{::geteuid(), ::getegid()};
    ids.insert(ids.end(), groups.begin(), groups.end());
    return Hash(reinterpret_cast<const unsigned char*>(ids.data()),
                ids.size() * sizeof(std::uint64_t));
}

// pwrite or pread until all size bytes are through; false on a failure or an early end.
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
void WriteHeader(unsigned char* to, std::uint64_t pathSize, std::uint64_t count,
                 std::uint64_t tableOffset, std::uint64_t credentials) {
    // Also clears the bytes no field uses, which the checksum covers. The checksum can be put in
    // only after it has been taken over these bytes with its place still zero.
    std::memset(to, 0, header::kSize);
    std::memcpy(to + header::kMagicAt, kMagic, sizeof kMagic);
    Put64(to + header::kVersionAt, kVersion);
    Put64(to + header::kCredentialsAt, credentials);
    Put64(to + header::kPathSizeAt, pathSize);
    Put64(to + header::kEntriesAt, count);
    Put64(to + header::kTableAt, tableOffset);
}

} // namespace index_format

using namespace index_format;

void TContentIndex::TEntry::Write(unsigned char* to) const {
    Put64(to + entry::kDeviceAt, State.Device);
    Put64(to + entry::kInodeAt, State.Inode);
    Put64(to + entry::kFileSizeAt, static_cast<std::uint64_t>(State.Size));
    Put64(to + entry::kModifiedAt, static_cast<std::uint64_t>(State.ModifiedNs));
    Put64(to + entry::kChangedAt, static_cast<std::uint64_t>(State.ChangedNs));
    Put64(to + entry::kBitsAt, Offset);
    // A checksum of 0xABCD with Log2Bits 12 is stored as 0x0000000C0000ABCD.
    Put64(to + entry::kBitsChecksumAt,
          BitsChecksum | (std::uint64_t{Log2Bits} << entry::kLog2BitsShift));
    Put64(to + entry::kPathKeyAt, PathKey);
}

// Takes the fields as they come; the ranges are for Load to check.
void TContentIndex::TEntry::Read(const unsigned char* from) {
    State.Device = Get64(from + entry::kDeviceAt);
    State.Inode = Get64(from + entry::kInodeAt);
    State.Size = static_cast<std::int64_t>(Get64(from + entry::kFileSizeAt));
    State.ModifiedNs = static_cast<std::int64_t>(Get64(from + entry::kModifiedAt));
    State.ChangedNs = static_cast<std::int64_t>(Get64(from + entry::kChangedAt));
    Offset = Get64(from + entry::kBitsAt);
    const std::uint64_t last = Get64(from + entry::kBitsChecksumAt);
    BitsChecksum = static_cast<std::uint32_t>(last);
    Log2Bits = static_cast<std::uint8_t>(last >> entry::kLog2BitsShift);
    PathKey = Get64(from + entry::kPathKeyAt);
}

// The hash in 16 hex digits, highest first, leading zeros kept. Two folders could share a name, so
// Load also compares the path stored in the file.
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

// Needs fPath set beforehand. True only when the whole table has been accepted into fOld.
bool TContentIndex::Load(int fd) {
    struct stat info {};
    // Any permission for group or others refuses the file: 0600 passes, 0640 does not.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0 || info.st_size < static_cast<off_t>(header::kSize)) {
        return false;
    }
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    std::array<unsigned char, header::kSize> head{};
    if (!ReadAll(fd, head.data(), head.size(), 0) ||
        std::memcmp(head.data() + header::kMagicAt, kMagic, sizeof kMagic) != 0 ||
        Get64(head.data() + header::kVersionAt) != kVersion ||
        Get64(head.data() + header::kCredentialsAt) != Credentials()) {
        return false;
    }
    const std::uint64_t pathSize = Get64(head.data() + header::kPathSizeAt);
    const std::uint64_t count = Get64(head.data() + header::kEntriesAt);
    const std::uint64_t tableOffset = Get64(head.data() + header::kTableAt);
    // The limits come before the arithmetic and the allocation: with count at most 2^26, count *
    // 64 cannot overflow, and tableOffset is known not to exceed fileSize before it is subtracted.
    // The table must reach exactly to the file's end, so 3 entries need 192 bytes there.
    if (pathSize != fPath.size() || pathSize > kMostPath || count > kMostEntries ||
        fileSize >= kMostBytes || tableOffset < header::kSize + pathSize ||
        tableOffset > fileSize || fileSize - tableOffset != count * entry::kSize) {
        return false;
    }
    std::vector<unsigned char> rest(pathSize + count * entry::kSize);
    if (!ReadAll(fd, rest.data(), pathSize, header::kSize) ||
        !ReadAll(fd, rest.data() + pathSize, count * entry::kSize, tableOffset)) {
        return false;
    }
    const std::uint64_t stored = Get64(head.data() + header::kChecksumAt);
    // The checksum was taken with its own place zero, so the stored value is lifted out first.
    Put64(head.data() + header::kChecksumAt, 0);
    if (Checksum(rest.data(), rest.size(), Checksum(head.data(), head.size())) != stored ||
        std::memcmp(rest.data(), fPath.data(), pathSize) != 0) {
        return false;
    }
    fOld.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        TEntry& old = fOld[i];
        old.Read(rest.data() + pathSize + i * entry::kSize);
        // Offset is compared with tableOffset before the subtraction, which would otherwise wrap
        // round. Each set must end at or before the table, and neighbouring entries must stand in
        // the order fOld is kept in.
        if (old.Log2Bits < kMinLog2Bits || old.Log2Bits > kMaxLog2Bits ||
            old.Offset < header::kSize + pathSize || old.Offset > tableOffset ||
            tableOffset - old.Offset < old.Bytes() || (i > 0 && !fOld[i - 1].Before(old))) {
            return false;
        }
    }
    fSetsEnd = tableOffset;
    return true;
}

} // namespace engine
