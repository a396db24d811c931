#include "engine/text/StreamScan.h"

#include "engine/match/Pattern.h"
#include "engine/match/TextSearch.h"
#include "engine/text/LineReader.h"
#include "engine/text/TextSource.h"
#include "platform/Unicode.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace engine {

TPreparedText::TPreparedText(const std::u16string& text, bool caseSensitive,
                             std::shared_ptr<const TTextPattern> pattern)
    : fText(text), fCaseSensitive(caseSensitive), fPattern(std::move(pattern)) {
    if (text.empty()) {
        fKind = EKind::Always;
        return;
    }
    if (fPattern) {
        fKind = EKind::Pattern;
        if (!fPattern->RequiredLiteral().empty()) {
            fUtf8.emplace(fPattern->RequiredLiteral(), fPattern->LiteralFolds());
        }
        return;
    }
    if (text.find_first_of(std::u16string_view(u"\r\n\0", 3)) != std::u16string::npos) {
        fKind = EKind::Never;
        return;
    }
    // U+FFFD may stand for invalid bytes, and the UTF-8 decoder never yields a lone surrogate:
    // for those texts the bytes and the decoded text differ, and only the latter counts.
    fUnits = caseSensitive ? text : UpperCaseAscii(text);
    std::optional<std::string> bytes = platform::unicode::Utf16ToUtf8Exact(text);
    if (text.find(u'\uFFFD') != std::u16string::npos || !bytes) {
        fKind = EKind::Plain;
        return;
    }
    fUtf8.emplace(std::move(*bytes), !caseSensitive);
}

TStreamScanner::TStreamScanner(std::size_t chunkSize)
    : fChunk(std::max<std::size_t>(chunkSize, 4)), fSource(fChunk) {}

bool TStreamScanner::Contains(const TPreparedText& text, const TReadFn& read,
                              std::int64_t knownSize, const std::function<bool()>* stop) {
    fStop = stop;
    switch (text.fKind) {
    case TPreparedText::EKind::Always:
        return true;
    case TPreparedText::EKind::Never:
        return false;
    case TPreparedText::EKind::Plain:
    case TPreparedText::EKind::Fast:
    case TPreparedText::EKind::Pattern:
        break;
    }
    fSource.Open(read, knownSize);
    const bool utf8 = fSource.Format().Utf8();
    if (text.fKind == TPreparedText::EKind::Pattern) {
        return utf8 && text.fUtf8 ? ScanUtf8Pattern(text) : ScanPatternLines(text);
    }
    return text.fKind == TPreparedText::EKind::Fast && utf8 ? ScanUtf8(text) : ScanDecoded(text);
}

// A text that needs decoding, or a file in UTF-16: the units are searched as they are decoded,
// folded as they are formed. The text holds no break, so a match in the stream of units is a match
// within one line.
bool TStreamScanner::ScanDecoded(const TPreparedText& text) {
    const std::u16string_view pattern = text.fUnits;
    const bool fold = !text.fCaseSensitive;
    fUnits.clear();
    for (;;) {
        const std::size_t fresh = fUnits.size();
        if (!fSource.NextUnits(fUnits)) {
            return false;
        }
        auto* units = fUnits.data();
        if (fold) {
            platform::unicode::UpperAsciiInPlace(units + fresh, fUnits.size() - fresh);
        }
        if (std::u16string_view(fUnits).find(pattern) != std::u16string_view::npos) {
            // A match after a mark counts only once the rest of the file proves valid.
            return fSource.Valid();
        }
        // Units that may begin a match completed by the next read.
        const std::size_t keep = std::min(pattern.size() - 1, fUnits.size());
        fUnits.erase(0, fUnits.size() - keep);
    }
}

