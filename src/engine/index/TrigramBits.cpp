#include "engine/index/TrigramBits.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace engine {

std::size_t AddAsciiTrigramsPlain(const unsigned char* bytes, std::size_t size, std::uint64_t& key,
                                  std::uint8_t* marks, std::uint32_t mask) {
    std::uint64_t k = key;
    std::size_t i = 0;
    for (; i < size; ++i) {
        const unsigned char byte = bytes[i];
        if (byte >= 0x80) {
            break;
        }
        k = ((k << 16) | kTrigramUnits[byte]) & kTrigramKeyMask;
        marks[TrigramHash(k) & mask] = 1;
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

// The marks of the 16 trigrams that end at the units of newest (16 bits each), earlier holding
// the 16 units before them. The order in which marks are set does not matter, so the lanes stay
// in the order the unpacking leaves them.
__attribute__((target("avx2"))) void AddSixteen(__m256i newest, __m256i earlier,
                                                std::uint8_t* marks, __m256i masks) {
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
    for (const std::uint32_t at : hashed) {
        marks[at] = 1;
    }
}

__attribute__((target("avx2"))) std::size_t
AddAsciiTrigramsAvx2(const unsigned char* bytes, std::size_t size, std::uint64_t& key,
                     std::uint8_t* marks, std::uint32_t mask) {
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
        AddSixteen(first, earlier, marks, masks);
        AddSixteen(second, first, marks, masks);
        earlier = second;
    }
    if (i > 0) {
        alignas(32) std::uint16_t last[16];
        _mm256_store_si256(reinterpret_cast<__m256i*>(last), earlier);
        key = (std::uint64_t{last[13]} << 32) | (std::uint64_t{last[14]} << 16) | last[15];
    }
    return i + AddAsciiTrigramsPlain(bytes + i, size - i, key, marks, mask);
}

#define QUINDLE_AVX512 __attribute__((target("avx512f,avx512bw")))
// GCC 12's AVX-512 intrinsics start from an "undefined" vector that it then warns of.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// HashEight for sixteen keys of units 32 bits wide: oldest, middle, newest.
QUINDLE_AVX512 __m512i HashSixteen(__m512i oldest, __m512i middle, __m512i newest) {
    const __m512i low = _mm512_set1_epi32(static_cast<int>(0x7F4A7C15U));
    const __m512i high = _mm512_set1_epi32(static_cast<int>(0x9E3779B9U));
    const __m512i pairs = _mm512_or_si512(_mm512_slli_epi32(middle, 16), newest);
    const __m512i even = _mm512_srli_epi64(_mm512_mul_epu32(pairs, low), 32);
    const __m512i odd = _mm512_mul_epu32(_mm512_srli_epi64(pairs, 32), low);
    const __m512i carried = _mm512_mask_blend_epi32(0xAAAA, even, odd);
    return _mm512_add_epi32(
        _mm512_add_epi32(_mm512_mullo_epi32(oldest, low), _mm512_mullo_epi32(pairs, high)),
        carried);
}

// Takes 64 bytes a step, the last step (or the one that meets a byte of 0x80 or more) as far as
// its ASCII goes, so that no byte is left to the loop that takes one at a time: a text with a
// letter outside ASCII now and then would otherwise send up to 63 bytes before each to it.
QUINDLE_AVX512 std::size_t AddAsciiTrigramsAvx512(const unsigned char* bytes, std::size_t size,
                                                  std::uint64_t& key, std::uint8_t* marks,
                                                  std::uint32_t mask) {
    constexpr std::size_t kStep = 64;
    const __m512i masks = _mm512_set1_epi32(static_cast<int>(mask));
    const __m512i caseBit = _mm512_set1_epi8('a' - 'A');
    const __m512i smallA = _mm512_set1_epi8('a');
    const __m512i smallZ = _mm512_set1_epi8('z');
    const __m512i cr = _mm512_set1_epi8('\r');
    const __m512i lf = _mm512_set1_epi8('\n');
    // The units before the first step, a unit a lane, where a step's last units are: lanes 14
    // and 15.
    __m512i earlier = _mm512_maskz_set1_epi32(0x8000, static_cast<int>(key & 0xFFFF));
    earlier = _mm512_mask_set1_epi32(earlier, 0x4000, static_cast<int>((key >> 16) & 0xFFFF));
    alignas(64) std::uint8_t units[kStep];
    alignas(64) std::uint32_t hashed[kStep];
    std::size_t i = 0;
    std::size_t taken = kStep;
    while (taken == kStep && i < size) {
        const std::size_t left = size - i;
        // A masked load reads nothing past the end.
        const __mmask64 present = left >= kStep ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
        __m512i step = _mm512_maskz_loadu_epi8(present, bytes + i);
        const __mmask64 high = _mm512_movepi8_mask(step);
        taken = high != 0 ? static_cast<std::size_t>(__builtin_ctzll(high))
                          : (left < kStep ? left : kStep);
        const __mmask64 lower =
            _mm512_cmpge_epu8_mask(step, smallA) & _mm512_cmple_epu8_mask(step, smallZ);
        step = _mm512_mask_sub_epi8(step, lower, step, caseBit);
        const __mmask64 breaks =
            _mm512_cmpeq_epi8_mask(step, cr) | _mm512_cmpeq_epi8_mask(step, lf);
        _mm512_store_si512(units, _mm512_maskz_mov_epi8(~breaks, step));
        for (std::size_t part = 0; part < taken; part += 16) {
            const __m512i newest = _mm512_cvtepu8_epi32(
                _mm_load_si128(reinterpret_cast<const __m128i*>(units + part)));
            const __m512i middle = _mm512_alignr_epi32(newest, earlier, 15);
            const __m512i oldest = _mm512_alignr_epi32(newest, earlier, 14);
            _mm512_store_si512(hashed + part,
                               _mm512_and_si512(HashSixteen(oldest, middle, newest), masks));
            earlier = newest;
        }
        if (taken == kStep) {
            // Unrolled, a mark costs its load and its store, nothing for the loop.
#pragma GCC unroll 64
            for (const std::uint32_t at : hashed) {
                marks[at] = 1;
            }
        } else {
            for (std::size_t lane = 0; lane < taken; ++lane) {
                marks[hashed[lane]] = 1;
            }
        }
        i += taken;
    }
    // The key is the last three units taken, or the old one moved on by those there were.
    for (std::size_t j = i < 3 ? 0 : i - 3; j < i; ++j) {
        key = ((key << 16) | kTrigramUnits[bytes[j]]) & kTrigramKeyMask;
    }
    return i;
}

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic pop
#endif

__attribute__((target("avx2"))) void PackMarksAvx2(const std::uint8_t* marks, std::size_t count,
                                                   std::uint64_t* bits) {
    for (std::size_t i = 0; i < count; i += 64) {
        // A mark's 1 moved to the byte's top bit, which movemask takes.
        const __m256i low =
            _mm256_slli_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(marks + i)), 7);
        const __m256i high = _mm256_slli_epi16(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(marks + i + 32)), 7);
        bits[i / 64] = std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(low))} |
                       std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
    }
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
}

