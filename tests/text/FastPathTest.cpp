// The walk's matcher reads, searches and stops on raw bytes; it must answer exactly as decoding
// the whole file, splitting it into lines and matching each line would.
#include "engine/StreamScan.h"
#include "engine/TextSearch.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

using testing_support::TTempDir;

bool PlainAnswer(const std::string& bytes, const std::u16string& text, bool caseSensitive) {
    const std::vector<std::u16string> lines = SplitLines(DecodeText(bytes));
    return std::any_of(lines.begin(), lines.end(), [&](const std::u16string& line) {
        return LineMatches(line, text, caseSensitive);
    });
}

std::string Hex(std::string_view bytes) {
    std::ostringstream out;
    for (unsigned char b : bytes)
        out << std::hex << (b < 16 ? "0" : "") << int(b) << ' ';
    return out.str();
}

std::string Hex(std::u16string_view text) {
    std::ostringstream out;
    for (char16_t c : text)
        out << std::hex << int(c) << ' ';
    return out.str();
}

// Bytes chosen to meet every rule: breaks, NUL, both cases, the neighbours of the letters,
// valid and invalid UTF-8 of every length, and a mark's bytes in the middle of a file.
const std::vector<std::string> kByteAtoms = {"a",
                                             "A",
                                             "b",
                                             "B",
                                             "z",
                                             "Z",
                                             " ",
                                             "@",
                                             "`",
                                             "[",
                                             "{",
                                             "\r",
                                             "\n",
                                             "\0"s,
                                             "\xC3\xA9",
                                             "\xC3\x89",
                                             "\xC3",
                                             "\xE2\x82",
                                             "\xE2\x82\xAC",
                                             "\xF0\x9F\x98\x80",
                                             "\xF0\x9F",
                                             "\xED\xA0\x80",
                                             "\xFF",
                                             "\x80",
                                             "\xBF",
                                             "\xEF\xBB\xBF",
                                             "\xEF\xBF\xBD"};

const std::vector<char16_t> kUnitAtoms = {u'a',   u'A',   u'b',   u'B',   u' ',   u'@',   u'`',
                                          u'\r',  u'\n',  u'\0',  0x00E9, 0x00C9, 0xD83D, 0xDE00,
                                          0xFFFD, 0x6100, 0x0061, 0xFEFF, 0x4100};

struct TCase {
    std::string Bytes;
    std::u16string Text;
};

class TGenerator {
public:
    explicit TGenerator(unsigned seed) : fRandom(seed) {}

    TCase Next() {
        TCase c;
        const int kind = Pick(10);
        if (kind < 6) { // no mark, or a UTF-8 mark
            if (kind == 5)
                c.Bytes = "\xEF\xBB\xBF";
            const std::size_t atoms = Pick(Pick(4) == 0 ? 400 : 40);
            for (std::size_t i = 0; i < atoms; ++i)
                c.Bytes += kByteAtoms[Pick(kByteAtoms.size())];
        } else {
            const bool little = kind < 8;
            c.Bytes = little ? "\xFF\xFE" : "\xFE\xFF";
            const std::size_t units = Pick(Pick(4) == 0 ? 300 : 30);
            for (std::size_t i = 0; i < units; ++i) {
                const char16_t u = kUnitAtoms[Pick(kUnitAtoms.size())];
                const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
                c.Bytes += little ? std::string{lo, hi} : std::string{hi, lo};
            }
            if (Pick(4) == 0)
                c.Bytes += 'x';
        }
        c.Text = PickText(c.Bytes);
        return c;
    }

private:
    std::size_t Pick(std::size_t n) { return n == 0 ? 0 : fRandom() % n; }

    // Mostly a piece of the file's own text with its letters' case shuffled, so that matches
    // are common; sometimes a text made of atoms, which may be absent or unmatchable.
    std::u16string PickText(const std::string& bytes) {
        // After a UTF-8 mark, take the text from the lenient reading, so that files whose one
        // fault empties them still offer texts that would otherwise match.
        const bool mark = bytes.starts_with("\xEF\xBB\xBF");
        const std::u16string decoded = DecodeText(mark ? bytes.substr(3) : bytes);
        std::u16string text;
        if (!decoded.empty() && Pick(4) != 0) {
            const std::size_t at = Pick(decoded.size());
            text = decoded.substr(at, 1 + Pick(6));
        } else {
            const std::size_t length = 1 + Pick(4);
            for (std::size_t i = 0; i < length; ++i)
                text += kUnitAtoms[Pick(kUnitAtoms.size())];
        }
        for (char16_t& u : text) {
            if (((u | 0x20) >= u'a' && (u | 0x20) <= u'z') && Pick(3) == 0)
                u ^= 0x20;
        }
        return text;
    }

