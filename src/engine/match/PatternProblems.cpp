/*
 * Turns a compile error's text back into its kind by having PCRE2 word each listed error code
 * again and comparing the two texts as UTF-8.
 */
#include "engine/match/PatternProblems.h"

#include "platform/Unicode.h"

// Must come before pcre2.h, which takes from it the width of PCRE2_UCHAR and which library the
// unsuffixed function names call.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <array>
#include <string_view>
#include <utility>

namespace engine {

namespace {

constexpr std::array<std::pair<int, EPatternProblem>, 7> kKnown{{
    {PCRE2_ERROR_END_BACKSLASH, EPatternProblem::EndBackslash},
    {PCRE2_ERROR_QUANTIFIER_OUT_OF_ORDER, EPatternProblem::QuantifierOutOfOrder},
    {PCRE2_ERROR_MISSING_SQUARE_BRACKET, EPatternProblem::MissingSquareBracket},
    {PCRE2_ERROR_CLASS_RANGE_ORDER, EPatternProblem::RangeOutOfOrder},
    {PCRE2_ERROR_QUANTIFIER_INVALID, EPatternProblem::NothingToRepeat},
    {PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS, EPatternProblem::MissingClosingParenthesis},
    {PCRE2_ERROR_UNMATCHED_CLOSING_PARENTHESIS, EPatternProblem::UnmatchedClosingParenthesis},
}};

} // namespace

EPatternProblem KnownPatternProblem(const std::string& problem) {
    for (const auto& [code, known] : kKnown) {
        PCRE2_UCHAR buffer[256];
        // The size is in code units, not bytes: 256 here, where sizeof buffer alone would give
        // 512. A negative result means failure, and that code is skipped.
        const int length = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
        if (length > 0 && platform::unicode::Utf16ToUtf8(
                              std::u16string_view(reinterpret_cast<const char16_t*>(buffer),
                                                  static_cast<std::size_t>(length))) == problem) {
            return known;
        }
    }
    // Reached also when the text differs from PCRE2's wording by a single character.
    return EPatternProblem::Other;
}

} // namespace engine
