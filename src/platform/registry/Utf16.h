// Conversions between the UTF-8 text of the program and the UTF-16LE data of string values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::utf16 {

bool IsValidUtf8(std::string_view text);

// Each maximal invalid subsequence of the UTF-8 becomes U+FFFD.
std::vector<std::uint8_t> FromUtf8(std::string_view text);

// Lenient: an unpaired surrogate becomes U+FFFD and an odd last byte is dropped. With stopAtNul
// the text ends before the first NUL code unit.
std::string ToUtf8(const std::uint8_t* data, std::size_t size, bool stopAtNul);

// Strict: nothing for an odd size or an unpaired surrogate; NUL code units are kept.
std::optional<std::string> ToUtf8Exact(const std::uint8_t* data, std::size_t size);

} // namespace platform::utf16
