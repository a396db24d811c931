/*
 * Decodes UTF-8 to UTF-16, whole or in pieces, and validates it without decoding. Lead supplies
 * the sequence length and the range of the first continuation byte, and the decoder and the
 * validator both take their rules from it. TUtf8Decoder holds back the unfinished end that
 * UnfinishedTail finds in a piece, and passes the rest to DecodeUtf8. Its caller must call Finish
 * after the last piece, or a held sequence goes unreported. TUtf8Validator keeps no bytes, only a
 * count and a range.
 */
#include "platform/Utf8.h"

#include <cstring>

namespace platform::unicode {
namespace {

// The lead byte's sequence length (0 for a byte that cannot start one), its payload bits and the
// range its first continuation byte must be in.
struct TLead {
    int Length;
    char32_t Bits;
    unsigned char Low;
    unsigned char High;
};

TLead Lead(unsigned char b) {
    // C0 and C1 are left out because they could only encode values below 0x80, which one byte
    // holds.
    if (b >= 0xC2 && b <= 0xDF) {
        return {2, b & 0x1Fu, 0x80, 0xBF};
    }
    if (b >= 0xE0 && b <= 0xEF) {
        // After E0 a byte below A0 would be an overlong form of a value under 0x800; after ED a
        // byte above 9F would give a surrogate.
        return {3, b & 0x0Fu, static_cast<unsigned char>(b == 0xE0 ? 0xA0 : 0x80),
                static_cast<unsigned char>(b == 0xED ? 0x9F : 0xBF)};
    }
    if (b >= 0xF0 && b <= 0xF4) {
        // After F0 a byte below 90 would encode a value under 0x10000; after F4 one above 8F would
        // pass 0x10FFFF.
        return {4, b & 0x07u, static_cast<unsigned char>(b == 0xF0 ? 0x90 : 0x80),
                static_cast<unsigned char>(b == 0xF4 ? 0x8F : 0xBF)};
    }
    return {0, 0, 0, 0};
}

void AppendCodePoint(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    // 0x1F600 leaves 0xF600, whose upper ten bits 0x3D give D83D and lower ten 0x200 give DE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

// How many of the last bytes begin a well-formed sequence that they do not finish (0 to 3).
std::size_t UnfinishedTail(const unsigned char* bytes, std::size_t size) {
    for (std::size_t k = 1; k <= 3 && k <= size; ++k) {
        const unsigned char b = bytes[size - k];
        if (b >= 0x80 && b <= 0xBF) {
            continue; // a continuation byte: its lead, if any, is further back
        }
        const TLead lead = Lead(b);
        // Covers ASCII and bytes that start nothing (length 0) as well as a sequence already
        // complete. For E2 82, k is 2 and the length 3, so the search goes on and 2 is returned.
        if (lead.Length <= static_cast<int>(k)) {
            return 0;
        }
        unsigned char low = lead.Low;
        unsigned char high = lead.High;
        for (std::size_t j = size - k + 1; j < size; ++j) {
            if (bytes[j] < low || bytes[j] > high) {
                return 0;
            }
            low = 0x80;
            high = 0xBF;
        }
        return k;
    }
    return 0;
}

} // namespace

bool DecodeUtf8(std::string_view bytes, std::u16string& out, bool strict) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    // Enough for the worst case: no byte yields more than one unit, and four-byte sequences yield
    // two.
    out.reserve(out.size() + n);
    std::size_t i = 0;
    while (i < n) {
        if (in[i] < 0x80) {
            out.push_back(in[i++]);
            continue;
        }
        const TLead lead = Lead(in[i]);
        char32_t cp = lead.Bits;
        unsigned char low = lead.Low;
        unsigned char high = lead.High;
        // j ends at the first byte that did not fit, which is then decoded afresh: E2 82 41 gives
        // one U+FFFD and then 'A'. It starts past the lead, so even a byte that starts nothing is
        // consumed and the loop advances.
        std::size_t j = i + 1;
        bool complete = lead.Length > 0;
        for (int k = 1; complete && k < lead.Length; ++k, ++j) {
            if (j >= n || in[j] < low || in[j] > high) {
                complete = false;
                break;
            }
            cp = cp << 6 | (in[j] & 0x3Fu);
            low = 0x80;
            high = 0xBF;
        }
        if (!complete) {
            if (strict) {
                return false;
            }
            // The lead and the continuation bytes that fitted form one maximal subsequence.
            out.push_back(u'\uFFFD');
            i = j;
            continue;
        }
        AppendCodePoint(out, cp);
        i = j;
    }
    return true;
}

bool TUtf8Decoder::Decode(std::string_view bytes, std::u16string& out) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    // Finish the held sequence first, one byte at a time: it ends complete, or at a byte that
    // does not continue it, which then starts afresh.
    while (fHeldSize > 0 && i < size) {
        // At most three bytes are ever held, so this index stays within the four of fHeld.
        fHeld[fHeldSize] = in[i];
        const std::size_t total = fHeldSize + 1;
        if (UnfinishedTail(fHeld, total) == total) {
            fHeldSize = total;
            ++i;
            continue;
        }
        const auto* held = reinterpret_cast<const char*>(fHeld);
        // Strict whatever fStrict says, to learn whether the new byte completed the sequence. On
        // failure nothing has been appended, as the fault lies in the first sequence; the held
        // bytes are then decoded alone and in[i] is kept for another look.
        if (DecodeUtf8(std::string_view(held, total), out, true)) {
            ++i;
        } else if (!DecodeUtf8(std::string_view(held, fHeldSize), out, fStrict)) {
            return false;
        }
        fHeldSize = 0;
    }
    // Needed when the piece ran out while a sequence is still held: going on would find a tail of
    // 0 and overwrite fHeldSize with it, losing those bytes.
    if (i == size) {
        return true;
    }
    const std::size_t tail = UnfinishedTail(in + i, size - i);
    if (!DecodeUtf8(bytes.substr(i, size - i - tail), out, fStrict)) {
        return false;
    }
    std::memcpy(fHeld, in + size - tail, tail);
    fHeldSize = tail;
    return true;
}

