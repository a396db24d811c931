// A regular expression's files are found whether or not a literal is searched for first in the
// bytes: random patterns over every kind of escape, set, group, repeat and option, matched
// through the byte search (UTF-8 files) and through decoded lines only (UTF-16 files), held to
// grep -P, which is PCRE2 itself, on the same lines.
#include "engine/match/Pattern.h"
#include "engine/match/TextSearch.h"
#include "support/TempDir.h"
#include "support/TextReading.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using testing_support::TTempDir;

std::string Utf8(const std::u32string& text) {
    std::string bytes;
    for (const char32_t c : text) {
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if (c < 0x800) {
            bytes += static_cast<char>(0xC0 | (c >> 6));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes += static_cast<char>(0xE0 | (c >> 12));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (c >> 18));
            bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

std::u16string Utf16(const std::u32string& text) {
    std::u16string units;
    for (const char32_t c : text) {
        if (c < 0x10000) {
            units += static_cast<char16_t>(c);
        } else {
            units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return units;
}

// A line as a UTF-16 little-endian file with its byte-order mark.
std::string Utf16File(const std::u32string& line) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : Utf16(line + U"\n")) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Runs grep -P in a UTF-8 locale on files, with Unicode properties for \w, \d, \s and \b as the
// engine has them. The names of the files that hold a match; none when grep refuses the pattern.
std::optional<std::set<std::string>> GrepMatches(const std::string& pattern, bool caseless,
                                                 const std::vector<std::string>& files) {
    std::vector<std::string> arguments = {"grep", "-a", "-l", "-P"};
    if (caseless) {
        arguments.emplace_back("-i");
    }
    arguments.emplace_back("-e");
    arguments.emplace_back("(*UCP)" + pattern);
    arguments.emplace_back("--");
    arguments.insert(arguments.end(), files.begin(), files.end());
    // Made before the fork: the child only calls what is safe between fork and exec.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::string locale = "LC_ALL=C.UTF-8";
    std::array<char*, 2> environment = {locale.data(), nullptr};
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::execve("/usr/bin/grep", argv.data(), environment.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string output;
    std::array<char, 4096> buffer{};
    for (ssize_t got; (got = ::read(out[0], buffer.data(), buffer.size())) > 0;) {
        output.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        return std::nullopt;
    }
    std::set<std::string> names;
    for (std::size_t at = 0; at < output.size();) {
        const std::size_t end = output.find('\n', at);
        names.insert(output.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

// Puts each line in a file of its own, in UTF-8 and in UTF-16, and holds the engine's verdict on
// each file to grep's on the UTF-8 file. False when grep refuses the pattern.
bool CheckLines(const std::u32string& pattern, bool caseSensitive,
                const std::vector<std::u32string>& lines) {
    std::shared_ptr<const engine::TTextPattern> compiled;
    try {
        compiled = std::make_shared<const engine::TTextPattern>(
            Utf16(pattern), engine::ETextMode::RegularExpression, caseSensitive);
    } catch (const engine::EPatternError&) {
        return false;
    }
    TTempDir dir("quindle-regex-literal");
    std::vector<std::string> utf8Files;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        utf8Files.push_back(dir.Write("l" + std::to_string(i), Utf8(lines[i]) + "\n"));
        dir.Write("u" + std::to_string(i), Utf16File(lines[i]));
    }
    const std::optional<std::set<std::string>> expected =
        GrepMatches(Utf8(pattern), !caseSensitive, utf8Files);
    if (!expected) {
        return false;
    }
    engine::TTextMatcher matcher(Utf16(pattern), caseSensitive, std::size_t{256} * 1024, compiled);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool matches = expected->contains(utf8Files[i]);
        for (const char* encoding : {"l", "u"}) {
            EXPECT_EQ(
                testing_support::FileContains(matcher, dir.Path(encoding + std::to_string(i))),
                matches)
                << "pattern " << Utf8(pattern) << " (literal \"" << compiled->RequiredLiteral()
                << "\"), case-sensitive " << caseSensitive << ", line \"" << Utf8(lines[i])
                << "\", " << (encoding[0] == 'l' ? "UTF-8" : "UTF-16");
        }
    }
    return true;
}

// Characters that the escapes below stand for, and that look like their operands: hex and octal
// digits, control letters, property names.
const std::u32string kAlphabet = U"ABCDEFabcdef0123457LkKsS_- .#\u212A\u017F\u00E9\u00C9\x01\x02"
                                 U"\U0001F600";

// Random patterns, each with a line it is likely to match (a witness), so that both answers come
// up: a pattern is a sequence of atoms, each a character, an escape of one of PCRE2's forms, a set
// or a group of alternatives, any of them repeated, with inline options and quoting.
class TPatternGenerator {
public:
    explicit TPatternGenerator(unsigned seed) : fRandom(seed) {}

    std::pair<std::u32string, std::u32string> Next() {
        std::u32string pattern;
        std::u32string witness;
        fGroups = 0;
        fNamed = false;
        const bool extended = Chance(8);
        if (extended) {
            pattern += U"(?x)";
        }
        const int atoms = 1 + Below(7);
        for (int i = 0; i < atoms; ++i) {
            Atom(pattern, witness, 0);
            if (extended && Chance(2)) {
                pattern += U" ";
            }
        }
        if (Chance(10)) {
            std::u32string other;
            pattern += U"|";
            Atom(pattern, other, 1);
        }
        if (extended) {
            pattern += U" # a comment (?i) \\x41 [";
        }
        return {pattern, witness};
    }

    // A line near the witness: itself, with a character changed, dropped or added, or random.
    std::u32string Line(const std::u32string& witness) {
        std::u32string line = witness;
        switch (Below(5)) {
        case 0:
            break;
        case 1:
            if (!line.empty()) {
                line.erase(Below(static_cast<int>(line.size())), 1);
            }
            break;
        case 2:
            line.insert(Below(static_cast<int>(line.size()) + 1), 1, Pick(kAlphabet));
            break;
        case 3:
            if (!line.empty()) {
                line[Below(static_cast<int>(line.size()))] = Pick(kAlphabet);
            }
            break;
        default:
            line.clear();
            for (int n = Below(8); n > 0; --n) {
                line += Pick(kAlphabet);
            }
        }
        if (Chance(3)) {
            line = Pick(kAlphabet) + line + Pick(kAlphabet);
        }
        return line;
    }

private:
    bool Chance(int oneIn) { return Below(oneIn) == 0; }
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(fRandom); }
    char32_t Pick(const std::u32string& from) {
        return from[static_cast<std::size_t>(Below(static_cast<int>(from.size())))];
    }

    static std::u32string Hex(char32_t c, int digits) {
        std::u32string text;
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
            text += U"0123456789ABCDEF"[(c >> shift) & 15];
        }
        return text;
    }
    static std::u32string Octal(char32_t c) {
        return {U'0' + ((c >> 6) & 7), U'0' + ((c >> 3) & 7), U'0' + (c & 7)};
    }

    // One atom and what it matches, then a quantifier, sometimes.
    void Atom(std::u32string& pattern, std::u32string& witness, int depth) {
        std::u32string atom;
        std::u32string matched;
        const char32_t ascii = U"ABCabc014Kks_"[Below(13)];
        switch (Below(depth < 2 ? 13 : 11)) {
        case 0:
        case 1:
        case 2: { // plain characters, often several, which may read as an escape's operand
            for (int n = 1 + Below(3); n > 0; --n) {
                const char32_t c = Pick(kAlphabet);
                const bool special = c == U'.' || c == U'#' || c == U'-' || c == U' ';
                atom += special ? std::u32string(U"\\") + c : std::u32string(1, c);
                matched += c;
            }
            break;
        }
        case 3: { // a coded character
            switch (Below(7)) {
            case 0:
                atom = U"\\x" + Hex(ascii, 2);
                break;
            case 1:
                atom = U"\\x{" + Hex(ascii, 1 + Below(4)) + U"}";
                break;
            case 2:
                atom = U"\\" + Octal(ascii);
                break;
            case 3:
                atom = U"\\o{" + Octal(ascii) + U"}";
                break;
            case 4:
                atom = U"\\N{U+" + Hex(ascii, 2) + U"}";
                break;
            case 5:
                atom = U"\\cA";
                matched = U"\x01";
                break;
            default:
                atom = U"\\cb";
                matched = U"\x02";
                break;
            }
            if (matched.empty()) {
                matched = ascii;
            }
            break;
        }
        case 4: { // a class or an assertion
            static const std::vector<std::pair<std::u32string, std::u32string>> kEscapes = {
                {U"\\d", U"4"},          {U"\\w", U"\u00E9"}, {U"\\s", U" "},     {U"\\D", U"a"},
                {U"\\W", U"-"},          {U"\\b", U""},       {U"\\B", U""},      {U"\\pL", U"K"},
                {U"\\p{Lu}", U"\u00C9"}, {U"\\PL", U"1"},     {U"\\p{Nd}", U"7"}, {U"\\h", U" "},
                {U"\\N", U"a"},          {U".", U"x"}};
            const auto& [text, example] = kEscapes[Below(static_cast<int>(kEscapes.size()))];
            atom = text;
            matched = example;
            break;
        }
        case 5: { // a set
            static const std::vector<std::pair<std::u32string, std::u32string>> kSets = {
                {U"[abc]", U"b"},         {U"[^a]", U"B"},           {U"[A-C]", U"C"},
                {U"[\\d_]", U"_"},        {U"[]a]", U"]"},           {U"[[:alpha:]]", U"k"},
                {U"[\\x41-\\x43]", U"B"}, {U"[k\u017F]", U"\u017F"}, {U"[\\cA\\-]", U"-"}};
            const auto& [text, example] = kSets[Below(static_cast<int>(kSets.size()))];
            atom = text;
            matched = example;
            break;
        }
        case 6: { // a back-reference to a group made before, or a number that is none
            if (fGroups > 0 && Chance(2)) {
                static const std::vector<std::u32string> kReferences = {U"\\1", U"\\g1", U"\\g{1}",
                                                                        U"\\g{-1}"};
                atom = kReferences[Below(static_cast<int>(kReferences.size()))];
            } else if (fNamed) {
                atom = Chance(2) ? U"\\k<n>" : U"\\k{n}";
            } else {
                atom = U"\\x41";
                matched = U"A";
            }
            break;
        }
        case 7: // quoting, with characters that would otherwise mean something
            atom = U"\\Q" + std::u32string(1, ascii) + U".*\\E";
            matched = ascii + std::u32string(U".*");
            break;
        case 8: // a change of options
            atom = Chance(2) ? U"(?i)" : U"(?-i)";
            break;
        case 9:
        case 10: { // literal text again, right after an escape, where the old reading erred
            atom = Chance(2) ? U"\\x41" : U"\\101";
            matched = U"A";
            for (int n = 1 + Below(3); n > 0; --n) {
                const char32_t c = U"BC0123abcdef"[Below(12)];
                atom += c;
                matched += c;
            }
            break;
        }
        default: { // a group of alternatives
            static const std::vector<std::u32string> kOpen = {U"(",   U"(?:", U"(?<n>",
                                                              U"(?>", U"(?=", U"(?i:"};
            const std::u32string& open = kOpen[Below(static_cast<int>(kOpen.size()))];
            if (open == U"(" || open == U"(?<n>") {
                ++fGroups;
            }
            fNamed = fNamed || open == U"(?<n>";
            atom = open;
            std::u32string first;
            for (int n = 1 + Below(2); n > 0; --n) {
                Atom(atom, first, depth + 1);
            }
            if (Chance(2)) {
                std::u32string other;
                atom += U"|";
                Atom(atom, other, depth + 1);
            }
            atom += U")";
            matched = open == U"(?=" ? U"" : first;
            break;
        }
        }
        static const std::vector<std::pair<std::u32string, int>> kQuantifiers = {
            {U"?", 0},    {U"*", 0},  {U"+", 1},  {U"{0,1}", 0}, {U"{0,3}", 0}, {U"{2}", 2},
            {U"{1,}", 1}, {U"??", 0}, {U"*+", 0}, {U"++", 1},    {U"+?", 1},    {U"{0,2}?", 0}};
        int times = 1;
        if (Chance(3) && atom.rfind(U"(?i)", 0) != 0 && atom.rfind(U"(?-i)", 0) != 0) {
            const auto& [quantifier, least] =
                kQuantifiers[Below(static_cast<int>(kQuantifiers.size()))];
            atom += quantifier;
            times = least + Below(2);
        }
        pattern += atom;
        for (int i = 0; i < times; ++i) {
            witness += matched;
        }
    }

    std::mt19937 fRandom;
    int fGroups = 0;
    bool fNamed = false;
};

TEST(RegexLiteral, RandomPatternsFindWhatGrepFindsWithAndWithoutTheByteSearch) {
    TPatternGenerator generator(20261218);
    int checked = 0;
    int withLiteral = 0;
    for (int round = 0; round < 300 && !HasFailure(); ++round) {
        const auto [pattern, witness] = generator.Next();
        std::vector<std::u32string> lines;
        lines.reserve(8);
        for (int i = 0; i < 8; ++i) {
            lines.push_back(generator.Line(witness));
        }
        for (const bool caseSensitive : {true, false}) {
            if (CheckLines(pattern, caseSensitive, lines)) {
                ++checked;
                withLiteral +=
                    engine::TTextPattern(Utf16(pattern), engine::ETextMode::RegularExpression,
                                         caseSensitive)
                            .RequiredLiteral()
                            .empty()
                        ? 0
                        : 1;
            }
        }
    }
    // The byte search must have been taken often enough to be put to the test.
    EXPECT_GT(checked, 300);
    EXPECT_GT(withLiteral, 80);
}

// Where a literal may be left out or repeated, and where letter case reaches beyond ASCII, the
// lines without the literal as written are found too.
TEST(RegexLiteral, OptionalCountedAndCaselessLiteralsFindWhatGrepFinds) {
    struct TRow {
        std::u32string Pattern;
        bool CaseSensitive;
        std::vector<std::u32string> Lines;
    };
    const std::vector<TRow> rows = {
        {U"colou{0,1}r", true, {U"color", U"colour", U"colouur", U"colr"}},
        {U"a{0,3}b", true, {U"b", U"aaab", U"c"}},
        {U"x?yz", true, {U"yz", U"xyz", U"y"}},
        {U"(ab)*cd", true, {U"cd", U"ababcd", U"c"}},
        {U"(?:ab)+cd", true, {U"abcd", U"cd", U"abab"}},
        {U"work", false, {U"WOR\u212A", U"wor\u212A", U"WORK", U"wor"}},
        {U"ask", false, {U"A\u017FK", U"a\u017F\u212A", U"AS"}},
        {U"s\u00E9", false, {U"\u017F\u00C9", U"S\u00C9", U"s"}},
    };
    for (const TRow& row : rows) {
        EXPECT_TRUE(CheckLines(row.Pattern, row.CaseSensitive, row.Lines)) << Utf8(row.Pattern);
    }
}

} // namespace

// A repeated group over a long line needs more than JIT's own 32 KiB stack (some 1 300
// repetitions): such lines are matched, also where they are read a stretch at a time.
TEST(RegexLiteral, LongLinesFindWhatGrepFinds) {
    const std::vector<std::u32string> lines = {std::u32string(1'500, U'a') + U"c",
                                               std::u32string(100'000, U'b') + U"c",
                                               std::u32string(1'000'000, U'a') + U"c", U"ab"};
    std::u32string words;
    for (int i = 0; i < 200'000; ++i) {
        words += U"word ";
    }
    EXPECT_TRUE(CheckLines(U"(a|b)*c", true, lines));
    EXPECT_TRUE(CheckLines(U"^(?:\\w+\\s)*end$", true, {words + U"end", words + U"en"}));
}

// What stopped a match is told apart: a line that needs more stack than the largest given is
// reported as such, not as work, and no other failure passes for a limit.
TEST(RegexLiteral, EachLimitIsReportedAsItself) {
    TTempDir dir;
    dir.Write("deep", std::string(3'000'000, 'a') + "c\n");
    dir.Write("bomb", std::string(40, 'a') + "!\n");
    struct TRow {
        std::u16string Pattern;
        std::string File;
        std::string Reason;
    };
    const std::vector<TRow> rows = {{u"(a|b)*c", "deep", "(JIT stack limit)"},
                                    {u"(?:a|aa)+$", "bomb", "(match limit)"}};
    for (const TRow& row : rows) {
        const auto pattern = std::make_shared<const engine::TTextPattern>(
            row.Pattern, engine::ETextMode::RegularExpression, true);
        engine::TTextMatcher matcher(row.Pattern, true, std::size_t{256} * 1024, pattern);
        try {
            testing_support::FileContains(matcher, dir.Path(row.File));
            ADD_FAILURE() << "no limit reached on " << row.File;
        } catch (const engine::EFileError& error) {
            EXPECT_NE(error.Reason().find(row.Reason), std::string::npos) << error.Reason();
        }
    }
}
