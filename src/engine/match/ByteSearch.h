// Finding a byte string in a buffer, optionally with ASCII letters folded, at memory speed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

// Looks for two of the pattern's rarest bytes at once, sixteen or (with AVX2) sixty-four
// positions per step, and checks the whole pattern only where both are present. Folding compares a
// letter with bit 0x20 set on both sides, which equates exactly a-z with A-Z and nothing else.
class TByteFinder {
public:
    TByteFinder(const std::string& pattern, bool foldAscii);

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // The first position in [0, size) where the pattern starts, or npos.
    std::size_t Find(const unsigned char* haystack, std::size_t size) const;
    std::size_t Size() const { return fPattern.size(); }

private:
    bool Verify(const unsigned char* at) const;
    std::size_t FindScalar(const unsigned char* haystack, std::size_t from, std::size_t last) const;
    // The first start from + i, for each bit i set in bits, where the whole pattern is.
    std::size_t VerifyStarts(const unsigned char* haystack, std::size_t from,
                             std::uint32_t bits) const;
    // Searches the starts from p on in wide steps while whole steps fit, leaving p at the first
    // start not yet looked at.
    std::size_t FindAvx2(const unsigned char* haystack, std::size_t& p, std::size_t last) const;

    std::basic_string<unsigned char> fPattern; // letters in lower case when folding
    std::basic_string<unsigned char> fMask;    // 0x20 at letters when folding, else 0
    bool fFold;
    std::size_t fIndex1 = 0; // the rarest byte's offset
    std::size_t fIndex2 = 0; // the next rarest, at another offset when there is one
};

} // namespace engine
