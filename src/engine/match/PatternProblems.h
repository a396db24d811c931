// The faults of a pattern that users meet most, told apart so that the window and the tool can
// say them in the user's language: PCRE2 words its messages in English only.
#pragma once

#include <string>

namespace engine {

enum class EPatternProblem {
    Other, // any other: shown in PCRE2's own words
    EndBackslash,
    QuantifierOutOfOrder,
    MissingSquareBracket,
    RangeOutOfOrder,
    NothingToRepeat,
    MissingClosingParenthesis,
    UnmatchedClosingParenthesis,
};

// Which of them an EPatternError's Problem() is, asked of PCRE2 by its error codes.
EPatternProblem KnownPatternProblem(const std::string& problem);

} // namespace engine
