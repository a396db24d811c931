/*
 * Decides whether a path is ignored, by the rules of .gitignore lines and the wildcard matching
 * they need. Text is cut into lines, and each usable line becomes a rule that records whether it
 * takes a path back, applies to folders only, or is tied to the whole path. Deciding on a path
 * then tries the rules from last to first, comparing simple ones as strings and passing the rest
 * to a recursive glob matcher. Everything works on bytes and tells upper case from lower.
 */
#include "engine/walk/IgnoreGlob.h"

#include <cstring>

namespace engine {

namespace {

// A failed match either lets an enclosing "*" try further on, or proves that no further
// position can help: past the end of the text, or past a "/" that a single "*" cannot cross.
// Cutting the search short there keeps patterns with many stars from taking exponential time.
enum class TWild { Match, NoMatch, AbortAll, AbortToStarStar };

// Tests ASCII ranges directly, so the result does not depend on the locale and a byte from 0x80 up
// is in no class. The name must have passed KnownClass first, because whatever is not tested by
// name here falls through to the xdigit answer.
bool InClass(std::string_view name, unsigned char c) {
    const bool upper = c >= 'A' && c <= 'Z';
    const bool lower = c >= 'a' && c <= 'z';
    const bool digit = c >= '0' && c <= '9';
    const bool graph = c > ' ' && c < 0x7f;
    if (name == "alnum") {
        return upper || lower || digit;
    }
    if (name == "alpha") {
        return upper || lower;
    }
    if (name == "blank") {
        return c == ' ' || c == '\t';
    }
    if (name == "cntrl") {
        return c < ' ' || c == 0x7f;
    }
    if (name == "digit") {
        return digit;
    }
    if (name == "graph") {
        return graph;
    }
    if (name == "lower") {
        return lower;
    }
    if (name == "print") {
        return graph || c == ' ';
    }
    if (name == "punct") {
        return graph && !upper && !lower && !digit;
    }
    if (name == "space") {
        return c == ' ' || (c >= '\t' && c <= '\r');
    }
    if (name == "upper") {
        return upper;
    }
    return digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); // xdigit
}

// Must list the same names as InClass: one added here alone would be treated there as xdigit.
bool KnownClass(std::string_view name) {
    for (const char* known : {"alnum", "alpha", "blank", "cntrl", "digit", "graph", "lower",
                              "print", "punct", "space", "upper", "xdigit"}) {
        if (name == known) {
            return true;
        }
    }
    return false;
}

// Holds views only, so pattern and text must outlive it. Each recursion starts beyond the run of
// stars that caused it, so the depth is bounded by the number of such runs in the pattern.
class TGlob {
public:
    TGlob(std::string_view pattern, std::string_view text) : fPattern(pattern), fText(text) {}

    TWild Match(std::size_t p, std::size_t t) const {
        for (; p < fPattern.size(); ++p, ++t) {
            const unsigned char pc = Pat(p);
            if (t == fText.size() && pc != '*') {
                // The pattern still needs a character but the text is used up. An enclosing star
                // that tried a later position would have even less text, hence the abort.
                return TWild::AbortAll;
            }
            const unsigned char tc = Txt(t);
            switch (pc) {
            case '\\':
                // A "\" at the very end quotes nothing and matches nothing.
                if (++p == fPattern.size() || Pat(p) != tc) {
                    return TWild::NoMatch;
                }
                break;
            case '?':
                if (tc == '/') {
                    return TWild::NoMatch;
                }
                break;
            case '*':
                return Star(p, t);
            case '[': {
                // Set moves p to the closing "]", and the loop's own step then passes it.
                const TWild set = Set(p, tc);
                if (set != TWild::Match) {
                    return set;
                }
                break;
            }
            default:
                if (tc != pc) {
                    return TWild::NoMatch;
                }
                break;
            }
        }
        // Left-over text is a plain NoMatch, since a star before this piece may still take more:
        // "*a" on "aa" fails at position 0 with one "a" left over, then matches at position 1.
        return t == fText.size() ? TWild::Match : TWild::NoMatch;
    }

private:
    unsigned char Pat(std::size_t i) const { return static_cast<unsigned char>(fPattern[i]); }
    unsigned char Txt(std::size_t i) const { return static_cast<unsigned char>(fText[i]); }

