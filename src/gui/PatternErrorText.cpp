/*
 * Turns a pattern error into one sentence naming the field, the problem and the place. The engine
 * sorts the library's message into a known problem or Other; a known one is looked up in the
 * catalogue, while Other goes straight to the English message.
 */
#include "gui/PatternErrorText.h"

#include "engine/match/PatternProblems.h"

#include <QCoreApplication>

namespace {

// The English texts are PCRE2's own; a catalogue gives them in the user's language.
const char* KnownProblemText(engine::EPatternProblem problem) {
    using engine::EPatternProblem;
    // The macro only marks a text for the catalogue and returns it unchanged; PatternErrorText
    // translates it later, so the context "PatternError" must be the same in both places. Other
    // yields null, which the caller takes as no known text.
    switch (problem) {
    case EPatternProblem::EndBackslash:
        return QT_TRANSLATE_NOOP("PatternError", "\\ at end of pattern");
    case EPatternProblem::QuantifierOutOfOrder:
        return QT_TRANSLATE_NOOP("PatternError", "numbers out of order in {} quantifier");
    case EPatternProblem::MissingSquareBracket:
        return QT_TRANSLATE_NOOP("PatternError", "missing terminating ] for character class");
    case EPatternProblem::RangeOutOfOrder:
        return QT_TRANSLATE_NOOP("PatternError", "range out of order in character class");
    case EPatternProblem::NothingToRepeat:
        return QT_TRANSLATE_NOOP("PatternError", "quantifier does not follow a repeatable item");
    case EPatternProblem::MissingClosingParenthesis:
        return QT_TRANSLATE_NOOP("PatternError", "missing closing parenthesis");
    case EPatternProblem::UnmatchedClosingParenthesis:
        return QT_TRANSLATE_NOOP("PatternError", "unmatched closing parenthesis");
    case EPatternProblem::Other:
        break;
    }
    return nullptr;
}

} // namespace

QString PatternErrorText(const QString& field, const engine::EPatternError& error) {
    const QString english = QString::fromStdString(error.Problem());
    // Offset 0 is told to the user as character 1.
    const qulonglong character = error.Offset() + 1;
    if (const char* known = KnownProblemText(engine::KnownPatternProblem(error.Problem()))) {
        const QString said = QCoreApplication::translate("PatternError", known);
        // Untranslated, the library's own words stand, should its wording ever differ from ours.
        return QCoreApplication::translate("PatternError", "%1: %2 at character %3.")
            .arg(field, said == QLatin1String(known) ? english : said)
            .arg(character);
    }
    // The third argument makes this a catalogue entry separate from the same sentence above, so
    // its translation can say that the message is in English.
    return QCoreApplication::translate("PatternError", "%1: %2 at character %3.",
                                       "%2 is the pattern library's own message, in English")
        .arg(field, english)
        .arg(character);
}
