#include "engine/Pattern.h"

#include "platform/Unicode.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

namespace engine {

namespace {

// Work allowed for one line before the pattern is judged to backtrack without end: enough for
// any ordinary pattern on a line of many megabytes, a fraction of a second of a runaway one.
constexpr std::uint32_t kMatchLimit = 20'000'000;

// Letters, digits and the underscore in Unicode: what a whole word may not touch on either side.
constexpr std::u16string_view kWordCharacter = u"[\\p{L}\\p{N}_]";

struct TCodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct TMatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct TContextDeleter {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};

// One match's start and end are all that is ever asked for, so a thread's one block of match
// data serves every pattern.
pcre2_match_data* ThreadMatchData() {
    thread_local const std::unique_ptr<pcre2_match_data, TMatchDataDeleter> data(
        pcre2_match_data_create(1, nullptr));
    if (!data) {
        throw std::bad_alloc();
    }
    return data.get();
}

std::string ErrorText(int code) {
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
    if (length < 0) {
        return "error " + std::to_string(code);
    }
    return platform::unicode::Utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(buffer), length));
}

// A code point as an escape that means only itself in any context of a pattern.
void AppendEscaped(std::u16string& pattern, char32_t c) {
    if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
        pattern.push_back(static_cast<char16_t>(c));
        return;
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "\\x{%X}", static_cast<unsigned>(c));
    for (const char* p = hex; *p != '\0'; ++p) {
        pattern.push_back(static_cast<char16_t>(*p));
    }
}

// The code point at text[i], and how many units it takes; an unpaired surrogate stands alone.
std::pair<char32_t, std::size_t> CodePointAt(std::u16string_view text, std::size_t i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
        return {0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00), 2};
    }
    return {c, 1};
}

