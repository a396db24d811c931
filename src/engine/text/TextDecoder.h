// Bytes in an encoding already chosen (TTextSource chooses it) decoded as they arrive in pieces:
// the pieces give exactly the units that decoding the whole would.
#pragma once

#include "platform/Unicode.h"
#include "platform/Utf8.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

// Reads up to size bytes into buffer; returns how many, 0 at the end. Throws on failure.
using TReadFn = std::function<std::size_t(char* buffer, std::size_t size)>;

using platform::unicode::DetectMark;
using platform::unicode::EEncoding;
using platform::unicode::TMark;

class TTextDecoder {
public:
    explicit TTextDecoder(EEncoding encoding);

    // Appends the units of the next bytes (after the mark) to out. False once UTF-8 after a mark
    // proves invalid: the whole text is then empty, whatever out holds.
    bool Decode(std::string_view bytes, std::u16string& out);
    // The bytes have ended: appends what a sequence left unfinished gives (an odd last byte of
    // UTF-16 is dropped). False as for Decode.
    bool Finish(std::u16string& out);

private:
    EEncoding fEncoding;
    platform::unicode::TUtf8Decoder fUtf8;
    unsigned char fOdd = 0; // the first byte of a UTF-16 unit whose second has not come
    bool fHasOdd = false;
};

} // namespace engine