    // p is at a "*" that meets text position t.
    TWild Star(std::size_t p, std::size_t t) const {
        const std::size_t runStart = p;
        while (p + 1 < fPattern.size() && Pat(p + 1) == '*') {
            ++p;
        }
        ++p; // past the stars
        bool crossesSlash = false;
        if (p - runStart >= 2) {
            // "**" is a run of folders only as a whole path component; elsewhere it is "*".
            const bool startsComponent = runStart == 0 || Pat(runStart - 1) == '/';
            // The slash that ends the component may also be written as "\/".
            const bool endsComponent =
                p == fPattern.size() || Pat(p) == '/' ||
                (Pat(p) == '\\' && p + 1 < fPattern.size() && Pat(p + 1) == '/');
            if (startsComponent && endsComponent) {
                // "**/" may stand for no folder at all.
                if (p < fPattern.size() && Pat(p) == '/' && Match(p + 1, t) == TWild::Match) {
                    return TWild::Match;
                }
                crossesSlash = true;
            }
        }
        if (p == fPattern.size()) {
            if (!crossesSlash && fText.find('/', t) != std::string_view::npos) {
                return TWild::AbortToStarStar;
            }
            return TWild::Match;
        }
        if (!crossesSlash && Pat(p) == '/') {
            // One "*" and a "/": the rest of this component, then the slash.
            const std::size_t slash = fText.find('/', t);
            // The star cannot pass a slash and the pattern demands one next, so only the nearest
            // slash can fit and no other position is tried.
            if (slash == std::string_view::npos) {
                return TWild::NoMatch;
            }
            return Match(p + 1, slash + 1);
        }
        // Lets the star take one more character on each pass and tries the rest of the pattern
        // after it. An abort from within ends the search too, except that a "**" goes on after
        // AbortToStarStar, because it can cross the slash that stopped the inner star.
        for (; t < fText.size(); ++t) {
            const TWild rest = Match(p, t);
            if (rest != TWild::NoMatch) {
                if (!crossesSlash || rest != TWild::AbortToStarStar) {
                    return rest;
                }
            } else if (!crossesSlash && Txt(t) == '/') {
                return TWild::AbortToStarStar;
            }
        }
        return TWild::AbortAll;
    }

    // p is at a "[" that meets character tc; on a match p is left at the closing "]". A set
    // never closed, or naming an unknown class, makes the whole pattern match nothing.
    TWild Set(std::size_t& p, unsigned char tc) const {
        const std::size_t end = fPattern.size();
        // Reads past the end of the pattern give 0, so p can be advanced first and tested against
        // end afterwards.
        auto at = [&](std::size_t i) -> unsigned char { return i < end ? Pat(i) : 0; };
        unsigned char c = at(++p);
        const bool negated = c == '!' || c == '^';
        if (negated) {
            c = at(++p);
        }
        bool matched = false;
        // The member that a following "-" would start a range from; 0 when there is none.
        unsigned char previous = 0;
        // The body runs before "]" is looked for, so a "]" in first place is a member: "[]a]"
        // matches "]" or "a".
        do {
            if (p >= end) {
                return TWild::AbortAll;
            }
            if (c == '\\') {
                c = at(++p);
                if (p >= end) {
                    return TWild::AbortAll;
                }
                matched = matched || tc == c;
            } else if (c == '-' && previous != 0 && p + 1 < end && Pat(p + 1) != ']') {
                // In "[a-f]" meeting "c", previous is "a" and c becomes "f", so the byte lies
                // within the range. A "-" that comes first, last, or right after a range or a
                // class does not get here and is an ordinary member.
                c = at(++p);
                if (c == '\\') {
                    c = at(++p);
                    if (p >= end) {
                        return TWild::AbortAll;
                    }
                }
                matched = matched || (tc >= previous && tc <= c);
                c = 0; // a range's end does not start another range
            } else if (c == '[' && at(p + 1) == ':') {
                const std::size_t nameStart = p + 2;
                std::size_t q = nameStart;
                while (q < end && Pat(q) != ']') {
                    ++q;
                }
                if (q >= end) {
                    return TWild::AbortAll;
                }
                if (q == nameStart || Pat(q - 1) != ':') {
                    // No ":]": the "[" is an ordinary member.
                    matched = matched || tc == '[';
                } else {
                    const std::string_view name = fPattern.substr(nameStart, q - 1 - nameStart);
                    if (!KnownClass(name)) {
                        return TWild::AbortAll;
                    }
                    matched = matched || InClass(name, tc);
                    // Skips to the "]" of ":]", so that it is not taken for the end of the set;
                    // clearing c keeps a "-" after the class from starting a range.
                    p = q;
                    c = 0;
                }
            } else {
                matched = matched || tc == c;
            }
            previous = c;
            c = at(++p);
        } while (p < end && c != ']');
        if (p >= end) {
            return TWild::AbortAll;
        }
        // A slash is refused even by a negated set, so "[!a]" cannot step over a folder boundary.
        return matched == negated || tc == '/' ? TWild::NoMatch : TWild::Match;
    }

