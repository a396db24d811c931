// Wildcard names against Python's fnmatch, the reference for what *, ?, [...] and [!...] mean:
// fixed cases for the rules that are easy to get wrong and random ones, each answered by
// /usr/bin/python3 with A-Z and a-z equated (re.IGNORECASE with re.ASCII), as names are matched.
#include "engine/match/Pattern.h"
#include "platform/Unicode.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using engine::ENameMode;

struct TCase {
    std::u16string Glob;
    std::u16string Name;
};

std::string Hex(const std::u16string& text) {
    std::string hex;
    char digits[3];
    for (const unsigned char byte : platform::unicode::Utf16ToUtf8(text)) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    return hex;
}

std::string Printable(const std::u16string& text) {
    return testing::PrintToString(platform::unicode::Utf16ToUtf8(text));
}

// fnmatch's answer for each case, '1' or '0'.
std::string FnmatchAnswers(const std::vector<TCase>& cases) {
    testing_support::TTempDir dir("quindle-glob");
    std::ofstream input(dir.Path("cases"));
    for (const TCase& c : cases) {
        input << Hex(c.Glob) << ',' << Hex(c.Name) << '\n';
    }
    input.close();
    // Python reads a set's leading '^' as a member; the engine reads it as the C library does,
    // as '!'. The reference is told so, set by set, as fnmatch finds the sets.
    dir.Write("reference.py", R"(import fnmatch, re, sys
def caret_as_bang(glob):
    out, i, n = [], 0, len(glob)
    while i < n:
        c = glob[i]
        i += 1
        if c != '[':
            out.append(c)
            continue
        j = i + 1 if i < n and glob[i] in '!^' else i
        if j < n and glob[j] == ']':
            j += 1
        close = glob.find(']', j)
        if close < 0:
            out.append('[[]')
            continue
        body = glob[i:close]
        out.append('[' + ('!' + body[1:] if body[:1] == '^' else body) + ']')
        i = close + 1
    return ''.join(out)
answers = []
for line in open(sys.argv[1]):
    glob, name = (bytes.fromhex(part).decode() for part in line.strip().split(','))
    glob = caret_as_bang(glob)
    answers.append('1' if re.match(fnmatch.translate(glob), name, re.I | re.A) else '0')
open(sys.argv[2], 'w').write(''.join(answers))
)");
    const std::string command = "/usr/bin/python3 -I " + dir.Path("reference.py") + " " +
                                dir.Path("cases") + " " + dir.Path("answers");
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "python3 failed";
        return {};
    }
    std::ifstream output(dir.Path("answers"));
    std::string answers((std::istreambuf_iterator<char>(output)), {});
    EXPECT_EQ(answers.size(), cases.size());
    return answers;
}

// Each case compiled and matched by the engine, against fnmatch.
void ExpectFnmatchAnswers(const std::vector<TCase>& cases) {
    const std::string expected = FnmatchAnswers(cases);
    for (std::size_t i = 0; i < cases.size() && i < expected.size(); ++i) {
        const TCase& c = cases[i];
        try {
            const engine::TNamePattern pattern(c.Glob, ENameMode::Wildcards);
            EXPECT_EQ(pattern.Matches(c.Name), expected[i] == '1')
                << "glob " << Printable(c.Glob) << " name " << Printable(c.Name) << " regex "
                << Printable(engine::WildcardsToRegex(c.Glob));
        } catch (const std::exception& error) {
            ADD_FAILURE() << "glob " << Printable(c.Glob) << ": " << error.what();
        }
    }
}

// Each glob with each name.
std::vector<TCase> Every(const std::vector<std::u16string>& globs,
                         const std::vector<std::u16string>& names) {
    std::vector<TCase> cases;
    for (const std::u16string& glob : globs) {
        for (const std::u16string& name : names) {
            cases.push_back({glob, name});
        }
    }
    return cases;
}

// A set that is never closed, or that closes only where its first member is ']', is read the
// way fnmatch reads it (once a reading ran past the pattern's end).
TEST(Glob, SetsWithoutTheirEnd) {
    ExpectFnmatchAnswers(Every(
        {u"[!]", u"[^]", u"x[!]", u"[^]\\", u"[", u"[!", u"a[", u"[]", u"[!]]", u"[]]", u"[!]a]",
         u"[]a]", u"[]-a]", u"[[]", u"[\\]", u"[*]", u"[?]x", u"[[!]]"},
        {u"[!]", u"[^]", u"x[!]", u"^\\", u"[^]\\", u"[", u"[!", u"a[", u"[]", u"]",  u"!",
         u"a",   u"b",   u"x",    u"[",   u"\\",    u"*", u"?x", u"ax", u"[]", u"!]", u"[!]]"}));
}

// ? takes one character, also one outside the basic plane (two UTF-16 units) or a line break.
TEST(Glob, AQuestionMarkIsOneCharacter) {
    ExpectFnmatchAnswers(Every({u"?", u"??", u"a?c", u"?.txt", u"*?", u"?*?"},
                               {u"", u"a", u"\u00E9", u"\U0001F600", u"\U0001F600\U0001F600", u"ab",
                                u"abc", u"a\U0001F600c", u"a\nc", u"\n", u"\U0001F600.txt",
                                u"\u00E9\u0301.txt", u"ab.txt"}));
}