    std::mt19937 fRandom;
};

TEST(FastPath, AgreesWithDecodingSplittingAndMatching) {
    TTempDir dir;
    const std::string path = dir.Path("f");
    TGenerator generator(20261215);
    int failures = 0;
    for (int round = 0; round < 4000 && failures < 5; ++round) {
        const TCase c = generator.Next();
        dir.Write("f", c.Bytes);
        for (bool caseSensitive : {true, false}) {
            const bool expected = PlainAnswer(c.Bytes, c.Text, caseSensitive);
            // Small chunks put every seam between reads somewhere inside a match.
            for (std::size_t chunk : {4, 5, 7, 33, 64, 256 * 1024}) {
                TTextMatcher matcher(c.Text, caseSensitive, chunk);
                if (matcher.FileContains(path) != expected) {
                    ++failures;
                    ADD_FAILURE() << "bytes: " << Hex(c.Bytes) << "\ntext: " << Hex(c.Text)
                                  << "\ncase-sensitive: " << caseSensitive << " chunk: " << chunk
                                  << " expected: " << expected;
                    break;
                }
            }
        }
    }
}

// Reads that return fewer bytes than asked, down to one, as a pipe or a network file system
// may: the scan must not depend on how the bytes arrive.
TEST(FastPath, AgreesWhateverTheReadSizes) {
    TGenerator generator(7);
    std::mt19937 random(11);
    textio::TStreamScanner scanner(64);
    int failures = 0;
    for (int round = 0; round < 3000 && failures < 5; ++round) {
        const TCase c = generator.Next();
        for (bool caseSensitive : {true, false}) {
            const textio::TPreparedText text(c.Text, caseSensitive);
            std::size_t offset = 0;
            const textio::TReadFn read = [&](char* buffer, std::size_t size) {
                const std::size_t most = std::min(size, c.Bytes.size() - offset);
                const std::size_t got = std::min<std::size_t>(most, 1 + random() % 9);
                std::memcpy(buffer, c.Bytes.data() + offset, got);
                offset += got;
                return got;
            };
            const bool expected = PlainAnswer(c.Bytes, c.Text, caseSensitive);
            if (scanner.Contains(text, read, -1) != expected) {
                ++failures;
                ADD_FAILURE() << "bytes: " << Hex(c.Bytes) << "\ntext: " << Hex(c.Text)
                              << "\ncase-sensitive: " << caseSensitive << " expected: " << expected;
            }
        }
    }
}

// A match placed on each side of the default read size, in a file of each encoding.
TEST(FastPath, FindsTheTextAcrossTheDefaultSeam) {
    TTempDir dir;
    constexpr std::size_t kSeam = 256 * 1024;
    for (std::size_t shift = 0; shift <= 8; ++shift) {
        std::string utf8(kSeam - shift, 'x');
        utf8 += "Needle\xC3\xA9";
        utf8 += std::string(20, 'y');
        const std::string path = dir.Write("utf8", utf8);
        TTextMatcher caseless(u"nEEDLE\u00E9", false);
        EXPECT_TRUE(caseless.FileContains(path)) << shift;
        TTextMatcher cased(u"nEEDLE\u00E9", true);
        EXPECT_FALSE(cased.FileContains(path)) << shift;

        std::string utf16 = "\xFF\xFE";
        for (char ch : utf8)
            utf16 += std::string{ch == '\xC3' ? '\xE9' : ch, '\0'};
        utf16.erase(utf16.find("\xA9\0"s), 2);
        const std::string path16 = dir.Write("utf16", utf16.substr(0, utf16.size() - shift % 2));
        EXPECT_TRUE(caseless.FileContains(path16)) << shift;
    }
}

} // namespace
