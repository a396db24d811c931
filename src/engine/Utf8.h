// UTF-8 decoding and validation for the text search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace textio {

// Appends the UTF-16 form of bytes to out. Lenient: each maximal invalid subsequence becomes one
// U+FFFD, so it always succeeds. Strict: returns false at the first fault (out is then partial).
// Both follow Unicode's well-formed table: no overlongs, no surrogates, nothing above U+10FFFF.
bool DecodeUtf8(std::string_view bytes, std::u16string& out, bool strict);

// Strict UTF-8 validation of a byte stream fed in pieces of any size.
class TUtf8Validator {
public:
    // False once a fault has been seen.
    bool Feed(const unsigned char* bytes, std::size_t size);
    // True when everything fed was valid and no sequence is left unfinished.
    bool Finish() const { return fState == kAccept; }

private:
    static constexpr std::uint8_t kAccept = 0;
    static constexpr std::uint8_t kReject = 0xFF;
    // Continuation bytes still wanted (low two bits) and the range the next one must be in.
    std::uint8_t fState = kAccept;
    std::uint8_t fLow = 0x80;
    std::uint8_t fHigh = 0xBF;
};

} // namespace textio