bool TUtf8Decoder::Finish(std::u16string& out) {
    const std::size_t held = fHeldSize;
    fHeldSize = 0;
    if (held == 0) {
        return true;
    }
    if (fStrict) {
        return false;
    }
    out.push_back(u'\uFFFD');
    return true;
}

bool TUtf8Validator::Feed(const unsigned char* bytes, std::size_t size) {
    std::size_t i = 0;
    while (i < size) {
        if (fState == kReject) {
            return false;
        }
        if (fState == kAccept) {
            // Most text is ASCII: pass over eight bytes at a time.
            while (i + 8 <= size) {
                std::uint64_t word;
                std::memcpy(&word, bytes + i, 8);
                // A set top bit in one of the eight bytes means a non-ASCII byte; the word is then
                // left to the bytewise steps below.
                if (word & 0x8080808080808080ull) {
                    break;
                }
                i += 8;
            }
            if (i == size) {
                break;
            }
            const unsigned char b = bytes[i++];
            if (b < 0x80) {
                continue;
            }
            const TLead lead = Lead(b);
            if (lead.Length == 0) {
                fState = kReject;
                return false;
            }
            // The count of continuation bytes still due, 1 to 3, doubles as the state: E2 sets 2,
            // and after 82 and AC it is 0, which is kAccept.
            fState = static_cast<std::uint8_t>(lead.Length - 1);
            fLow = lead.Low;
            fHigh = lead.High;
            continue;
        }
        const unsigned char b = bytes[i++];
        if (b < fLow || b > fHigh) {
            fState = kReject;
            return false;
        }
        --fState;
        // Only the first continuation byte has a narrowed range.
        fLow = 0x80;
        fHigh = 0xBF;
    }
    // An empty piece skips the loop, so an earlier rejection must be reported here too.
    return fState != kReject;
}

} // namespace platform::unicode
