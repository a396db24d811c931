#include "engine/index/ContentIndex.h"

#include "engine/index/IndexFormat.h"
#include "engine/index/TrigramBits.h"
#include "engine/match/Pattern.h"
#include "engine/text/TextSource.h"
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

// ---- The text's trigrams ----

// Adds the hashes of units' trigrams to hashes; units too short to give one, or that no line
// can hold, add none.
void AddTrigrams(std::u16string_view units, std::vector<std::uint32_t>& hashes) {
    if (units.size() < 3 ||
        units.find_first_of(std::u16string_view(u"\r\n\0", 3)) != std::u16string::npos) {
        return;
    }
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        key = ((key << 16) | platform::unicode::UpperAscii(units[i])) & kTrigramKeyMask;
        if (i >= 2) {
            hashes.push_back(TrigramHash(key));
        }
    }
}

} // namespace

std::optional<std::vector<std::uint32_t>> IndexQuery(const std::u16string& text,
                                                     const TTextPattern* pattern) {
    std::vector<std::uint32_t> hashes;
    if (pattern != nullptr && pattern->Mode() == ETextMode::AllWords) {
        // A matching file holds every word that is not excluded, each within a line, and so the
        // trigrams of them all.
        for (const TTextPattern::TWordRule& word : pattern->Words()) {
            if (!word.Word.Excluded) {
                AddTrigrams(word.Word.Text, hashes);
            }
        }
    } else if (pattern != nullptr) {
        std::u16string units;
        platform::unicode::DecodeUtf8(pattern->RequiredLiteral(), units, false);
        AddTrigrams(units, hashes);
    } else {
        AddTrigrams(text, hashes);
    }
    if (hashes.empty()) {
        return std::nullopt;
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

// The file's bytes reach the recorder as the matcher reads them; they become text by the rules
// every reader of a text follows (TTextFeed).
struct TTrigramRecorder::TDecoding {
    std::array<char, 3> Head{};
    std::size_t HeadSize = 0;
    bool Started = false; // the head is complete, or the bytes ended before it was
    TTextFeed Feed;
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

bool TTrigramRecorder::TakeRoom(std::int64_t bytes) {
    if (fRoom == nullptr) {
        return true;
    }
    std::int64_t left = fRoom->load(std::memory_order_relaxed);
    while (left >= bytes) {
        if (fRoom->compare_exchange_weak(left, left - bytes, std::memory_order_relaxed)) {
            fReserved = bytes;
            return true;
        }
    }
    return false;
}

void TTrigramRecorder::GiveBackRoom(std::int64_t bytes) {
    if (fRoom != nullptr && bytes > 0) {
        fRoom->fetch_add(bytes, std::memory_order_relaxed);
    }
    fReserved = 0;
}

void TTrigramRecorder::Arm() {
    // A record the last file left unfinished (stopped, or its reading failed) keeps no room.
    GiveBackRoom(fReserved);
    fRefused = false;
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
    d.Started = false;
    d.Feed = {};
    d.MayHold = false;
    fKey = 0;
    fEnded = false;
    fLog2Bits = StartLog2Bits(fState.Size);
    // Finish only folds the set smaller: its size now bounds the record's.
    if (!TakeRoom(static_cast<std::int64_t>(index_format::entry::kSize +
                                            (std::size_t{1} << (fLog2Bits - 3))))) {
        fTrusted = false;
        fRefused = true;
        return;
    }
    fMarks.assign(std::size_t{1} << fLog2Bits, 0);
}

bool TTrigramRecorder::Ended() const {
    const TTextFeed& feed = fDecoding->Feed;
    return !fTrusted || feed.Invalid() || (fEnded && !feed.Format().Strict());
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

// The units of UTF-8 text, with runs of ASCII taken as they stand whenever the decoder holds
// nothing: an ASCII byte is never part of a longer sequence, so passing the decoder the first
// ASCII byte after other bytes settles whatever it holds.
void TTrigramRecorder::Utf8(const char* bytes, std::size_t size) {
    TDecoding& d = *fDecoding;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    while (i < size) {
        if (d.MayHold) {
            std::size_t ascii = i;
            while (ascii < size && data[ascii] >= 0x80) {
                ++ascii;
            }
            const std::size_t to = ascii < size ? ascii + 1 : size;
            d.Units.clear();
            d.Feed.Decode(std::string_view(bytes + i, to - i), false, d.Units);
            Units(d.Units.data(), d.Units.size());
            d.MayHold = ascii >= size;
            i = to;
        } else {
            i += Bytes(data + i, size - i);
            d.MayHold = i < size;
        }
    }
}

// Bytes after the mark, in order.
void TTrigramRecorder::Decode(const char* bytes, std::size_t size) {
    TDecoding& d = *fDecoding;
    if (Ended()) {
        return;
    }
    const std::string_view text = d.Feed.Take(std::string_view(bytes, size));
    if (fEnded) {
        return; // only the validation of the rest after a mark was wanted
    }
    if (d.Feed.Format().Utf8()) {
        Utf8(text.data(), text.size());
    } else {
        d.Units.clear();
        d.Feed.Decode(text, false, d.Units);
        Units(d.Units.data(), d.Units.size());
    }
    if (d.Feed.Ended()) {
        // What the decoder holds becomes units before the end.
        d.Units.clear();
        d.Feed.Decode({}, true, d.Units);
        Units(d.Units.data(), d.Units.size());
        fEnded = true;
    }
}

void TTrigramRecorder::Feed(const char* bytes, std::size_t size) {
    if (!fTrusted) {
        return;
    }
    TDecoding& d = *fDecoding;
    if (!d.Started) {
        const std::size_t take = std::min(size, 3 - d.HeadSize);
        std::memcpy(d.Head.data() + d.HeadSize, bytes, take);
        d.HeadSize += take;
        bytes += take;
        size -= take;
        if (d.HeadSize < 3) {
            return;
        }
        Start();
    }
    Decode(bytes, size);
}

// The head is complete, or the bytes ended before it was.
void TTrigramRecorder::Start() {
    TDecoding& d = *fDecoding;
    d.Started = true;
    d.Feed.Start(std::string_view(d.Head.data(), d.HeadSize));
    const std::size_t mark = d.Feed.Format().MarkLength;
    Decode(d.Head.data() + mark, d.HeadSize - mark);
}

bool TTrigramRecorder::Finish(std::int64_t total) {
    TDecoding& d = *fDecoding;
    if (!fTrusted || !(total == fState.Size || Ended())) {
        GiveBackRoom(fReserved);
        return false;
    }
    if (!d.Started) {
        Start();
    }
    if (!fEnded) {
        d.Units.clear();
        d.Feed.Decode({}, true, d.Units);
        Units(d.Units.data(), d.Units.size());
    }
    fBits.resize(fMarks.size() / 64);
    if (!d.Feed.Valid()) {
        // Invalid UTF-8 after a mark: the search sees no text at all.
        std::fill(fBits.begin(), fBits.end(), 0);
    } else {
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
    GiveBackRoom(fReserved -
                 static_cast<std::int64_t>(index_format::entry::kSize + fBits.size() * 8));
    fWhole = true;
    return true;
}

} // namespace engine
