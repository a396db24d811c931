// The layout of one node of a version block, shared by the reader and the image parsers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform::versioninfo {

// wLength, wValueLength, wType: three 16-bit little-endian fields before the key.
inline constexpr std::size_t kHeaderSize = 6;

// Byte offsets into the block; every one lies within [Begin, End].
struct NodeLayout {
    std::size_t Begin = 0, End = 0;
    std::uint16_t ValueLength = 0, Type = 0;
    std::size_t KeyBegin = 0, KeyEnd = 0; // the key's UTF-16 units, without the NUL
    std::size_t ValueBegin = 0, ValueEnd = 0;
    std::size_t ChildrenBegin = 0;
};

// Offsets are aligned relative to the block's start, which is how the block is laid out in a
// resource (the resource data itself is 32-bit aligned).
inline std::size_t Align4(std::size_t Offset) {
    return (Offset + 3) & ~std::size_t(3);
}

// The caller has checked that Offset + 2 <= Bytes.size().
inline std::uint16_t ReadU16(std::span<const std::uint8_t> Bytes, std::size_t Offset) {
    return static_cast<std::uint16_t>(Bytes[Offset] | (Bytes[Offset + 1] << 8));
}

// The node starting at Offset that must end by Limit; false when it does not fit or its key has
// no terminating NUL inside it.
bool ParseNode(std::span<const std::uint8_t> Block, std::size_t Offset, std::size_t Limit,
               NodeLayout& Node);

} // namespace platform::versioninfo
