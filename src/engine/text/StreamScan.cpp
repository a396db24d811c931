#include "engine/text/StreamScan.h"

#include "engine/match/Pattern.h"
#include "engine/match/TextSearch.h"
#include "engine/text/LineReader.h"
#include "engine/text/TextDecoder.h"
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
    : fChunk(std::max<std::size_t>(chunkSize, 4)) {}

std::size_t TStreamScanner::ReadMore(std::size_t at, std::size_t size) {
    return ReadInto(fBuffer.get() + at, size);
}

std::size_t TStreamScanner::ReadInto(char* to, std::size_t size) {
    if (fEnd) {
        return 0;
    }
    const std::size_t got = (*fRead)(to, size);
    fTotal += static_cast<std::int64_t>(got);
    if (got == 0 || (fKnownSize > 0 && fTotal >= fKnownSize)) {
        fEnd = true;
    }
    return got;
}

bool TStreamScanner::Contains(const TPreparedText& text, const TReadFn& read,
                              std::int64_t knownSize, const std::function<bool()>* stop) {
    fRead = &read;
    fStop = stop;
    fKnownSize = knownSize;
    fTotal = 0;
    fEnd = false;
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
    const std::size_t pattern = text.fUtf8 ? text.fUtf8->Size() : 0;
    const std::size_t need = fChunk + std::max(pattern, 2 * text.fUnits.size()) + 8;
    if (fCapacity < need) {
        fBuffer = std::make_unique_for_overwrite<char[]>(need);
        fCapacity = need;
    }
    std::size_t have = 0;
    const TMark mark = ReadMark([this](char* to, std::size_t size) { return ReadInto(to, size); },
                                fBuffer.get(), fChunk, have);
    const bool utf8 = mark.Encoding == EEncoding::Utf8 || mark.Encoding == EEncoding::Utf8Strict;
    if (text.fKind == TPreparedText::EKind::Pattern) {
        return utf8 && text.fUtf8 ? ScanUtf8Pattern(text, have, mark)
                                  : ScanPatternLines(text, have);
    }
    return text.fKind == TPreparedText::EKind::Fast && utf8 ? ScanUtf8(text, have, mark)
                                                            : ScanDecoded(text, have, mark);
}

// A text that needs decoding, or a file in UTF-16: the units are searched as they are decoded,
// folded as they are formed. The text holds no break, so a match in the stream of units is a match
// within one line.
bool TStreamScanner::ScanDecoded(const TPreparedText& text, std::size_t have, TMark mark) {
    const std::u16string_view pattern = text.fUnits;
    const bool fold = !text.fCaseSensitive;
    const bool strict = mark.Encoding == EEncoding::Utf8Strict;
    TTextDecoder decoder(mark.Encoding);
    fUnits.clear();
    std::size_t from = mark.Length;
    bool end = fEnd;
    bool searching = true;
    bool found = false;
    for (;;) {
        const std::size_t fresh = fUnits.size();
        if (!decoder.Decode(std::string_view(fBuffer.get() + from, have - from), fUnits) ||
            (end && !decoder.Finish(fUnits))) {
            return false;
        }
        if (searching) {
            auto* units = fUnits.data();
            if (fold) {
                platform::unicode::UpperAsciiInPlace(units + fresh, fUnits.size() - fresh);
            }
            const std::size_t nul = fUnits.find(u'\0', fresh);
            const std::size_t stop = nul == std::u16string::npos ? fUnits.size() : nul;
            found = std::u16string_view(units, stop).find(pattern) != std::u16string_view::npos;
            searching = !found && nul == std::u16string::npos;
            // A match after a mark counts only once the rest of the file proves valid.
            if (!searching && !(strict && found)) {
                return found;
            }
            // Units that may begin a match completed by the next read.
            const std::size_t keep = searching ? std::min(pattern.size() - 1, stop) : 0;
            fUnits.erase(0, fUnits.size() - keep);
        } else {
            fUnits.clear();
        }
        if (end) {
            return found;
        }
        have = ReadMore(0, fChunk);
        end = fEnd;
        from = 0;
    }
}

// Lenient input ends at its first zero byte, so the scan stops there or at the first match.
// After a mark the whole file must be valid, so the scan validates to the end and counts a match
// only then.
bool TStreamScanner::ScanUtf8(const TPreparedText& text, std::size_t have, TMark mark) {
    const std::size_t start = mark.Length;
    const bool strict = mark.Encoding == EEncoding::Utf8Strict;
    const TByteFinder& finder = *text.fUtf8;
    auto* buffer = reinterpret_cast<unsigned char*>(fBuffer.get());
    platform::unicode::TUtf8Validator validator;
    std::size_t from = start;  // where the search of the buffer starts
    std::size_t fresh = start; // where the bytes not yet looked at start
    bool searching = true;
    bool found = false;
    for (;;) {
        if (strict && !validator.Feed(buffer + fresh, have - fresh)) {
            return false;
        }
        std::size_t keep = 0;
        if (searching) {
            // The pattern holds no zero byte, so a match never spans the zero that ends the text:
            // the first match counts when no zero comes before it. Without a match, a zero
            // matters only when more bytes are to come, which it ends; the last bytes of a file
            // (all of a small one) are not looked at for one.
            const std::size_t hit = finder.Find(buffer + from, have - from);
            const std::size_t lookTo =
                hit != TByteFinder::npos ? std::max(from + hit, fresh) : (fEnd ? fresh : have);
            const bool nul = std::memchr(buffer + fresh, 0, lookTo - fresh) != nullptr;
            found = hit != TByteFinder::npos && !nul;
            searching = !found && !nul;
            // A match after a mark counts only once the rest of the file proves valid.
            if (!searching && !(strict && found)) {
                return found;
            }
            // Bytes that may begin a match completed by the next read.
            keep = searching ? std::min(finder.Size() - 1, have - from) : 0;
            std::memmove(buffer, buffer + have - keep, keep);
        }
        from = 0;
        fresh = keep;
        const std::size_t got = ReadMore(keep, fChunk);
        if (got == 0) {
            return found && (!strict || validator.Finish());
        }
        have = keep + got;
    }
}

