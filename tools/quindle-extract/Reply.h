// Writing the framed reply (engine/text/documents/ReplyProtocol.h) on a descriptor, keeping
// within the bounds the client holds it to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace extract {

class TReply {
public:
    explicit TReply(int fd) : fFd(fd) {}
    ~TReply() { Flush(); }
    TReply(const TReply&) = delete;
    TReply& operator=(const TReply&) = delete;

    void Part(char kind, std::string_view label);
    // One line of text; a line longer than a record holds is cut into several lines.
    void Line(std::string_view text);
    // Bytes of a plain member, in records of at most the payload bound.
    void Bytes(std::string_view bytes);
    void Failed(std::string_view reason);
    void Done();
    // Bytes written so far, records included.
    std::uint64_t Written() const { return fWritten; }
    void Flush();

private:
    void Record(char tag, std::string_view payload);
    void Put(std::string_view bytes);

    int fFd;
    std::string fBuffer;
    std::uint64_t fWritten = 0;
};

} // namespace extract
