// Differential fuzzer: the matcher's fast "does this file hold the text" path must give the same
// answer as decoding the whole file, splitting it into lines and matching line by line.
//
// Input: one flags byte (bit 0: case-sensitive), one byte giving the text's length in symbols,
// that many symbol bytes (mapped onto a small alphabet full of edge cases), then the file.
#include "engine/TextSearch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Letters in both cases, the non-ASCII letters ASCII folding must leave alone, the replacement
// character, line breaks, NUL, a lone and a paired surrogate.
constexpr char16_t kAlphabet[] = {u'a',    u'A',    u'b',    u'B',    u'z',   u'Z', u' ',
                                  u'\xE9', u'\xC9', u'\xFFFD', u'\r', u'\n', u'\0', u'[',
                                  u'\xD83D', u'\xDE00', u'\x20AC', u'0'};

int MemoryFile() {
    static const int fd = memfd_create("fuzz-text", 0);
    if (fd < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const bool caseSensitive = (data[0] & 1) != 0;
    std::size_t textLength = data[1] % 8;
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

    bool plain = text.empty();
    if (!plain) {
        for (const std::u16string& line : SplitLines(DecodeText(content))) {
            if (LineMatches(line, text, caseSensitive)) {
                plain = true;
                break;
            }
        }
    }
    TTextMatcher matcher(text, caseSensitive);
    const bool fast = matcher.FileContains(path);
    const bool whole = FileContainsText(path, text, caseSensitive);
    if (fast != plain || whole != plain) {
        std::fprintf(stderr, "difference: plain %d, matcher %d, FileContainsText %d\n", plain,
                     fast, whole);
        std::abort();
    }
    return 0;
}
