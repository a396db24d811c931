// The patterns a search may take instead of a plain fragment or text: wildcards and regular
// expressions for names, whole words and regular expressions for the text. Each is compiled once
// per search (PCRE2, 16-bit code units, JIT where available) and then shared, read-only, by every
// thread that matches it.
#pragma once

#include "engine/match/TextSearch.h"
#include "engine/match/WordList.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class ENameMode { Contains, Wildcards, RegularExpression };
// AllWords: the text is a list of words (engine/match/WordList.h), each matched within a line, and
// a file matches when it holds every word but the excluded ones, on any of its lines.
enum class ETextMode { Contains, WholeWord, RegularExpression, AllWords };

// A pattern that cannot be compiled: what is wrong with it and at which character (counted from
// 0 in UTF-16 code units, as an edit field counts them).
class EPatternError : public std::runtime_error {
public:
    EPatternError(const std::string& problem, std::size_t offset);
    const std::string& Problem() const { return fProblem; }
    std::size_t Offset() const { return fOffset; }

private:
    std::string fProblem;
    std::size_t fOffset;
};

// A line on which a regular expression reached one of PCRE2's bounds (work, nesting, memory),
// as nested repeats that backtrack without end do, or failed otherwise: the file is reported as
// one the search could not read, with what stopped the match.
class EMatchLimit : public EFileError {
public:
    // code: PCRE2's error.
    explicit EMatchLimit(int code);
};

// Where a match lies in a line, in code units.
struct TSpan {
    std::size_t Start;
    std::size_t End;
};

class TRegex;

// The first match in a part of a line, as far as the part can tell.
struct TPartMatch {
    enum EKind {
        None,     // no match starts at or after the start, whatever follows the part
        Match,    // Span is the first match, whatever follows the part
        Undecided // a match may start at Span.Start, depending on what follows the part
    };
    EKind Kind = None;
    TSpan Span{0, 0};
};

// The text rule of a search in a mode other than Contains, matched within one line. In AllWords
// mode the line operations below stand for the words that are not excluded: a line matches when it
// holds any of them, and its spans are all of theirs; whether a file holds every word is the
// matcher's to tell (TTextMatcher), word by word.
class TTextPattern {
public:
    // Throws EPatternError. caseSensitive: in WholeWord and AllWords modes only the letters a-z
    // and A-Z are equated, as in Contains mode; a regular expression ignores letter case as PCRE2
    // does. wholeWords: in AllWords mode each word is matched as in WholeWord mode rather than
    // anywhere in a line as in Contains mode.
    TTextPattern(const std::u16string& text, ETextMode mode, bool caseSensitive,
                 bool wholeWords = false);
    ~TTextPattern();
    TTextPattern(const TTextPattern&) = delete;
    TTextPattern& operator=(const TTextPattern&) = delete;

    ETextMode Mode() const { return fMode; }

    // A word of AllWords mode and its rule within a line: the whole word's pattern, or the word
    // found anywhere in a line, with the letter case of the search.
    struct TWordRule {
        TWord Word;
        std::shared_ptr<const TTextPattern> Rule;
    };
    // The words of AllWords mode, in the order written; none in any other mode.
    const std::vector<TWordRule>& Words() const { return fWords; }
    bool WholeWords() const { return fWholeWords; }

    // Throws EMatchLimit.
    bool Matches(std::u16string_view line) const;
    // The matches in a line from left to right, none empty, for the preview to mark. Throws
    // EMatchLimit.
    std::vector<TSpan> Spans(std::u16string_view line) const;
    // How a part of a line ends: with the line; before more of the line, which may change what
    // matches; or cut, to be matched as far as it goes, though $ matches only at a line's end.
    enum class EPartEnd { LineEnd, More, Cut };
    // The first match starting at or after start in part, a stretch of one line, empty or not:
    // a pattern that matches nothing somewhere matches the line, as in grep -P; lineStart says that
    // part starts the line (else the units before start serve only as what look-behinds see).
    // Undecided only with EPartEnd::More. Throws EMatchLimit.
    TPartMatch FirstIn(std::u16string_view part, std::size_t start, bool lineStart,
                       EPartEnd end) const;
    // The most units before a match's start that the pattern may look at (look-behinds, \b).
    std::size_t LookBehind() const { return fLookBehind; }
    // UTF-8 bytes that every matching line holds (compared with A-Z folded onto a-z when
    // LiteralFolds()), so that a file's bytes can be searched for them before any line is
    // decoded; empty when the pattern promises none.
    const std::string& RequiredLiteral() const { return fLiteral; }
    bool LiteralFolds() const { return fLiteralFolds; }

private:
    // A word found anywhere in a line, as Contains mode finds it (PCRE2 reads it literally).
    struct TLiteral {};
    TTextPattern(const std::u16string& word, bool caseSensitive, TLiteral);
    // The line operations of AllWords mode, over the words that are not excluded.
    bool AnyWordMatches(std::u16string_view line) const;
    TPartMatch FirstWordIn(std::u16string_view part, std::size_t start, bool lineStart,
                           EPartEnd end) const;
    std::vector<TSpan> WordSpans(std::u16string_view line) const;

