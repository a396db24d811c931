// The plain reading that the engine's readers are held to: the whole file decoded at once, split
// into a list of lines, each line matched by trying every position, and the preview cut from the
// list of all matching lines. Written apart from the engine (its own decoder, matcher and trim),
// slow and obvious on purpose, so that a fault in the engine's decoding, matching or preview
// cannot also hide in what it is compared with. The table tests hold this reading to the rules.
#pragma once

#include "engine/preview/Preview.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

inline void AppendCodePoint(std::u16string& text, char32_t cp) {
    if (cp < 0x10000) {
        text.push_back(static_cast<char16_t>(cp));
        return;
    }
    cp -= 0x10000;
    text.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

// UTF-8 by Unicode's table of well-formed byte sequences. A lead byte fixes the length and the
// range its second byte must be in; every later byte is 80..BF. A sequence that breaks off is
// replaced, as far as it went, by one U+FFFD, and reading goes on at the byte that broke it.
// faults counts the replacements.
inline std::u16string DecodeUtf8(std::string_view bytes, int& faults) {
    std::u16string text;
    faults = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead <= 0x7F) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead == 0xE0) {
            length = 3;
            low = 0xA0;
        } else if (lead == 0xED) {
            length = 3;
            high = 0x9F;
        } else if (lead >= 0xE1 && lead <= 0xEF) {
            length = 3;
        } else if (lead == 0xF0) {
            length = 4;
            low = 0x90;
        } else if (lead == 0xF4) {
            length = 4;
            high = 0x8F;
        } else if (lead >= 0xF1 && lead <= 0xF3) {
            length = 4;
        }
        if (length == 0) { // 80..C1 and F5..FF begin nothing
            text.push_back(u'\uFFFD');
            ++faults;
            ++i;
            continue;
        }
        char32_t cp = length == 1 ? lead : lead & (0xFF >> (length + 1));
        int taken = 1;
        while (taken < length && i + taken < bytes.size()) {
            const auto next = static_cast<unsigned char>(bytes[i + taken]);
            const unsigned char min = taken == 1 ? low : 0x80;
            const unsigned char max = taken == 1 ? high : 0xBF;
            if (next < min || next > max) {
                break;
            }
            cp = cp << 6 | (next & 0x3F);
            ++taken;
        }
        if (taken == length) {
            AppendCodePoint(text, cp);
        } else {
            text.push_back(u'\uFFFD');
            ++faults;
        }
        i += taken;
    }
    return text;
}

inline std::u16string DecodeUtf8(std::string_view bytes) {
    int faults = 0;
    return DecodeUtf8(bytes, faults);
}

// A file's whole text: after EF BB BF strict UTF-8 (one fault empties it), after FF FE or FE FF
// UTF-16 in that order (an odd last byte dropped), otherwise lenient UTF-8.
inline std::u16string Decode(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        int faults = 0;
        std::u16string text = DecodeUtf8(bytes.substr(3), faults);
        return faults == 0 ? text : std::u16string();
    }
    const bool little = bytes.starts_with("\xFF\xFE");
    if (little || bytes.starts_with("\xFE\xFF")) {
        std::u16string text;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const auto b0 = static_cast<unsigned char>(bytes[i]);
            const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
            text.push_back(static_cast<char16_t>(little ? b0 | b1 << 8 : b0 << 8 | b1));
        }
        return text;
    }
    return DecodeUtf8(bytes);
}

// The text ends at its first U+0000; CR, LF and CR LF end a line; a final break adds no line.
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

// Case is ignored for a-z and A-Z alone.
inline bool SameUnit(char16_t a, char16_t b, bool caseSensitive) {
    if (a == b) {
        return true;
    }
    if (caseSensitive) {
        return false;
    }
    const auto isLetter = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    };
    return isLetter(a) && isLetter(b) && (a ^ 0x20) == b;
}

// Tries the text at every position of the line; an empty text occurs in no line.
inline bool LineHolds(std::u16string_view line, std::u16string_view text, bool caseSensitive) {
    if (text.empty()) {
        return false;
    }
    for (std::size_t at = 0; at + text.size() <= line.size(); ++at) {
        bool all = true;
        for (std::size_t k = 0; k < text.size() && all; ++k) {
            all = SameUnit(line[at + k], text[k], caseSensitive);
        }
        if (all) {
            return true;
        }
    }
    return false;
}

inline bool Contains(std::string_view bytes, const std::u16string& text, bool caseSensitive) {
    for (const std::u16string& line : Lines(bytes)) {
        if (LineHolds(line, text, caseSensitive)) {
            return true;
        }
    }
    return false;
}

// Every matching line with its one-based number, trimmed of code units up to U+0020 at both
// ends; then the first iHitLimit of them are shown, and the limit is exceeded when there were
// more (a negative limit shows them all).
inline engine::TPreview Preview(std::string_view bytes, const std::u16string& text,
                                bool caseSensitive, int iHitLimit) {
    std::vector<engine::TPreviewHit> all;
    const std::vector<std::u16string> lines = Lines(bytes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!LineHolds(lines[i], text, caseSensitive)) {
            continue;
        }
        std::u16string trimmed = lines[i];
        while (!trimmed.empty() && trimmed.back() <= u' ') {
            trimmed.pop_back();
        }
        while (!trimmed.empty() && trimmed.front() <= u' ') {
            trimmed.erase(0, 1);
        }
        all.push_back({static_cast<int>(i) + 1, trimmed});
    }
    engine::TPreview preview;
    preview.Hits = all;
    if (iHitLimit >= 0 && all.size() > static_cast<std::size_t>(iHitLimit)) {
        preview.Hits.resize(static_cast<std::size_t>(iHitLimit));
        preview.LimitExceeded = true;
    }
    return preview;
}

} // namespace reference
