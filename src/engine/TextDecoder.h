// The one way a file's bytes become text, for bytes that arrive in pieces: the byte-order mark
// chooses the encoding, and the pieces give exactly the units that decoding the whole would.
#pragma once

#include "platform/Utf8.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

// Reads up to size bytes into buffer; returns how many, 0 at the end. Throws on failure.
using TReadFn = std::function<std::size_t(char* buffer, std::size_t size)>;

enum class EEncoding {
    Utf8,       // no mark: lenient, each maximal invalid subsequence becomes U+FFFD
    Utf8Strict, // after EF BB BF: any fault empties the whole text
    Utf16Le,    // after FF FE
    Utf16Be,    // after FE FF
};

struct TMark {
    EEncoding Encoding;
    std::size_t Length; // the mark's bytes, which are not part of the text
};

// The mark at the start of head, which holds the file's first three bytes, or the whole file
// when it is shorter.
TMark DetectMark(std::string_view head);

class TTextDecoder {
public:
    explicit TTextDecoder(EEncoding encoding);

    // Appends the units of the next bytes (after the mark) to out. False once UTF-8 after a mark
    // proves invalid: the whole text is then empty, whatever out holds.
    bool Decode(std::string_view bytes, std::u16string& out);
    // The bytes have ended: appends what a sequence left unfinished gives (an odd last byte of
    // UTF-16 is dropped). False as for Decode.
    bool Finish(std::u16string& out);

    EEncoding Encoding() const { return fEncoding; }

private:
    EEncoding fEncoding;
    platform::unicode::TUtf8Decoder fUtf8;
    unsigned char fOdd = 0; // the first byte of a UTF-16 unit whose second has not come
    bool fHasOdd = false;
};

} // namespace engine