    std::string_view fPattern;
    std::string_view fText;
};

// Trailing spaces end a line unless a "\" quotes them.
std::string_view TrimTrailingSpaces(std::string_view line) {
    std::size_t keep = line.size();
    // Start of the run of spaces being read, or npos when the last character was something else;
    // only a run that reaches the end of the line is cut.
    std::size_t firstSpace = std::string_view::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ' ') {
            if (firstSpace == std::string_view::npos) {
                firstSpace = i;
            }
            continue;
        }
        // Skips the quoted character along with its "\", so a quoted space does not count as
        // trailing: "a\" followed by two spaces keeps the first and loses the second.
        if (line[i] == '\\' && ++i == line.size()) {
            return line;
        }
        firstSpace = std::string_view::npos;
    }
    if (firstSpace != std::string_view::npos) {
        keep = firstSpace;
    }
    return line.substr(0, keep);
}

} // namespace

bool GlobMatches(std::string_view pattern, std::string_view text) {
    // The different kinds of failure matter only inside the search; here they all mean no match.
    return TGlob(pattern, text).Match(0, 0) == TWild::Match;
}

TIgnoreList::TIgnoreList(std::string_view text) {
    // A byte-order mark is not part of the first pattern.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        AddLine(text.substr(0, newline));
        // The last line may lack a newline; the whole rest is then removed, which ends the loop.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    }
}

void TIgnoreList::AddLine(std::string_view line) {
    // Tested before trimming and on the first byte only, so a pattern that begins with "#" has to
    // be written "\#".
    if (!line.empty() && line.front() != '#') {
        Add(TrimTrailingSpaces(line));
    }
}

// The order of the steps matters: "!" comes off first, then the trailing slash, and only then is
// the line searched for slashes. "!build/" thus becomes a negated, folder-only "build" that
// applies at any level.
void TIgnoreList::Add(std::string_view line) {
    TRule rule;
    if (!line.empty() && line.front() == '!') {
        rule.Negated = true;
        line.remove_prefix(1);
    }
    if (!line.empty() && line.back() == '/') {
        rule.FolderOnly = true;
        line.remove_suffix(1);
    }
    // Nothing is left of lines such as "!" or "/", and they make no rule.
    if (line.empty()) {
        return;
    }
    // Must be read before the leading slash is removed, as that slash is what ties "/foo" to the
    // top while "foo" applies at any depth.
    rule.AnyLevel = line.find('/') == std::string_view::npos;
    if (line.front() == '/') {
        line.remove_prefix(1);
    }
    rule.Glob = line;
    const auto plain = [](std::string_view text) {
        return text.find_first_of("*?[\\") == std::string_view::npos;
    };
    if (plain(line)) {
        rule.Kind = TKind::Literal;
    } else if (rule.AnyLevel && line.front() == '*' && plain(line.substr(1))) {
        // A name holds no "/", which is all that "*" could not stand for.
        rule.Kind = TKind::Ending;
        // "*.o" is kept as ".o" and compared with the end of the name; a lone "*" leaves an empty
        // ending, which fits every name.
        rule.Glob.erase(0, 1);
    }
    fRules.push_back(std::move(rule));
}

// Expects path without a trailing slash, which would leave the name empty. None is kept apart from
// Keep, so that a caller with several lists can tell that no line here matched from a path being
// taken back.
TIgnoreVerdict TIgnoreList::Decide(std::string_view path, bool isFolder) const {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The last line that matches decides.
    for (auto rule = fRules.rbegin(); rule != fRules.rend(); ++rule) {
        if (rule->FolderOnly && !isFolder) {
            continue;
        }
        // Rules without an inner or leading slash see the last component only; the others must
        // match the whole path.
        const std::string_view text = rule->AnyLevel ? name : path;
        const bool matches = rule->Kind == TKind::Literal  ? text == rule->Glob
                             : rule->Kind == TKind::Ending ? text.ends_with(rule->Glob)
                                                           : GlobMatches(rule->Glob, text);
        if (matches) {
            return rule->Negated ? TIgnoreVerdict::Keep : TIgnoreVerdict::Ignore;
        }
    }
    return TIgnoreVerdict::None;
}

} // namespace engine