    // The first match at or after start in subject (folded already), with PCRE2's options.
    TPartMatch Find(std::u16string_view subject, std::size_t start, std::uint32_t options) const;
    // A long whole word's match beginning where fRegex matched its head at head: whether the
    // rest of the word and then no word character follow.
    TPartMatch LongWordAt(std::u16string_view subject, TSpan head, std::uint32_t options) const;

    ETextMode fMode;
    bool fFoldLine; // the line is matched with a-z upper-cased
    std::unique_ptr<TRegex> fRegex;
    // A whole word too long for one compiled pattern: fRegex finds its head, after a place that
    // no word character precedes; the rest is compared unit by unit, and fWordCharacter,
    // anchored, tells whether a word character follows.
    std::u16string fRest;
    std::unique_ptr<TRegex> fWordCharacter;
    std::string fLiteral;
    bool fLiteralFolds = false;
    std::size_t fLookBehind = 0;
    std::vector<TWordRule> fWords;
    bool fWholeWords = false;
};

// A line on which a match may still run on past all that a search holds of one line: whether the
// line matches cannot be told exactly without holding more, so the file is reported as one the
// search could not read rather than given an answer that may be wrong.
class ELongMatch : public EFileError {
public:
    explicit ELongMatch(std::size_t held);
};

// Finds a pattern's first match in a line that arrives in pieces, holding a stretch of the line
// (and the piece being added), never more of the line than a match needs. A line that ends within
// four margins is matched whole. Beyond that the stretch is matched with partial matching, so that
// a match is taken only once what follows cannot change it, and the stretch slides on keeping
// margin units (at least what the pattern looks behind) before where the next try starts.
class TPatternPieces {
public:
    // What is done when a match that may start where the next try starts is still undecided with
    // four margins held. Cut: the stretch is matched as if the line ended there, so that no more
    // than that is ever held, and a match longer than margin that runs past the stretch is not
    // found. Hold: the stretch grows until the match is decided, so that the answer is exactly
    // that of the whole line, holding as much of it as the longest possible match in progress,
    // up to mostHeld units; a match still undecided then throws ELongMatch. PCRE2 cannot carry
    // a match in progress over to the next stretch without the units it started at, so no
    // bounded stretch can be exact there (a pattern such as ^a.*z$ decides at the line's end).
    enum class EFull { Cut, Hold };

    // The most units held in Hold mode by default: 8 MiB, which no match of an ordinary
    // pattern comes near, so that a search's memory stays within tens of MB on any line.
    static constexpr std::size_t kMostHeld = std::size_t{4} * 1024 * 1024;

    TPatternPieces(const TTextPattern& pattern, std::size_t margin, EFull full,
                   std::size_t mostHeld = kMostHeld);

    // Adds the line's next units; more: the line goes on. The first match, in units from the
    // line's start, once it is known. Throws EMatchLimit and ELongMatch.
    std::optional<TSpan> Add(std::u16string_view piece, bool more);

    // Units [from, to) of the line, which must still be held.
    std::u16string_view Units(std::size_t from, std::size_t to) const;

    void NextLine();

private:
    void Drop();

    const TTextPattern& fPattern;
    std::size_t fMargin;
    std::size_t fBaseSpan;
    std::size_t fSpan; // held before the stretch is matched
    EFull fFull;
    std::size_t fMostHeld;
    std::u16string fUnits; // the line's units from fStart on
    std::size_t fStart = 0;
    std::size_t fFrom = 0; // where the next try starts
};

// The name rule of a search in a mode other than Contains. Letter case is ignored for A-Z only,
// as in Contains mode.
class TNamePattern {
public:
    // Throws EPatternError.
    TNamePattern(const std::u16string& pattern, ENameMode mode);
    ~TNamePattern();
    TNamePattern(const TNamePattern&) = delete;
    TNamePattern& operator=(const TNamePattern&) = delete;

    // Throws EMatchLimit when the name needs more work than a pattern may take.
    bool Matches(std::u16string_view name) const;

private:
    std::unique_ptr<TRegex> fRegex;
};

// The regular expression (for PCRE2 in UTF mode, anchored at both ends, '.' matching a line
// break) that stands for a wildcard pattern, read as Python's fnmatch reads it: * for any
// characters, ? for one, [...] for one of a set and [!...] for one not in it, a '[' without its
// ']' for itself; A-Z and a-z are equated. Exposed for tests. Throws EPatternError for a range
// out of order, at the set's '['.
std::u16string WildcardsToRegex(std::u16string_view pattern);

} // namespace engine
