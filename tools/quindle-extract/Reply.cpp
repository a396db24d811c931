/*
 * Frames a reply as records, each a tag, a space, the payload's size in decimal and a line end,
 * then the payload. Part, Line and Bytes cut their input to the protocol's bounds; Record passes
 * header and payload to Put, which buffers them until 64 KiB have gathered. Failed and Done flush
 * at once.
 */
#include "Reply.h"

#include "engine/text/documents/ReplyProtocol.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace extract {

using namespace engine::documents;

namespace {

constexpr std::size_t kFlushAt = std::size_t{64} * 1024;

// Cuts at a UTF-8 sequence's start, so that a long line's pieces each stay valid.
std::size_t CutPoint(std::string_view text, std::size_t most) {
    if (text.size() <= most) {
        return text.size();
    }
    std::size_t cut = most;
    // With most = 5 and "abcdé", byte 5 is the second half of "é", so the cut moves back to 4.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80 && most - cut < 4) {
        --cut;
    }
    return cut == 0 ? most : cut;
}

} // namespace

void TReply::Part(char kind, std::string_view label) {
    std::string payload(1, kind);
    // The kind takes one byte of the label's bound.
    payload.append(label.substr(0, CutPoint(label, kMaxLabel - 1)));
    Record(kTagPart, payload);
}

void TReply::Line(std::string_view text) {
    // The body runs once even for empty text, so an empty line still gets its record.
    do {
        const std::size_t cut = CutPoint(text, kMaxPayload);
        Record(kTagLine, text.substr(0, cut));
        text.remove_prefix(cut);
    } while (!text.empty());
}

void TReply::Bytes(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t cut = std::min(bytes.size(), kMaxPayload);
        Record(kTagBytes, bytes.substr(0, cut));
        bytes.remove_prefix(cut);
    }
}

void TReply::Failed(std::string_view reason) {
    Record(kTagFailed, reason);
    Flush();
}

void TReply::Done() {
    Record(kTagDone, {});
    Flush();
}

void TReply::Record(char tag, std::string_view payload) {
    std::string header(1, tag);
    header += ' ';
    header += std::to_string(payload.size());
    header += '\n';
    Put(header);
    Put(payload);
}

void TReply::Put(std::string_view bytes) {
    fBuffer.append(bytes);
    fWritten += bytes.size();
    if (fBuffer.size() >= kFlushAt) {
        Flush();
    }
}

void TReply::Flush() {
    std::string_view rest = fBuffer;
    while (!rest.empty()) {
        const ssize_t done = ::write(fFd, rest.data(), rest.size());
        if (done < 0 && errno == EINTR) {
            continue;
        }
        // A failed write drops the buffered bytes, though Written() still counts them.
        if (done <= 0) {
            fBuffer.clear();
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(done));
    }
    fBuffer.clear();
}

} // namespace extract
