/*
 * Searches one file for a text line by line and lays the matches out as lines of display text.
 * BuildPreview opens the file and wraps its descriptor in a read function, through which
 * ScanPreview receives lines and collects the hits. PreviewLines formats a finished TPreview
 * without touching the file again. It does not look at LimitExceeded, so the caller has to test
 * that flag and ask for PreviewLimitWarning itself.
 */
#include "engine/Preview.h"

#include "engine/FileReader.h"
#include "engine/LineReader.h"
#include "engine/TextSearch.h"
#include "platform/Utf8.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

namespace engine {

namespace {

// Widens byte by byte without decoding, so it suits only ASCII such as the digits from
// std::to_string.
std::u16string Ascii(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// Returns its own copy, so a hit does not depend on the line's view staying valid; a line of
// blanks gives an empty string.
std::u16string Trimmed(std::u16string_view line) {
    std::size_t begin = 0;
    std::size_t end = line.size();
    while (begin < end && line[begin] <= u' ') {
        ++begin;
    }
    while (end > begin && line[end - 1] <= u' ') {
        --end;
    }
    return std::u16string(line.substr(begin, end - begin));
}

} // namespace

TPreview ScanPreview(const TReadFn& read, const std::u16string& text, bool caseSensitive,
                     int iHitLimit, std::size_t chunkSize, const std::atomic<bool>* cancel) {
    TPreview preview;
    if (text.empty()) {
        return preview;
    }
    int lineNumber = 0;
    const TOnLine onLine = [&](std::u16string_view line) {
        ++lineNumber;
        if (!LineMatches(line, text, caseSensitive)) {
            return true;
        }
        if (static_cast<int>(preview.Hits.size()) == iHitLimit) {
            preview.LimitExceeded = true;
            return false;
        }
        preview.Hits.push_back({lineNumber, Trimmed(line)});
        return true;
    };
    if (!ReadLines(read, chunkSize, onLine, cancel)) {
        // Hits already collected are dropped here, together with LimitExceeded.
        return TPreview{};
    }
    return preview;
}

TPreview BuildPreview(const std::string& path, const std::u16string& text, bool caseSensitive,
                      int iHitLimit, const std::atomic<bool>* cancel) {
    // Comes before the open, so an empty text gives an empty preview even when the path cannot be
    // read.
    if (text.empty()) {
        return TPreview{};
    }
    const TFileHandle file = OpenRegularFile(AT_FDCWD, path.c_str(), path);
    if (!file.Regular) {
        throw FileError(path, NotReadReason(file));
    }
    // Borrowed from file, which must stay in scope until ScanPreview returns.
    const int fd = file.Fd.Get();
    const TReadFn read = [fd, &path](char* buffer, std::size_t size) {
        return ReadSome(fd, path, buffer, size);
    };
    // Only the hits and one line are held; running out of memory on a huge line is that file's
    // failure, like a read error.
    try {
        return ScanPreview(read, text, caseSensitive, iHitLimit, kPreviewChunk, cancel);
    } catch (const std::bad_alloc&) {
        throw FileError(path, std::strerror(ENOMEM));
    }
}

std::vector<std::u16string> PreviewLines(const std::string& path, const std::u16string& text,
                                         const TPreview& preview) {
    std::u16string shownPath;
    platform::unicode::DecodeUtf8(path, shownPath, false);
    if (text.empty()) {
        return {shownPath, u"", u""};
    }
    // The summary counts the hits kept, not all matches in the file. Two hits give 4 + 2 * 3 = 10
    // lines.
    std::vector<std::u16string> lines{
        shownPath, u"", PreviewSummary(static_cast<int>(preview.Hits.size()), text), u""};
    for (const TPreviewHit& hit : preview.Hits) {
        lines.push_back(PreviewHitLabel(hit.LineNumber));
        lines.push_back(hit.Text);
        lines.emplace_back();
    }
    return lines;
}

std::u16string PreviewSummary(int hitCount, const std::u16string& text) {
    return Ascii(std::to_string(hitCount)) + u" line(s) found containing: " + text;
}

std::u16string PreviewHitLabel(int lineNumber) {
    return u"Line " + Ascii(std::to_string(lineNumber)) + u":";
}

std::u16string PreviewLimitWarning(int hitLimit) {
    const std::u16string limit = Ascii(std::to_string(hitLimit));
    return u"The results returned more than " + limit + u" text hits. Only the first " + limit +
           u" will be displayed.";
}

} // namespace engine