// A pattern without a literal, or a file in UTF-16: every line is decoded and matched, exactly
// as the preview reads it. A line that comes in one piece is matched whole; a longer one is
// matched as it comes, a stretch at a time, so that it is never held whole for its own sake.
bool TStreamScanner::ScanPatternLines(const TPreparedText& text, std::size_t have) {
    // The bytes read to find the mark are handed over again first.
    std::size_t given = 0;
    const TReadFn replay = [&](char* to, std::size_t size) -> std::size_t {
        if (given < have) {
            const std::size_t n = std::min(size, have - given);
            std::memcpy(to, fBuffer.get() + given, n);
            given += n;
            return n;
        }
        return ReadInto(to, size);
    };
    const TTextPattern& pattern = *text.fPattern;
    TPatternPieces pieces(pattern, fChunk, TPatternPieces::EFull::Hold);
    bool inLine = false; // pieces of the line being read have been added
    bool found = false;
    const bool valid = ReadLinePieces(
        replay, fChunk,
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
bool TStreamScanner::ScanUtf8Pattern(const TPreparedText& text, std::size_t have, TMark mark) {
    const TTextPattern& pattern = *text.fPattern;
    const TByteFinder& finder = *text.fUtf8;
    const bool strict = mark.Encoding == EEncoding::Utf8Strict;
    platform::unicode::TUtf8Validator validator;
    std::vector<char>& bytes = fLines;
    bytes.assign(fBuffer.get() + mark.Length, fBuffer.get() + have);
    std::size_t lineStart = 0; // every line before it has been looked at
    std::size_t fresh = 0;     // the bytes from here on are new since the last pass
    std::u16string line;
    bool found = false;
    bool ended = false; // the text has ended at a zero byte
    // A line longer than a few chunks is not kept until it ends: it is decoded and matched as it
    // comes, whether or not it holds the literal.
    const std::size_t longLine = 4 * fChunk;
    std::optional<TPatternPieces> pieces; // the long line being read, if any
    TTextDecoder decoder(EEncoding::Utf8);
    for (;;) {
        if (strict && !validator.Feed(reinterpret_cast<const unsigned char*>(bytes.data()) + fresh,
                                      bytes.size() - fresh)) {
            return false;
        }
        if (pieces && !found && !ended) {
            // The bytes kept are the long line's, from where its decoding got to.
            const auto stop = std::find_if(bytes.begin(), bytes.end(),
                                           [](char b) { return b == '\n' || b == '\r' || b == 0; });
            const bool lineEnds = stop != bytes.end() || fEnd;
            line.clear();
            decoder.Decode(std::string_view(bytes.data(), stop - bytes.begin()), line);
            if (lineEnds) {
                decoder.Finish(line);
            }
            found = pieces->Add(line, !lineEnds).has_value();
            lineStart = static_cast<std::size_t>(stop - bytes.begin());
            ended = stop != bytes.end() && *stop == 0;
            if (lineEnds) {
                pieces.reset();
            }
        }
        if (!found && !ended) {
            // Lines are looked at once they have ended; the bytes kept hold no break.
            const std::size_t newFrom = std::max(lineStart, fresh);
            std::size_t complete = bytes.size();
            if (!fEnd) {
                complete = AfterLastBreak(bytes.data(), newFrom, bytes.size());
                complete = complete == newFrom ? lineStart : complete;
            }
            const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
            const std::size_t unlooked = bytes.size() - fresh;
            const void* zero = unlooked == 0 ? nullptr : std::memchr(data + fresh, 0, unlooked);
            if (zero != nullptr) {
                complete = static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - data);
                ended = true;
            }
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
                platform::unicode::DecodeUtf8(std::string_view(bytes.data() + start, end - start),
                                              line, false);
                found = pattern.Matches(line);
                from = end;
            }
            lineStart = complete;
            if (!found && !ended && !fEnd && bytes.size() - lineStart > longLine) {
                pieces.emplace(pattern, fChunk, TPatternPieces::EFull::Hold);
                decoder = TTextDecoder(EEncoding::Utf8);
                line.clear();
                decoder.Decode(std::string_view(bytes.data() + lineStart, bytes.size() - lineStart),
                               line);
                found = pieces->Add(line, true).has_value();
                lineStart = bytes.size();
            }
            // A match after a mark counts only once the rest of the file proves valid.
            if (found && !strict) {
                return true;
            }
            if (ended && !found) {
                return false;
            }
        }
        if (fEnd) {
            return found && (!strict || validator.Finish());
        }
        // Only the line not yet ended is kept.
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(
                                                       found || ended ? bytes.size() : lineStart));
        lineStart = 0;
        fresh = bytes.size();
        bytes.resize(fresh + fChunk);
        const std::size_t got = ReadInto(bytes.data() + fresh, fChunk);
        bytes.resize(fresh + got);
    }
}

} // namespace engine