bool IsAsciiAlnum(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The longest run of characters that every match of a regular expression holds, read from the
// pattern's top level: characters that stand for themselves, in sequence, outside groups and
// sets and not made optional by a quantifier. Anything the reading is unsure of (an alternative
// at the top level, inline options, quoting) gives none; none only costs the byte search.
// Caseless, only characters that fold exactly as the byte search folds them (ASCII letters
// other than k and s, which have non-ASCII partners, and non-letters) are kept.
std::u16string RequiredRun(std::u16string_view pattern, bool caseless) {
    if (pattern.find(u"(?") != std::u16string_view::npos ||
        pattern.find(u"\\Q") != std::u16string_view::npos ||
        pattern.find(u"(*") != std::u16string_view::npos) {
        return {};
    }
    std::u16string best;
    std::u16string run;
    const auto endRun = [&] {
        if (run.size() > best.size()) {
            best = run;
        }
        run.clear();
    };
    int depth = 0;
    bool lastInRun = false; // the last atom is the run's last character
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char16_t c = pattern[i];
        if (c == u'*' || c == u'?' || c == u'{' || c == u'+') {
            // A repeat of the last atom: optional unless it is +; a second quantifier (lazy,
            // possessive) adds nothing.
            if (lastInRun && c != u'+') {
                run.pop_back();
            }
            if (c == u'{') {
                while (i < pattern.size() && pattern[i] != u'}') {
                    ++i;
                }
            }
            endRun();
            lastInRun = false;
            ++i;
            continue;
        }
        lastInRun = false;
        if (c == u'|' && depth == 0) {
            return {};
        }
        if (c == u'(') {
            ++depth;
            endRun();
            ++i;
            continue;
        }
        if (c == u')') {
            depth = std::max(0, depth - 1);
            endRun();
            ++i;
            continue;
        }
        if (c == u'[') {
            // Passed over whole: a ']' first in the set, after '^', is one of its members.
            endRun();
            ++i;
            if (i < pattern.size() && pattern[i] == u'^') {
                ++i;
            }
            if (i < pattern.size() && pattern[i] == u']') {
                ++i;
            }
            while (i < pattern.size() && pattern[i] != u']') {
                if (pattern[i] == u'\\') {
                    ++i;
                } else if (pattern[i] == u'[' && i + 1 < pattern.size() && pattern[i + 1] == u':') {
                    const std::size_t close = pattern.find(u":]", i + 2);
                    i = close == std::u16string_view::npos ? pattern.size() : close + 1;
                }
                ++i;
            }
            ++i;
            continue;
        }
        std::optional<char32_t> literal;
        std::size_t width = 1;
        if (c == u'\\') {
            if (i + 1 >= pattern.size()) {
                return {};
            }
            const char16_t escaped = pattern[i + 1];
            if (!IsAsciiAlnum(escaped) && escaped < 0x80) {
                literal = escaped;
                width = 2;
            } else {
                // A class, an assertion, a reference or a coded character: not followed.
                width = 2;
                if (i + 2 < pattern.size() && (pattern[i + 2] == u'{' || pattern[i + 2] == u'<')) {
                    const char16_t close = pattern[i + 2] == u'{' ? u'}' : u'>';
                    const std::size_t end = pattern.find(close, i + 2);
                    width = end == std::u16string_view::npos ? pattern.size() - i : end + 1 - i;
                }
            }
        } else if (c != u'.' && c != u'^' && c != u'$') {
            auto [codePoint, units] = CodePointAt(pattern, i);
            literal = codePoint;
            width = units;
        }
        i += width;
        const bool foldsExactly =
            !caseless || (literal && (*literal < 0x80 && *literal != U'k' && *literal != U'K' &&
                                      *literal != U's' && *literal != U'S'));
        if (depth > 0 || !literal || !foldsExactly || *literal == U'\r' || *literal == U'\n' ||
            *literal == 0 || *literal == 0xFFFD || (*literal >= 0xD800 && *literal < 0xE000)) {
            endRun();
            continue;
        }
        if (*literal >= 0x10000) {
            run.push_back(static_cast<char16_t>(0xD800 + ((*literal - 0x10000) >> 10)));
            run.push_back(static_cast<char16_t>(0xDC00 + ((*literal - 0x10000) & 0x3FF)));
            // A quantifier after a pair applies to all of it; the run ends before it.
            endRun();
            continue;
        }
        run.push_back(static_cast<char16_t>(*literal));
        lastInRun = true;
    }
    endRun();
    return best;
}

// The next place to try after an empty match at at: one character on.
std::size_t AfterEmpty(std::u16string_view subject, std::size_t at) {
    return at + (at + 1 < subject.size() && subject[at] >= 0xD800 && subject[at] < 0xDC00 ? 2 : 1);
}

} // namespace

// A compiled pattern; const and shared between threads (JIT code may be used by any thread).
class TRegex {
public:
    // offsets: for each unit of pattern, the character of the user's text it was made from,
    // when the two differ.
    TRegex(std::u16string_view pattern, std::uint32_t options,
           const std::vector<std::size_t>* offsets = nullptr) {
        int code = 0;
        PCRE2_SIZE offset = 0;
        fCode.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                  options, &code, &offset, nullptr));
        if (!fCode) {
            if (offsets && !offsets->empty()) {
                offset = (*offsets)[std::min<std::size_t>(offset, offsets->size() - 1)];
            }
            throw EPatternError(ErrorText(code), offset);
        }
        // Without JIT (not built in, or no executable memory) the interpreter gives the same
        // answers, more slowly.
        // Partial matching serves long lines, which are matched a stretch at a time.
        pcre2_jit_compile(fCode.get(), PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD);
        fContext.reset(pcre2_match_context_create(nullptr));
        if (!fContext) {
            throw std::bad_alloc();
        }
        pcre2_set_match_limit(fContext.get(), kMatchLimit);
    }

    // The most characters a look-behind (or \b) looks back.
    std::uint32_t MaxLookBehind() const {
        std::uint32_t characters = 0;
        pcre2_pattern_info(fCode.get(), PCRE2_INFO_MAXLOOKBEHIND, &characters);
        return characters;
    }

    // The first match at or after start, if any. Throws EMatchLimit.
    std::optional<TSpan> Find(std::u16string_view subject, std::size_t start) const {
        const TPartMatch found = FindIn(subject, start, 0);
        if (found.Kind == TPartMatch::None) {
            return std::nullopt;
        }
        return found.Span;
    }

    // With PCRE2 options: PCRE2_PARTIAL_HARD gives Undecided where a match would need units
    // beyond the subject's end. Throws EMatchLimit.
    TPartMatch FindIn(std::u16string_view subject, std::size_t start, std::uint32_t options) const {
        pcre2_match_data* data = ThreadMatchData();
        const int rc = pcre2_match(fCode.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()),
                                   subject.size(), start, options, data, fContext.get());
        if (rc == PCRE2_ERROR_NOMATCH) {
            return {};
        }
        if (rc < 0 && rc != PCRE2_ERROR_PARTIAL) {
            throw EMatchLimit();
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        return {rc == PCRE2_ERROR_PARTIAL ? TPartMatch::Undecided : TPartMatch::Match,
                TSpan{ovector[0], ovector[1]}};
    }

