/*
 * Moves text between UTF-8 and little-endian UTF-16 bytes by way of 16-bit code units, leaving the
 * decoding itself to the unicode helpers.
 */
#include "platform/registry/Utf16.h"

#include "platform/Unicode.h"
#include "platform/Utf8.h"

namespace platform::utf16 {

bool IsValidUtf8(std::string_view text) {
    std::u16string units;
    return unicode::DecodeUtf8(text, units, true);
}

std::vector<std::uint8_t> FromUtf8(std::string_view text) {
    std::u16string units;
    unicode::DecodeUtf8(text, units, false);
    std::vector<std::uint8_t> out;
    out.reserve(units.size() * 2);
    // The low byte goes first whatever the host's byte order, so U+20AC is stored as AC 20.
    for (const char16_t unit : units) {
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return out;
}

std::string ToUtf8(const std::uint8_t* data, std::size_t size, bool stopAtNul) {
    return unicode::Utf16ToUtf8(unicode::Utf16LeUnits(data, size, stopAtNul));
}

std::optional<std::string> ToUtf8Exact(const std::uint8_t* data, std::size_t size) {
    // Refused up front, because the lenient route would silently drop the odd byte.
    if (size % 2 != 0) {
        return std::nullopt;
    }
    return unicode::Utf16ToUtf8Exact(unicode::Utf16LeUnits(data, size, false));
}

} // namespace platform::utf16
