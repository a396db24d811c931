// The plain reading that the streaming readers are held to: the whole file decoded at once, split
// into a list of lines, and each line matched. Written apart from the engine's own line rule, as
// the reader and the preview builder were before they streamed.
#pragma once

#include "engine/Preview.h"
#include "engine/TextSearch.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

inline std::u16string Decode(std::string_view bytes) {
    std::u16string text;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        if (!platform::unicode::DecodeUtf8(bytes.substr(3), text, true)) {
            text.clear();
        }
        return text;
    }
    const bool little = bytes.starts_with("\xFF\xFE");
    if (little || bytes.starts_with("\xFE\xFF")) {
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const auto b0 = static_cast<unsigned char>(bytes[i]);
            const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
            text.push_back(static_cast<char16_t>(little ? b0 | b1 << 8 : b0 << 8 | b1));
        }
        return text;
    }
    platform::unicode::DecodeUtf8(bytes, text, false);
    return text;
}

inline std::vector<std::u16string> Lines(std::string_view bytes) {
    const std::u16string decoded = Decode(bytes);
    std::u16string_view text = decoded;
    text = text.substr(0, text.find(u'\0'));
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == u'\r' && start < text.size() && text[start] == u'\n') {
            ++start;
        }
    }
    return lines;
}

inline bool Contains(std::string_view bytes, const std::u16string& text, bool caseSensitive) {
    const std::vector<std::u16string> lines = Lines(bytes);
    return std::any_of(lines.begin(), lines.end(), [&](const std::u16string& line) {
        return engine::LineMatches(line, text, caseSensitive);
    });
}

inline engine::TPreview Preview(std::string_view bytes, const std::u16string& text,
                                bool caseSensitive, int iHitLimit) {
    engine::TPreview preview;
    if (text.empty()) {
        return preview;
    }
    const std::vector<std::u16string> lines = Lines(bytes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!engine::LineMatches(lines[i], text, caseSensitive)) {
            continue;
        }
        if (static_cast<int>(preview.Hits.size()) == iHitLimit) {
            preview.LimitExceeded = true;
            break;
        }
        const std::u16string& line = lines[i];
        std::size_t begin = 0;
        std::size_t end = line.size();
        while (begin < end && line[begin] <= u' ') {
            ++begin;
        }
        while (end > begin && line[end - 1] <= u' ') {
            --end;
        }
        preview.Hits.push_back({static_cast<int>(i + 1), line.substr(begin, end - begin)});
    }
    return preview;
}

} // namespace reference
