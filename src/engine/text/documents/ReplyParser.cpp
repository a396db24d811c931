/*
 * Turns the extractor's reply, which may arrive in pieces cut anywhere, into callbacks for parts
 * and lines. Feed gathers one header or payload at a time in fPending; Header checks the tag and
 * length before any payload is kept, and Record acts on the completed payload. Line records go
 * straight to the line callback, while byte records pass through a TMemberText that lives until
 * the next part or the closing record. Work goes on only while fState is Reading, and the caller
 * must call Finish when the bytes run out, or a reply cut short would stay Reading.
 */
#include "engine/text/documents/ReplyParser.h"

#include "engine/text/LineReader.h"
#include "engine/text/documents/ReplyProtocol.h"
#include "platform/Unicode.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <vector>

namespace engine::documents {

namespace {

constexpr std::size_t kMaxReason = 64;

// Every range lies below the surrogates, so testing single UTF-16 units cannot hit half of a pair.
// Besides control codes, the set holds the line and paragraph separators and the marks, overrides
// and isolates that change the direction of text.
bool Unsafe(char16_t unit) {
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == 0x061C || unit == 0x200E ||
           unit == 0x200F || (unit >= 0x2028 && unit <= 0x202E) ||
           (unit >= 0x2066 && unit <= 0x2069);
}

// npos stands for an unknown tag. Header has to test for it separately, because no length is
// greater than npos.
std::size_t MaxLength(char tag) {
    switch (tag) {
    case kTagPart:
        return kMaxLabel;
    case kTagLine:
    case kTagBytes:
        return kMaxPayload;
    case kTagFailed:
        return kMaxReason;
    case kTagDone:
        return 0;
    default:
        return std::string::npos;
    }
}

bool KindOf(char letter, EPartKind& kind) {
    switch (letter) {
    case kPartPage:
        kind = EPartKind::Page;
        return true;
    case kPartSheet:
        kind = EPartKind::Sheet;
        return true;
    case kPartSlide:
        kind = EPartKind::Slide;
        return true;
    case kPartMember:
        kind = EPartKind::Member;
        return true;
    case kPartSection:
        kind = EPartKind::Section;
        return true;
    default:
        return false;
    }
}

} // namespace

// A plain member's bytes as they come, read as a file would be, by the file text's own rules (its
// mark, its encoding, its end at the first zero), without holding more than a line: after a UTF-8
// mark, where one fault anywhere empties the whole text, the lines are held until the end proves
// them valid.
class TMemberText {
public:
    // Keeps a reference to the callback, which must outlive this object. In TReplyParser it does:
    // fMember is declared after fOnLine and so is destroyed first.
    explicit TMemberText(const TOnDocumentLine& onLine) : fOnLine(onLine) {}

    // False once the consumer wants no more lines.
    bool Feed(std::string_view bytes) {
        if (!fDecoder) {
            fHead.append(bytes);
            // A UTF-8 mark is three bytes long, so nothing is decoded on fewer. A member that ends
            // before then is begun by Finish with what there is.
            if (fHead.size() < 3) {
                return true;
            }
            return Begin();
        }
        return Decode(bytes, false);
    }
    bool Finish() {
        if (!fDecoder && !Begin()) {
            return false;
        }
        if (!Decode({}, true)) {
            return false;
        }
        // Text after a UTF-8 mark reaches the consumer only here, once its last byte has decoded.
        // If a fault was found, none of the held lines is handed over.
        if (fStrict && fValid) {
            for (const std::u16string& line : fHeld) {
                if (!fOnLine(line)) {
                    return false;
                }
            }
        }
        return true;
    }

private:
    bool Begin() {
        const TMark mark = DetectMark(fHead);
        fStrict = mark.Encoding == EEncoding::Utf8Strict;
        fDecoder.emplace(mark.Encoding);
        const std::string head = std::move(fHead);
        return Decode(std::string_view(head).substr(mark.Length), false);
    }
    bool Decode(std::string_view bytes, bool end) {
        // Strict text is decoded even past its end, since a later fault must still void the lines
        // held so far. Other text needs no more work once it has ended.
        if (!fValid || (fEnded && !fStrict)) {
            return fWanted;
        }
        std::u16string units;
        if (!fDecoder->Decode(bytes, units) || (end && !fDecoder->Finish(units))) {
            // A fault closes this member but not the reply: later bytes of the member are ignored
            // and the next part can still be read. Without a UTF-8 mark, lines handed over by
            // earlier calls stand.
            fValid = false;
            return fWanted;
        }
        const TOnLine take = [this](std::u16string_view line) {
            // Holding a line always answers true, so a consumer that wants no more is not heard
            // until Finish replays the lines.
            if (fStrict) {
                fHeld.emplace_back(line);
                return true;
            }
            fWanted = fOnLine(line);
            return fWanted;
        };
        if (!fEnded) {
            fEnded = !fSplitter.Feed(units, take);
            if (!fEnded && end) {
                fSplitter.Finish(take);
            }
        }
        return fWanted;
    }

