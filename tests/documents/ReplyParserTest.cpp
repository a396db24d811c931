// The client's reading of the extractor's reply: well-formed replies give their parts and lines
// however the bytes are cut, and a reply out of form, too long or unfinished is never taken for
// text.
#include "engine/text/documents/ReplyParser.h"
#include "engine/text/documents/ReplyProtocol.h"
#include "platform/Unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::documents::EPartKind;
using engine::documents::TReplyParser;
using EState = TReplyParser::EState;

// One reply and what reading it must give. Seen also holds what was reported before a reply turned
// out bad: "T 2\nab" with no closing record ends Broken, yet line:ab has already been handed over.
struct TCase {
    // Also becomes the test's name, so gtest needs it unique and made of letters, digits and
    // underscores.
    const char* Name;
    std::string Reply;
    EState State;
    std::vector<std::string> Seen; // "part:<label>" and "line:<text>", in order
    // The last case lowers this to 6: the first payload of 4 bytes fits and gives its line, the
    // second would bring the sum to 8 and ends in TooLarge.
    std::uint64_t MaxBytes = 1 << 20;
};

// Keeps zero bytes inside a literal, where the conversion from const char* would stop at the
// first. The size is counted by hand without the terminator: 4 + 6 + 4 + 8 + 4 = 26 for
// MemberReadAsAFile.
std::string S(const char* bytes, std::size_t size) {
    return std::string(bytes, size);
}

// Both callbacks append to one vector, so the order of parts against lines is checked too. The
// part's kind is dropped: "p" and "m" records look alike in the result.
std::vector<std::string> Parse(const TCase& c, bool byteByByte, EState& state) {
    std::vector<std::string> seen;
    TReplyParser parser(
        [&](EPartKind, std::string_view label) {
            seen.push_back("part:" + std::string(label));
            return true;
        },
        [&](std::u16string_view line) {
            seen.push_back("line:" + platform::unicode::Utf16ToUtf8(line));
            return true;
        },
        c.MaxBytes);
    if (byteByByte) {
        // Each view covers a loop variable that is gone after the call, so the parser has to copy
        // whatever it needs from a header, payload or character cut in two.
        for (const char byte : c.Reply) {
            parser.Feed(std::string_view(&byte, 1));
        }
    } else {
        parser.Feed(c.Reply);
    }
    // What Feed returns is ignored, so bytes keep coming after an error or the last record and
    // must change nothing. Only Finish can tell that a reply stopped too early, as in CutPayload.
    state = parser.Finish();
    return seen;
}

class ReplyParser : public testing::TestWithParam<TCase> {};

// Both ways of feeding are held to the same expectation, and so to each other.
TEST_P(ReplyParser, GivesTheSameWhateverTheCuts) {
    for (const bool byteByByte : {false, true}) {
        SCOPED_TRACE(byteByByte ? "byte by byte" : "whole");
        EState state{};
        const std::vector<std::string> seen = Parse(GetParam(), byteByByte, state);
        EXPECT_EQ(state, GetParam().State);
        EXPECT_EQ(seen, GetParam().Seen);
    }
}

// Expected labels from Python: bytes.decode("utf-8", "replace"), then control, line and
// direction characters replaced by U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyParser,
    testing::Values(
        TCase{"PartsAndLines",
              "P 2\np1T 5\nfirstT 6\nsecondK 0\n",
              EState::Done,
              {"part:1", "line:first", "line:second"}},
        TCase{"LineBreaksInsideARecord",
              "T 7\na\r\nb\rc\nK 0\n",
              EState::Done,
              {"line:a", "line:b", "line:c"}},
        TCase{"MemberReadAsAFile",
              S("P 6\nmx.txtB 8\n\xFF\xFEh\0i\0\n\0K 0\n", 26),
              EState::Done,
              {"part:x.txt", "line:hi"}},
        TCase{"MemberEndsAtZero",
              S("P 2\nmaB 6\nab\0cd\nK 0\n", 20),
              EState::Done,
              {"part:a", "line:ab"}},
        TCase{"MemberWithMarkAndFault",
              "P 2\nmaB 8\n\xEF\xBB\xBFok\n\xFF\nK 0\n",
              EState::Done,
              {"part:a"}},
        TCase{"LabelInvalidUtf8",
              "P 16\nmnotes/\xFFtodo.txt"
              "K 0\n",
              EState::Done,
              {"part:notes/\xEF\xBF\xBDtodo.txt"}},
        TCase{"LabelControls", "P 7\nma\x1B[2JbK 0\n", EState::Done, {"part:a\xEF\xBF\xBD[2Jb"}},
        TCase{"LabelDirection",
              "P 12\nm\xE2\x80\xAE"
              "evil.txtK 0\n",
              EState::Done,
              {"part:\xEF\xBF\xBD"
               "evil.txt"}},
        TCase{"Failure", "T 2\nabE 9\nencrypted", EState::Failed, {"line:ab"}},
        TCase{"UnknownReason", "E 5\nrm -r", EState::Broken, {}},
        TCase{"NoLastRecord", "T 2\nab", EState::Broken, {"line:ab"}},
        TCase{"CutPayload", "T 9\nab", EState::Broken, {}},
        TCase{"LineOverItsBound", "T 1048577\n", EState::Broken, {}},
        TCase{"LabelOverItsBound", "P 4097\n", EState::Broken, {}},
        TCase{"LengthNotDecimal", "T 0x1\n", EState::Broken, {}},
        TCase{"LengthSigned", "T +1\na", EState::Broken, {}},
        TCase{"LengthMissing", "T \n", EState::Broken, {}},
        TCase{"HeaderWithoutEnd", "T 1111111111111111111111111111", EState::Broken, {}},
        TCase{"UnknownTag", "Z 0\n", EState::Broken, {}},
        TCase{"UnknownPartKind", "P 2\nzaK 0\n", EState::Broken, {}},
        TCase{"DoneWithPayload", "K 1\nx", EState::Broken, {}},
        TCase{"BytesAfterTheEndIgnored", "K 0\nT 2\nab", EState::Done, {}},
        TCase{"OverTheWholeBound", "T 4\nabcdT 4\nefgh", EState::TooLarge, {"line:abcd"}, 6}),
    [](const testing::TestParamInfo<TCase>& info) { return info.param.Name; });

TEST(ReplyParserStop, ACallbackEndsTheReading) {
    int lines = 0;
    // Returns true for the first line (1 < 2) and false for the second (2 < 2), which asks the
    // parser to stop.
    TReplyParser parser([](EPartKind, std::string_view) { return true; },
                        [&](std::u16string_view) { return ++lines < 2; }, 1 << 20);
    // The state comes from Feed itself, without Finish. A third line reported after the refusal
    // would make the count 3.
    EXPECT_EQ(parser.Feed("T 1\naT 1\nbT 1\ncK 0\n"), EState::Ended);
    EXPECT_EQ(lines, 2);
}

} // namespace
