#include "engine/StreamScan.h"

#include "engine/TextSearch.h"
#include "engine/Utf8.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace textio {

TPreparedText::TPreparedText(const std::u16string& text, bool caseSensitive)
    : fText(text), fCaseSensitive(caseSensitive) {
    if (text.empty()) {
        fKind = EKind::Always;
        return;
    }
    if (text.find_first_of(std::u16string_view(u"\r\n\0", 3)) != std::u16string::npos) {
        fKind = EKind::Never;
        return;
    }
    // U+FFFD may stand for invalid bytes, and the UTF-8 decoder never yields a lone surrogate:
    // for those texts the bytes and the decoded text differ, and only the latter counts.
    std::optional<std::string> bytes = platform::unicode::Utf16ToUtf8Exact(text);
    if (text.find(u'\uFFFD') != std::u16string::npos || !bytes) {
        fKind = EKind::Plain;
        return;
    }
    fUnits = caseSensitive ? text : UpperCaseAscii(text);
    fUtf8.emplace(std::move(*bytes), !caseSensitive);
}

TStreamScanner::TStreamScanner(std::size_t chunkSize)
    : fChunk(std::max<std::size_t>(chunkSize, 4)) {}

std::size_t TStreamScanner::ReadMore(std::size_t at, std::size_t size) {
    if (fEnd)
        return 0;
    const std::size_t got = (*fRead)(fBuffer.get() + at, size);
    fTotal += static_cast<std::int64_t>(got);
    if (got == 0 || (fKnownSize > 0 && fTotal >= fKnownSize))
        fEnd = true;
    return got;
}

bool TStreamScanner::Contains(const TPreparedText& text, const TReadFn& read,
                              std::int64_t knownSize) {
    fRead = &read;
    fKnownSize = knownSize;
    fTotal = 0;
    fEnd = false;
    switch (text.fKind) {
    case TPreparedText::EKind::Always:
        return true;
    case TPreparedText::EKind::Never:
        return false;
    case TPreparedText::EKind::Plain:
        return ScanDecoded(text);
    case TPreparedText::EKind::Fast:
        break;
    }
    const std::size_t need = fChunk + std::max(text.fUtf8->Size(), 2 * text.fUnits.size()) + 8;
    if (fCapacity < need) {
        fBuffer = std::make_unique_for_overwrite<char[]>(need);
        fCapacity = need;
    }
    std::size_t have = 0;
    while (have < 3 && !fEnd)
        have += ReadMore(have, fChunk - have);
    const std::string_view head(fBuffer.get(), std::min<std::size_t>(have, 3));
    if (head == "\xEF\xBB\xBF")
        return ScanUtf8(text, have, 3, true);
    if (head.substr(0, 2) == "\xFF\xFE")
        return ScanUtf16(text, have, true);
    if (head.substr(0, 2) == "\xFE\xFF")
        return ScanUtf16(text, have, false);
    return ScanUtf8(text, have, 0, false);
}

bool TStreamScanner::ScanDecoded(const TPreparedText& text) {
    std::string bytes;
    char piece[64 * 1024];
    while (const std::size_t got = (*fRead)(piece, sizeof piece)) {
        bytes.append(piece, got);
        fTotal += static_cast<std::int64_t>(got);
        if (fKnownSize > 0 && fTotal >= fKnownSize)
            break;
    }
    const std::vector<std::u16string> lines = SplitLines(DecodeText(bytes));
    return std::any_of(lines.begin(), lines.end(), [&](const std::u16string& line) {
        return LineMatches(line, text.fText, text.fCaseSensitive);
    });
}

// Lenient input ends at its first zero byte, so the scan stops there or at the first match.
// After a mark the whole file must be valid, so the scan validates to the end and counts a match
// only then.
bool TStreamScanner::ScanUtf8(const TPreparedText& text, std::size_t have, std::size_t start,
                              bool strict) {
    const TByteFinder& finder = *text.fUtf8;
    auto* buffer = reinterpret_cast<unsigned char*>(fBuffer.get());
    TUtf8Validator validator;
    std::size_t from = start;  // where the search of the buffer starts
    std::size_t fresh = start; // where the bytes not yet looked at start
    bool searching = true;
    bool found = false;
    for (;;) {
        if (strict && !validator.Feed(buffer + fresh, have - fresh))
            return false;
        std::size_t keep = 0;
        if (searching) {
            const void* nul = std::memchr(buffer + fresh, 0, have - fresh);
            const std::size_t end =
                nul ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - buffer)
                    : have;
            found = finder.Find(buffer + from, end - from) != TByteFinder::npos;
            searching = !found && nul == nullptr;
            // A match after a mark counts only once the rest of the file proves valid.
            if (!searching && !(strict && found))
                return found;
            // Bytes that may begin a match completed by the next read.
            keep = searching ? std::min(finder.Size() - 1, end - from) : 0;
            std::memmove(buffer, buffer + end - keep, keep);
        }
        from = 0;
        fresh = keep;
        const std::size_t got = ReadMore(keep, fChunk);
        if (got == 0)
            return found && (!strict || validator.Finish());
        have = keep + got;
    }
}

// UTF-16 is searched by code units, folded as they are formed; an odd byte waits for its pair.
bool TStreamScanner::ScanUtf16(const TPreparedText& text, std::size_t have, bool littleEndian) {
    const std::u16string_view pattern = text.fUnits;
    const bool fold = !text.fCaseSensitive;
    fUnits.resize(fChunk / 2 + pattern.size() + 2);
    auto* buffer = reinterpret_cast<unsigned char*>(fBuffer.get());
    std::size_t from = 2;  // the first byte not yet formed into a unit
    std::size_t units = 0; // units in fUnits
    for (;;) {
        const std::size_t fresh = units;
        for (; from + 1 < have; from += 2) {
            char16_t u = littleEndian ? static_cast<char16_t>(buffer[from] | buffer[from + 1] << 8)
                                      : static_cast<char16_t>(buffer[from] << 8 | buffer[from + 1]);
            if (fold && u >= u'a' && u <= u'z')
                u = static_cast<char16_t>(u - 0x20);
            fUnits[units++] = u;
        }
        const auto nul = std::find(fUnits.begin() + static_cast<std::ptrdiff_t>(fresh),
                                   fUnits.begin() + static_cast<std::ptrdiff_t>(units), u'\0');
        const auto end = static_cast<std::size_t>(nul - fUnits.begin());
        if (std::u16string_view(fUnits.data(), end).find(pattern) != std::u16string_view::npos)
            return true;
        if (end < units)
            return false;
        const std::size_t keep = std::min(pattern.size() - 1, end);
        std::copy(fUnits.begin() + static_cast<std::ptrdiff_t>(end - keep),
                  fUnits.begin() + static_cast<std::ptrdiff_t>(end), fUnits.begin());
        units = keep;
        const std::size_t odd = have - from; // 0 or 1
        if (odd == 1)
            buffer[0] = buffer[from];
        from = 0;
        const std::size_t got = ReadMore(odd, fChunk);
        if (got == 0)
            return false;
        have = odd + got;
    }
}

} // namespace textio