private:
    std::unique_ptr<pcre2_code, TCodeDeleter> fCode;
    // Only read once made, so that threads may share it.
    std::unique_ptr<pcre2_match_context, TContextDeleter> fContext;
};

EPatternError::EPatternError(const std::string& problem, std::size_t offset)
    : std::runtime_error(problem + " at character " + std::to_string(offset + 1)),
      fProblem(problem), fOffset(offset) {}

EMatchLimit::EMatchLimit()
    : EFileError("The pattern needs too much work on a line of this file",
                 "the pattern needs too much work on a line of this file (match limit)") {}

TTextPattern::TTextPattern(const std::u16string& text, ETextMode mode, bool caseSensitive)
    : fMode(mode), fFoldLine(mode == ETextMode::WholeWord && !caseSensitive) {
    // Lines may hold invalid UTF-16 (an unpaired surrogate in a UTF-16 file): such units match
    // nothing instead of failing the match.
    const std::uint32_t unicode = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP;
    if (mode == ETextMode::WholeWord) {
        const std::u16string word = fFoldLine ? UpperCaseAscii(text) : text;
        std::u16string pattern = u"(?<!" + std::u16string(kWordCharacter) + u")";
        for (std::size_t i = 0; i < word.size();) {
            auto [c, units] = CodePointAt(word, i);
            AppendEscaped(pattern, c);
            i += units;
        }
        pattern += u"(?!" + std::u16string(kWordCharacter) + u")";
        // Every unit of the made pattern points back at the start of the word.
        const std::vector<std::size_t> offsets(pattern.size(), 0);
        fRegex = std::make_unique<TRegex>(pattern, unicode, &offsets);
        fLookBehind = 2 * std::size_t{fRegex->MaxLookBehind()};
        // A text holding a break is in no line; U+FFFD may stand for invalid bytes.
        if (text.find_first_of(std::u16string_view(u"\r\n\0\uFFFD", 4)) == std::u16string::npos) {
            fLiteral = platform::unicode::Utf16ToUtf8Exact(text).value_or("");
            fLiteralFolds = !caseSensitive;
        }
        return;
    }
    fRegex = std::make_unique<TRegex>(text, unicode | (caseSensitive ? 0 : PCRE2_CASELESS));
    // A character may take two units.
    fLookBehind = 2 * std::size_t{fRegex->MaxLookBehind()};
    fLiteral = platform::unicode::Utf16ToUtf8Exact(RequiredRun(text, !caseSensitive)).value_or("");
    fLiteralFolds = !caseSensitive;
}

TTextPattern::~TTextPattern() = default;

