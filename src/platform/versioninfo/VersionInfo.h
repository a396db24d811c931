// Reading the version-information block (VS_VERSIONINFO) of an executable.
//
// The block comes from a PE file's RT_VERSION resource or from an ELF file's section named
// ".versioninfo". Every offset and length taken from the file or the block is checked against
// what is really there: bad input gives "no block" or a failed query, never a read past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::versioninfo {

using Bytes = std::vector<std::uint8_t>;

// Random access to the bytes of an image; Read fails rather than give fewer bytes than asked for.
class ImageSource {
public:
    virtual ~ImageSource() = default;
    virtual std::uint64_t Size() const = 0;
    virtual bool Read(std::uint64_t Offset, void* Buffer, std::size_t Count) const = 0;
};

// An image already in memory (tests, fuzzers).
class MemorySource final : public ImageSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> Data) : fData(Data) {}
    std::uint64_t Size() const override { return fData.size(); }
    bool Read(std::uint64_t Offset, void* Buffer, std::size_t Count) const override;

private:
    std::span<const std::uint8_t> fData;
};

// The version block of a PE or ELF image, cut to the length its root node declares. False (and
// Block empty) when the image has none or it is malformed.
bool BlockFromImage(const ImageSource& Image, Bytes& Block);
bool BlockFromImage(std::span<const std::uint8_t> Image, Bytes& Block);

// The size of a file's version block: 0 when it has none or the file cannot be read.
std::uint32_t GetFileVersionInfoSize(const std::string& FileName);
// The block itself; false when there is none.
bool GetFileVersionInfo(const std::string& FileName, Bytes& Block);

// Looks up a sub-block path such as "\", "\VarFileInfo\Translation" or
// "\StringFileInfo\040904E4\CompanyName" (names compared ignoring ASCII letter case). On success
// Value spans the node's value inside Block: the fixed part for "\", UTF-16LE text for a string,
// raw bytes otherwise.
bool QueryValue(std::span<const std::uint8_t> Block, std::string_view SubBlock,
                std::span<const std::uint8_t>& Value);

// Text up to the first NUL (or the end) of UTF-16LE bytes, as UTF-8; unpaired surrogates become
// U+FFFD.
std::string Utf16LeToUtf8(std::span<const std::uint8_t> Text);
// UTF-8 as UTF-16 code units; each maximal invalid subsequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view Text);

} // namespace platform::versioninfo
