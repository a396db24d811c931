// The hive's file: a "Windows Registry Editor Version 5.00" text, as regedit exports one.
//
// Written in UTF-8 with LF line ends. Read also in UTF-8 with a byte-order mark or in UTF-16LE
// with its mark, with CR LF line ends, ";" comment lines, "@" for a key's default value and hex
// data continued over several lines with a "\" line end, so a Windows export can be brought over.
// Every value survives a write and a read byte for byte: a REG_SZ that is not one NUL-terminated
// line of text is written as hex(1) data.
#pragma once

#include "platform/registry/Hive.h"

#include <string>
#include <string_view>

namespace platform::hive {

inline constexpr std::string_view FileHeader = "Windows Registry Editor Version 5.00";

// Raises ERegistryException naming fileName and the line for text that cannot be parsed.
Hive Parse(std::string_view bytes, const std::string& fileName);

std::string Format(const Hive& hive);

} // namespace platform::hive
