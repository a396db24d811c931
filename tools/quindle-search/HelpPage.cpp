/*
 * Builds the help page as one string: the usage, two paragraphs on what is searched, the options
 * under two headings, then the exit statuses and the notes on unreadable folders and files. The
 * option part comes from OptionRows(), so a new row in that table shows up here without further
 * work. The language is settled by the first Shown() and is the same for all the texts. Paragraphs
 * and option descriptions go through Wrap; the usage, headings and exit status lines are printed
 * as they stand and must be short enough by themselves.
 */
#include "HelpPage.h"

#include "Command.h"
#include "HelpText.h"
#include "OptionTable.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace cli {

namespace {

// The text broken into lines of at most width columns at spaces, every line after the first
// indented by indent columns.
std::string Wrap(std::string_view text, std::size_t indent, std::size_t width) {
    std::string wrapped;
    // The first line starts at indent too, because the caller has already filled it up to that
    // column. With indent 26 and width 80, each line has 54 columns for words.
    std::size_t column = indent;
    bool first = true;
    while (!text.empty()) {
        // After the last space, find gives npos; min turns that into the rest of the text, which
        // is the last word.
        const std::size_t end = std::min(text.find(' '), text.size());
        const std::string_view word = text.substr(0, end);
        // Drops the word and the one space behind it. The last word has no space behind it, and
        // removing end + 1 characters would then go past the end of the view, which is undefined.
        text.remove_prefix(std::min(end + 1, text.size()));
        // A column per character: UTF-8's continuation bytes take none.
        const auto columns =
            static_cast<std::size_t>(std::count_if(word.begin(), word.end(), [](char c) {
                // A continuation byte has the form 10xxxxxx, so its top two bits give 0x80. "für"
                // is four bytes but three columns; counting bytes would break accented lines too
                // early.
                return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            }));
        // The 1 is the space before the word. At column 75 a word of four columns still fits, as
        // 75 + 1 + 4 is 80, while one of five moves to the next line. A word wider than a whole
        // line is never split: it stands on a line by itself and runs over the width.
        if (!first && column + 1 + columns > width) {
            wrapped += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (!first) {
            wrapped += ' ';
            ++column;
        }
        wrapped += word;
        column += columns;
        first = false;
    }
    return wrapped;
}

// The help's texts besides the options'. Each paragraph is wrapped to the width of the terminal
// help, so that a translation needs no line breaks of its own.
constexpr help::TText kUsage{
    "Usage: quindle-search [OPTION]... [FOLDER]...\n"
    "  or:  quindle-search --preview FILE --text TEXT [OPTION]...\n",
    "Aufruf: quindle-search [OPTION]... [FOLDER]...\n"
    "  oder: quindle-search --preview FILE --text TEXT [OPTION]...\n",
    "Uso: quindle-search [OPCIÓN]... [FOLDER]...\n"
    "  o: quindle-search --preview FILE --text TEXT [OPCIÓN]...\n",
    "Utilisation : quindle-search [OPTION]... [FOLDER]...\n"
    "  ou :        quindle-search --preview FILE --text TEXT [OPTION]...\n"};
// FOLDER, FRAGMENT and TEXT stay the same in each translation, since the option rows print their
// argument words untranslated and the reader has to find them again here.
constexpr help::TText kWhat{
    "List the files under each FOLDER (the current folder when none is given) whose name holds "
    "FRAGMENT and, with --text, whose contents hold TEXT, one path per line. A folder named "
    "twice, or inside another FOLDER, is searched once, where it is first met; the files are "
    "listed in the order of the FOLDERs.",
    "Die Dateien unter jedem FOLDER (ohne Angabe im aktuellen Ordner) auflisten, deren Name "
    "FRAGMENT enthält und, mit --text, deren Inhalt TEXT enthält, ein Pfad je Zeile. Ein doppelt "
    "genannter Ordner oder einer innerhalb eines anderen FOLDER wird einmal durchsucht, dort, wo "
    "er zuerst vorkommt; die Dateien erscheinen in der Reihenfolge der FOLDER.",
    "Listar los archivos dentro de cada FOLDER (la carpeta actual si no se indica ninguna) cuyo "
    "nombre contiene FRAGMENT y, con --text, cuyo contenido contiene TEXT, una ruta por línea. "
    "Una carpeta indicada dos veces, o dentro de otra FOLDER, se recorre una sola vez, donde "
    "aparece primero; los archivos se listan en el orden de las FOLDER.",
    "Lister les fichiers sous chaque FOLDER (le dossier courant si aucun n’est indiqué) dont le "
    "nom contient FRAGMENT et, avec --text, dont le contenu contient TEXT, un chemin par ligne. "
    "Un dossier indiqué deux fois, ou situé dans un autre FOLDER, n’est parcouru qu’une fois, là "
    "où il apparaît en premier ; les fichiers sont listés dans l’ordre des FOLDER."};
// Concerns a FOLDER named on the command line, which raises the exit status to 2; kUnreadable
// covers what lies beneath one, which does not.
constexpr help::TText kMissingFolder{
    "A FOLDER that cannot be searched is named on standard error with the reason; the other "
    "FOLDERs are searched all the same, and the exit status is 2.",
    "Ein FOLDER, der nicht durchsucht werden kann, wird mit dem Grund auf der "
    "Standardfehlerausgabe genannt; die übrigen FOLDER werden trotzdem durchsucht, und der "
    "Rückgabewert ist 2.",
    "Una FOLDER en la que no se puede buscar se indica en la salida de error estándar con el "
    "motivo; en las demás FOLDER se busca igualmente y el estado de salida es 2.",
    "Un FOLDER qui ne peut pas être parcouru est signalé sur la sortie d’erreur standard avec la "
    "raison ; les autres FOLDER sont parcourus quand même et le code de retour est 2."};
constexpr help::TText kLetterCase{
    "Letter case is ignored, for the letters A-Z only, unless --case-sensitive.",
    "Die Groß-/Kleinschreibung wird nur für die Buchstaben A-Z ignoriert, außer mit "
    "--case-sensitive.",
    "No se distinguen mayúsculas y minúsculas, solo en las letras A-Z, salvo con "
    "--case-sensitive.",
    "La casse est ignorée, pour les lettres A-Z seulement, sauf avec --case-sensitive."};
constexpr help::TText kOptionsHeading{"Options:", "Optionen:", "Opciones:", "Options :"};
constexpr help::TText kMeasuringHeading{
    "For measuring:", "Zum Messen:", "Para medir:", "Pour les mesures :"};
constexpr help::TText kExitHeading{
    "Exit status:", "Rückgabewert:", "Estado de salida:", "Code de retour :"};
constexpr help::TText kExitFound{"something was found", "etwas wurde gefunden", "se encontró algo",
                                 "quelque chose a été trouvé"};
constexpr help::TText kExitNothing{"nothing was found", "nichts wurde gefunden",
                                   "no se encontró nada", "rien n’a été trouvé"};
constexpr help::TText kExitError{"a usage error, or FOLDER or FILE cannot be read",
                                 "ein Aufruffehler, oder FOLDER oder FILE ist nicht lesbar",
                                 "un error de uso, o no se puede leer FOLDER o FILE",
                                 "une erreur d’utilisation, ou FOLDER ou FILE est illisible"};
constexpr help::TText kUnreadable{
    "A file or folder under FOLDER that cannot be read is named on standard error with the "
    "reason (unless --no-messages) and leaves the exit status as it is.",
    "Eine nicht lesbare Datei oder ein nicht lesbarer Ordner unter FOLDER wird mit dem Grund "
    "auf der Standardfehlerausgabe genannt (außer mit --no-messages) und lässt den "
    "Rückgabewert, wie er ist.",
    "Un archivo o una carpeta dentro de FOLDER que no se puede leer se indica en la salida de "
    "error estándar con el motivo (salvo con --no-messages) y no cambia el estado de salida.",
    "Un fichier ou un dossier illisible sous FOLDER est signalé sur la sortie d’erreur "
    "standard avec la raison (sauf avec --no-messages) et laisse le code de retour inchangé."};

} // namespace

// Points to a string literal, so it stays valid for the whole run and nobody frees it. The text
// ends with its own newline.
const char* UsageText() {
    return kUsage.Shown();
}

std::string HelpText() {
    constexpr std::size_t kColumns = 80;
    constexpr std::size_t kHelpColumn = 26; // where an option's description starts
    std::string text = kUsage.Shown();
    // Wrap returns no newline at the end, so each paragraph gets one here.
    text += Wrap(kWhat.Shown(), 0, kColumns) + "\n" + Wrap(kLetterCase.Shown(), 0, kColumns) + "\n";
    // The table is gone through once per group, so rows of both groups may be mixed in it and
    // still keep their order under each heading. A group without a pair in this list would not be
    // printed.
    for (const auto& [group, heading] : {std::pair{TGroup::Main, &kOptionsHeading},
                                         std::pair{TGroup::Benchmark, &kMeasuringHeading}}) {
        text += std::string("\n") + heading->Shown() + "\n";
        for (const TOptionRow& row : OptionRows()) {
            if (row.Group != group) {
                continue;
            }
            // Both branches are six columns wide, "  -n, " or six spaces, so that the long names
            // line up whether or not there is a short one.
            std::string line =
                row.Short ? std::string{' ', ' ', '-', row.Short, ',', ' '} : std::string(6, ' ');
            line += std::string("--") + row.Long;
            if (row.Argument) {
                line += std::string(" ") + row.Argument;
            }
            // At least two spaces must separate the option from its description. "  -n, --name
            // FRAGMENT" is 21 wide and gets 5 spaces; "      --changed-within TIME" is 27 wide, so
            // its description starts on the next line. Bytes can serve as columns here because the
            // names and argument words are ASCII.
            line += line.size() + 2 <= kHelpColumn ? std::string(kHelpColumn - line.size(), ' ')
                                                   : "\n" + std::string(kHelpColumn, ' ');
            text += line + Wrap(row.Help.Shown(), kHelpColumn, kColumns) + "\n";
        }
    }
    text += std::string("\n") + kExitHeading.Shown() + "\n  0  " + kExitFound.Shown() + "\n  1  " +
            kExitNothing.Shown() + "\n  2  " + kExitError.Shown() + "\n" +
            Wrap(kMissingFolder.Shown(), 0, kColumns) + "\n" +
            Wrap(kUnreadable.Shown(), 0, kColumns) + "\n";
    return text;
}

} // namespace cli
