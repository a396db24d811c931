/*
 * Words the fault in an invalid pattern. PatternErrorMessage has the engine sort PCRE2's message
 * into a known kind, PatternProblem turns the kind into a translated text, and the pattern, fault
 * and position are set into a sentence. A fault without a translation goes into a different
 * sentence, which marks the words as PCRE2's English.
 */
#include "Messages.h"

#include <string_view>

namespace messages {

namespace {

using engine::EPatternProblem;

// The English texts are PCRE2's own.
constexpr help::TText kEndBackslash{"\\ at end of pattern", "\\ am Ende des Musters",
                                    "\\ al final del patrón", "\\ à la fin du motif"};
// The {} is the quantifier's own spelling, as in a{3,1}, and not a placeholder: Shown replaces
// only % followed by a digit.
constexpr help::TText kQuantifierOutOfOrder{
    "numbers out of order in {} quantifier", "Zahlen in falscher Reihenfolge im Quantor {}",
    "números en orden incorrecto en el cuantificador {}",
    "nombres dans le mauvais ordre dans le quantificateur {}"};
constexpr help::TText kMissingSquareBracket{"missing terminating ] for character class",
                                            "schließende ] der Zeichenklasse fehlt",
                                            "falta el ] que cierra la clase de caracteres",
                                            "] fermant manquant pour la classe de caractères"};
constexpr help::TText kRangeOutOfOrder{
    "range out of order in character class", "Bereich in falscher Reihenfolge in der Zeichenklasse",
    "rango en orden incorrecto en la clase de caracteres",
    "intervalle dans le mauvais ordre dans la classe de caractères"};
constexpr help::TText kNothingToRepeat{"quantifier does not follow a repeatable item",
                                       "Quantor folgt keinem wiederholbaren Element",
                                       "el cuantificador no sigue a un elemento repetible",
                                       "quantificateur placé après un élément non répétable"};
constexpr help::TText kMissingClosingParenthesis{
    "missing closing parenthesis", "schließende Klammer fehlt", "falta un paréntesis de cierre",
    "parenthèse fermante manquante"};
constexpr help::TText kUnmatchedClosingParenthesis{
    "unmatched closing parenthesis", "schließende Klammer ohne öffnende",
    "paréntesis de cierre sin apertura", "parenthèse fermante sans parenthèse ouvrante"};

} // namespace

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new one. The pointers lead to constants and stay valid for the whole run.
const help::TText* PatternProblem(EPatternProblem problem) {
    switch (problem) {
    case EPatternProblem::EndBackslash:
        return &kEndBackslash;
    case EPatternProblem::QuantifierOutOfOrder:
        return &kQuantifierOutOfOrder;
    case EPatternProblem::MissingSquareBracket:
        return &kMissingSquareBracket;
    case EPatternProblem::RangeOutOfOrder:
        return &kRangeOutOfOrder;
    case EPatternProblem::NothingToRepeat:
        return &kNothingToRepeat;
    case EPatternProblem::MissingClosingParenthesis:
        return &kMissingClosingParenthesis;
    case EPatternProblem::UnmatchedClosingParenthesis:
        return &kUnmatchedClosingParenthesis;
    case EPatternProblem::Other:
        break;
    }
    // Reached for Other; null tells the caller to fall back on PCRE2's own words.
    return nullptr;
}

std::string PatternErrorMessage(const std::string& source, const engine::EPatternError& error) {
    // Offset() counts from 0 and the messages from 1, so an offset of 4 is reported as character
    // 5.
    const std::string character = std::to_string(error.Offset() + 1);
    if (const help::TText* known = PatternProblem(engine::KnownPatternProblem(error.Problem()))) {
        // In English, PCRE2's own words, should they ever differ from ours.
        const std::string_view said = known->Shown();
        // The comparison is by content and holds when the user reads English. A translated text
        // differs from the English one and is used itself.
        return kInvalidPattern.Shown(
            {source, said == known->English() ? error.Problem() : said, character});
    }
    // The arguments keep the order of the other sentence, although the translations of this one
    // name the character first.
    return kInvalidPatternInEnglish.Shown({source, error.Problem(), character});
}

} // namespace messages
