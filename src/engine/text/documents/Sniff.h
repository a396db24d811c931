// Telling documents and archives apart by their first bytes, whatever their names, so that the
// search starts the extractor only for files it can read.
#pragma once

#include <cstddef>
#include <string_view>

namespace engine::documents {

enum class EFormat { None, Pdf, Zip, Tar, Gzip, Bzip2, Xz, Zstd };

// Bytes of a file's start that SniffFormat needs to see every format it knows (a tar header's
// magic lies at offset 257).
inline constexpr std::size_t kSniffBytes = 512;

// The format whose signature head starts with, or None. head holds the file's first bytes, up
// to kSniffBytes of them.
EFormat SniffFormat(std::string_view head);

} // namespace engine::documents
