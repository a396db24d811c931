// What a regular expression promises about the lines it matches, for a search to look for in a
// file's bytes (and in the content index) before any line is decoded and matched.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// The longest run of characters that every match of pattern holds, as PCRE2 compiled with
// options reads it; empty when none is certain. caseless: only characters that every caseless
// match holds as written or with A-Z and a-z exchanged are kept.
std::u16string RequiredRun(std::u16string_view pattern, std::uint32_t options, bool caseless);

} // namespace engine
