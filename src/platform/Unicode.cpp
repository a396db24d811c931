/*
 * Converts UTF-16 to UTF-8, turns raw bytes into UTF-16 units and tells an encoding from a leading
 * byte-order mark. The lenient and strict conversions share one path: NextCodePoint joins
 * surrogate pairs and AppendUtf8 encodes the result, so they differ only in what an unpaired
 * surrogate leads to. No state is kept between calls.
 */
#include "platform/Unicode.h"

#include <algorithm>

namespace platform::unicode {
namespace {

// Splits cp into groups of six bits below a lead byte: 0x20AC becomes E2 82 AC. The value is not
// checked here; NextCodePoint yields neither surrogates nor anything above 0x10FFFF.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The code point at text[i], advancing i past it; nothing for an unpaired surrogate, of which
// only the one unit is passed.
std::optional<char32_t> NextCodePoint(std::u16string_view text, std::size_t& i) {
    const char16_t unit = text[i++];
    if (unit < 0xD800 || unit > 0xDFFF) {
        return unit;
    }
    // i already stands on the following unit, so one that is not a low surrogate is left for the
    // next call to read.
    if (unit >= 0xDC00 || i >= text.size() || text[i] < 0xDC00 || text[i] > 0xDFFF) {
        return std::nullopt;
    }
    const char16_t low = text[i++];
    // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
}

} // namespace

TMark DetectMark(std::string_view head) {
    if (head.starts_with("\xEF\xBB\xBF")) {
        return {EEncoding::Utf8Strict, 3};
    }
    if (head.starts_with("\xFF\xFE")) {
        return {EEncoding::Utf16Le, 2};
    }
    if (head.starts_with("\xFE\xFF")) {
        return {EEncoding::Utf16Be, 2};
    }
    return {EEncoding::Utf8, 0};
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        AppendUtf8(out, NextCodePoint(text, i).value_or(U'\uFFFD'));
    }
    return out;
}

std::optional<std::string> Utf16ToUtf8Exact(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::optional<char32_t> cp = NextCodePoint(text, i);
        if (!cp) {
            return std::nullopt;
        }
        AppendUtf8(out, *cp);
    }
    return out;
}

void AppendUtf16Units(std::string_view bytes, bool bigEndian, std::u16string& out) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t count = bytes.size() / 2;
    const std::size_t at = out.size();
    out.resize(at + count);
    // Taken after the resize, which may move the buffer.
    char16_t* units = out.data() + at;
    for (std::size_t i = 0; i < count; ++i, in += 2) {
        units[i] = static_cast<char16_t>(bigEndian ? in[0] << 8 | in[1] : in[0] | in[1] << 8);
    }
}

std::u16string Utf16LeUnits(const std::uint8_t* data, std::size_t size, bool stopAtNul) {
    std::u16string units;
    AppendUtf16Units(std::string_view(reinterpret_cast<const char*>(data), size), false, units);
    if (stopAtNul) {
        // find gives npos when there is no NUL; min turns that into the present size, so the
        // resize then changes nothing.
        units.resize(std::min(units.find(u'\0'), units.size()));
    }
    return units;
}

} // namespace platform::unicode