    const TOnDocumentLine& fOnLine;
    std::string fHead; // the first bytes, until they show whether a mark starts the member
    std::optional<TTextDecoder> fDecoder;
    TLineSplitter fSplitter;
    bool fStrict = false; // after a UTF-8 mark
    bool fValid = true;
    bool fEnded = false; // the text ended at a zero, or no more lines were wanted
    bool fWanted = true;
    std::vector<std::u16string> fHeld;
};

// Decoding comes first so that a character such as U+202E, three bytes in UTF-8, is one unit that
// Unsafe can compare and replace.
std::string SafeLabel(std::string_view bytes) {
    std::u16string units;
    platform::unicode::DecodeUtf8(bytes, units, false);
    std::replace_if(units.begin(), units.end(), Unsafe, u'\uFFFD');
    return platform::unicode::Utf16ToUtf8(units);
}

std::string_view ReasonText(std::string_view code) {
    // Record takes an empty answer to mean an unknown code, so no entry may have an empty text. A
    // new code needs an entry here and a larger array size.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kTexts{{
        {kReasonDamagedPdf, "damaged PDF"},
        {kReasonDamagedArchive, "damaged archive"},
        {kReasonDamagedDocument, "damaged document"},
        {kReasonEncrypted, "encrypted"},
        {kReasonTooLarge, "too large when unpacked"},
        {kReasonTooManyMembers, "too many members"},
        {kReasonUnreadable, "not a document the extractor reads"},
        {kReasonNoPdfTool, "pdftotext (poppler-utils) is not installed"},
        {kReasonNoMemory, "out of memory while extracting"},
    }};
    for (const auto& [known, text] : kTexts) {
        if (known == code) {
            return text;
        }
    }
    return {};
}

TReplyParser::TReplyParser(TOnPart onPart, TOnDocumentLine onLine, std::uint64_t maxBytes)
    : fOnPart(std::move(onPart)), fOnLine(std::move(onLine)), fMaxBytes(maxBytes) {}

// Defined here, where TMemberText is complete, because the unique_ptr that holds it cannot delete
// the type the header only declares.
TReplyParser::~TReplyParser() = default;

TReplyParser::EState TReplyParser::Feed(std::string_view bytes) {
    while (fState == EState::Reading && !bytes.empty()) {
        if (!fInPayload) {
            const std::size_t end = bytes.find('\n');
            const std::size_t take = end == std::string_view::npos ? bytes.size() : end + 1;
            // Checked before the append, so a stream without a line break cannot grow fPending
            // beyond kMaxHeader.
            if (fPending.size() + take > kMaxHeader) {
                fState = EState::Broken;
                break;
            }
            fPending.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            // A record without payload is acted on at once. If "K 0\n" were the last bytes to
            // come, the loop would have no further turn and the reply would never become Done.
            if (end != std::string_view::npos && Header() && fLength == 0) {
                Record();
            }
            continue;
        }
        // Stops at the payload's end, since the same bytes may go on with the next header.
        const std::size_t take = std::min(bytes.size(), fLength - fPending.size());
        fPending.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (fPending.size() == fLength) {
            Record();
        }
    }
    return fState;
}

