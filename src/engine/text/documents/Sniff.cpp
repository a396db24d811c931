#include "engine/text/documents/Sniff.h"

#include <array>

namespace engine::documents {

namespace {

struct TSignature {
    std::string_view Magic;
    std::size_t Offset;
    EFormat Format;
};

using namespace std::string_view_literals;

// The signatures each format's own documentation gives. An empty zip ("PK\5\6") has nothing to
// search and is left to be read as a file.
constexpr std::array kSignatures{
    TSignature{"%PDF-"sv, 0, EFormat::Pdf},
    TSignature{"PK\x03\x04"sv, 0, EFormat::Zip},
    TSignature{"\x1F\x8B"sv, 0, EFormat::Gzip},
    TSignature{"BZh"sv, 0, EFormat::Bzip2},
    TSignature{"\xFD"
               "7zXZ\x00"sv,
               0, EFormat::Xz},
    TSignature{"\x28\xB5\x2F\xFD"sv, 0, EFormat::Zstd},
    TSignature{"ustar"sv, 257, EFormat::Tar},
};

} // namespace

EFormat SniffFormat(std::string_view head) {
    for (const TSignature& signature : kSignatures) {
        if (head.size() >= signature.Offset + signature.Magic.size() &&
            head.substr(signature.Offset, signature.Magic.size()) == signature.Magic) {
            return signature.Format;
        }
    }
    return EFormat::None;
}

} // namespace engine::documents
