// The layout of an index file, in one place for the code that writes and reads it and for the
// tests that damage it on purpose.
//
// A file holds the header, the searched folder's canonical path, the bit sets one after
// another, and the table of entries, sorted by device and inode. Every number is 64 bits,
// little-endian whatever the machine's order. The header's checksum covers the header (with the
// checksum's own place zero), the path and the table; each bit set has its own in its entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace engine::index_format {

constexpr char kMagic[8] = {'Q', 'N', 'D', 'L', 'I', 'D', 'X', '\n'};
constexpr std::uint64_t kVersion = 3;

// The header's fields, by their offset from the file's start; the path follows the header.
namespace header {
constexpr std::size_t kMagicAt = 0;
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kCredentialsAt = 16; // who the index was written for
constexpr std::size_t kPathSizeAt = 24;
constexpr std::size_t kEntriesAt = 32; // how many entries the table holds
constexpr std::size_t kTableAt = 40;   // where the table starts, after the last bit set
constexpr std::size_t kChecksumAt = 48;
constexpr std::size_t kSize = 64;
} // namespace header

// An entry's fields, by their offset from the entry's start.
namespace entry {
constexpr std::size_t kDeviceAt = 0;
constexpr std::size_t kInodeAt = 8;
constexpr std::size_t kFileSizeAt = 16;
constexpr std::size_t kModifiedAt = 24; // nanoseconds, as NanosecondsOf counts them
constexpr std::size_t kChangedAt = 32;
constexpr std::size_t kBitsAt = 40; // the offset of the file's bit set
// The bit set's checksum in the low 32 bits, the base-2 logarithm of its size in bits above.
constexpr std::size_t kBitsChecksumAt = 48;
constexpr int kLog2BitsShift = 32;
constexpr std::size_t kPathKeyAt = 56; // of the path its file was last met at
constexpr std::size_t kSize = 64;
} // namespace entry

// The sizes a bit set may have, in bits: 2^kMinLog2Bits to 2^kMaxLog2Bits. A set folded to
// 2^log2 bits holds a hash's bit at its low log2 bits, so that halving a set (or-ing its upper
// half onto its lower) keeps every bit a smaller set would have had.
constexpr int kMinLog2Bits = 6;
constexpr int kMaxLog2Bits = 23;
// Beyond this many entries (or path bytes, or file bytes) a header is taken for damaged, not
// believed.
constexpr std::uint64_t kMostEntries = std::uint64_t{1} << 26;
constexpr std::uint64_t kMostPath = 1 << 16;
constexpr std::uint64_t kMostBytes = std::uint64_t{1} << 38;

// The names an index file and the temporary file it is written to end with or hold.
constexpr const char* kSuffix = ".idx";
constexpr const char* kTemporaryMark = ".idx.tmp";

inline void Put64(unsigned char* to, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        to[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}
inline std::uint64_t Get64(const unsigned char* from) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        value |= std::uint64_t{from[i]} << (8 * i);
    }
    return value;
}

// Kept as one count of nanoseconds, which a time before 1677 or after 2262 overflows: counted
// modulo 2^64, so that such a time is still a state to compare, and two times alike there are
// 584 years apart.
inline std::int64_t NanosecondsOf(const timespec& time) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(time.tv_sec) * 1'000'000'000U +
                                     static_cast<std::uint64_t>(time.tv_nsec));
}

// A hash of a few bytes (a name, the user's ids), continued from seed.
std::uint64_t Hash(const unsigned char* bytes, std::size_t size, std::uint64_t seed = 0);
// The header's checksum over bytes, continued from seed.
std::uint64_t Checksum(const unsigned char* bytes, std::size_t size, std::uint64_t seed = 0);
// A bit set's checksum, as its entry keeps it.
std::uint32_t BitsChecksum(const unsigned char* bytes, std::size_t size);
// Who the index is written for: a file another user may open is not passed over for this one.
std::uint64_t Credentials();
// Fills the header's kSize bytes at to, with the checksum's place zero.
void WriteHeader(unsigned char* to, std::uint64_t pathSize, std::uint64_t count,
                 std::uint64_t tableOffset, std::uint64_t credentials);

// pwrite or pread until all size bytes are through at offset at; false on a failure or an
// early end.
bool WriteAll(int fd, const unsigned char* bytes, std::size_t size, std::uint64_t at);
bool ReadAll(int fd, unsigned char* bytes, std::size_t size, std::uint64_t at);

} // namespace engine::index_format