TReplyParser::EState TReplyParser::Finish() {
    if (fState == EState::Reading) {
        fState = EState::Broken;
    }
    return fState;
}

// "<tag> <length>\n", the length in plain decimal within the tag's bound.
bool TReplyParser::Header() {
    // Feed calls this only once fPending ends in a line break, which is dropped here. "T 12\n"
    // leaves "T 12", whose digits begin at index 2 and must run to the end, so "T 12 \n" is
    // Broken.
    const std::string_view header(fPending.data(), fPending.size() - 1);
    std::size_t length = 0;
    const char* digits = header.data() + 2;
    const char* end = header.data() + header.size();
    const bool formed = header.size() >= 3 && header[1] == ' ' && digits < end && *digits >= '0' &&
                        *digits <= '9' && std::from_chars(digits, end, length).ptr == end;
    const std::size_t most = formed ? MaxLength(header[0]) : std::string::npos;
    if (!formed || most == std::string::npos || length > most) {
        fState = EState::Broken;
        return false;
    }
    // The declared length is counted before its payload arrives, so the reply is given up without
    // gathering the payload that would pass the limit.
    fBytes += length;
    if (fBytes > fMaxBytes) {
        fState = EState::TooLarge;
        return false;
    }
    fTag = header[0];
    fLength = length;
    fPending.clear();
    fInPayload = true;
    return true;
}

void TReplyParser::Record() {
    // The parser goes back to expecting a header before the tag is acted on, because each case
    // below returns by itself.
    const std::string payload = std::move(fPending);
    fPending.clear();
    fInPayload = false;
    fLength = 0;
    switch (fTag) {
    case kTagPart: {
        EPartKind kind{};
        // The first byte is the kind and the rest the label: "p7" is a page labelled "7". A label
        // may be empty, the kind may not.
        if (payload.empty() || !KindOf(payload[0], kind)) {
            fState = EState::Broken;
            return;
        }
        // Text the last member still holds belongs to the part before, so it goes out before the
        // new part is announced. The consumer may refuse it, hence the look at fState afterwards.
        EndMember();
        if (fState == EState::Reading && !fOnPart(kind, SafeLabel(payload.substr(1)))) {
            fState = EState::Ended;
        }
        return;
    }
    case kTagLine: {
        std::u16string units;
        platform::unicode::DecodeUtf8(payload, units, false);
        if (!Lines(units)) {
            fState = EState::Ended;
        }
        return;
    }
    case kTagBytes:
        if (!fMember) {
            fMember = std::make_unique<TMemberText>(fOnLine);
        }
        if (!fMember->Feed(payload)) {
            fState = EState::Ended;
        }
        return;
    case kTagFailed:
        if (ReasonText(payload).empty()) {
            fState = EState::Broken;
            return;
        }
        fFailure = payload;
        fState = EState::Failed;
        return;
    case kTagDone:
        EndMember();
        if (fState == EState::Reading) {
            fState = EState::Done;
        }
        return;
    default:
        fState = EState::Broken;
        return;
    }
}

// The member is dropped either way, so that the next byte record starts a new one with its own
// mark and encoding.
void TReplyParser::EndMember() {
    if (fMember && !fMember->Finish()) {
        fState = EState::Ended;
    }
    fMember.reset();
}

// A record's text may hold line breaks of its own; each gives a line, as in a file.
bool TReplyParser::Lines(std::u16string_view text) {
    // "a\r\nb" gives "a" at index 1, skips the '\n' so that the pair counts once, and gives "b"
    // when i reaches the size. An empty text gives one empty line, which is how a blank line
    // arrives.
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n') {
            continue;
        }
        if (i == text.size() && start == i && i != 0) {
            break; // a break at the very end adds no empty last line
        }
        if (!fOnLine(text.substr(start, i - start))) {
            return false;
        }
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n') {
            ++i;
        }
        start = i + 1;
    }
    return true;
}

} // namespace engine::documents
