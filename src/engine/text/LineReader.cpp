/*
 * Cuts UTF-16 text that arrives in chunks into lines. FeedPieces does the cutting, and its flags
 * carry an open line or a trailing CR from one call to the next; FinishPieces must follow the last
 * chunk to close a line without a break. Feed, Finish and ReadLines put JoinPieces in front of the
 * same path to get whole lines, while ReadLinePieces drives it from a TTextSource.
 */
#include "engine/text/LineReader.h"

#include <algorithm>
#include <memory>

namespace engine {

namespace {

// Whole lines from pieces: a line that came in several pieces is joined in partial.
TOnLinePiece JoinPieces(const TOnLine& onLine, std::u16string& partial) {
    // Both captures are references, so onLine and partial must outlive the returned function.
    return [&onLine, &partial](std::u16string_view piece, bool end) {
        if (!end) {
            partial.append(piece);
            return true;
        }
        // FeedPieces never passes an empty unfinished piece, so an empty partial means the line
        // came whole and needs no copy.
        if (partial.empty()) {
            return onLine(piece);
        }
        partial.append(piece);
        const bool more = onLine(partial);
        partial.clear();
        return more;
    };
}

} // namespace

bool TLineSplitter::FeedPieces(std::u16string_view units, const TOnLinePiece& onPiece) {
    if (fEnded) {
        return false;
    }
    std::size_t pos = 0;
    // The CR that ended the last units has already ended its line: "a\r" then "\nb" gives "a" and
    // the start of "b", with no empty line between. Empty units leave the flag set.
    if (fSkipLf && !units.empty()) {
        if (units[0] == u'\n') {
            pos = 1;
        }
        fSkipLf = false;
    }
    const std::size_t size = units.size();
    while (pos < size) {
        std::size_t at = pos;
        // One test per unit for the common case: every break and the NUL are below U+000E.
        while (at < size && (units[at] > u'\r' ||
                             (units[at] != u'\r' && units[at] != u'\n' && units[at] != 0))) {
            ++at;
        }
        if (at == size) {
            fOpen = true;
            if (!onPiece(units.substr(pos), false)) {
                fEnded = true;
                return false;
            }
            break;
        }
        const std::u16string_view piece = units.substr(pos, at - pos);
        const char16_t stop = units[at];
        if (stop == 0) {
            fEnded = true;
            // "ab" before the zero is a last line, but a zero right after a break adds none.
            if (fOpen || !piece.empty()) {
                onPiece(piece, true);
            }
            fOpen = false;
            return false;
        }
        const bool more = onPiece(piece, true);
        fOpen = false;
        pos = at + 1;
        if (stop == u'\r') {
            if (pos == size) {
                fSkipLf = true;
            } else if (units[pos] == u'\n') {
                ++pos;
            }
        }
        if (!more) {
            fEnded = true;
            return false;
        }
    }
    return true;
}

// The closing piece is empty because the line's units have already been handed over. A second call
// does nothing.
void TLineSplitter::FinishPieces(const TOnLinePiece& onPiece) {
    if (!fEnded && fOpen) {
        onPiece({}, true);
    }
    fOpen = false;
    fEnded = true;
}

bool TLineSplitter::Feed(std::u16string_view units, const TOnLine& onLine) {
    return FeedPieces(units, JoinPieces(onLine, fPartial));
}

void TLineSplitter::Finish(const TOnLine& onLine) {
    FinishPieces(JoinPieces(onLine, fPartial));
    fPartial.clear();
}

bool ReadLinePieces(TTextSource& source, const TOnLinePiece& onPiece,
                    const std::atomic<bool>* stop) {
    TLineSplitter splitter;
    // A slow consumer may take long over each line of a chunk: the stop is asked at every line
    // too, and a stop there ends the reading like one between chunks.
    bool stopped = false;
    // A stop and a consumer that wants no more both return false; stopped tells them apart, since
    // only the latter goes on to Valid.
    const TOnLinePiece checked = [&](std::u16string_view piece, bool end) {
        if (stop->load(std::memory_order_relaxed)) {
            stopped = true;
            return false;
        }
        return onPiece(piece, end);
    };
    const TOnLinePiece& consumer = stop != nullptr ? checked : onPiece;
    std::u16string units;
    while (source.NextUnits(units)) {
        bool wanted = splitter.FeedPieces(units, consumer);
        // Must come before the next NextUnits, which would return false and leave the last line
        // open.
        if (wanted && source.Ended()) {
            splitter.FinishPieces(consumer);
        }
        units.clear();
        if (stopped || (stop != nullptr && stop->load(std::memory_order_relaxed))) {
            return true;
        }
        if (!wanted) {
            break;
        }
    }
    return source.Valid(stop);
}

bool ReadLinePieces(const TReadFn& read, std::size_t chunkSize, const TOnLinePiece& onPiece,
                    const std::atomic<bool>* stop) {
    TTextSource source(chunkSize);
    source.Open(read);
    return ReadLinePieces(source, onPiece, stop);
}

bool ReadLines(const TReadFn& read, std::size_t chunkSize, const TOnLine& onLine,
               const std::atomic<bool>* stop) {
    std::u16string partial;
    return ReadLinePieces(read, chunkSize, JoinPieces(onLine, partial), stop);
}

} // namespace engine
