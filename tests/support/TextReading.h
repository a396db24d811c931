// The engine's reading of a text all at once, for tests that compare whole texts, lines and
// verdicts: the program itself only ever reads in chunks, through the same pieces.
#pragma once

#include "engine/match/TextSearch.h"
#include "engine/text/LineReader.h"
#include "engine/text/StreamScan.h"
#include "engine/text/TextDecoder.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// The text of a file's bytes as the engine decodes them: the byte-order mark chooses the
// encoding; after a UTF-8 mark any fault empties the whole text.
inline std::u16string DecodeText(std::string_view bytes) {
    const engine::TMark mark = engine::DetectMark(bytes.substr(0, 3));
    engine::TTextDecoder decoder(mark.Encoding);
    std::u16string text;
    if (!decoder.Decode(bytes.substr(mark.Length), text) || !decoder.Finish(text)) {
        text.clear();
    }
    return text;
}

// The lines the engine's line rule makes of a whole text.
inline std::vector<std::u16string> SplitLines(std::u16string_view text) {
    std::vector<std::u16string> lines;
    const engine::TOnLine add = [&lines](std::u16string_view line) {
        lines.emplace_back(line);
        return true;
    };
    engine::TLineSplitter splitter;
    if (splitter.Feed(text, add)) {
        splitter.Finish(add);
    }
    return lines;
}

// The matcher's verdict on the file at path, with no size limit.
inline bool FileContains(engine::TTextMatcher& matcher, const std::string& path) {
    return matcher.FileContainsAt(AT_FDCWD, path.c_str(), INT64_MAX);
}

inline bool FileContainsText(const std::string& path, const std::u16string& text,
                             bool caseSensitive) {
    engine::TTextMatcher matcher(text, caseSensitive);
    return FileContains(matcher, path);
}

// A read of bytes from their first on, each read as much as asked for.
inline engine::TReadFn ReadingOf(const std::string& bytes) {
    return [&bytes, at = std::size_t{0}](char* buffer, std::size_t size) mutable {
        const std::size_t got = std::min(size, bytes.size() - at);
        bytes.copy(buffer, got, at);
        at += got;
        return got;
    };
}

// Whether the scan a search makes finds the text in a text of one line, handed to it as
// UTF-16LE bytes after their mark, which carry any unit as it is (an unpaired surrogate too).
// An empty text occurs in no line.
inline bool LineMatches(std::u16string_view line, std::u16string_view text, bool caseSensitive) {
    if (text.empty()) {
        return false;
    }
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : line) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    const engine::TPreparedText prepared(std::u16string(text), caseSensitive);
    engine::TStreamScanner scanner;
    return scanner.Contains(prepared, ReadingOf(bytes), 0);
}

} // namespace testing_support
