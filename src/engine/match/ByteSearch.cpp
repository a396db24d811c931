/*
 * Searches a byte buffer for one fixed pattern by testing two chosen pattern offsets at many
 * candidate starts at once. The constructor folds the pattern, builds a mask for each byte and
 * picks the two offsets; the searches only read them. Find passes one position p through the
 * stages from widest to narrowest, and the scalar loop takes the tail, so starts are tried in
 * ascending order and the first hit is the answer. A probe hit is only a candidate: Verify
 * compares the whole pattern before a start is returned.
 */
#include "engine/match/ByteSearch.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace engine {
namespace {

// Bytes roughly from the most to the least frequent in text and source code; a byte missing
// here is rarer than all of them.
constexpr std::string_view kByFrequency =
    " etaoinsrhldcu\nmfpgwybv,.k_()=;\"-/x*:>{}<0\t1j2q'z#3EAISTNR45CDLO9876P\r[]MFBUHGW&!+|\\$"
    "%?@VYKJXQZ^`~";

// Setting bit 0x20 moves A-Z onto a-z and lets no other byte in: '@' becomes 0x60, just below 'a',
// and '[' becomes 0x7B, just above 'z'.
bool IsAsciiLetter(unsigned char b) {
    return (b | 0x20) >= 'a' && (b | 0x20) <= 'z';
}

// How common a byte is (higher is more common); a folded letter counts as both its cases.
int Frequency(unsigned char b, bool fold) {
    // The first byte of the table ranks as the table's size, the last as 1, and a missing byte as
    // 0.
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
        // Non-letters keep a zero mask even when folding; with 0x20 there, a '{' in the haystack
        // could not be told from '['.
        const unsigned char mask = foldAscii && IsAsciiLetter(b) ? 0x20 : 0;
        fPattern.push_back(b | mask);
        fMask.push_back(mask);
    }
    // The strict comparison keeps the earliest of equally rare bytes.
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
        // Any other offset is taken first, then a differing byte replaces an equal one whatever
        // its frequency, then only a rarer differing byte wins. For "zzq" the first probe is
        // offset 0; the second goes to 1, then to 2, though 'q' is commoner than 'z'. A one-byte
        // pattern leaves both probes at offset 0.
        if (fIndex2 == fIndex1 || (differs && !distinct) ||
            (differs && Frequency(fPattern[i], fFold) < Frequency(fPattern[fIndex2], fFold))) {
            fIndex2 = i;
            distinct = differs;
        }
    }
}

// Reads the pattern's full length from at, so callers may pass only starts up to the last possible
// one.
bool TByteFinder::Verify(const unsigned char* at) const {
    if (!fFold) {
        return std::memcmp(at, fPattern.data(), fPattern.size()) == 0;
    }
    for (std::size_t i = 0; i < fPattern.size(); ++i) {
        // Only the haystack byte is masked here, as the constructor has already folded the
        // pattern.
        if ((at[i] | fMask[i]) != fPattern[i]) {
            return false;
        }
    }
    return true;
}

// last is inclusive; from may be last + 1 when the wide steps took every start, and the result is
// then npos.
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

std::size_t TByteFinder::VerifyStarts(const unsigned char* haystack, std::size_t from,
                                      std::uint32_t bits) const {
    while (bits != 0) {
        // __builtin_ctz is undefined for 0, which the loop condition rules out. Taking the lowest
        // bit first gives the earliest start: bits 10100 with from 64 try 66, then 68.
        const std::size_t candidate = from + static_cast<std::size_t>(__builtin_ctz(bits));
        if (Verify(haystack + candidate)) {
            return candidate;
        }
        bits &= bits - 1;
    }
    return npos;
}

#ifdef __x86_64__
namespace {

// The two probes, thirty-two starts at a time.
struct TWideProbes {
    __m256i Byte1, Byte2, Mask1, Mask2;
    // Already advanced by the probe's offset, so indexing with a start gives its probe byte: for
    // offset 3, start 10 reads haystack[13].
    const unsigned char* At1;
    const unsigned char* At2;
};

// Where the rarer probe matches among thirty-two starts; most text holds it seldom.
__attribute__((target("avx2"))) __m256i WideFirst(const TWideProbes& probes, std::size_t from) {
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(probes.At1 + from));
    return _mm256_cmpeq_epi8(_mm256_or_si256(v1, probes.Mask1), probes.Byte1);
}

// Where both probes match, given where the first does.
__attribute__((target("avx2"))) std::uint32_t WideBoth(const TWideProbes& probes, std::size_t from,
                                                       __m256i first) {
    const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(probes.At2 + from));
    const __m256i second = _mm256_cmpeq_epi8(_mm256_or_si256(v2, probes.Mask2), probes.Byte2);
    // Bit i of the result stands for start from + i, the form VerifyStarts takes.
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(first, second)));
}

} // namespace

// Sixty-four starts per step: most steps hold no rarer probe byte, and then cost two loads and
// one test.
__attribute__((target("avx2"))) std::size_t
TByteFinder::FindAvx2(const unsigned char* haystack, std::size_t& p, std::size_t last) const {
    const TWideProbes probes{_mm256_set1_epi8(static_cast<char>(fPattern[fIndex1])),
                             _mm256_set1_epi8(static_cast<char>(fPattern[fIndex2])),
                             _mm256_set1_epi8(static_cast<char>(fMask[fIndex1])),
                             _mm256_set1_epi8(static_cast<char>(fMask[fIndex2])),
                             haystack + fIndex1,
                             haystack + fIndex2};
    // Every load stays below haystack + size.
    for (; p + 64 <= last + 1; p += 64) {
        const __m256i low = WideFirst(probes, p);
        const __m256i high = WideFirst(probes, p + 32);
        // Nonzero when neither half has a match; the second probe's bytes are then not even
        // loaded.
        if (_mm256_testz_si256(_mm256_or_si256(low, high), _mm256_set1_epi8(-1)) != 0) {
            continue;
        }
        // The low half is verified first, so that an earlier start wins over one in the high half.
        if (const std::size_t found = VerifyStarts(haystack, p, WideBoth(probes, p, low));
            found != npos) {
            return found;
        }
        if (const std::size_t found =
                VerifyStarts(haystack, p + 32, WideBoth(probes, p + 32, high));
            found != npos) {
            return found;
        }
    }
    // Fewer than 64 starts are left, so this runs at most once.
    for (; p + 32 <= last + 1; p += 32) {
        if (const std::size_t found =
                VerifyStarts(haystack, p, WideBoth(probes, p, WideFirst(probes, p)));
            found != npos) {
            return found;
        }
    }
    return npos;
}
#endif

std::size_t TByteFinder::Find(const unsigned char* haystack, std::size_t size) const {
    // An empty pattern is found nowhere, and the size check keeps the subtraction below from
    // wrapping around.
    if (fPattern.empty() || size < fPattern.size()) {
        return npos;
    }
    const std::size_t last = size - fPattern.size(); // the last possible start
    std::size_t p = 0;
#ifdef __x86_64__
    // Asked at run time because FindAvx2 is compiled for AVX2 whatever the build's target, and its
    // instructions would fault on a processor without it.
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    if (avx2) {
        if (const std::size_t found = FindAvx2(haystack, p, last); found != npos) {
            return found;
        }
    }
#endif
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
        const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(eq));
        if (const std::size_t found = VerifyStarts(haystack, p, bits); found != npos) {
            return found;
        }
    }
#endif
    // Takes the starts too few for a wide step, or all of them when no wide stage is built in.
    return FindScalar(haystack, p, last);
}

} // namespace engine
