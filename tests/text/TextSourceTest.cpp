// A text as every reader takes it (the line reader and each of the matcher's scans) against
// Python's codecs, which decode the same bytes independently: the mark, the lenient and the
// strict UTF-8, UTF-16 of an odd length, the end at the first zero, and lines longer than the
// chunks they are read in, cut wherever the chunk sizes fall.
#include "engine/text/TextSource.h"
#include "engine/match/Pattern.h"
#include "engine/text/LineReader.h"
#include "engine/text/StreamScan.h"
#include "support/TempDir.h"
#include "support/TextReading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using testing_support::TTempDir;

struct TCase {
    const char* Name;
    std::string Bytes;
    std::u16string Needle; // looked for by each scan, in Contains mode and as a pattern
};

std::string Utf16Le(std::u16string_view text) {
    std::string bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

std::string Utf16Be(std::u16string_view text) {
    std::string bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit >> 8));
        bytes.push_back(static_cast<char>(unit & 0xFF));
    }
    return bytes;
}

std::string Times(std::string_view part, int count) {
    std::string all;
    for (int i = 0; i < count; ++i) {
        all += part;
    }
    return all;
}

const std::string kBom = "\xEF\xBB\xBF";

std::vector<TCase> Cases() {
    const std::string longLine = Times("x", 5000) + "needle" + Times("y", 3000);
    return {
        {"breaks", "plain\nlines\r\nmixed\rbreaks\n\r\n", u"mixed"},
        {"empty", "", u"needle"},
        {"one byte", "n", u"n"},
        {"part of a mark", "\xEF\xBB", u"\uFFFD"},
        {"mark alone", kBom, u"needle"},
        {"utf-16 mark alone", "\xFE\xFF", u"needle"},
        {"mark and one odd byte", "\xFE\xFF\x00"s, u"needle"},
        {"valid after a mark", kBom + "caf\xC3\xA9 needle\n", u"needle"},
        {"fault after a mark, after the match", kBom + "needle\n" + Times("z", 300) + "\xC3(",
         u"needle"},
        {"fault after a mark, past the zero", kBom + "needle\0tail\xFF"s, u"needle"},
        {"truncated at the end after a mark", kBom + "needle \xE2\x82", u"needle"},
        {"zero ends the text", "before needle\0after needle"s, u"after"},
        {"zero before the match", "a\0needle"s, u"needle"},
        {"invalid without a mark", "ab\xC3 needle\xE2\x82\n\xF0\x9F", u"\uFFFD needle"},
        {"sequence cut by a zero", "x\xE2\x82\0needle"s, u"x\uFFFD"},
        {"utf-16le of odd length", "\xFF\xFE" + Utf16Le(u"needle\nline") + "A", u"line"},
        {"utf-16be with a zero unit", "\xFE\xFF" + Utf16Be(u"ab\u0000needle"sv), u"needle"},
        {"utf-16le lone surrogate", "\xFF\xFE" + Utf16Le(u"\xD800needle\r\nnext"), u"needle"},
        {"long line", longLine + "\r\n" + longLine + "\rend", u"needle"},
        {"long line, zero before the match", Times("x", 3000) + '\0' + "needle", u"needle"},
        {"long line of two-byte characters", Times("\xC3\xA9", 3000) + "needle\n", u"\u00E9needle"},
        {"long utf-16 line",
         "\xFF\xFE" + Utf16Le(u"q" + std::u16string(4000, u'\u00E9') + u"needle\r" +
                              std::u16string(3000, u'w')),
         u"needle"},
        {"breaks at every chunk edge", Times("ab\r\ncd\re\n", 200) + "needle", u"needle"},
    };
}

