/*
 * Turns bytes that arrive in pieces into UTF-16 units. DetectMark gives the encoding and how many
 * bytes to skip, Decode then takes the rest in order, and Finish ends the text. What a piece
 * leaves incomplete is kept for the next call.
 */
#include "engine/TextDecoder.h"

namespace engine {

TMark DetectMark(std::string_view head) {
    if (head.starts_with("\xEF\xBB\xBF")) {
        return {EEncoding::Utf8Strict, 3};
    }
    if (head.starts_with("\xFF\xFE")) {
        return {EEncoding::Utf16Le, 2};
    }
    if (head.starts_with("\xFE\xFF")) {
        return {EEncoding::Utf16Be, 2};
    }
    return {EEncoding::Utf8, 0};
}

TTextDecoder::TTextDecoder(EEncoding encoding)
    : fEncoding(encoding), fUtf8(encoding == EEncoding::Utf8Strict) {}

bool TTextDecoder::Decode(std::string_view bytes, std::u16string& out) {
    if (fEncoding == EEncoding::Utf8 || fEncoding == EEncoding::Utf8Strict) {
        return fUtf8.Decode(bytes, out);
    }
    const bool little = fEncoding == EEncoding::Utf16Le;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    auto unit = [little](unsigned char first, unsigned char second) {
        return static_cast<char16_t>(little ? first | second << 8 : first << 8 | second);
    };
    std::size_t i = 0;
    // Little-endian, a 41 kept from the last piece and a 00 first in this one give U+0041. An
    // empty piece leaves the kept byte waiting.
    if (fHasOdd && size > 0) {
        out.push_back(unit(fOdd, in[0]));
        fHasOdd = false;
        i = 1;
    }
    const std::size_t at = out.size();
    // Rounds down: 4 bytes with i at 1 make one unit, and the last byte is kept below.
    out.resize(at + (size - i) / 2);
    char16_t* units = out.data() + at;
    for (; i + 1 < size; i += 2) {
        *units++ = unit(in[i], in[i + 1]);
    }
    if (i < size) {
        fOdd = in[i];
        fHasOdd = true;
    }
    return true;
}

bool TTextDecoder::Finish(std::u16string& out) {
    fHasOdd = false;
    return fUtf8.Finish(out);
}

} // namespace engine
