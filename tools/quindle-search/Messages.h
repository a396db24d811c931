// What quindle-search says on standard error, in the language of its help. Each text is written
// in English, German, Spanish and French; %1, %2... stand for the arguments.
#pragma once

#include "HelpText.h"

#include "engine/match/Pattern.h"
#include "engine/match/PatternProblems.h"

#include <string>

namespace messages {

// %1 is the command to type, so it has to be a name the user can run. The quotation marks belong
// to the text and not to the argument, because each language has its own.
inline constexpr help::TText kTryHelp{"Try '%1 --help' for more information.",
                                      "„%1 --help“ gibt weitere Informationen aus.",
                                      "Pruebe '%1 --help' para más información.",
                                      "Saisissez « %1 --help » pour plus d'informations."};
// For a short option: %1 is the bare letter, as in "invalid option -- 'x'", the wording known from
// GNU getopt.
inline constexpr help::TText kInvalidOption{"invalid option -- '%1'", "ungültige Option -- „%1“",
                                            "opción no válida -- '%1'",
                                            "option invalide -- « %1 »"};
// The text adds no dashes, so %1 has to bring them along, as in '--foo'.
inline constexpr help::TText kUnrecognizedOption{
    "unrecognized option '%1'", "unbekannte Option „%1“", "opción no reconocida '%1'",
    "option non reconnue « %1 »"};
// Here too %1 comes with its dashes, since the option may be a short or a long one.
inline constexpr help::TText kNeedsArgument{
    "option '%1' requires an argument", "Option „%1“ erfordert ein Argument",
    "la opción '%1' requiere un argumento", "l'option « %1 » nécessite un argument"};
// %1 is the value as typed and %2 the long name without dashes, which the text puts in front
// itself. The Long field of an option row has that form, for example size-limit.
inline constexpr help::TText kInvalidSize{
    "invalid size '%1' for --%2", "ungültige Größe „%1“ für --%2",
    "tamaño no válido '%1' para --%2", "taille invalide « %1 » pour --%2"};
// Takes the same two arguments in the same order as kInvalidSize and kInvalidNumber, so one call
// can serve whichever of the three is chosen.
inline constexpr help::TText kInvalidTime{
    "invalid time '%1' for --%2", "ungültige Zeitangabe „%1“ für --%2",
    "tiempo no válido '%1' para --%2", "durée invalide « %1 » pour --%2"};
inline constexpr help::TText kInvalidNumber{
    "invalid number '%1' for --%2", "ungültige Zahl „%1“ für --%2",
    "número no válido '%1' para --%2", "nombre invalide « %1 » pour --%2"};
// %1 follows a colon, outside the sentence, so it need not agree with the grammar of any language.
inline constexpr help::TText kNoFileCanPass{
    "no file can pass: %1", "keine Datei kann alle Bedingungen erfüllen: %1",
    "ningún archivo puede cumplir todas las condiciones: %1",
    "aucun fichier ne peut remplir toutes les conditions : %1"};
// %1 is again a long name without dashes. This is for an option that means something only in a
// preview; kNotWithPreview is the opposite case, an option of the folder search given along with
// --preview.
inline constexpr help::TText kNeedsPreview{"--%1 needs --preview", "--%1 erfordert --preview",
                                           "--%1 requiere --preview", "--%1 nécessite --preview"};
inline constexpr help::TText kNotWithPreview{
    "--%1 cannot be used with --preview", "--%1 kann nicht mit --preview verwendet werden",
    "--%1 no se puede usar con --preview", "--%1 ne peut pas être utilisé avec --preview"};
// Has no placeholders, so Shown() without arguments is enough.
inline constexpr help::TText kNoFolderWithPreview{
    "a folder cannot be given with --preview", "mit --preview kann kein Ordner angegeben werden",
    "no se puede indicar una carpeta con --preview",
    "un dossier ne peut pas être indiqué avec --preview"};
inline constexpr help::TText kPreviewNeedsText{
    "--preview needs --text", "--preview erfordert --text", "--preview requiere --text",
    "--preview nécessite --text"};
// A fault PCRE2 is known to report, said in the user's language; any other in PCRE2's English.
inline constexpr help::TText kInvalidPattern{
    "invalid pattern '%1': %2 at character %3", "ungültiges Muster „%1“: %2 bei Zeichen %3",
    "patrón no válido '%1': %2 en el carácter %3", "motif invalide « %1 » : %2 au caractère %3"};
// The translations put PCRE2's words last, behind a label that names their language, so %3 stands
// before %2 there. Shown goes by number and not by place, which lets callers pass pattern, fault
// and character as for kInvalidPattern. The English text is the same as that one's, since nothing
// changes language in it.
inline constexpr help::TText kInvalidPatternInEnglish{
    "invalid pattern '%1': %2 at character %3",
    "ungültiges Muster „%1“ bei Zeichen %3; Meldung von PCRE2 (englisch): %2",
    "patrón no válido '%1' en el carácter %3; mensaje de PCRE2 (en inglés): %2",
    "motif invalide « %1 » au caractère %3 ; message de PCRE2 (en anglais) : %2"};
// %1 opens the line, as Unix tools name the thing that failed before the failure.
inline constexpr help::TText kSearchFailed{
    "%1: the search failed", "%1: die Suche ist fehlgeschlagen", "%1: la búsqueda ha fallado",
    "%1 : la recherche a échoué"};
// %1 is the number of files listed. The text names the option that raises the limit, so it has to
// change if --result-limit is ever renamed.
inline constexpr help::TText kResultLimit{
    "only the first %1 files are listed: the result limit was reached (raise it with "
    "--result-limit)",
    "nur die ersten %1 Dateien werden aufgeführt: die Ergebnisgrenze wurde erreicht (mit "
    "--result-limit erhöhen)",
    "solo se muestran los primeros %1 archivos: se alcanzó el límite de resultados (auméntelo "
    "con --result-limit)",
    "seuls les %1 premiers fichiers sont listés : la limite de résultats est atteinte "
    "(augmentez-la avec --result-limit)"};
// %1 is the reason, put behind a colon so that a system message fits in unchanged.
inline constexpr help::TText kCannotWrite{
    "cannot write the output: %1", "die Ausgabe kann nicht geschrieben werden: %1",
    "no se puede escribir la salida: %1", "impossible d'écrire la sortie : %1"};
// %1 appears twice and both places are filled from the one argument: with 250 it reads "more than
// 250 text hits" and "the first 250".
inline constexpr help::TText kPreviewLimit{
    "The results returned more than %1 text hits. Only the first %1 will be displayed.",
    "Mehr als %1 Textfundstellen gefunden. Nur die ersten %1 werden angezeigt.",
    "Se encontraron más de %1 coincidencias del texto. Solo se mostrarán las %1 primeras.",
    "Plus de %1 occurrences du texte trouvées. Seules les %1 premières seront affichées."};

// The known fault in the user's language, or null for one that PCRE2 alone can word.
const help::TText* PatternProblem(engine::EPatternProblem problem);

// What is wrong with the pattern source, at which character: a fault PCRE2 is known to report in
// the user's language, any other in PCRE2's English, marked as such.
std::string PatternErrorMessage(const std::string& source, const engine::EPatternError& error);

} // namespace messages
