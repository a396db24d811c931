/*
 * Decodes UTF-8 through fUtf8 and UTF-16 by pairing bytes, keeping what a piece leaves unfinished
 * for the next Decode; Finish comes after the last piece.
 */
#include "engine/text/TextDecoder.h"

#include "platform/Unicode.h"

#include <algorithm>

namespace engine {

TTextDecoder::TTextDecoder(EEncoding encoding)
    : fEncoding(encoding), fUtf8(encoding == EEncoding::Utf8Strict) {}

bool TTextDecoder::Decode(std::string_view bytes, std::u16string& out) {
    if (fEncoding == EEncoding::Utf8 || fEncoding == EEncoding::Utf8Strict) {
        return fUtf8.Decode(bytes, out);
    }
    const bool bigEndian = fEncoding == EEncoding::Utf16Be;
    // An odd byte kept from the last piece pairs with this one's first: three bytes then one give
    // two units. Empty input leaves it waiting.
    if (fHasOdd && !bytes.empty()) {
        const char pair[2] = {static_cast<char>(fOdd), bytes.front()};
        platform::unicode::AppendUtf16Units(std::string_view(pair, 2), bigEndian, out);
        fHasOdd = false;
        bytes.remove_prefix(1);
    }
    platform::unicode::AppendUtf16Units(bytes, bigEndian, out);
    if (bytes.size() % 2 != 0) {
        fOdd = static_cast<unsigned char>(bytes.back());
        fHasOdd = true;
    }
    return true;
}

bool TTextDecoder::Finish(std::u16string& out) {
    fHasOdd = false;
    return fUtf8.Finish(out);
}

} // namespace engine
