// What the parts of the content index share beyond its public header: an entry of an index
// file as held in memory, the reading of many entries' bit sets at once, and the index folder's
// names.
#pragma once

#include "engine/index/ContentIndex.h"
#include "engine/index/IndexFormat.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace engine {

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
    // As the table holds it: index_format::entry::kSize bytes.
    void Write(unsigned char* to) const;
    void Read(const unsigned char* from);
};

namespace index_internal {

// What a search made of an old entry.
enum EFate : std::uint8_t { kUnseen = 0, kConfirmed = 1, kStale = 2 };

// A place of the table of old entries by path key holds the key's upper half beside the entry's
// index + 1, so that a probe rarely reads an entry that is not the one sought.
constexpr std::uint64_t kPathKeyHigh = ~std::uint64_t{0} << 32;

// How much of an index file the survey and the copying of sets read at a time.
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
            if (!index_format::ReadAll(fd, buffer.data(), buffer.size(), start)) {
                return false;
            }
        }
        visit(i, buffer.data() + (offset - start));
    }
    return true;
}

// How many names an index or the lock may have: the first that is not taken by something else.
constexpr int kNames = 4;

// Makes folder (and its parent, the program's cache folder) readable by its owner only, and
// opens it; -1, with problem set, when it is not the user's own.
int OpenPrivateFolder(const std::string& folder, std::string& problem);
// name with "-n" before its suffix, or after it when it has none.
std::string AlternativeName(const std::string& name, int n);
// What a file of type mode is, for a message: "a folder", "a FIFO"...
const char* KindOf(mode_t mode);

} // namespace index_internal
} // namespace engine