bool HasAvx512() {
    static const bool has =
        __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0;
    return has;
}

} // namespace

#endif

std::size_t AddAsciiTrigrams(const unsigned char* bytes, std::size_t size, std::uint64_t& key,
                             std::uint8_t* marks, std::uint32_t mask) {
#if defined(__x86_64__)
    if (HasAvx512()) {
        return AddAsciiTrigramsAvx512(bytes, size, key, marks, mask);
    }
    if (HasAvx2()) {
        return AddAsciiTrigramsAvx2(bytes, size, key, marks, mask);
    }
#endif
    return AddAsciiTrigramsPlain(bytes, size, key, marks, mask);
}

std::vector<TTrigramLoop> AsciiTrigramLoops() {
    std::vector<TTrigramLoop> loops;
#if defined(__x86_64__)
    if (HasAvx512()) {
        loops.push_back({"AVX-512", AddAsciiTrigramsAvx512});
    }
    if (HasAvx2()) {
        loops.push_back({"AVX2", AddAsciiTrigramsAvx2});
    }
#endif
    loops.push_back({"plain", AddAsciiTrigramsPlain});
    return loops;
}

void PackMarks(const std::uint8_t* marks, std::size_t count, std::uint64_t* bits) {
#if defined(__x86_64__)
    if (HasAvx2()) {
        PackMarksAvx2(marks, count, bits);
        return;
    }
#endif
    for (std::size_t i = 0; i < count; i += 64) {
        std::uint64_t word = 0;
        for (std::size_t bit = 0; bit < 64; ++bit) {
            word |= std::uint64_t{marks[i + bit]} << bit;
        }
        bits[i / 64] = word;
    }
}

} // namespace engine
