// Differential fuzzer: the readers that work chunk by chunk (the matcher's "does this file hold
// the text", its decoding path for texts that need it, the line reader and the preview builder)
// must give the same answer as decoding the whole file, splitting it into lines and matching line
// by line, whatever the size of each read.
//
// Input: one flags byte, one byte giving the text's length in symbols (bits 0-2) and the
// preview's hit limit (bits 3-7, 31 standing for -1), that many symbol bytes (mapped onto a small
// alphabet full of edge cases), then the file. Flags: bit 0 case-sensitive; bits 1-3 the
// scanner's chunk size; bit 4 whether the scan is told the file's size; bits 5-7 how the
// in-memory reads are cut into short pieces.
#include "../text/Reference.h"
#include "engine/match/TextSearch.h"
#include "engine/preview/Preview.h"
#include "engine/text/LineReader.h"
#include "engine/text/StreamScan.h"
#include "support/TextReading.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// Letters in both cases, the non-ASCII letters ASCII folding must leave alone, the replacement
// character, line breaks, NUL, a lone and a paired surrogate.
constexpr char16_t kAlphabet[] = {u'a',  u'A',    u'b',      u'B',      u'z',      u'Z',
                                  u' ',  u'\xE9', u'\xC9',   u'\xFFFD', u'\r',     u'\n',
                                  u'\0', u'[',    u'\xD83D', u'\xDE00', u'\x20AC', u'0'};

// Index 0 is the walk's own chunk; the others are small enough that every seam is crossed.
constexpr std::size_t kChunks[] = {engine::TStreamScanner::kDefaultChunk, 1, 2, 3, 4, 5, 7, 16};

int MemoryFile() {
    static const int fd = memfd_create("fuzz-text", 0);
    if (fd < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    return fd;
}

// Reads the bytes in pieces whose sizes follow a small generator seeded from the input, so a
// read may give far less than it was asked for.
class TPieceReader {
public:
    TPieceReader(std::string_view bytes, unsigned seed)
        : fBytes(bytes), fState(seed * 2654435761u) {}

    std::size_t operator()(char* buffer, std::size_t size) {
        std::size_t piece = std::min(size, fBytes.size() - fAt);
        if (fState != 0 && piece > 1) {
            fState ^= fState << 13;
            fState ^= fState >> 17;
            fState ^= fState << 5;
            piece = 1 + fState % piece;
        }
        std::memcpy(buffer, fBytes.data() + fAt, piece);
        fAt += piece;
        return piece;
    }

private:
    std::string_view fBytes;
    std::size_t fAt = 0;
    std::uint32_t fState;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const unsigned flags = data[0];
    const bool caseSensitive = (flags & 1) != 0;
    const std::size_t chunk = kChunks[(flags >> 1) & 7];
    const bool sizeKnown = (flags & 0x10) != 0;
    const unsigned pieceSeed = flags >> 5;
    std::size_t textLength = data[1] % 8;
    const int hitLimit = data[1] >> 3 == 31 ? -1 : data[1] >> 3;
    data += 2;
    size -= 2;
    if (textLength > size) {
        textLength = size;
    }
    std::u16string text;
    for (std::size_t i = 0; i < textLength; ++i) {
        text += kAlphabet[data[i] % (sizeof kAlphabet / sizeof kAlphabet[0])];
    }
    const std::string content(reinterpret_cast<const char*>(data + textLength), size - textLength);

    const int fd = MemoryFile();
    if (ftruncate(fd, 0) != 0 ||
        pwrite(fd, content.data(), content.size(), 0) != static_cast<ssize_t>(content.size())) {
        std::abort();
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    const bool plain = text.empty() || reference::Contains(content, text, caseSensitive);
    engine::TTextMatcher matcher(text, caseSensitive, chunk);
    const bool fast = testing_support::FileContains(matcher, path);
    const bool whole = testing_support::FileContainsText(path, text, caseSensitive);

    const engine::TPreparedText prepared(text, caseSensitive);
    engine::TStreamScanner scanner(chunk);
    TPieceReader reader(content, pieceSeed);
    const engine::TReadFn read = std::ref(reader);
    const bool pieces =
        scanner.Contains(prepared, read, sizeKnown ? static_cast<std::int64_t>(content.size()) : 0);

    if (fast != plain || whole != plain || pieces != plain) {
        std::fprintf(stderr,
                     "difference: plain %d, matcher %d, FileContainsText %d, pieces %d "
                     "(chunk %zu, size %s, seed %u)\n",
                     plain, fast, whole, pieces, chunk, sizeKnown ? "known" : "unknown", pieceSeed);
        std::abort();
    }

    // The text's decoding and its lines, read in pieces.
    const std::vector<std::u16string> expectedLines = reference::Lines(content);
    std::vector<std::u16string> lines;
    TPieceReader lineReader(content, pieceSeed);
    const bool valid = engine::ReadLines(
        std::ref(lineReader), chunk,
        [&lines](std::u16string_view line) {
            lines.emplace_back(line);
            return true;
        },
        nullptr);
    if (!valid) {
        lines.clear();
    }
    if (lines != expectedLines ||
        testing_support::SplitLines(testing_support::DecodeText(content)) != expectedLines) {
        std::fprintf(stderr, "difference in the lines (chunk %zu, seed %u)\n", chunk, pieceSeed);
        std::abort();
    }

    // The preview, read in pieces.
    const engine::TPreview expected = reference::Preview(content, text, caseSensitive, hitLimit);
    TPieceReader previewReader(content, pieceSeed);
    const engine::TPreview preview =
        engine::ScanPreview(std::ref(previewReader), text, caseSensitive, hitLimit, chunk, nullptr);
    bool same = preview.LimitExceeded == expected.LimitExceeded &&
                preview.Hits.size() == expected.Hits.size();
    for (std::size_t i = 0; same && i < preview.Hits.size(); ++i) {
        same = preview.Hits[i].LineNumber == expected.Hits[i].LineNumber &&
               preview.Hits[i].Text == expected.Hits[i].Text;
    }
    if (!same) {
        std::fprintf(stderr, "difference in the preview (limit %d, chunk %zu, seed %u)\n", hitLimit,
                     chunk, pieceSeed);
        std::abort();
    }
    return 0;
}
