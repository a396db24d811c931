#include "engine/index/ContentIndex.h"

#include "engine/index/IndexFormat.h"
#include "engine/index/TrigramBits.h"
#include "engine/match/Pattern.h"
#include "engine/text/TextDecoder.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <time.h>

namespace engine {

using index_format::kMinLog2Bits;
using index_format::NanosecondsOf;

namespace {

// The largest set a file is recorded in: every reader keeps the marks of its sets, a byte a bit,
// from file to file, and a search may have many readers. A file fills 2^20 bits past
// kMostSetFill only with more than 230 000 different trigrams.
constexpr int kMostRecordedLog2Bits = 20;

// The bits a file's set starts with: enough that, were every unit of the file to end a trigram
// of its own, the set would still be at most kMostSetFill full (k different hashes fill about
// 1 - e^(-k/bits) of the bits), up to the largest recorded. No smaller start would do: a set can
// be folded smaller once its file is read, never grown.
int StartLog2Bits(std::int64_t fileSize) {
    const double bits = static_cast<double>(fileSize) / -std::log1p(-kMostSetFill);
    if (bits >= static_cast<double>(std::uint64_t{1} << kMostRecordedLog2Bits)) {
        return kMostRecordedLog2Bits;
    }
    const auto wanted = std::bit_ceil(static_cast<std::uint64_t>(std::ceil(bits)));
    return std::max(kMinLog2Bits, static_cast<int>(std::bit_width(wanted)) - 1);
}

// std::popcount without the instruction (not in the baseline) is a call per word.
int BitsSet(std::uint64_t word) {
    word -= (word >> 1) & 0x5555555555555555ULL;
    word = (word & 0x3333333333333333ULL) + ((word >> 2) & 0x3333333333333333ULL);
    word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((word * 0x0101010101010101ULL) >> 56);
}

} // namespace

// ---- The text's trigrams ----

std::optional<std::vector<std::uint32_t>> IndexQuery(const std::u16string& text,
                                                     const TTextPattern* pattern) {
    std::u16string units;
    if (pattern != nullptr) {
        if (pattern->RequiredLiteral().empty()) {
            return std::nullopt;
        }
        platform::unicode::DecodeUtf8(pattern->RequiredLiteral(), units, false);
    } else {
        units = text;
    }
    if (units.size() < 3 ||
        units.find_first_of(std::u16string_view(u"\r\n\0", 3)) != std::u16string::npos) {
        return std::nullopt;
    }
    std::vector<std::uint32_t> hashes;
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        key = ((key << 16) | platform::unicode::UpperAscii(units[i])) & kTrigramKeyMask;
        if (i >= 2) {
            hashes.push_back(TrigramHash(key));
        }
    }
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    return hashes;
}

TFileState TFileState::Of(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size), NanosecondsOf(info.st_mtim),
            NanosecondsOf(info.st_ctim)};
}

// ---- Recording a file ----

struct TTrigramRecorder::TDecoding {
    std::array<char, 3> Head{};
    std::size_t HeadSize = 0;
    std::optional<TTextDecoder> Decoder;
    bool Utf8 = true;
    bool Strict = false;
    bool Failed = false;  // UTF-8 after a mark proved invalid: the text is empty
    bool MayHold = false; // the decoder may hold the start of a sequence
    std::u16string Units;
};

TTrigramRecorder::TTrigramRecorder() : fDecoding(std::make_unique<TDecoding>()) {}
TTrigramRecorder::~TTrigramRecorder() = default;

void TTrigramRecorder::Expect(const TFileState* state) {
    fExpected = state != nullptr ? std::optional<TFileState>(*state) : std::nullopt;
    fAsExpected = false;
    fWhole = false;
    fState = {};
}

void TTrigramRecorder::Arm() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    fArmedNs = NanosecondsOf(now);
    fWhole = false;
    fTrusted = false;
    fAsExpected = false;
}

