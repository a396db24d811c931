#include "engine/TrigramBits.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace engine {

std::size_t AddAsciiTrigramsPlain(const unsigned char* bytes, std::size_t size, std::uint64_t& key,
                                  std::uint64_t* bits, std::uint32_t mask) {
    std::uint64_t k = key;
    std::size_t i = 0;
    for (; i < size; ++i) {
        const unsigned char byte = bytes[i];
        if (byte >= 0x80) {
            break;
        }
        k = ((k << 16) | kTrigramUnits[byte]) & kTrigramKeyMask;
        const std::uint32_t bit = TrigramHash(k) & mask;
        bits[bit >> 6] |= std::uint64_t{1} << (bit & 63);
    }
    key = k;
    return i;
}

#if defined(__x86_64__)

namespace {

// The 32-bit TrigramHash of keys whose oldest unit is in oldest and whose two newer ones are in
// pairs (the middle unit in the upper half): the upper half of the 64-bit product, taken apart
// into products of 32 bits so that eight are made at once.
__attribute__((target("avx2"))) __m256i HashEight(__m256i oldest, __m256i pairs) {
    const __m256i low = _mm256_set1_epi32(static_cast<int>(0x7F4A7C15U));
    const __m256i high = _mm256_set1_epi32(static_cast<int>(0x9E3779B9U));
    // What the pairs times the multiplier's lower half carry into the upper half.
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(pairs, low), 32);
    const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(pairs, 32), low);
    const __m256i carried = _mm256_blend_epi32(even, odd, 0xAA);
    return _mm256_add_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(oldest, low), _mm256_mullo_epi32(pairs, high)),
        carried);
}

// The bits of the 16 trigrams that end at the units of newest (16 bits each), earlier holding
// the 16 units before them. The order in which bits are set does not matter, so the lanes stay
// in the order the unpacking leaves them.
__attribute__((target("avx2"))) void AddSixteen(__m256i newest, __m256i earlier,
                                                std::uint64_t* bits, __m256i masks) {
    const __m256i across = _mm256_permute2x128_si256(newest, earlier, 0x03);
    const __m256i middle = _mm256_alignr_epi8(newest, across, 14);
    const __m256i oldest = _mm256_alignr_epi8(newest, across, 12);
    const __m256i zero = _mm256_setzero_si256();
    alignas(32) std::uint32_t hashed[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(hashed),
                       _mm256_and_si256(HashEight(_mm256_unpacklo_epi16(oldest, zero),
                                                  _mm256_unpacklo_epi16(newest, middle)),
                                        masks));
    _mm256_store_si256(reinterpret_cast<__m256i*>(hashed + 8),
                       _mm256_and_si256(HashEight(_mm256_unpackhi_epi16(oldest, zero),
                                                  _mm256_unpackhi_epi16(newest, middle)),
                                        masks));
    for (const std::uint32_t bit : hashed) {
        bits[bit >> 6] |= std::uint64_t{1} << (bit & 63);
    }
}

__attribute__((target("avx2"))) std::size_t
AddAsciiTrigramsAvx2(const unsigned char* bytes, std::size_t size, std::uint64_t& key,
                     std::uint64_t* bits, std::uint32_t mask) {
    constexpr std::size_t kStep = 32;
    const __m256i masks = _mm256_set1_epi32(static_cast<int>(mask));
    const __m256i beforeA = _mm256_set1_epi8('a' - 1);
    const __m256i afterZ = _mm256_set1_epi8('z' + 1);
    const __m256i caseBit = _mm256_set1_epi8('a' - 'A');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    // The units before the first step, where a step's last units are: lanes 14 and 15.
    __m256i earlier = _mm256_set_epi16(static_cast<short>(key), static_cast<short>(key >> 16), 0, 0,
                                       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    std::size_t i = 0;
    for (; i + kStep <= size; i += kStep) {
        __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
        if (_mm256_movemask_epi8(units) != 0) {
            break;
        }
        // Signed comparisons serve: every byte is below 0x80.
        const __m256i lower =
            _mm256_and_si256(_mm256_cmpgt_epi8(units, beforeA), _mm256_cmpgt_epi8(afterZ, units));
        units = _mm256_sub_epi8(units, _mm256_and_si256(lower, caseBit));
        units = _mm256_andnot_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(units, cr), _mm256_cmpeq_epi8(units, lf)), units);
        const __m256i first = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(units));
        const __m256i second = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(units, 1));
        AddSixteen(first, earlier, bits, masks);
        AddSixteen(second, first, bits, masks);
        earlier = second;
    }
    if (i > 0) {
        alignas(32) std::uint16_t last[16];
        _mm256_store_si256(reinterpret_cast<__m256i*>(last), earlier);
        key = (std::uint64_t{last[13]} << 32) | (std::uint64_t{last[14]} << 16) | last[15];
    }
    return i + AddAsciiTrigramsPlain(bytes + i, size - i, key, bits, mask);
}

} // namespace

#endif

std::size_t AddAsciiTrigrams(const unsigned char* bytes, std::size_t size, std::uint64_t& key,
                             std::uint64_t* bits, std::uint32_t mask) {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    if (avx2) {
        return AddAsciiTrigramsAvx2(bytes, size, key, bits, mask);
    }
#endif
    return AddAsciiTrigramsPlain(bytes, size, key, bits, mask);
}

} // namespace engine