bool TTextPattern::Matches(std::u16string_view line) const {
    if (fFoldLine) {
        thread_local std::u16string folded;
        folded.assign(line);
        platform::unicode::UpperAsciiInPlace(folded.data(), folded.size());
        return fRegex->Find(folded, 0).has_value();
    }
    return fRegex->Find(line, 0).has_value();
}

TPartMatch TTextPattern::FirstIn(std::u16string_view part, std::size_t start, bool lineStart,
                                 EPartEnd end) const {
    thread_local std::u16string folded;
    std::u16string_view subject = part;
    if (fFoldLine) {
        folded.assign(part);
        platform::unicode::UpperAsciiInPlace(folded.data(), folded.size());
        subject = folded;
    }
    if (start > subject.size()) {
        return {};
    }
    const std::uint32_t options = (lineStart ? 0 : PCRE2_NOTBOL) |
                                  (end == EPartEnd::More ? PCRE2_PARTIAL_HARD : 0) |
                                  (end == EPartEnd::Cut ? PCRE2_NOTEOL : 0);
    return fRegex->FindIn(subject, start, options);
}

std::vector<TSpan> TTextPattern::Spans(std::u16string_view line) const {
    const std::u16string folded = fFoldLine ? UpperCaseAscii(line) : std::u16string();
    const std::u16string_view subject = fFoldLine ? std::u16string_view(folded) : line;
    std::vector<TSpan> spans;
    std::size_t start = 0;
    while (start <= subject.size()) {
        const std::optional<TSpan> span = fRegex->Find(subject, start);
        if (!span) {
            break;
        }
        if (span->End > span->Start) {
            spans.push_back(*span);
            start = span->End;
        } else {
            // An empty match marks nothing; the next try starts one character on.
            start = AfterEmpty(subject, span->End);
        }
    }
    return spans;
}

namespace {

std::string Amount(std::size_t units) {
    constexpr std::size_t kMi = std::size_t{1024} * 1024;
    return units >= kMi ? std::to_string(units / kMi) + " Mi"
                        : std::to_string(units / 1024) + " Ki";
}

} // namespace

ELongMatch::ELongMatch(std::size_t held)
    : EFileError("A line of this file is too long for the pattern",
                 "a line is too long for the pattern (a match may run on past the " + Amount(held) +
                     " characters held of a line)") {}

TPatternPieces::TPatternPieces(const TTextPattern& pattern, std::size_t margin, EFull full,
                               std::size_t mostHeld)
    : fPattern(pattern), fMargin(std::max(margin, pattern.LookBehind())), fBaseSpan(4 * fMargin),
      fSpan(fBaseSpan), fFull(full), fMostHeld(std::max(mostHeld, fBaseSpan)) {}

std::optional<TSpan> TPatternPieces::Add(std::u16string_view piece, bool more) {
    fUnits.append(piece);
    while (!more || fUnits.size() >= fSpan) {
        TPartMatch found =
            fPattern.FirstIn(fUnits, fFrom - fStart, fStart == 0,
                             more ? TTextPattern::EPartEnd::More : TTextPattern::EPartEnd::LineEnd);
        if (found.Kind == TPartMatch::Undecided && found.Span.Start + fStart > fFrom) {
            // Nothing starts before the undecided match: slide up to it and read on.
            fFrom = fStart + found.Span.Start;
            Drop();
            continue;
        }
        if (found.Kind == TPartMatch::Undecided && fFull == EFull::Hold) {
            if (fUnits.size() >= fMostHeld) {
                throw ELongMatch(fMostHeld);
            }
            // Tried again once the stretch has doubled, so that a long match costs a number of
            // tries that grows with the log of its length.
            fSpan = std::min(2 * fUnits.size(), fMostHeld);
            return std::nullopt;
        }
        const bool decided = found.Kind == TPartMatch::None;
        if (found.Kind == TPartMatch::Undecided) {
            found =
                fPattern.FirstIn(fUnits, fFrom - fStart, fStart == 0, TTextPattern::EPartEnd::Cut);
        }
        if (found.Kind == TPartMatch::Match) {
            return TSpan{fStart + found.Span.Start, fStart + found.Span.End};
        }
        if (!more) {
            break;
        }
        // No match starts in the stretch, whatever follows; or none that it holds, and what
        // starts in its last margin units is tried again with what follows.
        fFrom = fStart + fUnits.size() - (decided ? 0 : std::min(fMargin, fUnits.size()));
        Drop();
    }
    return std::nullopt;
}