// The lines of each case as Python decodes and splits them, as UTF-16LE in hex, or "!" for a
// text that is none (UTF-8 after a mark that is not valid).
std::vector<std::string> PythonLines(const std::vector<TCase>& cases) {
    const TTempDir dir;
    std::ostringstream input;
    for (const TCase& c : cases) {
        for (const unsigned char byte : c.Bytes) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", byte);
            input << digits;
        }
        input << '\n';
    }
    dir.Write("cases", input.str());
    dir.Write("reference.py", R"(import codecs, re, sys
out = []
for line in open(sys.argv[1]):
    data = bytes.fromhex(line.strip())
    try:
        if data.startswith(codecs.BOM_UTF8):
            text = data[3:].decode('utf-8', 'strict')
        elif data.startswith(codecs.BOM_UTF16_LE):
            body = data[2:]
            text = body[:len(body) // 2 * 2].decode('utf-16-le', 'surrogatepass')
        elif data.startswith(codecs.BOM_UTF16_BE):
            body = data[2:]
            text = body[:len(body) // 2 * 2].decode('utf-16-be', 'surrogatepass')
        else:
            text = data.decode('utf-8', 'replace')
    except UnicodeDecodeError:
        out.append('!')
        continue
    text = text.split('\0')[0]
    lines = re.split('\r\n|\r|\n', text)
    if lines[-1] == '':
        lines.pop()
    out.append(','.join(l.encode('utf-16-le', 'surrogatepass').hex() for l in lines) + '.')
open(sys.argv[2], 'w').write('\n'.join(out) + '\n')
)");
    const std::string command = "/usr/bin/python3 -I " + dir.Path("reference.py") + " " +
                                dir.Path("cases") + " " + dir.Path("answers");
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "python3 failed";
        return {};
    }
    std::ifstream answers(dir.Path("answers"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(answers, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string HexLines(const std::vector<std::u16string>& lines) {
    std::string hex;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        hex += i == 0 ? "" : ",";
        for (const unsigned char byte : Utf16Le(lines[i])) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", byte);
            hex += digits;
        }
    }
    return hex + ".";
}

// Python's lines back as units, for the plain scan that says whether a line holds the needle.
std::vector<std::u16string> Units(const std::string& hexLines) {
    std::vector<std::u16string> lines;
    if (hexLines == "!" || hexLines == ".") {
        return lines;
    }
    std::istringstream parts(hexLines.substr(0, hexLines.size() - 1));
    for (std::string part; std::getline(parts, part, ',');) {
        std::u16string line;
        for (std::size_t i = 0; i + 4 <= part.size(); i += 4) {
            const auto low = std::stoul(part.substr(i, 2), nullptr, 16);
            const auto high = std::stoul(part.substr(i + 2, 2), nullptr, 16);
            line.push_back(static_cast<char16_t>(low | (high << 8)));
        }
        lines.push_back(line);
    }
    return lines;
}

constexpr std::size_t kChunks[] = {4, 5, 7, 64, 1000, engine::TStreamScanner::kDefaultChunk};

TEST(TextSource, LinesAgreeWithPythonCodecs) {
    const std::vector<TCase> cases = Cases();
    const std::vector<std::string> expected = PythonLines(cases);
    ASSERT_EQ(expected.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        for (const std::size_t chunk : kChunks) {
            std::vector<std::u16string> lines;
            const bool valid = engine::ReadLines(
                testing_support::ReadingOf(cases[i].Bytes), chunk,
                [&lines](std::u16string_view line) {
                    lines.emplace_back(line);
                    return true;
                },
                nullptr);
            EXPECT_EQ(valid ? HexLines(lines) : "!", expected[i])
                << cases[i].Name << ", chunk " << chunk;
        }
    }
}

// Each scan the matcher may choose (bytes or units, a text or a pattern with or without a
// literal to look for first) against a plain look for the needle in Python's lines.
TEST(TextSource, EveryScanAgreesWithPythonCodecs) {
    const std::vector<TCase> cases = Cases();
    const std::vector<std::string> expected = PythonLines(cases);
    ASSERT_EQ(expected.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        const std::vector<std::u16string> lines = Units(expected[i]);
        const bool holds = std::any_of(lines.begin(), lines.end(), [&c](const auto& line) {
            return line.find(c.Needle) != std::u16string::npos;
        });
        // The needles hold no character special to a pattern. An alternative that no line
        // holds leaves the pattern no literal it must hold, so that every line is matched.
        using engine::ETextMode;
        const std::vector<std::shared_ptr<const engine::TTextPattern>> patterns = {
            nullptr,
            std::make_shared<const engine::TTextPattern>(c.Needle, ETextMode::RegularExpression,
                                                         true),
            std::make_shared<const engine::TTextPattern>(u"(?:" + c.Needle + u"|\\x{2})",
                                                         ETextMode::RegularExpression, true),
        };
        for (const auto& pattern : patterns) {
            const engine::TPreparedText text(c.Needle, true, pattern);
            for (const std::size_t chunk : kChunks) {
                engine::TStreamScanner scanner(chunk);
                EXPECT_EQ(scanner.Contains(text, testing_support::ReadingOf(c.Bytes), 0), holds)
                    << c.Name << ", chunk " << chunk << ", pattern " << (pattern ? "yes" : "no");
            }
        }
    }
}

// A document's parts: a line is told by the last part that starts at or before it.
TEST(TextSource, LinesFallIntoTheirParts) {
    const std::vector<engine::TTextPart> parts = {{3, u"Page 1"}, {5, u"Page 2"}, {9, u"Page 3"}};
    struct TRow {
        int Line;
        const char16_t* Label; // null: before the first part
        int Within;
    };
    const TRow rows[] = {{1, nullptr, 1},   {2, nullptr, 2},     {3, u"Page 1", 1},
                         {4, u"Page 1", 2}, {5, u"Page 2", 1},   {8, u"Page 2", 4},
                         {9, u"Page 3", 1}, {100, u"Page 3", 92}};
    for (const TRow& row : rows) {
        const auto [part, within] = engine::PartOfLine(parts, row.Line);
        EXPECT_EQ(part == nullptr ? std::u16string() : part->Label,
                  row.Label == nullptr ? std::u16string() : std::u16string(row.Label))
            << "line " << row.Line;
        EXPECT_EQ(part == nullptr, row.Label == nullptr) << "line " << row.Line;
        EXPECT_EQ(within, row.Within) << "line " << row.Line;
    }
    EXPECT_EQ(engine::PartOfLine({}, 7).second, 7);
}

} // namespace
