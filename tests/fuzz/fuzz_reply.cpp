// The extractor's reply as the search reads it: any bytes, cut anywhere, never crash the reader,
// never run past its bounds, and give the same parts, lines and end whole or in two pieces.
//
// Input: a byte choosing where the reply is cut, then the reply.
#include "engine/text/documents/ReplyParser.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using engine::documents::EPartKind;
using engine::documents::TReplyParser;

namespace {

constexpr std::uint64_t kMaxBytes = 1 << 16;

std::vector<std::u16string> Read(std::string_view reply, std::size_t cut,
                                 TReplyParser::EState& state) {
    std::vector<std::u16string> seen;
    TReplyParser parser(
        [&](EPartKind kind, std::string_view label) {
            seen.push_back(u"part" + std::u16string(1, static_cast<char16_t>(kind)) +
                           std::u16string(label.begin(), label.end()));
            return true;
        },
        [&](std::u16string_view line) {
            seen.emplace_back(line);
            return true;
        },
        kMaxBytes);
    parser.Feed(reply.substr(0, cut));
    parser.Feed(reply.substr(cut));
    state = parser.Finish();
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view reply(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t cut = reply.empty() ? 0 : data[0] % (reply.size() + 1);
    TReplyParser::EState wholeState{};
    TReplyParser::EState cutState{};
    const auto whole = Read(reply, reply.size(), wholeState);
    const auto pieces = Read(reply, cut, cutState);
    if (whole != pieces || wholeState != cutState) {
        std::fprintf(stderr, "the reply read differently when cut at %zu\n", cut);
        std::abort();
    }
    const std::string label = engine::documents::SafeLabel(reply);
    for (const char c : label) {
        if (static_cast<unsigned char>(c) < 0x20) {
            std::fprintf(stderr, "a control character survived in a label\n");
            std::abort();
        }
    }
    return 0;
}
