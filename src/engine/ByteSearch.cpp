#include "engine/ByteSearch.h"

#include <cstring>
#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace engine {
namespace {

// Bytes roughly from the most to the least frequent in text and source code; a byte missing
// here is rarer than all of them.
constexpr std::string_view kByFrequency =
    " etaoinsrhldcu\nmfpgwybv,.k_()=;\"-/x*:>{}<0\t1j2q'z#3EAISTNR45CDLO9876P\r[]MFBUHGW&!+|\\$"
    "%?@VYKJXQZ^`~";

bool IsAsciiLetter(unsigned char b) {
    return (b | 0x20) >= 'a' && (b | 0x20) <= 'z';
}

// How common a byte is (higher is more common); a folded letter counts as both its cases.
int Frequency(unsigned char b, bool fold) {
    auto rank = [](int c) {
        const std::size_t at = kByFrequency.find(static_cast<char>(c));
        return at == std::string_view::npos ? 0 : static_cast<int>(kByFrequency.size() - at);
    };
    if (fold && IsAsciiLetter(b)) {
        return rank(b | 0x20) + rank(b & ~0x20);
    }
    return rank(b);
}

} // namespace

TByteFinder::TByteFinder(const std::string& pattern, bool foldAscii) : fFold(foldAscii) {
    for (char ch : pattern) {
        const auto b = static_cast<unsigned char>(ch);
        const unsigned char mask = foldAscii && IsAsciiLetter(b) ? 0x20 : 0;
        fPattern.push_back(b | mask);
        fMask.push_back(mask);
    }
    for (std::size_t i = 1; i < fPattern.size(); ++i) {
        if (Frequency(fPattern[i], fFold) < Frequency(fPattern[fIndex1], fFold)) {
            fIndex1 = i;
        }
    }
    // The second probe: the rarest offset holding another byte value; when every byte is the
    // same, any other offset.
    fIndex2 = fIndex1;
    bool distinct = false;
    for (std::size_t i = 0; i < fPattern.size(); ++i) {
        if (i == fIndex1) {
            continue;
        }
        const bool differs = fPattern[i] != fPattern[fIndex1];
        if (fIndex2 == fIndex1 || (differs && !distinct) ||
            (differs && Frequency(fPattern[i], fFold) < Frequency(fPattern[fIndex2], fFold))) {
            fIndex2 = i;
            distinct = differs;
        }
    }
}

bool TByteFinder::Verify(const unsigned char* at) const {
    if (!fFold) {
        return std::memcmp(at, fPattern.data(), fPattern.size()) == 0;
    }
    for (std::size_t i = 0; i < fPattern.size(); ++i) {
        if ((at[i] | fMask[i]) != fPattern[i]) {
            return false;
        }
    }
    return true;
}

std::size_t TByteFinder::FindScalar(const unsigned char* haystack, std::size_t from,
                                    std::size_t last) const {
    const unsigned char b1 = fPattern[fIndex1];
    const unsigned char m1 = fMask[fIndex1];
    for (std::size_t p = from; p <= last; ++p) {
        if ((haystack[p + fIndex1] | m1) == b1 && Verify(haystack + p)) {
            return p;
        }
    }
    return npos;
}

std::size_t TByteFinder::Find(const unsigned char* haystack, std::size_t size) const {
    if (fPattern.empty() || size < fPattern.size()) {
        return npos;
    }
    const std::size_t last = size - fPattern.size(); // the last possible start
    std::size_t p = 0;
#ifdef __SSE2__
    const __m128i b1 = _mm_set1_epi8(static_cast<char>(fPattern[fIndex1]));
    const __m128i b2 = _mm_set1_epi8(static_cast<char>(fPattern[fIndex2]));
    const __m128i m1 = _mm_set1_epi8(static_cast<char>(fMask[fIndex1]));
    const __m128i m2 = _mm_set1_epi8(static_cast<char>(fMask[fIndex2]));
    const unsigned char* at1 = haystack + fIndex1;
    const unsigned char* at2 = haystack + fIndex2;
    // Sixteen starts p..p+15 per step; every load stays below haystack + size.
    for (; p + 16 <= last + 1; p += 16) {
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at1 + p));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at2 + p));
        const __m128i eq = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(v1, m1), b1),
                                         _mm_cmpeq_epi8(_mm_or_si128(v2, m2), b2));
        unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(eq));
        while (bits != 0) {
            const std::size_t candidate = p + static_cast<std::size_t>(__builtin_ctz(bits));
            if (Verify(haystack + candidate)) {
                return candidate;
            }
            bits &= bits - 1;
        }
    }
#endif
    return FindScalar(haystack, p, last);
}

} // namespace engine