void TTrigramRecorder::Begin(const struct stat& info) {
    fState = TFileState::Of(info);
    fAsExpected = fExpected == fState;
    if (fAsExpected) {
        return;
    }
    // A write after this moment sets the change time to the present, which is past fArmedNs;
    // so the state tells apart every later version of the file only if its change time lies
    // before fArmedNs. Times kept to the whole millisecond or coarser are taken for a file
    // system that rounds them (FAT keeps 2 s): there the change time must be older by more.
    // And a page written through a mapping before that moment must have been written back
    // since, so that the next write to it faults and sets the time (WritebackBound).
    constexpr std::int64_t kCoarseMargin = 3'000'000'000;
    const bool coarse = fState.ChangedNs % 1'000'000 == 0;
    fTrusted = fSettleNs && fState.Size > 0 &&
               fState.ChangedNs < fArmedNs - *fSettleNs - (coarse ? kCoarseMargin : 0);
    // A record that would be thrown away is not made.
    if (!fTrusted) {
        return;
    }
    TDecoding& d = *fDecoding;
    d.HeadSize = 0;
    d.Decoder.reset();
    d.Failed = false;
    d.MayHold = false;
    fKey = 0;
    fEnded = false;
    fLog2Bits = StartLog2Bits(fState.Size);
    fMarks.assign(std::size_t{1} << fLog2Bits, 0);
}

bool TTrigramRecorder::Ended() const {
    return !fTrusted || (fEnded && !fDecoding->Strict);
}

// Units up to the first zero, which ends the text.
void TTrigramRecorder::Units(const char16_t* units, std::size_t size) {
    if (fEnded) {
        return;
    }
    const std::uint32_t mask = (std::uint32_t{1} << fLog2Bits) - 1;
    std::uint8_t* marks = fMarks.data();
    std::uint64_t key = fKey;
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit == 0) {
            fEnded = true;
            break;
        }
        key = ((key << 16) | (unit < 128 ? kTrigramUnits[unit] : unit)) & kTrigramKeyMask;
        marks[TrigramHash(key) & mask] = 1;
    }
    fKey = key;
}

// ASCII bytes, which are their own units, up to the first that is not; returns how many. The
// caller has cut the bytes at the zero that ends the text.
std::size_t TTrigramRecorder::Bytes(const unsigned char* bytes, std::size_t size) {
    return AddAsciiTrigrams(bytes, size, fKey, fMarks.data(), (std::uint32_t{1} << fLog2Bits) - 1);
}

// The units the search's decoder gives for UTF-8 bytes, with runs of ASCII taken as they stand
// whenever the decoder holds nothing: an ASCII byte is never part of a longer sequence, so
// passing the decoder the first ASCII byte after other bytes settles whatever it holds.
void TTrigramRecorder::Utf8(const char* bytes, std::size_t size) {
    TDecoding& d = *fDecoding;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    while (i < size && !fEnded) {
        if (d.MayHold) {
            std::size_t ascii = i;
            while (ascii < size && data[ascii] >= 0x80) {
                ++ascii;
            }
            const std::size_t to = ascii < size ? ascii + 1 : size;
            d.Units.clear();
            if (!d.Decoder->Decode(std::string_view(bytes + i, to - i), d.Units)) {
                d.Failed = true;
                return;
            }
            Units(d.Units.data(), d.Units.size());
            d.MayHold = ascii >= size;
            i = to;
        } else {
            i += Bytes(data + i, size - i);
            d.MayHold = i < size;
        }
    }
}

