// The loop every byte of a recorded file goes through: the trigrams of a text's UTF-16 units
// (a-z upper-cased, a line break taken for 0), hashed into a set.
//
// While a file is read its set is kept as marks, a byte per bit, and turned into bits when the
// file ends: a mark is a store alone, where a bit is a read, an or and a write of the same word,
// which every later trigram landing in that word must wait for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// A trigram as a key: three units of 16 bits, the oldest in bits 32-47.
constexpr std::uint64_t kTrigramKeyMask = (std::uint64_t{1} << 48) - 1;

// The key hashed; the low bits pick its bit in a set of any size.
inline std::uint32_t TrigramHash(std::uint64_t key) {
    return static_cast<std::uint32_t>((key * 0x9E3779B97F4A7C15ULL) >> 32);
}

// The unit a trigram is made of, for units below 128: a-z upper-cased, and a line break 0. A
// text with a break or a zero never consults the index, so no trigram holding a 0 is ever asked
// for: the 0 stands for "no trigram across a break" without a branch in the loop. The first two
// units of a file pair with the zeros the key starts with, harmlessly for the same reason.
constexpr std::array<std::uint16_t, 128> kTrigramUnits = [] {
    std::array<std::uint16_t, 128> units{};
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<std::uint16_t>(i >= 'a' && i <= 'z' ? i - ('a' - 'A') : i);
    }
    units['\r'] = 0;
    units['\n'] = 0;
    return units;
}();

// Sets in marks (mask + 1 bytes, mask a power of two less one, at least 63) the mark of every
// trigram that ends at one of the ASCII bytes bytes starts with, key holding the units before
// them, and leaves the last three units in key. Stops at the first byte of 0x80 or more and
// returns how many bytes it took. Uses AVX-512 or AVX2 where the processor has them.
std::size_t AddAsciiTrigrams(const unsigned char* bytes, std::size_t size, std::uint64_t& key,
                             std::uint8_t* marks, std::uint32_t mask);
// The same a byte at a time, on any processor.
std::size_t AddAsciiTrigramsPlain(const unsigned char* bytes, std::size_t size, std::uint64_t& key,
                                  std::uint8_t* marks, std::uint32_t mask);

using TAddAsciiTrigrams = std::size_t (*)(const unsigned char*, std::size_t, std::uint64_t&,
                                          std::uint8_t*, std::uint32_t);
struct TTrigramLoop {
    std::string Name;
    TAddAsciiTrigrams Add;
};
// Every form of AddAsciiTrigrams this processor runs, the one it uses first.
std::vector<TTrigramLoop> AsciiTrigramLoops();

// The set of marks (count bytes of 0 or 1, a multiple of 64) as bits, count / 64 words.
void PackMarks(const std::uint8_t* marks, std::size_t count, std::uint64_t* bits);

} // namespace engine
