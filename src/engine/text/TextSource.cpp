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
        // The first buffer has nothing to keep, and no address to copy from.
        if (keep > 0) {
            std::memcpy(grown.get(), fBuffer.get() + keepFrom, keep);
        }
        fBuffer = std::move(grown);
        fCapacity = capacity;
    } else if (keepFrom != 0) {
        std::memmove(fBuffer.get(), fBuffer.get() + keepFrom, keep);
    }
}

void TTextFeed::Start(std::string_view head, const TTextOptions& options) {
    if (options.Fixed) {
        fFormat = {*options.Fixed, 0};
    } else {
        const TMark mark = DetectMark(head.substr(0, 3));
        fFormat = {mark.Encoding, mark.Length};
    }
    // Units are decoded leniently: after a mark, valid bytes decode alike either way, and the
    // validator alone decides whether they are valid.
    fDecoder = TTextDecoder(fFormat.Strict() ? EEncoding::Utf8 : fFormat.Encoding);
    fValidator = {};
    fEnded = false;
    fInvalid = false;
}

// A zero byte is never part of another character's bytes, so ending the text before it gives
// exactly the units that decoding everything and ending at U+0000 would.
std::string_view TTextFeed::Take(std::string_view bytes) {
    if (!fFormat.Utf8()) {
        return fEnded ? std::string_view() : bytes;
    }
    if (fFormat.Strict() && !fInvalid &&
        !fValidator.Feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())) {
        fInvalid = true;
        fEnded = true;
    }
    if (fEnded) {
        return {};
    }
    const std::size_t zero = bytes.find('\0');
    if (zero != std::string_view::npos) {
        fEnded = true;
        return bytes.substr(0, zero);
    }
    return bytes;
}

void TTextFeed::Decode(std::string_view text, bool last, std::u16string& out) {
    const std::size_t fresh = out.size();
    fDecoder.Decode(text, out);
    if (!fFormat.Utf8()) {
        // UTF-16 ends at its first U+0000 unit, wherever its bytes stood.
        const std::size_t zero = out.find(u'\0', fresh);
        if (zero != std::u16string::npos) {
            out.resize(zero);
            fEnded = true;
            return;
        }
    }
    if (last) {
        fDecoder.Finish(out);
    }
}

void TTextSource::Open(const TReadFn& read, std::int64_t knownSize, const TTextOptions& options) {
    fRead = &read;
    fKnownSize = knownSize;
    fTotal = 0;
    fBytesEnded = false;
    fTextEnded = false;
    Reserve(fChunk, 0, 0);
    std::size_t have = 0;
    // The first read asks for a whole chunk: a mark costs no read of its own.
    while (!options.Fixed && have < 3) {
        const std::size_t got = ReadRaw(fBuffer.get() + have, fChunk - have);
        if (got == 0) {
            break;
        }
        have += got;
    }
    fFeed.Start(std::string_view(fBuffer.get(), have), options);
    fPendingAt = fFeed.Format().MarkLength;
    fPending = std::max(have, fPendingAt);
    fPending =
        fPendingAt +
        fFeed.Take(std::string_view(fBuffer.get() + fPendingAt, fPending - fPendingAt)).size();
    fHasPending = true;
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
        const std::size_t got = ReadRaw(fBuffer.get() + keep, fChunk);
        fViewStart = 0;
        fViewEnd = keep + fFeed.Take(std::string_view(fBuffer.get() + keep, got)).size();
    }
    fTextEnded = fFeed.Ended() || fBytesEnded;
    view = std::string_view(fBuffer.get() + fViewStart, fViewEnd - fViewStart);
    return true;
}

bool TTextSource::NextUnits(std::u16string& out) {
    std::string_view text;
    if (!NextBytes(0, text)) {
        return false;
    }
    fFeed.Decode(text, fTextEnded, out);
    fTextEnded = fTextEnded || fFeed.Ended();
    return true;
}

bool TTextSource::Valid(const std::atomic<bool>* stop) {
    while (Format().Strict() && !fFeed.Invalid() && !fBytesEnded) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
            return true;
        }
        Reserve(fChunk, 0, 0);
        const std::size_t got = ReadRaw(fBuffer.get(), fChunk);
        fFeed.Take(std::string_view(fBuffer.get(), got));
    }
    return fFeed.Valid();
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