void TTrigramRecorder::Decode(const char* bytes, std::size_t size) {
    TDecoding& d = *fDecoding;
    if (d.Failed || Ended()) {
        return;
    }
    if (!d.Utf8) {
        d.Units.clear();
        d.Decoder->Decode(std::string_view(bytes, size), d.Units);
        Units(d.Units.data(), d.Units.size());
        return;
    }
    std::size_t end = 0;
    if (!fEnded) {
        // The text ends at the first zero byte, the only one that gives the unit 0.
        const void* zero = std::memchr(bytes, 0, size);
        end = zero == nullptr ? size
                              : static_cast<std::size_t>(static_cast<const char*>(zero) - bytes);
        Utf8(bytes, end);
        if (zero == nullptr || d.Failed) {
            return;
        }
        // What the decoder holds becomes units before the zero.
        d.Units.clear();
        if (!d.Decoder->Decode(std::string_view(bytes + end, 1), d.Units)) {
            d.Failed = true;
            return;
        }
        Units(d.Units.data(), d.Units.size());
        fEnded = true;
        ++end;
    }
    // After a mark the rest must still be valid for the text to count at all.
    if (d.Strict && end < size) {
        d.Units.clear();
        d.Failed = !d.Decoder->Decode(std::string_view(bytes + end, size - end), d.Units);
    }
}

void TTrigramRecorder::Feed(const char* bytes, std::size_t size) {
    if (!fTrusted) {
        return;
    }
    TDecoding& d = *fDecoding;
    if (!d.Decoder) {
        const std::size_t take = std::min(size, 3 - d.HeadSize);
        std::memcpy(d.Head.data() + d.HeadSize, bytes, take);
        d.HeadSize += take;
        bytes += take;
        size -= take;
        if (d.HeadSize < 3) {
            return;
        }
        const TMark mark = DetectMark(std::string_view(d.Head.data(), 3));
        d.Decoder.emplace(mark.Encoding);
        d.Utf8 = mark.Encoding == EEncoding::Utf8 || mark.Encoding == EEncoding::Utf8Strict;
        d.Strict = mark.Encoding == EEncoding::Utf8Strict;
        Decode(d.Head.data() + mark.Length, 3 - mark.Length);
    }
    Decode(bytes, size);
}

bool TTrigramRecorder::Finish(std::int64_t total) {
    TDecoding& d = *fDecoding;
    if (!fTrusted || !(total == fState.Size || Ended())) {
        return false;
    }
    if (!d.Decoder) {
        // Fewer than three bytes: no mark, and no line of three units.
        const TMark mark = DetectMark(std::string_view(d.Head.data(), d.HeadSize));
        d.Decoder.emplace(mark.Encoding);
        d.Utf8 = false;
        d.Units.clear();
        d.Decoder->Decode(std::string_view(d.Head.data() + mark.Length, d.HeadSize - mark.Length),
                          d.Units);
        Units(d.Units.data(), d.Units.size());
    }
    d.Units.clear();
    fBits.resize(fMarks.size() / 64);
    if (d.Failed || !d.Decoder->Finish(d.Units)) {
        // Invalid UTF-8 after a mark: the search sees no text at all.
        std::fill(fBits.begin(), fBits.end(), 0);
    } else {
        if (!fEnded) {
            Units(d.Units.data(), d.Units.size());
        }
        PackMarks(fMarks.data(), fMarks.size(), fBits.data());
    }
    // Fold while the folded set stays within kMostSetFill, its bits counted before each fold: an
    // estimate from the first count would let a set whose halves overlap little past the bound.
    const auto fits = [](std::int64_t set, std::size_t words) {
        return static_cast<double>(set) <= kMostSetFill * static_cast<double>(words * 64);
    };
    std::int64_t set = 0;
    for (const std::uint64_t word : fBits) {
        set += BitsSet(word);
    }
    if (!fits(set, fBits.size())) {
        // Too many different trigrams for the largest set: the smallest set, every bit set,
        // sends every search to read the file.
        fLog2Bits = kMinLog2Bits;
        fBits.assign(1, ~std::uint64_t{0});
    }
    while (fLog2Bits > kMinLog2Bits) {
        const std::size_t half = fBits.size() / 2;
        std::int64_t folded = 0;
        for (std::size_t i = 0; i < half; ++i) {
            folded += BitsSet(fBits[i] | fBits[i + half]);
        }
        if (!fits(folded, half)) {
            break;
        }
        for (std::size_t i = 0; i < half; ++i) {
            fBits[i] |= fBits[i + half];
        }
        fBits.resize(half);
        --fLog2Bits;
    }
    fWhole = true;
    return true;
}

} // namespace engine