std::u16string_view TPatternPieces::Units(std::size_t from, std::size_t to) const {
    from = std::max(from, fStart);
    return std::u16string_view(fUnits).substr(from - fStart, to > from ? to - from : 0);
}

void TPatternPieces::NextLine() {
    fUnits.clear();
    fUnits.shrink_to_fit();
    fStart = 0;
    fFrom = 0;
    fSpan = fBaseSpan;
}

// Lets go of the units more than margin before fFrom, never half of a surrogate pair.
void TPatternPieces::Drop() {
    fSpan = fBaseSpan;
    if (fFrom - fStart <= fMargin) {
        return;
    }
    std::size_t drop = fFrom - fStart - fMargin;
    if (fUnits[drop] >= 0xDC00 && fUnits[drop] < 0xE000) {
        --drop;
    }
    fUnits.erase(0, drop);
    fStart += drop;
}

std::u16string WildcardsToRegex(std::u16string_view pattern) {
    std::u16string regex;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char16_t c = pattern[i];
        if (c == u'*') {
            regex += u".*";
            ++i;
        } else if (c == u'?') {
            regex += u".";
            ++i;
        } else if (c == u'[' && pattern.find(u']', i + 2) != std::u16string_view::npos) {
            // A set: its first member may be ']', a leading '!' or '^' negates it, and '-'
            // between two members is a range.
            std::size_t j = i + 1;
            regex += u"[";
            if (pattern[j] == u'!' || pattern[j] == u'^') {
                regex += u"^";
                ++j;
            }
            const std::size_t close = pattern.find(u']', j + 1);
            for (std::size_t k = j; k < close; ++k) {
                if (pattern[k] == u'-' && k > j && k + 1 < close) {
                    regex += u"-";
                } else {
                    AppendEscaped(regex, pattern[k]);
                }
            }
            regex += u"]";
            i = close + 1;
        } else {
            AppendEscaped(regex, c);
            ++i;
        }
    }
    return regex;
}

TNamePattern::TNamePattern(const std::u16string& pattern, ENameMode mode) {
    // Names are matched unit by unit with A-Z folded onto a-z and nothing else, as in Contains
    // mode: without UTF, PCRE2 folds only by its tables, which are for ASCII. A dot matches any
    // character, a line break in a name included.
    const std::uint32_t options = PCRE2_CASELESS | PCRE2_DOTALL;
    if (mode == ENameMode::Wildcards) {
        // Only a set can be wrong (a range out of order): the error points at its '['.
        const std::u16string regex = WildcardsToRegex(pattern);
        std::vector<std::size_t> offsets;
        std::size_t at = 0;
        for (std::size_t i = 0; i < regex.size(); ++i) {
            offsets.push_back(at);
        }
        if (const std::size_t set = pattern.find(u'['); set != std::u16string::npos) {
            at = set;
        }
        std::fill(offsets.begin(), offsets.end(), at);
        fRegex =
            std::make_unique<TRegex>(regex, options | PCRE2_ANCHORED | PCRE2_ENDANCHORED, &offsets);
        return;
    }
    fRegex = std::make_unique<TRegex>(pattern, options);
}

TNamePattern::~TNamePattern() = default;

bool TNamePattern::Matches(std::u16string_view name) const {
    try {
        return fRegex->Find(name, 0).has_value();
    } catch (const EMatchLimit&) {
        // A name is short; a pattern that cannot decide on one does not match it.
        return false;
    }
}

} // namespace engine
