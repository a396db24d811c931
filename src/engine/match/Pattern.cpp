#include "engine/match/Pattern.h"

#include "engine/match/RequiredRun.h"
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

// The bounds on matching one line, so that a pattern that backtracks without end costs a file,
// not the search. PCRE2 counts the match limit afresh at each place in the line where a match is
// tried. Measured with JIT (bench/engine/README.md): a repeated group costs about 1.5 of it a
// repetition, so that ^(?:\w+\s)*end$ over a 1 MB line of 200 000 words needs 300 000, and a
// line of a million repetitions fits; (?:a|aa)+$ needs 3 600 000 (50 ms) from the start of a line
// of 30 a and a '!', 1.6 times as much for each further a, and stops within 30 ms. The
// depth limit is left at PCRE2's own: the match limit bounds it.
constexpr std::uint32_t kMatchLimit = 2'000'000;
// Without JIT, the interpreter keeps its backtracking frames on the heap: 64 MiB holds a repeated
// group over a line of some 200 000 characters.
constexpr std::uint32_t kHeapLimitKiB = 64 * 1024;
// JIT code runs on a stack of its own, 32 KiB unless given one, which a repeated group such as
// (a|b)* outgrows after some 1 300 characters. A line that needs more is matched again on a
// large stack: 32 MiB, about 24 bytes a repetition, holds (a|b)*c over a 1 MB line.
constexpr std::size_t kJitStackMax = std::size_t{32} * 1024 * 1024;

// Letters, digits and the underscore in Unicode: what a whole word may not touch on either side.
constexpr std::u16string_view kWordCharacter = u"[\\p{L}\\p{N}_]";
// The most units of a whole word compiled into one pattern: PCRE2 refuses a compiled pattern
// beyond 64 Ki units, which a word of some 25 000 characters outside the BMP or 32 000 ASCII
// letters outgrows. A longer word's head is compiled, and the rest compared unit by unit wherever
// the head matches.
constexpr std::size_t kWholeWordHead = 4096;

struct TCodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct TMatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct TContextDeleter {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct TJitStackDeleter {
    void operator()(pcre2_jit_stack* stack) const { pcre2_jit_stack_free(stack); }
};

// The large JIT stack of this thread while a line that needs it is matched, else none (PCRE2's
// 32 KiB then serve). Per thread, since the compiled pattern and its match context are shared.
thread_local pcre2_jit_stack* tJitStack = nullptr;

pcre2_jit_stack* ThreadJitStack(void* /*unused*/) {
    return tJitStack;
}

// A large JIT stack for this thread for as long as it lives. Let go of at once after the line, so
// that no thread keeps the memory a rare line needed.
class TLargeJitStack {
public:
    TLargeJitStack()
        : fStack(pcre2_jit_stack_create(std::size_t{64} * 1024, kJitStackMax, nullptr)) {
        tJitStack = fStack.get();
    }
    ~TLargeJitStack() { tJitStack = nullptr; }
    TLargeJitStack(const TLargeJitStack&) = delete;
    TLargeJitStack& operator=(const TLargeJitStack&) = delete;