// UTF-8 text is searched as the bytes it is read as; a match counts at once, or after a mark only
// once the rest of the file proves valid.
bool TStreamScanner::ScanUtf8(const TPreparedText& text) {
    const TByteFinder& finder = *text.fUtf8;
    std::string_view bytes;
    std::size_t keep = 0; // bytes that may begin a match completed by the next read
    while (fSource.NextBytes(keep, bytes)) {
        const std::size_t hit =
            finder.Find(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        if (hit != TByteFinder::npos) {
            return fSource.Valid();
        }
        keep = std::min(finder.Size() - 1, bytes.size());
    }
    return false;
}

// A pattern without a literal, or a file in UTF-16: every line is decoded and matched, exactly
// as the preview reads it. A line that comes in one piece is matched whole; a longer one is
// matched as it comes, a stretch at a time, so that it is never held whole for its own sake.
bool TStreamScanner::ScanPatternLines(const TPreparedText& text) {
    const TTextPattern& pattern = *text.fPattern;
    TPatternPieces pieces(pattern, fChunk, TPatternPieces::EFull::Hold);
    bool inLine = false; // pieces of the line being read have been added
    bool found = false;
    const bool valid = ReadLinePieces(
        fSource,
        [&](std::u16string_view piece, bool end) {
            if (Stopping()) {
                return false;
            }
            if (end && !inLine) {
                found = pattern.Matches(piece);
            } else {
                found = pieces.Add(piece, !end).has_value();
                inLine = !end;
                if (end) {
                    pieces.NextLine();
                }
            }
            return !found;
        },
        nullptr);
    return found && valid;
}

namespace {

// The end of the last line break in [from, to), or from when there is none.
std::size_t AfterLastBreak(const char* bytes, std::size_t from, std::size_t to) {
    for (std::size_t i = to; i > from; --i) {
        if (bytes[i - 1] == '\n' || bytes[i - 1] == '\r') {
            return i;
        }
    }
    return from;
}

} // namespace

// UTF-8 and a pattern with a required literal: the bytes are searched for the literal, and only
// a line that holds it is decoded and matched. Line breaks and the zero that ends the text are
// single bytes that no other character's bytes contain, and a character's bytes decode to it
// wherever they stand, so the lines looked at are exactly those of the decoded text that hold
// the literal, and no other line can match.
bool TStreamScanner::ScanUtf8Pattern(const TPreparedText& text) {
    const TTextPattern& pattern = *text.fPattern;
    const TByteFinder& finder = *text.fUtf8;
    std::string_view bytes;
    std::size_t keep = 0; // the bytes of the line not yet ended, from the last view
    std::u16string line;
    // A line longer than a few chunks is not kept until it ends: it is decoded and matched as it
    // comes, whether or not it holds the literal.
    const std::size_t longLine = 4 * fChunk;
    std::optional<TPatternPieces> pieces; // the long line being read, if any
    TTextDecoder decoder(EEncoding::Utf8);
    while (fSource.NextBytes(keep, bytes)) {
        const bool last = fSource.Ended();
        const std::size_t fresh = keep; // the bytes from here on are new since the last pass
        std::size_t lineStart = 0;      // every line before it has been looked at
        bool found = false;
        if (pieces) {
            // Nothing was kept: the view starts where the long line's decoding got to.
            const std::size_t stop = std::min(bytes.find_first_of("\r\n"), bytes.size());
            const bool lineEnds = stop < bytes.size() || last;
            line.clear();
            decoder.Decode(bytes.substr(0, stop), line);
            if (lineEnds) {
                decoder.Finish(line);
            }
            found = pieces->Add(line, !lineEnds).has_value();
            lineStart = stop;
            if (lineEnds) {
                pieces.reset();
            }
        }
        if (!found) {
            // Lines are looked at once they have ended; the bytes kept hold no break.
            const std::size_t newFrom = std::max(lineStart, fresh);
            std::size_t complete = bytes.size();
            if (!last) {
                complete = AfterLastBreak(bytes.data(), newFrom, bytes.size());
                complete = complete == newFrom ? lineStart : complete;
            }
            const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
            std::size_t from = lineStart;
            while (from < complete && !found) {
                if (Stopping()) {
                    return false;
                }
                std::size_t hit = finder.Find(data + from, complete - from);
                if (hit == TByteFinder::npos) {
                    break;
                }
                hit += from;
                const std::size_t start = AfterLastBreak(bytes.data(), from, hit);
                std::size_t end = hit + finder.Size();
                while (end < complete && bytes[end] != '\n' && bytes[end] != '\r') {
                    ++end;
                }
                line.clear();
                platform::unicode::DecodeUtf8(bytes.substr(start, end - start), line, false);
                found = pattern.Matches(line);
                from = end;
            }
            lineStart = complete;
            if (!found && !last && bytes.size() - lineStart > longLine) {
                pieces.emplace(pattern, fChunk, TPatternPieces::EFull::Hold);
                decoder = TTextDecoder(EEncoding::Utf8);
                line.clear();
                decoder.Decode(bytes.substr(lineStart), line);
                found = pieces->Add(line, true).has_value();
                lineStart = bytes.size();
            }
        }
        // A match after a mark counts only once the rest of the file proves valid.
        if (found) {
            return fSource.Valid();
        }
        keep = bytes.size() - lineStart;
    }
    return false;
}

} // namespace engine
