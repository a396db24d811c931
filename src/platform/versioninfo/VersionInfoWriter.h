// Writing version-information blocks (VS_VERSIONINFO), for the build's stamp and for tests.
#pragma once

#include "platform/versioninfo/VersionInfo.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform::versioninfo {

// One node of the block: a key, a value (text nodes hold UTF-16LE bytes, their value length
// counts 16-bit units; binary nodes count bytes) and children, each aligned to 32 bits.
struct Node {
    std::string Key;
    bool Text = false;
    Bytes Value;
    std::vector<Node> Children;
};

// The fixed part (VS_FIXEDFILEINFO); the signature and structure version are written by
// MakeFixedFileInfo.
struct FixedFileInfo {
    std::uint32_t FileVersionMS = 0, FileVersionLS = 0;
    std::uint32_t ProductVersionMS = 0, ProductVersionLS = 0;
    std::uint32_t FileFlagsMask = 0x3F, FileFlags = 0;
    std::uint32_t FileOS = 0x40004; // VOS_NT_WINDOWS32, the value resource compilers write
    std::uint32_t FileType = 1;     // VFT_APP
    std::uint32_t FileSubtype = 0;
    std::uint32_t FileDateMS = 0, FileDateLS = 0;
};

struct StringTable {
    std::string Key; // eight hexadecimal digits: language then code page
    std::vector<std::pair<std::string, std::string>> Values;
};

struct Translation {
    std::uint16_t Lang, CharSet;
};

// "a.b.c.d" as the two 32-bit halves of a fixed-part version; missing numbers are 0, numbers
// above 65535 or text that is not a version make it fail.
bool ParseVersion(std::string_view Text, std::uint32_t& MS, std::uint32_t& LS);

Bytes MakeFixedFileInfo(const FixedFileInfo& Info);
Node MakeStringNode(const std::string& Key, const std::string& Text);
Node MakeVersionInfo(const FixedFileInfo& Fixed, const std::vector<StringTable>& Tables,
                     const std::vector<Translation>& Translations);

// Serialises a node and its children; throws std::length_error when a node exceeds the 16-bit
// length field.
Bytes WriteNode(const Node& Root);

} // namespace platform::versioninfo
