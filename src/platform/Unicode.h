// UTF-16 to UTF-8 for every layer: search texts, registry strings, version-information texts and
// the command line's output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::unicode {

// The program's only letter-case rule: a-z become A-Z, every other unit (or byte) stays. Names,
// texts, registry keys and version keys all compare with it.
template <typename TChar> constexpr TChar UpperAscii(TChar c) {
    return c >= TChar('a') && c <= TChar('z') ? static_cast<TChar>(c - ('a' - 'A')) : c;
}

// UpperAscii on every unit of text, in place.
inline void UpperAsciiInPlace(char16_t* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        text[i] = UpperAscii(text[i]);
    }
}

// Lenient: each unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// Strict: nothing when the text holds an unpaired surrogate.
std::optional<std::string> Utf16ToUtf8Exact(std::u16string_view text);

// What a byte-order mark at the start of some bytes says about the rest.
enum class EEncoding {
    Utf8,       // no mark: lenient, each maximal invalid subsequence becomes U+FFFD
    Utf8Strict, // after EF BB BF: bytes that claim to be UTF-8 must be, or they are not text
    Utf16Le,    // after FF FE
    Utf16Be,    // after FE FF
};

struct TMark {
    EEncoding Encoding;
    std::size_t Length; // the mark's bytes, which are not part of the text
};

// The one place a byte-order mark is recognised, for file texts and the settings file alike:
// head holds the first three bytes, or all of them when there are fewer.
TMark DetectMark(std::string_view head);

// Appends the code units of UTF-16 bytes, little- or big-endian; an odd last byte is not used.
void AppendUtf16Units(std::string_view bytes, bool bigEndian, std::u16string& out);

// The code units of UTF-16LE bytes; an odd last byte is dropped. With stopAtNul the units end
// before the first NUL unit.
std::u16string Utf16LeUnits(const std::uint8_t* data, std::size_t size, bool stopAtNul);

} // namespace platform::unicode
