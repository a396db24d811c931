// Reading the extractor's framed reply (ReplyProtocol.h) without trusting it: every length is
// bounded before anything is kept, labels are made safe to show, text becomes UTF-16 lines by
// the same rules as a file's, and anything out of form ends the reading as a damaged reply.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine::documents {

enum class EPartKind { Page, Sheet, Slide, Member, Section };

// A part begins; label is valid UTF-8 without control or direction characters. Returns false
// when no more of the reply is wanted.
using TOnPart = std::function<bool(EPartKind kind, std::string_view label)>;
// A line of the current part (or of the document, before any part). Returns false when no more
// of the reply is wanted.
using TOnDocumentLine = std::function<bool(std::u16string_view line)>;

class TMemberText;

class TReplyParser {
public:
    enum class EState {
        Reading, // more bytes are wanted
        Done,    // the reply ended well
        Failed,  // the reply ended with a reason: FailureCode()
        Ended,   // a callback wanted no more
        Broken,  // the bytes are no reply
        TooLarge // the reply passed maxBytes
    };

    TReplyParser(TOnPart onPart, TOnDocumentLine onLine, std::uint64_t maxBytes);
    ~TReplyParser();
    TReplyParser(const TReplyParser&) = delete;
    TReplyParser& operator=(const TReplyParser&) = delete;

    // Reads the next bytes of the reply; once the state is not Reading, later bytes are ignored.
    EState Feed(std::string_view bytes);
    // The reply has ended: a reply without its last record is Broken.
    EState Finish();
    EState State() const { return fState; }
    // The reason code of a Failed reply, one of those ReplyProtocol.h names.
    const std::string& FailureCode() const { return fFailure; }

private:
    bool Header();
    void Record();
    void EndMember();
    bool Lines(std::u16string_view text);

    TOnPart fOnPart;
    TOnDocumentLine fOnLine;
    std::uint64_t fMaxBytes;
    std::uint64_t fBytes = 0;
    EState fState = EState::Reading;
    bool fInPayload = false;
    char fTag = 0;
    std::size_t fLength = 0;
    std::string fPending;                 // the header or payload being gathered
    std::unique_ptr<TMemberText> fMember; // the text of the current plain member, if any
    std::string fFailure;
};

// A label made fit to show: invalid UTF-8 and control, line and direction characters become
// U+FFFD.
std::string SafeLabel(std::string_view bytes);

// The text shown for an extraction's reason code; "" for a code the protocol does not name.
std::string_view ReasonText(std::string_view code);

} // namespace engine::documents
