// The loop every byte of a recorded file goes through: the trigrams of a text's UTF-16 units
// (a-z upper-cased, a line break taken for 0), hashed into a bit set.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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

// Sets in bits (mask + 1 bits, mask a power of two less one, at least 63) the bit of every
// trigram that ends at one of the ASCII bytes bytes starts with, key holding the units before
// them, and leaves the last three units in key. Stops at the first byte of 0x80 or more and
// returns how many bytes it took. Uses AVX2 where the processor has it.
std::size_t AddAsciiTrigrams(const unsigned char* bytes, std::size_t size, std::uint64_t& key,
                             std::uint64_t* bits, std::uint32_t mask);
// The same a byte at a time, on any processor.
std::size_t AddAsciiTrigramsPlain(const unsigned char* bytes, std::size_t size, std::uint64_t& key,
                                  std::uint64_t* bits, std::uint32_t mask);

} // namespace engine
