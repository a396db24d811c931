#include "engine/text/TextSource.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace engine {

TTextSource::TTextSource(std::size_t chunkSize) : fChunk(std::max<std::size_t>(chunkSize, 4)) {}

std::size_t TTextSource::ReadRaw(char* to, std::size_t size) {
    if (fBytesEnded) {
        return 0;
    }
    const std::size_t got = (*fRead)(to, size);
    fTotal += static_cast<std::int64_t>(got);
    if (got == 0 || (fKnownSize > 0 && fTotal >= fKnownSize)) {
        fBytesEnded = true;
    }
    return got;
}

// Room for size bytes, the first keep of them the keep bytes now at keepFrom.
void TTextSource::Reserve(std::size_t size, std::size_t keepFrom, std::size_t keep) {
    if (fCapacity < size) {
        const std::size_t capacity = std::max(size, fCapacity + fCapacity / 2);
        auto grown = std::make_unique_for_overwrite<char[]>(capacity);
        std::memcpy(grown.get(), fBuffer.get() + keepFrom, keep);
        fBuffer = std::move(grown);
        fCapacity = capacity;
    } else if (keepFrom != 0) {
        std::memmove(fBuffer.get(), fBuffer.get() + keepFrom, keep);
    }
}

// Fresh raw bytes [from, to) of a UTF-8 text become text bytes: after a mark all of them are
// validated, the zero included and what follows it; the text then ends before its first zero,
// or before the bytes of a fault. A zero byte is never part of another character's bytes, so
// cutting there gives exactly the units that decoding everything and ending at U+0000 would.
void TTextSource::Accept(std::size_t from, std::size_t& to) {
    if (!fFormat.Utf8() || fTextEnded) {
        return;
    }
    char* const bytes = fBuffer.get();
    if (fFormat.Strict() &&
        !fValidator.Feed(reinterpret_cast<const unsigned char*>(bytes + from), to - from)) {
        fInvalid = true;
        fCut = true;
        to = from;
        return;
    }
    const void* zero = std::memchr(bytes + from, 0, to - from);
    if (zero != nullptr) {
        fCut = true;
        to = static_cast<std::size_t>(static_cast<const char*>(zero) - bytes);
    }
}

void TTextSource::Open(const TReadFn& read, std::int64_t knownSize, const TTextOptions& options) {
    fRead = &read;
    fKnownSize = knownSize;
    fTotal = 0;
    fBytesEnded = false;
    fTextEnded = false;
    fCut = false;
    fInvalid = false;
    fValidator = {};
    Reserve(fChunk, 0, 0);
    std::size_t have = 0;
    if (options.Fixed) {
        fFormat = {*options.Fixed, 0};
    } else {
        // The first read asks for a whole chunk: a mark costs no read of its own.
        while (have < 3) {
            const std::size_t got = ReadRaw(fBuffer.get() + have, fChunk - have);
            if (got == 0) {
                break;
            }
            have += got;
        }
        const TMark mark =
            DetectMark(std::string_view(fBuffer.get(), std::min<std::size_t>(have, 3)));
        fFormat = {mark.Encoding, mark.Length};
    }
    // Units are decoded leniently: after a mark, valid bytes decode alike either way, and the
    // validator alone decides whether they are valid.
    fDecoder = TTextDecoder(fFormat.Strict() ? EEncoding::Utf8 : fFormat.Encoding);
    fPendingAt = fFormat.MarkLength;
    fPending = std::max(have, fPendingAt);
    fHasPending = true;
    Accept(fPendingAt, fPending);
    fViewStart = fPendingAt;
    fViewEnd = fPendingAt;
}

bool TTextSource::NextBytes(std::size_t keep, std::string_view& view) {
    if (fTextEnded) {
        return false;
    }
    if (fHasPending) {
        fHasPending = false;
        fViewStart = fPendingAt;
        fViewEnd = fPending;
    } else {
        keep = std::min(keep, fViewEnd - fViewStart);
        Reserve(keep + fChunk, fViewEnd - keep, keep);
        std::size_t end = keep + ReadRaw(fBuffer.get() + keep, fChunk);
        Accept(keep, end);
        fViewStart = 0;
        fViewEnd = end;
    }
    fTextEnded = fCut || fBytesEnded;
    view = std::string_view(fBuffer.get() + fViewStart, fViewEnd - fViewStart);
    return true;
}

bool TTextSource::NextUnits(std::u16string& out) {
    std::string_view bytes;
    if (!NextBytes(0, bytes)) {
        return false;
    }
    const std::size_t fresh = out.size();
    fDecoder.Decode(bytes, out);
    if (!fFormat.Utf8()) {
        // UTF-16 ends at its first U+0000 unit, wherever its bytes stood.
        const std::size_t zero = out.find(u'\0', fresh);
        if (zero != std::u16string::npos) {
            out.resize(zero);
            fTextEnded = true;
            return true;
        }
    }
    if (fTextEnded) {
        fDecoder.Finish(out);
    }
    return true;
}

bool TTextSource::Valid(const std::atomic<bool>* stop) {
    if (!fFormat.Strict()) {
        return true;
    }
    while (!fInvalid && !fBytesEnded) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
            return true;
        }
        Reserve(fChunk, 0, 0);
        const std::size_t got = ReadRaw(fBuffer.get(), fChunk);
        fInvalid = !fValidator.Feed(reinterpret_cast<const unsigned char*>(fBuffer.get()), got);
    }
    return !fInvalid && fValidator.Finish();
}

std::pair<const TTextPart*, int> PartOfLine(const std::vector<TTextPart>& parts, int line) {
    const auto after =
        std::upper_bound(parts.begin(), parts.end(), line,
                         [](int wanted, const TTextPart& part) { return wanted < part.FirstLine; });
    if (after == parts.begin()) {
        return {nullptr, line};
    }
    const TTextPart& part = *std::prev(after);
    return {&part, line - part.FirstLine + 1};
}

} // namespace engine
