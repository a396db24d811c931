// The fast answer to "does some line of this file hold the text": the file's bytes are searched
// as they are read, in one reused buffer, without decoding them or splitting them into lines.
// It reads through a function, so that the same scan serves files and bytes held in memory.
#pragma once

#include "engine/match/ByteSearch.h"
#include "engine/text/TextSource.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {

class TTextPattern;

// The text as the scan needs it, prepared once per search.
class TPreparedText {
public:
    // pattern: the text's compiled form in a mode other than Contains, or null.
    TPreparedText(const std::u16string& text, bool caseSensitive,
                  std::shared_ptr<const TTextPattern> pattern = nullptr);

    enum class EKind {
        Always,  // empty: every file holds it, unread
        Never,   // holds CR, LF or U+0000: no line can hold it
        Plain,   // holds U+FFFD or an unpaired surrogate: the decoded text must be searched
        Fast,    // the bytes can be searched
        Pattern, // a pattern: lines are matched, and bytes searched first for its literal
    };
    EKind Kind() const { return fKind; }

private:
    friend class TStreamScanner;
    EKind fKind = EKind::Fast;
    std::u16string fText;
    bool fCaseSensitive;
    std::optional<TByteFinder> fUtf8; // the text's UTF-8 bytes
    std::u16string fUnits;            // the text's code units, upper-cased when folding
    std::shared_ptr<const TTextPattern> fPattern;
};

// Not thread-safe: one scanner per thread; its buffers are reused from file to file.
class TStreamScanner {
public:
    static constexpr std::size_t kDefaultChunk = std::size_t{256} * 1024;
    explicit TStreamScanner(std::size_t chunkSize = kDefaultChunk);

    // Whether some line of the bytes that read gives holds the text, reading no further than
    // the answer needs and holding no more than a chunk. knownSize, when greater than 0, is the
    // size fstat gave: reading stops there instead of asking once more for the end. stop, when
    // set, is asked between lines, since one line of a slow pattern may take as long as many
    // chunks of a fast one; once it answers true the scan ends at once and answers false.
    bool Contains(const TPreparedText& text, const TReadFn& read, std::int64_t knownSize,
                  const std::function<bool()>* stop = nullptr);

private:
    bool ScanDecoded(const TPreparedText& text);
    bool ScanUtf8(const TPreparedText& text);
    bool ScanPatternLines(const TPreparedText& text);
    bool ScanUtf8Pattern(const TPreparedText& text);
    bool Stopping() const { return fStop != nullptr && *fStop && (*fStop)(); }

    std::size_t fChunk;
    TTextSource fSource;
    std::u16string fUnits;
    const std::function<bool()>* fStop = nullptr; // the file being scanned
};

} // namespace engine
