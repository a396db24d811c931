// The one place where bytes become text: the byte-order mark and the encoding it chooses, the end
// of the text at its first zero, and the rule that UTF-8 after a mark must be valid throughout or
// is no text at all. The matcher's scans and the line reader (and through it the preview) read a
// file only through a TTextSource; a text known to be in one encoding, such as a document's
// extracted text, is one more source, opened with that encoding fixed.
#pragma once

#include "engine/text/TextDecoder.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// How the bytes of one text are decoded.
struct TTextFormat {
    EEncoding Encoding = EEncoding::Utf8;
    std::size_t MarkLength = 0; // the bytes of the mark, which are not part of the text

    bool Utf8() const { return Encoding == EEncoding::Utf8 || Encoding == EEncoding::Utf8Strict; }
    bool Strict() const { return Encoding == EEncoding::Utf8Strict; }
};

struct TTextOptions {
    // Set for a text whose encoding is known: no mark is looked for.
    std::optional<EEncoding> Fixed;
};

// A document's text is read as one text whose lines fall into parts (its pages, an archive's
// members), each told by a label; a plain file is one part without one. The readers count lines
// in the whole text, so that a document needs no reader of its own; only what is shown of a line
// is told by its part.
struct TTextPart {
    int FirstLine = 1;    // counted in the whole text from 1
    std::u16string Label; // "Page 3", "notes/todo.txt"
};

// The part that line (of the whole text, from 1) is in, or null before the first part, and the
// line's number within it, from 1. parts are in the order of their first lines.
std::pair<const TTextPart*, int> PartOfLine(const std::vector<TTextPart>& parts, int line);

// A text read chunk by chunk, either as bytes (UTF-8 only, for the scans that search bytes) or
// as units; a source holds no more than one chunk and the bytes its reader asks it to keep, and
// its buffers are reused from text to text. Not thread-safe: one source per thread.
class TTextSource {
public:
    explicit TTextSource(std::size_t chunkSize);

    // Starts a text: reads its first bytes through read and chooses its format. knownSize, when
    // greater than 0, is where the bytes end, so that no read is spent on finding the end.
    void Open(const TReadFn& read, std::int64_t knownSize = 0, const TTextOptions& options = {});
    const TTextFormat& Format() const { return fFormat; }

    // UTF-8 formats: view becomes the last keep bytes of the previous view followed by the next
    // bytes of the text (up to a chunk; none once they have run out). False, with view unset,
    // once the last view has been given. The text ends before its first zero byte.
    bool NextBytes(std::size_t keep, std::string_view& view);

    // Any format: appends the units of the next chunk of the text to out (possibly none, when
    // the chunk only began a sequence). False, appending nothing, once the text has ended.
    bool NextUnits(std::u16string& out);

    // The last view or units given end the text.
    bool Ended() const { return fTextEnded; }

    // Whether the text counts: after a UTF-8 mark every byte must be valid, so the rest is read
    // to its end to tell. A stop raised meanwhile ends that reading, and the text is then taken
    // as valid: its answer is set aside anyway.
    bool Valid(const std::atomic<bool>* stop = nullptr);

private:
    std::size_t ReadRaw(char* to, std::size_t size);
    void Accept(std::size_t from, std::size_t& to);
    void Reserve(std::size_t size, std::size_t keepFrom, std::size_t keep);

    std::size_t fChunk;
    std::unique_ptr<char[]> fBuffer; // left uninitialised: every byte is read before it is used
    std::size_t fCapacity = 0;
    std::size_t fViewStart = 0; // the last view given, in fBuffer
    std::size_t fViewEnd = 0;
    std::size_t fPendingAt = 0; // the first chunk's text, read by Open, until it is given
    std::size_t fPending = 0;
    bool fHasPending = false;
    TTextFormat fFormat;
    TTextDecoder fDecoder{EEncoding::Utf8};
    platform::unicode::TUtf8Validator fValidator;
    const TReadFn* fRead = nullptr;
    std::int64_t fKnownSize = 0;
    std::int64_t fTotal = 0;
    bool fBytesEnded = false; // no byte is left to read
    bool fCut = false;        // the text ended before the bytes: at a zero, or at a fault
    bool fTextEnded = false;  // the last of the text has been given
    bool fInvalid = false;    // UTF-8 after a mark proved invalid
};

} // namespace engine