// ! first in a set negates it; elsewhere, and outside a set, it is itself; ^ is itself.
TEST(Glob, ExclamationMarks) {
    ExpectFnmatchAnswers(
        Every({u"[!a]", u"[!a]*", u"[a!]", u"[!!]*", u"!*", u"[!]*", u"*!", u"[!a-c]x", u"[!-]",
               u"[^a]", u"[!^]", u"[!\U0001F600]", u"a[!b]c"},
              {u"a", u"A", u"b", u"!", u"!a", u"!readme", u"^", u"-", u"bx", u"Bx", u"dx", u"!x",
               u"\U0001F600", u"\u00E9", u"abc", u"aBc", u"a\U0001F600c", u"acc", u"x!"}));
}

// Ranges as fnmatch reads hyphens; letter case of A-Z only, also across a range's ends.
TEST(Glob, RangesAndLetterCase) {
    ExpectFnmatchAnswers(Every(
        {u"[a-c]", u"[A-C]", u"[a-c-e]", u"[--0]", u"[a-]", u"[-a]", u"[Z-a]", u"[!A-Z]", u"[+--]",
         u"k", u"[k]", u"s*", u"\u00E9", u"[\u00E0-\u00FF]", u"[\U0001F600-\U0001F64F]", u"[a-a]"},
        {u"a",      u"B", u"c",      u"d",      u"e",          u"-",         u"0",
         u"/",      u"z", u"Z",      u"A",      u"_",          u"`",         u"[",
         u"q",      u"Q", u",",      u"+",      u"k",          u"K",         u"\u212A",
         u"\u017F", u"S", u"\u00E9", u"\u00C9", u"\U0001F601", u"\U0001F680"}));
}

// Many stars on a long name that almost matches everywhere: a backtracking match would try
// every placing of the stars and give up at its limit.
TEST(Glob, ManyStarsOnALongName) {
    const std::u16string name = std::u16string(200, u'a') + u"b";
    const std::u16string split = std::u16string(100, u'a') + u"b" + std::u16string(100, u'a');
    ExpectFnmatchAnswers(
        Every({u"*a*a*a*a*a*a*a*a*a*a*a*ab", u"*a*a*a*a*a*a*a*a*a*a*a*ac",
               u"a*a*a*a*a*a*a*a*a*a*a*a*", u"*?*?*?*?*?*?*?*?*?*?*b", u"*a*a*a*a*a*a*a*a*a*a*b*"},
              {name, name + u"c", split, std::u16string(250, u'a')}));
}

// Random globs over the characters that mean something, and names made from them.
TEST(Glob, RandomGlobsAgreeWithFnmatch) {
    const std::vector<std::u16string> atoms = {
        u"a", u"A", u"b", u"k",  u"Z", u"_",      u"`",      u"!",          u"^",      u"-", u"[",
        u"]", u"*", u"?", u"\\", u".", u"\u00E9", u"\u00C9", u"\U0001F600", u"\u212A", u"\n"};
    std::mt19937 random(20261218);
    const auto pick = [&](std::size_t most) {
        std::u16string text;
        for (std::size_t n = random() % (most + 1); n > 0; --n) {
            text += atoms[random() % atoms.size()];
        }
        return text;
    };
    std::vector<TCase> cases;
    std::size_t outOfOrder = 0;
    while (cases.size() < 20000) {
        const std::u16string glob = pick(8);
        try {
            engine::WildcardsToRegex(glob);
        } catch (const engine::EPatternError& error) {
            // Only a range out of order is refused: the glob must hold one.
            bool reversed = false;
            for (std::size_t i = 1; i + 1 < glob.size(); ++i) {
                reversed = reversed || (glob[i] == u'-' && glob[i - 1] > glob[i + 1] &&
                                        (glob[i + 1] < 0xD800 || glob[i + 1] >= 0xE000));
            }
            EXPECT_TRUE(reversed) << Printable(glob) << ": " << error.what();
            ++outOfOrder;
            continue;
        }
        // A name made by reading the glob naively, so that many names nearly match.
        std::u16string near;
        for (const char16_t c : glob) {
            near += c == u'*'   ? pick(2)
                    : c == u'?' ? atoms[random() % atoms.size()]
                                : std::u16string(1, c);
        }
        cases.push_back({glob, near});
        cases.push_back({glob, pick(6)});
    }
    ExpectFnmatchAnswers(cases);
    // Most globs are valid, so that the comparison covers the sets.
    EXPECT_LT(outOfOrder, cases.size() / 4);
}

// Whatever the glob, what it becomes compiles; only a set's range out of order is an error.
TEST(Glob, EveryTranslationCompiles) {
    for (const std::u16string glob :
         {u"[!]", u"[^]", u"x[!]", u"[^]\\", u"[", u"[]", u"[!]]", u"[\xD800]", u"[!\xDC00]",
          u"\xD800*", u"[\xD7FF-\xE000]", u"[\U0001F600-\U0001F64F]", u"[a-\U0001F600]"}) {
        EXPECT_NO_THROW({ const engine::TNamePattern pattern(glob, ENameMode::Wildcards); })
            << Printable(glob);
    }
}

} // namespace
