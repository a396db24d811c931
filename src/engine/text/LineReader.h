// The line rule for text that arrives in pieces, and a file read as lines chunk by chunk, so that
// no reader ever holds more of a file than one chunk and the line being read.
#pragma once

#include "engine/text/TextSource.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

// Gets each line in file order; returns false when it wants no more lines.
using TOnLine = std::function<bool(std::u16string_view line)>;

// Gets each line's units in file order, in as many pieces as the reading cut it into, the last
// with end true (an empty one when the line ended right after a piece); returns false when it
// wants no more lines. A line of any length thus passes without being held anywhere whole.
using TOnLinePiece = std::function<bool(std::u16string_view piece, bool end)>;

// A line ends at CR, at LF or at CR LF; LF CR is two breaks. The text ends at its first U+0000,
// and a break at its very end adds no empty last line.
class TLineSplitter {
public:
    // Hands every line that units complete to onLine. False once the text has ended at a U+0000
    // or onLine wants no more lines: later units are then ignored.
    bool Feed(std::u16string_view units, const TOnLine& onLine);
    // The text has ended: hands over the last line unless it is empty.
    void Finish(const TOnLine& onLine);

    // The same, line by line in pieces: each piece is a part of units, and nothing is held.
    bool FeedPieces(std::u16string_view units, const TOnLinePiece& onPiece);
    void FinishPieces(const TOnLinePiece& onPiece);

private:
    std::u16string fPartial; // whole lines only: the start of a line the units so far do not end
    bool fOpen = false;      // a piece of the current line has been handed over
    bool fSkipLf = false;    // the last unit was a CR, so a LF next belongs to its break
    bool fEnded = false;
};

// Reads the bytes that read gives as lines, in chunks of chunkSize bytes, through a TTextSource
// and a TLineSplitter. Reading ends as soon as onLine wants no more lines or the text
// ends, except after a UTF-8 mark, where one fault anywhere empties the whole text: such a file
// is read to its end, and false then says that it proved invalid, so that the lines already
// handed over do not count. A stop raised meanwhile ends the reading at the next line or chunk,
// and the lines handed over are then only a part.
bool ReadLines(const TReadFn& read, std::size_t chunkSize, const TOnLine& onLine,
               const std::atomic<bool>* stop);

// ReadLines with each line handed over in pieces: a line longer than a chunk is never held.
bool ReadLinePieces(const TReadFn& read, std::size_t chunkSize, const TOnLinePiece& onPiece,
                    const std::atomic<bool>* stop);

// The same from a source already opened, in whatever format it chose or was given.
bool ReadLinePieces(TTextSource& source, const TOnLinePiece& onPiece,
                    const std::atomic<bool>* stop);

} // namespace engine
