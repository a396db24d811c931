// The one UTF-8 decoder (lenient and strict) and the strict validator, for every layer: file
// texts, file names, settings, version-information texts and the command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::unicode {

// Appends the UTF-16 form of bytes to out. Lenient: each maximal invalid subsequence becomes one
// U+FFFD, so it always succeeds. Strict: returns false at the first fault (out is then partial).
// Both follow Unicode's well-formed table: no overlongs, no surrogates, nothing above U+10FFFF.
bool DecodeUtf8(std::string_view bytes, std::u16string& out, bool strict);

// DecodeUtf8 for bytes that arrive in pieces of any size: a sequence cut by the end of a piece
// waits for the next one, so the pieces give exactly the units of the whole.
class TUtf8Decoder {
public:
    explicit TUtf8Decoder(bool strict) : fStrict(strict) {}
    // Appends the units of the next piece to out. False at the first fault when strict.
    bool Decode(std::string_view bytes, std::u16string& out);
    // The bytes have ended: a sequence left unfinished is one maximal invalid subsequence.
    bool Finish(std::u16string& out);

private:
    bool fStrict;
    unsigned char fHeld[4] = {}; // the start of a sequence the last piece did not finish
    std::size_t fHeldSize = 0;
};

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

} // namespace platform::unicode