    bool Made() const { return fStack != nullptr; }

private:
    std::unique_ptr<pcre2_jit_stack, TJitStackDeleter> fStack;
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
        pcre2_set_heap_limit(fContext.get(), kHeapLimitKiB);
        pcre2_jit_stack_assign(fContext.get(), ThreadJitStack, nullptr);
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
        const auto match = [&] {
            return pcre2_match(fCode.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()),
                               subject.size(), start, options, data, fContext.get());
        };
        int rc = match();
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
            if (const TLargeJitStack large; large.Made()) {
                rc = match();
            }
        }
        if (rc == PCRE2_ERROR_NOMATCH) {
            return {};
        }
        if (rc < 0 && rc != PCRE2_ERROR_PARTIAL) {
            throw EMatchLimit(rc);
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

namespace {

// What stopped the match, as the unreadable file's reason.
std::string MatchFailure(int code) {
    switch (code) {
    case PCRE2_ERROR_MATCHLIMIT:
        return "the pattern needs too much work on a line of this file (match limit)";
    case PCRE2_ERROR_DEPTHLIMIT:
        return "the pattern needs too much work on a line of this file (depth limit)";
    case PCRE2_ERROR_HEAPLIMIT:
        return "the pattern needs too much memory on a line of this file (heap limit)";
    case PCRE2_ERROR_JIT_STACKLIMIT:
        return "the pattern needs too much memory on a line of this file (JIT stack limit)";
    case PCRE2_ERROR_NOMEMORY:
        return "the pattern needs too much memory on a line of this file (out of memory)";
    default:
        return "the pattern could not be matched on a line of this file (" + ErrorText(code) + ")";
    }
}

std::string Capitalised(std::string text) {
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

} // namespace

EMatchLimit::EMatchLimit(int code)
    : EFileError(Capitalised(MatchFailure(code)), MatchFailure(code)) {}

TTextPattern::TTextPattern(const std::u16string& text, ETextMode mode, bool caseSensitive,
                           bool wholeWords)
    : fMode(mode), fFoldLine(mode == ETextMode::WholeWord && !caseSensitive) {
    if (mode == ETextMode::AllWords) {
        fWholeWords = wholeWords;
        for (TWord& word : ParseWords(text)) {
            std::shared_ptr<const TTextPattern> rule(
                wholeWords ? new TTextPattern(word.Text, ETextMode::WholeWord, caseSensitive)
                           : new TTextPattern(word.Text, caseSensitive, TLiteral{}));
            if (!word.Excluded) {
                fLookBehind = std::max(fLookBehind, rule->LookBehind());
            }
            fWords.push_back({std::move(word), std::move(rule)});
        }
        return;
    }
    // Lines may hold invalid UTF-16 (an unpaired surrogate in a UTF-16 file): such units match
    // nothing instead of failing the match.
    const std::uint32_t unicode = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP;
    if (mode == ETextMode::WholeWord) {
        const std::u16string word = fFoldLine ? UpperCaseAscii(text) : text;
        std::u16string pattern = u"(?<!" + std::u16string(kWordCharacter) + u")";
        std::size_t i = 0;
        while (i < word.size() && i < kWholeWordHead) {
            auto [c, units] = CodePointAt(word, i);
            AppendEscaped(pattern, c);
            i += units;
        }
        if (i < word.size()) {
            fRest = word.substr(i);
            // What the whole word's pattern would refuse: half a surrogate pair.
            for (std::size_t k = 0; k < fRest.size();) {
                const auto [c, units] = CodePointAt(fRest, k);
                if (c >= 0xD800 && c < 0xE000) {
                    throw EPatternError(ErrorText(PCRE2_ERROR_UNICODE_DISALLOWED_CODE_POINT), 0);
                }
                k += units;
            }
            fWordCharacter = std::make_unique<TRegex>(kWordCharacter, unicode | PCRE2_ANCHORED);
        } else {
            pattern += u"(?!" + std::u16string(kWordCharacter) + u")";
        }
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
    const std::uint32_t options = unicode | (caseSensitive ? 0 : PCRE2_CASELESS);
    fRegex = std::make_unique<TRegex>(text, options);
    // A character may take two units.
    fLookBehind = 2 * std::size_t{fRegex->MaxLookBehind()};
    fLiteral = platform::unicode::Utf16ToUtf8Exact(RequiredRun(text, options, !caseSensitive))
                   .value_or("");
    fLiteralFolds = !caseSensitive;
}

// Folded as WholeWord mode folds, so that A-Z alone are equated, as Contains mode equates them.
TTextPattern::TTextPattern(const std::u16string& word, bool caseSensitive, TLiteral)
    : fMode(ETextMode::Contains), fFoldLine(!caseSensitive) {
    fRegex = std::make_unique<TRegex>(caseSensitive ? word : UpperCaseAscii(word),
                                      PCRE2_LITERAL | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF);
}

TTextPattern::~TTextPattern() = default;

bool TTextPattern::Matches(std::u16string_view line) const {
    if (fMode == ETextMode::AllWords) {
        return AnyWordMatches(line);
    }
    if (fFoldLine) {
        thread_local std::u16string folded;
        folded.assign(line);
        platform::unicode::UpperAsciiInPlace(folded.data(), folded.size());
        return Find(folded, 0, 0).Kind == TPartMatch::Match;
    }
    return Find(line, 0, 0).Kind == TPartMatch::Match;
}

TPartMatch TTextPattern::Find(std::u16string_view subject, std::size_t start,
                              std::uint32_t options) const {
    if (!fWordCharacter) {
        return fRegex->FindIn(subject, start, options);
    }
    while (start <= subject.size()) {
        const TPartMatch head = fRegex->FindIn(subject, start, options);
        if (head.Kind != TPartMatch::Match) {
            return head;
        }
        const TPartMatch word = LongWordAt(subject, head.Span, options);
        if (word.Kind != TPartMatch::None) {
            return word;
        }
        start = AfterEmpty(subject, head.Span.Start);
    }
    return {};
}

TPartMatch TTextPattern::LongWordAt(std::u16string_view subject, TSpan head,
                                    std::uint32_t options) const {
    const bool more = (options & PCRE2_PARTIAL_HARD) != 0;
    const TPartMatch undecided{TPartMatch::Undecided, TSpan{head.Start, subject.size()}};
    const std::u16string_view after = subject.substr(head.End);
    if (after.size() < fRest.size()) {
        return more && fRest.starts_with(after) ? undecided : TPartMatch{};
    }
    if (!after.starts_with(fRest)) {
        return {};
    }
    const std::size_t end = head.End + fRest.size();
    if (end == subject.size()) {
        return more ? undecided : TPartMatch{TPartMatch::Match, TSpan{head.Start, end}};
    }
    switch (fWordCharacter->FindIn(subject, end, options).Kind) {
    case TPartMatch::None:
        return {TPartMatch::Match, TSpan{head.Start, end}};
    case TPartMatch::Undecided:
        return undecided;
    case TPartMatch::Match:
        break;
    }
    return {};
}

TPartMatch TTextPattern::FirstIn(std::u16string_view part, std::size_t start, bool lineStart,
                                 EPartEnd end) const {
    if (fMode == ETextMode::AllWords) {
        return FirstWordIn(part, start, lineStart, end);
    }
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
    return Find(subject, start, options);
}

std::vector<TSpan> TTextPattern::Spans(std::u16string_view line) const {
    if (fMode == ETextMode::AllWords) {
        return WordSpans(line);
    }
    const std::u16string folded = fFoldLine ? UpperCaseAscii(line) : std::u16string();
    const std::u16string_view subject = fFoldLine ? std::u16string_view(folded) : line;
    std::vector<TSpan> spans;
    std::size_t start = 0;
    while (start <= subject.size()) {
        const TPartMatch found = Find(subject, start, 0);
        if (found.Kind == TPartMatch::None) {
            break;
        }
        const TSpan span = found.Span;
        if (span.End > span.Start) {
            spans.push_back(span);
            start = span.End;
        } else {
            // An empty match marks nothing; the next try starts one character on.
            start = AfterEmpty(subject, span.End);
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

namespace {

// A character of a wildcard pattern as the regular expression that matches it alone, letter case
// of A-Z ignored: names are matched in UTF mode without PCRE2's caseless option, which would fold
// every letter that Unicode folds (and 'k' with the Kelvin sign).
void AppendGlobCharacter(std::u16string& regex, char32_t c) {
    if (c >= 0xD800 && c < 0xE000) {
        // An unpaired surrogate is in no name decoded from UTF-8.
        regex += u"(?!)";
    } else if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) {
        regex += u'[';
        regex.push_back(static_cast<char16_t>(c | 0x20));
        regex.push_back(static_cast<char16_t>(c & ~0x20));
        regex += u']';
    } else {
        AppendEscaped(regex, c);
    }
}

using TRange = std::pair<char32_t, char32_t>;

// A set's members, given as single characters and ranges, with the other case of every ASCII
// letter they hold, and without the surrogates no name holds.
std::vector<TRange> CaselessMembers(const std::vector<TRange>& ranges) {
    std::vector<TRange> members;
    const auto add = [&members](char32_t low, char32_t high) {
        if (low <= 0xDFFF && high >= 0xD800) {
            if (low < 0xD800) {
                members.emplace_back(low, 0xD7FF);
            }
            if (high > 0xDFFF) {
                members.emplace_back(0xE000, high);
            }
            return;
        }
        members.emplace_back(low, high);
    };
    for (const auto& [low, high] : ranges) {
        add(low, high);
        constexpr char32_t kCaseStep = U'a' - U'A';
        if (low <= U'Z' && high >= U'A') {
            add(std::max(low, U'A') + kCaseStep, std::min(high, U'Z') + kCaseStep);
        }
        if (low <= U'z' && high >= U'a') {
            add(std::max(low, U'a') - kCaseStep, std::min(high, U'z') - kCaseStep);
        }
    }
    return members;
}

// The members of a set, as Python's fnmatch reads them: a '-' between two members makes a
// range; a '-' first, last or right after a range is itself. setStart: where the set's '[' is,
// for the error of a range out of order.
std::vector<TRange> SetRanges(const std::u32string& members, std::size_t setStart) {
    std::vector<std::u32string> chunks;
    std::size_t from = 0;
    for (std::size_t k = members.find(U'-', 1); k != std::u32string::npos;
         k = k + 3 < members.size() ? members.find(U'-', k + 3) : std::u32string::npos) {
        chunks.push_back(members.substr(from, k - from));
        from = k + 1;
    }
    if (from < members.size()) {
        chunks.push_back(members.substr(from));
    } else {
        chunks.back() += U'-';
    }
    std::vector<TRange> ranges;
    for (std::size_t q = 0; q < chunks.size(); ++q) {
        const std::u32string& chunk = chunks[q];
        const bool rangeFollows = q + 1 < chunks.size();
        // A chunk's first member ends the range before it, its last starts the range after it.
        for (std::size_t m = q > 0 ? 1 : 0; m + (rangeFollows ? 1 : 0) < chunk.size(); ++m) {
            ranges.emplace_back(chunk[m], chunk[m]);
        }
        if (rangeFollows) {
            const char32_t low = chunk.back();
            const char32_t high = chunks[q + 1].front();
            if (low > high) {
                // Kept an error, as a regular expression's set has it, rather than a set that
                // silently matches less than it shows.
                throw EPatternError(ErrorText(PCRE2_ERROR_CLASS_RANGE_ORDER), setStart);
            }
            ranges.emplace_back(low, high);
        }
    }
    return ranges;
}

// The set that starts at pattern[start] ('[') and ends at pattern[close] (']').
std::u16string SetToRegex(std::u16string_view pattern, std::size_t start, std::size_t close) {
    std::u32string members;
    for (std::size_t i = start + 1; i < close;) {
        const auto [c, units] = CodePointAt(pattern, i);
        members.push_back(c);
        i += units;
    }
    // '^' negates as '!' does, as the shells and the C library's fnmatch read it.
    const bool negated = members.front() == U'!' || members.front() == U'^';
    if (negated) {
        members.erase(0, 1);
    }
    const std::vector<TRange> ranges = CaselessMembers(SetRanges(members, start));
    if (ranges.empty()) {
        // Only surrogates: nothing a name holds is in the set.
        return negated ? u"." : u"(?!)";
    }
    std::u16string regex = negated ? u"[^" : u"[";
    for (const auto& [low, high] : ranges) {
        AppendEscaped(regex, low);
        if (high != low) {
            regex += u'-';
            AppendEscaped(regex, high);
        }
    }
    return regex + u']';
}

} // namespace

std::u16string WildcardsToRegex(std::u16string_view pattern) {
    // The pattern as pieces that each match one character, and stars (an empty piece) between.
    std::vector<std::u16string> pieces;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char16_t c = pattern[i];
        if (c == u'*') {
            if (pieces.empty() || !pieces.back().empty()) {
                pieces.emplace_back();
            }
            ++i;
            continue;
        }
        if (c == u'?') {
            pieces.emplace_back(u".");
            ++i;
            continue;
        }
        if (c == u'[') {
            // The set's end: a ']' first among the members (after a '!' or '^') is one of them.
            std::size_t close = i + 1;
            if (close < pattern.size() && (pattern[close] == u'!' || pattern[close] == u'^')) {
                ++close;
            }
            if (close < pattern.size() && pattern[close] == u']') {
                ++close;
            }
            close = pattern.find(u']', close);
            if (close != std::u16string_view::npos) {
                pieces.push_back(SetToRegex(pattern, i, close));
                i = close + 1;
                continue;
            }
            // Without its ']', '[' is itself.
        }
        const auto [codePoint, units] = CodePointAt(pattern, i);
        std::u16string piece;
        AppendGlobCharacter(piece, codePoint);
        pieces.push_back(std::move(piece));
        i += units;
    }
    // Each star but the last takes the shortest stretch before what follows it, atomically: any
    // match of the whole can take that first place, so that no name can make the match backtrack
    // over every way of placing the stars.
    std::u16string regex;
    std::size_t p = 0;
    while (p < pieces.size() && !pieces[p].empty()) {
        regex += pieces[p++];
    }
    while (p < pieces.size()) {
        ++p; // a star
        std::u16string fixed;
        while (p < pieces.size() && !pieces[p].empty()) {
            fixed += pieces[p++];
        }
        regex += p < pieces.size() ? u"(?>.*?" + fixed + u")" : u".*" + fixed;
    }
    return regex;
}

TNamePattern::TNamePattern(const std::u16string& pattern, ENameMode mode) {
    const std::uint32_t dotAll = PCRE2_DOTALL; // a name may hold a line break
    if (mode == ENameMode::Wildcards) {
        // UTF, so that ? and a set take one character, a pair of surrogates included; letter
        // case is in the made expression itself.
        fRegex = std::make_unique<TRegex>(WildcardsToRegex(pattern),
                                          PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | dotAll |
                                              PCRE2_ANCHORED | PCRE2_ENDANCHORED);
        return;
    }
    // Names are matched unit by unit with A-Z folded onto a-z and nothing else, as in Contains
    // mode: without UTF, PCRE2 folds only by its tables, which are for ASCII.
    fRegex = std::make_unique<TRegex>(pattern, PCRE2_CASELESS | dotAll);
}

TNamePattern::~TNamePattern() = default;

bool TNamePattern::Matches(std::u16string_view name) const {
    return fRegex->Find(name, 0).has_value();
}

} // namespace engine
