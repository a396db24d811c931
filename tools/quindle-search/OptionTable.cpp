/*
 * Defines the command line options as one constant table and turns their arguments into changes of
 * a TCommand. Each row joins the names, the argument word, the scope, the help in four languages
 * and the group with a handler, which writes into the command and returns false for an argument it
 * cannot use. Where options share a field, a later one can replace what an earlier one wrote,
 * while size bounds, skipped folders and exclude patterns add up. The order of the rows is the
 * order in the help and also decides the codes OptionCode gives.
 */
#include "OptionTable.h"

#include "CommonConsts.h"
#include "engine/walk/FileFilter.h"
#include "platform/Unicode.h"

#include <time.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace cli {

namespace {

// The wall clock in seconds and nanoseconds since the epoch. File times are kept on this scale, so
// a span such as "1d" can be counted back from it and compared with them; a monotonic clock would
// have no common zero with file times.
engine::TTimePoint Now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return {static_cast<std::int64_t>(now.tv_sec), static_cast<std::int64_t>(now.tv_nsec)};
}

// Several bounds narrow one another, as in fd: the largest least size, the smallest most size.
bool AddSizeBound(TCommand& options, const char* argument) {
    // Parsed before the filter is touched, so a bad argument leaves the bounds from earlier
    // options as they were.
    const std::optional<engine::TSizeBound> bound = engine::ParseSizeBound(argument);
    if (!bound) {
        return false;
    }
    engine::TFileFilter& filter = options.Request.Extras.Filter;
    // A bound may carry a least size, a most size or both, so the two are handled separately. An
    // unset least size counts as 0, which max never prefers to a larger one: +10M followed by +5M
    // stays at 10,000,000 bytes.
    if (bound->Min) {
        filter.MinSize = std::max(filter.MinSize.value_or(0), *bound->Min);
    }
    if (bound->Max) {
        // An unset most size has no such neutral number, since min with 0 would let only empty
        // files pass. The first bound is therefore taken as it is, and later ones can only lower
        // it: -500k followed by -1m stays at 500,000 bytes.
        filter.MaxSize = filter.MaxSize ? std::min(*filter.MaxSize, *bound->Max) : *bound->Max;
    }
    return true;
}

// A repeated time option replaces the earlier time, unlike size bounds, which narrow one another.
// An argument that cannot be parsed leaves the bound empty and gives false. The clock is read anew
// at each call.
bool SetTimeBound(std::optional<engine::TTimePoint>& bound, const char* argument) {
    bound = engine::ParseTimePoint(argument, Now());
    return bound.has_value();
}

// Reads a decimal number that must fill the whole argument. Negative numbers pass, so a handler
// that needs a lower bound tests for it afterwards. When the result is false, value may still have
// been written: "12x" stores 12 before the leftover x is noticed.
bool ParseInt(const char* argument, std::int32_t& value) {
    const std::string_view text = argument;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars skips no blanks and takes no plus sign, so " 5" and "+5" fail. A number too large
    // for 32 bits comes back as an error in ec, and ptr falls short of end when something follows
    // the digits.
    return !text.empty() && ec == std::errc() && ptr == end;
}

// A byte count, with an optional K, M or G (KiB, MiB, GiB; powers of 1024) as du and fd take it.
template <typename TValue> bool ParseSize(const char* argument, TValue& value) {
    std::string_view text = argument;
    std::int64_t unit = 1;
    // Suffixes are compared with their letter case: "10K" and "10KiB" are both 10,240, while "10k"
    // keeps its k and then fails as a number. These units are not the ones of --size, which goes
    // through another parser.
    for (const auto& [suffix, size] :
         {std::pair{"KiB", 1 << 10}, std::pair{"MiB", 1 << 20}, std::pair{"GiB", 1 << 30},
          std::pair{"K", 1 << 10}, std::pair{"M", 1 << 20}, std::pair{"G", 1 << 30}}) {
        const std::string_view ending = suffix;
        // The text must be longer than the suffix, so a bare "K" keeps its letter and is refused
        // for lack of a number.
        if (text.size() > ending.size() && text.ends_with(ending)) {
            text.remove_suffix(ending.size());
            unit = size;
            // At most one suffix is taken off; in "1KK" the second K is left over and makes the
            // number invalid.
            break;
        }
    }
    std::int64_t count = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, count);
    // The limits of the target type, held in 64 bits so that they can be compared with count
    // whatever the width of TValue.
    constexpr std::int64_t kMost = std::numeric_limits<TValue>::max();
    constexpr std::int64_t kLeast = std::numeric_limits<TValue>::min();
    // The range is tested by dividing the limit, because multiplying first could overflow, which
    // is undefined for signed integers. With a 32-bit signed TValue and the suffix G, 2147483647 /
    // 1073741824 is 1, so "1G" passes and "2G" is refused.
    if (text.empty() || ec != std::errc() || ptr != end || count > kMost / unit ||
        count < kLeast / unit) {
        return false;
    }
    // The test above guarantees that the product fits, so the cast loses nothing. "30M" becomes 30
    // * 1048576 = 31,457,280. This is the only write to value, so a refused argument leaves it
    // unchanged.
    value = static_cast<TValue>(count * unit);
    return true;
}

// An empty name, in any mode, lists every file, as the window's empty name field does.
bool SetName(TCommand& options, const char* argument, engine::ENameMode mode) {
    // True for an argument given but empty, as in --glob "". The handlers that call this belong to
    // rows with an argument, so the pointer is read without a null test.
    const bool every = *argument == '\0';
    // The shared constant is UTF-16, as the conversion shows, while arguments arrive as bytes, so
    // it is turned into UTF-8 first.
    options.Name =
        every ? platform::unicode::Utf16ToUtf8(CommonConsts::AllFilesFragment) : argument;
    // The constant is a fragment and has to be read as one, so an empty argument also undoes the
    // wildcard or regular expression mode. Name and mode are written together, so with several of
    // --name, --glob and --name-regex the last one decides both and they cannot come from
    // different options.
    options.Request.NameMode = every ? engine::ENameMode::Contains : mode;
    return true;
}

// The fields of a row are the long name, the short letter or 0, the argument word or null, the
// scope, the help, the group and the handler. A null argument word marks an option that takes
// none; its handler leaves the second parameter unnamed and never reads it. The handlers capture
// nothing, which lets the whole table be a constant. Moving a row changes its place in the help
// and, if it has no short letter, its code.
constexpr TOptionRow kOptionRows[] = {
    {"name", 'n', "FRAGMENT", TScope::Search,
     help::TText{
         "list only files whose name holds FRAGMENT (case of A-Z ignored)",
         "nur Dateien auflisten, deren Name FRAGMENT enthält (Groß-/Kleinschreibung von A-Z egal)",
         "listar solo los archivos cuyo nombre contiene FRAGMENT (sin distinguir mayúsculas en "
         "A-Z)",
         "ne lister que les fichiers dont le nom contient FRAGMENT (casse de A-Z ignorée)"},
     TGroup::Main,
     [](TCommand& o, const char* a) { return SetName(o, a, engine::ENameMode::Contains); }},
    {"glob", 'g', "PATTERN", TScope::Search,
     help::TText{
         "list only files whose whole name matches PATTERN, with * for any characters, ? for one "
         "and [...] for one of a set (case of A-Z ignored)",
         "nur Dateien auflisten, deren ganzer Name auf PATTERN passt, mit * für beliebige Zeichen, "
         "? für eines und [...] für eines aus einer Menge (Groß-/Kleinschreibung von A-Z egal)",
         "listar solo los archivos cuyo nombre completo coincide con PATTERN, con * para cualquier "
         "número de caracteres, ? para uno y [...] para uno de un conjunto (sin distinguir "
         "mayúsculas en A-Z)",
         "ne lister que les fichiers dont le nom entier correspond à PATTERN, avec * pour des "
         "caractères quelconques, ? pour un seul et [...] pour un caractère d’un ensemble (casse "
         "de A-Z ignorée)"},
     TGroup::Main,
     [](TCommand& o, const char* a) { return SetName(o, a, engine::ENameMode::Wildcards); }},
    {"name-regex", 0, "REGEX", TScope::Search,
     help::TText{"list only files whose name holds a match of the regular expression REGEX (PCRE2; "
                 "case of A-Z ignored)",
                 "nur Dateien auflisten, deren Name eine Übereinstimmung mit dem regulären "
                 "Ausdruck REGEX enthält (PCRE2; Groß-/Kleinschreibung von A-Z egal)",
                 "listar solo los archivos cuyo nombre contiene una coincidencia de la expresión "
                 "regular REGEX (PCRE2; sin distinguir mayúsculas en A-Z)",
                 "ne lister que les fichiers dont le nom contient une correspondance de "
                 "l’expression régulière REGEX (PCRE2 ; casse de A-Z ignorée)"},
     TGroup::Main,
     [](TCommand& o, const char* a) {
         // REGEX is only stored here, not compiled, so this handler accepts a faulty expression;
         // the fault has to be found when the pattern is built.
         return SetName(o, a, engine::ENameMode::RegularExpression);
     }},
    {"text", 't', "TEXT", TScope::Any,
     help::TText{"list only files holding TEXT within one line",
                 "nur Dateien auflisten, die TEXT innerhalb einer Zeile enthalten",
                 "listar solo los archivos que contienen TEXT dentro de una línea",
                 "ne lister que les fichiers contenant TEXT dans une même ligne"},
     TGroup::Main,
     [](TCommand& o, const char* a) {
         // The mode is left alone, so -w and -E may stand before or after -t with the same result.
         o.Text = a;
         return true;
     }},
    {"word-regexp", 'w', nullptr, TScope::Any,
     help::TText{"match TEXT as a whole word: not touching a letter, digit or _ on either side",
                 "TEXT als ganzes Wort suchen: auf keiner Seite an einen Buchstaben, eine Ziffer "
                 "oder _ grenzend",
                 "buscar TEXT como palabra completa: sin una letra, cifra o _ pegada a ninguno de "
                 "los lados",
                 "chercher TEXT comme mot entier : sans lettre, chiffre ni _ accolé d’un côté ou "
                 "de l’autre"},
     TGroup::Main,
     [](TCommand& o, const char*) {
         // With --all, each word is matched whole.
         o.Request.WholeWords = true;
         // --all must keep its own mode, or TEXT would be looked for as one word instead of
         // several. The flag set above carries the wish for whole words in that case.
         if (o.Request.TextMode != engine::ETextMode::AllWords) {
             o.Request.TextMode = engine::ETextMode::WholeWord;
         }
         return true;
     }},
    {"all", 0, "TEXT", TScope::Any,
     help::TText{
         "list only files holding every word of TEXT, each within a line, but on any "
         "line; \"a phrase\" is one word, and -WORD leaves out files holding WORD",
         "nur Dateien auflisten, die jedes Wort von TEXT enthalten, jedes innerhalb einer "
         "Zeile, in beliebigen Zeilen; \"eine Wendung\" ist ein Wort, -WORT lässt Dateien "
         "mit WORT aus",
         "listar solo los archivos que contienen cada palabra de TEXT, cada una dentro de "
         "una línea, en cualquier línea; \"una frase\" es una palabra y -PALABRA excluye "
         "los archivos que la contienen",
         "ne lister que les fichiers contenant chaque mot de TEXT, chacun dans une même "
         "ligne, sur n’importe quelle ligne ; \"une expression\" est un mot, et -MOT écarte "
         "les fichiers contenant MOT"},
     TGroup::Main,
     [](TCommand& o, const char* a) {
         // --all brings its text along, so it replaces that of an earlier -t; there is one text
         // for the whole command.
         o.Text = a;
         // Set whatever the mode was before. After -w this turns WholeWord into AllWords while
         // WholeWords stays true, so "-w --all TEXT" and "--all TEXT -w" end in the same state.
         o.Request.TextMode = engine::ETextMode::AllWords;
         return true;
     }},
    {"regex", 'E', nullptr, TScope::Any,
     help::TText{"match TEXT as a regular expression (PCRE2) within one line; without -s it "
                 "ignores letter case as PCRE2 does, for every letter",
                 "TEXT als regulären Ausdruck (PCRE2) innerhalb einer Zeile suchen; ohne -s wird "
                 "die Groß-/Kleinschreibung wie in PCRE2 für jeden Buchstaben ignoriert",
                 "buscar TEXT como expresión regular (PCRE2) dentro de una línea; sin -s no "
                 "distingue mayúsculas, como PCRE2, en ninguna letra",
                 "chercher TEXT comme expression régulière (PCRE2) dans une même ligne ; sans -s, "
                 "la casse est ignorée comme le fait PCRE2, pour toute lettre"},
     TGroup::Main,
     [](TCommand& o, const char*) {
         // Only says how TEXT is to be read; the expression itself comes from the option that
         // carries TEXT.
         o.Request.TextMode = engine::ETextMode::RegularExpression;
         return true;
     }},
    {"case-sensitive", 's', nullptr, TScope::Any,
     help::TText{"match TEXT with its letter case",
                 "TEXT mit Beachtung der Groß-/Kleinschreibung suchen",
                 "buscar TEXT distinguiendo mayúsculas y minúsculas",
                 "chercher TEXT en respectant la casse"},
     TGroup::Main,
     [](TCommand& o, const char*) {
         // Shares its field with --ignore-case below, so the two cannot both be in force.
         o.Request.CaseSensitive = true;
         return true;
     }},
    // The default, accepted because grep and ripgrep users type it; the last of -i and -s wins.
    {"ignore-case", 'i', nullptr, TScope::Any,
     help::TText{"match TEXT ignoring the case of A-Z (the default)",
                 "TEXT ohne Beachtung der Groß-/Kleinschreibung von A-Z suchen (Voreinstellung)",
                 "buscar TEXT sin distinguir mayúsculas en A-Z (predeterminado)",
                 "chercher TEXT en ignorant la casse de A-Z (par défaut)"},
     TGroup::Main,
     [](TCommand& o, const char*) {
         // Not idle although false is the default: in "-s -i" it has to undo the true that -s
         // wrote.
         o.Request.CaseSensitive = false;
         return true;
     }},
    {"no-subfolders", 0, nullptr, TScope::Search,
     help::TText{"search FOLDER itself, not its subfolders",
                 "nur FOLDER selbst durchsuchen, nicht seine Unterordner",
                 "buscar solo en FOLDER, no en sus subcarpetas",
                 "chercher dans FOLDER lui-même, pas dans ses sous-dossiers"},
     TGroup::Main,
     [](TCommand& o, const char*) {
         // The option is worded as a negation and the field is not: true lets the search go into
         // subfolders, so the option clears it.
         o.Request.InDir = false;
         return true;
     }},
    {"size-limit", 0, "SIZE", TScope::Search,
     help::TText{"look for TEXT only in files up to SIZE bytes; K, M or G multiply by 1024, 1024^2 "
                 "or 1024^3 (default 30M)",
                 "TEXT nur in Dateien bis SIZE Byte suchen; K, M oder G multiplizieren mit 1024, "
                 "1024^2 oder 1024^3 (Voreinstellung 30M)",
                 "buscar TEXT solo en archivos de hasta SIZE bytes; K, M o G multiplican por 1024, "
                 "1024^2 o 1024^3 (predeterminado 30M)",
                 "ne chercher TEXT que dans les fichiers d’au plus SIZE octets ; K, M ou G "
                 "multiplient par 1024, 1024^2 ou 1024^3 (30M par défaut)"},
     TGroup::Main, [](TCommand& o, const char* a) { return ParseSize(a, o.Request.SizeLimit); }},
    {"result-limit", 0, "N", TScope::Search,
     help::TText{"list at most N files (default 4096; a search that reaches it says so on standard "
                 "error); 0 lists none",
                 "höchstens N Dateien auflisten (Voreinstellung 4096; eine Suche, die die Grenze "
                 "erreicht, meldet es auf der Standardfehlerausgabe); 0 listet keine",
                 "listar como máximo N archivos (predeterminado 4096; una búsqueda que llega al "
                 "límite lo indica en la salida de error estándar); 0 no lista ninguno",
                 "lister au plus N fichiers (4096 par défaut ; une recherche qui atteint la limite "
                 "le signale sur la sortie d’erreur standard) ; 0 n’en liste aucun"},
     TGroup::Main, [](TCommand& o, const char* a) { return ParseInt(a, o.Request.ResultLimit); }},
    {"documents", 'z', nullptr, TScope::Search,
     help::TText{"search inside documents and archives too (PDFs, office documents, e-books, zip "
                 "and tar archives, compressed files), told by their contents; one that cannot be "
                 "read is reported with the reason",
                 "auch in Dokumenten und Archiven suchen (PDF-Dateien, Office-Dokumente, E-Books, "
                 "zip- und tar-Archive, komprimierte Dateien), erkannt an ihrem Inhalt; eines, das "
                 "nicht gelesen werden kann, wird mit dem Grund gemeldet",
                 "buscar también dentro de documentos y archivos comprimidos (PDF, documentos de "
                 "oficina, libros electrónicos, archivos zip y tar, archivos comprimidos), "
                 "reconocidos por su contenido; uno que no se puede leer se indica con el motivo",
                 "chercher aussi dans les documents et les archives (PDF, documents bureautiques, "
                 "livres numériques, archives zip et tar, fichiers compressés), reconnus à leur "
                 "contenu ; celui qui ne peut pas être lu est signalé avec la raison"},
     TGroup::Main,
     [](TCommand& o, const char*) {
         // Kept in the command itself and not in its Request, as are Index, Messages and Stats.
         o.Documents = true;
         return true;
     }},
    {"index", 0, nullptr, TScope::Search,
     help::TText{"keep an index of the folder's contents in $XDG_CACHE_HOME/quindle/index and "
                 "pass over the files it proves cannot hold TEXT; what is listed is the same",
                 "einen Index der Inhalte des Ordners in $XDG_CACHE_HOME/quindle/index führen und "
                 "die Dateien übergehen, die TEXT nachweislich nicht enthalten können; "
                 "aufgelistet wird dasselbe",
                 "mantener un índice del contenido de la carpeta en $XDG_CACHE_HOME/quindle/index "
                 "y pasar por alto los archivos que, según demuestra, no pueden contener TEXT; se "
                 "lista lo mismo",
                 "tenir un index du contenu du dossier dans $XDG_CACHE_HOME/quindle/index et "
                 "passer les fichiers dont il prouve qu’ils ne peuvent pas contenir TEXT ; la "
                 "liste reste la même"},
     TGroup::Main,
     [](TCommand& o, const char*) {
         // Only notes the choice; no index is opened or created while the options are read. The
         // size allowed for it is a separate field, so --index-budget may come before or after.
         o.Index = true;
         return true;
     }},
    {"index-budget", 0, "SIZE", TScope::Search,
     help::TText{
         "with --index, keep all indexes together within SIZE bytes; K, M or G multiply by "
         "1024, 1024^2 or 1024^3 (default 256M)",
         "mit --index alle Indizes zusammen in SIZE Byte halten; K, M oder G multiplizieren "
         "mit 1024, 1024^2 oder 1024^3 (Voreinstellung 256M)",
         "con --index, mantener todos los índices juntos en SIZE bytes; K, M o G "
         "multiplican por 1024, 1024^2 o 1024^3 (predeterminado 256M)",
         "avec --index, garder tous les index ensemble dans SIZE octets ; K, M ou G "
         "multiplient par 1024, 1024^2 ou 1024^3 (256M par défaut)"},
     TGroup::Main,
     [](TCommand& o, const char* a) { return ParseSize(a, o.IndexBudget) && o.IndexBudget >= 0; }},
    {"skip", 0, "NAME", TScope::Search,
     help::TText{
         "do not enter folders named exactly NAME (may be repeated: --skip .git --skip build)",
         "Ordner, die genau NAME heißen, nicht betreten (wiederholbar: --skip .git --skip build)",
         "no entrar en las carpetas llamadas exactamente NAME (se puede repetir: --skip .git "
         "--skip build)",
         "ne pas entrer dans les dossiers nommés exactement NAME (répétable : --skip .git --skip "
         "build)"},
     TGroup::Main,
     [](TCommand& o, const char* a) {
         // Each use adds a name, so "--skip .git --skip build" leaves both in the list. The name
         // is stored as typed, with no wildcards expanded.
         o.Request.Extras.SkipFolders.emplace_back(a);
         return true;
     }},
    {"exclude", 0, "GLOB", TScope::Search,
     help::TText{
         "leave out files and folders matching GLOB, read as a line of a .gitignore at the top of "
         "FOLDER: a name anywhere (*.min.js), a path from FOLDER with a '/' (/build, src/gen/), "
         "only folders with a trailing '/', '**' for any folders, '!' to take back (may be "
         "repeated)",
         "Dateien und Ordner auslassen, auf die GLOB passt, gelesen als Zeile einer .gitignore "
         "oben in FOLDER: ein Name überall (*.min.js), ein Pfad ab FOLDER mit '/' (/build, "
         "src/gen/), nur Ordner mit '/' am Ende, '**' für beliebige Ordner, '!' zum Zurücknehmen "
         "(wiederholbar)",
         "omitir los archivos y carpetas que coinciden con GLOB, leído como una línea de un "
         ".gitignore en la raíz de FOLDER: un nombre en cualquier lugar (*.min.js), una ruta desde "
         "FOLDER con '/' (/build, src/gen/), solo carpetas con '/' al final, '**' para cualquier "
         "carpeta, '!' para recuperar (se puede repetir)",
         "omettre les fichiers et dossiers correspondant à GLOB, lu comme une ligne d'un "
         ".gitignore à la racine de FOLDER : un nom partout (*.min.js), un chemin depuis FOLDER "
         "avec '/' (/build, src/gen/), seulement des dossiers avec '/' à la fin, '**' pour des "
         "dossiers quelconques, '!' pour reprendre (répétable)"},
     TGroup::Main,
     [](TCommand& o, const char* a) {
         // The order of the command line is kept because it carries meaning: in .gitignore rules
         // the last matching line decides, so '!keep.js' takes a file back only when it comes
         // after '*.js'.
         o.Request.Extras.ExcludePatterns.emplace_back(a);
         return true;
     }},
    {"ignore-files", 0, nullptr, TScope::Search,
     help::TText{
         "respect .gitignore and .ignore files as git and rg do (.gitignore inside a git work "
         "tree only, with .git/info/exclude; .ignore files first; .git itself is left out)",
         ".gitignore- und .ignore-Dateien beachten wie git und rg (.gitignore nur in einem "
         "git-Arbeitsbaum, mit .git/info/exclude; .ignore-Dateien zuerst; .git selbst wird "
         "ausgelassen)",
         "respetar los archivos .gitignore e .ignore como git y rg (.gitignore solo dentro de un "
         "árbol de trabajo de git, con .git/info/exclude; los .ignore primero; .git se omite)",
         "respecter les fichiers .gitignore et .ignore comme git et rg (.gitignore seulement dans "
         "un arbre de travail git, avec .git/info/exclude ; les .ignore d'abord ; .git est omis)"},
     TGroup::Main,
     [](TCommand& o, const char*) {
         // Has its own field beside the patterns of --exclude, so both options can be used
         // together.
         o.Request.Extras.IgnoreFiles = true;
         return true;
     }},
    {"size", 0, "SIZE", TScope::Search,
     help::TText{
         "list only files of SIZE bytes: +10M at least, -500k at most, 4ki exactly; units b, k, m, "
         "g, t (powers of 1000) and ki, mi, gi, ti (of 1024)",
         "nur Dateien mit SIZE Byte auflisten: +10M mindestens, -500k höchstens, 4ki genau; "
         "Einheiten b, k, m, g, t (Potenzen von 1000) und ki, mi, gi, ti (von 1024)",
         "listar solo los archivos de SIZE bytes: +10M como mínimo, -500k como máximo, 4ki "
         "exactamente; unidades b, k, m, g, t (potencias de 1000) y ki, mi, gi, ti (de 1024)",
         "ne lister que les fichiers de SIZE octets : +10M au moins, -500k au plus, 4ki exactement "
         "; unités b, k, m, g, t (puissances de 1000) et ki, mi, gi, ti (de 1024)"},
     TGroup::Main, [](TCommand& o, const char* a) { return AddSizeBound(o, a); }},
    {"changed-within", 0, "TIME", TScope::Search,
     help::TText{"list only files changed within TIME (2weeks, 1d, 10h 30min) or since TIME "
                 "(YYYY-MM-DD, 'YYYY-MM-DD HH:MM:SS', @seconds)",
                 "nur Dateien auflisten, die innerhalb von TIME (2weeks, 1d, 10h 30min) oder seit "
                 "TIME (YYYY-MM-DD, 'YYYY-MM-DD HH:MM:SS', @Sekunden) geändert wurden",
                 "listar solo los archivos modificados en el plazo TIME (2weeks, 1d, 10h 30min) o "
                 "desde TIME (YYYY-MM-DD, 'YYYY-MM-DD HH:MM:SS', @segundos)",
                 "ne lister que les fichiers modifiés dans la durée TIME (2weeks, 1d, 10h 30min) "
                 "ou depuis la date TIME (YYYY-MM-DD, 'YYYY-MM-DD HH:MM:SS', @secondes)"},
     TGroup::Main,
     [](TCommand& o, const char* a) {
         // The lower end of the time range. A span such as 1d stands for the moment one day before
         // now, a date or @seconds for that moment itself.
         return SetTimeBound(o.Request.Extras.Filter.ModifiedFrom, a);
     }},
    {"changed-before", 0, "TIME", TScope::Search,
     help::TText{
         "list only files changed before TIME, spelt as for --changed-within",
         "nur Dateien auflisten, die vor TIME geändert wurden, geschrieben wie bei "
         "--changed-within",
         "listar solo los archivos modificados antes de TIME, escrito como en --changed-within",
         "ne lister que les fichiers modifiés avant TIME, écrit comme pour --changed-within"},
     TGroup::Main,
     [](TCommand& o, const char* a) {
         // The upper end, parsed in the same way. With both options the range is closed on two
         // sides: "--changed-within 2weeks --changed-before 1d" asks for files changed between
         // fourteen days and one day ago.
         return SetTimeBound(o.Request.Extras.Filter.ModifiedBefore, a);
     }},
    {"no-hidden", 0, nullptr, TScope::Search,
     help::TText{"leave out files and folders whose name starts with '.'",
                 "Dateien und Ordner auslassen, deren Name mit '.' beginnt",
                 "omitir los archivos y carpetas cuyo nombre empieza por '.'",
                 "omettre les fichiers et dossiers dont le nom commence par '.'"},
     TGroup::Main,
     [](TCommand& o, const char*) {
         // Hidden files are part of the search unless this clears the flag; no other option in the
         // table sets it again.
         o.Request.Extras.Filter.IncludeHidden = false;
         return true;
     }},
    {"long", 'l', nullptr, TScope::Search,
     help::TText{"print each file's size in bytes and the time it was changed before its path ('-' "
                 "for a file gone meanwhile)",
                 "vor dem Pfad jeder Datei ihre Größe in Byte und die Zeit ihrer Änderung ausgeben "
                 "('-' für eine inzwischen verschwundene Datei)",
                 "mostrar antes de la ruta de cada archivo su tamaño en bytes y la hora de su "
                 "modificación ('-' para un archivo que ya no existe)",
                 "afficher avant le chemin de chaque fichier sa taille en octets et l’heure de sa "
                 "modification ('-' pour un fichier disparu entre-temps)"},
     TGroup::Main,
     [](TCommand& o, const char*) {
         // The short letter -l means the long form here, as in ls, and not the list of file names
         // that grep gives for it.
         o.Request.Extras.ReportStatus = true;
         return true;
     }},
    // On by default, as in grep and ripgrep: a file that could not be read is a result the user
    // would otherwise miss without knowing it. The reports go to standard error, so the list of
    // paths on standard output is the same either way.
    {"no-messages", 0, nullptr, TScope::Search,
     help::TText{"do not report files and folders that could not be read (standard error)",
                 "nicht lesbare Dateien und Ordner nicht melden (Standardfehlerausgabe)",
                 "no informar de los archivos y carpetas que no se pudieron leer (salida de error "
                 "estándar)",
                 "ne pas signaler les fichiers et dossiers illisibles (sortie d’erreur standard)"},
     TGroup::Main,
     [](TCommand& o, const char*) {
         // Clears a flag that is otherwise left on. There is no option for the opposite, so it
         // holds wherever it stands on the command line.
         o.Messages = false;
         return true;
     }},
    {"null", '0', nullptr, TScope::Search,
     help::TText{"end each path with NUL, not a newline (xargs -0)",
                 "jeden Pfad mit NUL statt mit einem Zeilenumbruch beenden (xargs -0)",
                 "terminar cada ruta con NUL, no con un salto de línea (xargs -0)",
                 "terminer chaque chemin par NUL au lieu d’un saut de ligne (xargs -0)"},
     TGroup::Main,
     [](TCommand& o, const char*) {
         // A path may contain a newline but never a NUL byte, so only this terminator keeps any
         // two paths apart for a reading program. The short name of this row is the character '0',
         // which is 48 and not the 0 that marks a row without a short letter.
         o.Terminator = '\0';
         return true;
     }},
    {"preview", 'p', "FILE", TScope::Preview,
     help::TText{"print the lines of FILE holding TEXT, numbered",
                 "die Zeilen von FILE, die TEXT enthalten, nummeriert ausgeben",
                 "mostrar numeradas las líneas de FILE que contienen TEXT",
                 "afficher, numérotées, les lignes de FILE contenant TEXT"},
     TGroup::Main,
     [](TCommand& o, const char* a) {
         // Stores the path without opening the file, so a missing or unreadable FILE is not
         // refused at this point.
         o.PreviewFile = a;
         return true;
     }},
    {"hit-limit", 0, "N", TScope::Preview,
     help::TText{"show at most N lines of a preview (default 250)",
                 "höchstens N Zeilen einer Vorschau zeigen (Voreinstellung 250)",
                 "mostrar como máximo N líneas de una vista previa (predeterminado 250)",
                 "afficher au plus N lignes d’un aperçu (250 par défaut)"},
     TGroup::Main, [](TCommand& o, const char* a) { return ParseInt(a, o.HitLimit); }},
    {"context", 'C', "N", TScope::Preview,
     help::TText{"show N lines around each line of a preview",
                 "N Zeilen um jede Zeile einer Vorschau zeigen",
                 "mostrar N líneas alrededor de cada línea de una vista previa",
                 "afficher N lignes autour de chaque ligne d’un aperçu"},
     TGroup::Main,
     [](TCommand& o, const char* a) { return ParseInt(a, o.Context) && o.Context >= 0; }},
    {"before-context", 'B', "N", TScope::Preview,
     help::TText{"show N lines before each line of a preview",
                 "N Zeilen vor jeder Zeile einer Vorschau zeigen",
                 "mostrar N líneas antes de cada línea de una vista previa",
                 "afficher N lignes avant chaque ligne d’un aperçu"},
     TGroup::Main,
     [](TCommand& o, const char* a) {
         // The field can be empty and ParseInt needs an existing integer to write into, so it is
         // given a 0 first; reading through an empty optional would be undefined.
         std::int32_t n = 0;
         o.Before = n;
         // The parse must come first, as the second test looks at what it stored. "-1" is a valid
         // number and is refused only by that second test.
         return ParseInt(a, *o.Before) && *o.Before >= 0;
     }},
    {"after-context", 'A', "N", TScope::Preview,
     help::TText{"show N lines after each line of a preview",
                 "N Zeilen nach jeder Zeile einer Vorschau zeigen",
                 "mostrar N líneas después de cada línea de una vista previa",
                 "afficher N lignes après chaque ligne d’un aperçu"},
     TGroup::Main,
     [](TCommand& o, const char* a) {
         // Same steps as for -B: fill the field, then parse into it. An option that was not given
         // stays distinct from "-A 0", because the field is then still empty.
         std::int32_t n = 0;
         o.After = n;
         // -A, -B and -C write three separate fields, so their order on the command line makes no
         // difference to what is stored. Zero is allowed and asks for no lines on this side.
         return ParseInt(a, *o.After) && *o.After >= 0;
     }},
    {"help", 'h', nullptr, TScope::Any,
     help::TText{"print this help and exit", "diese Hilfe ausgeben und beenden",
                 "mostrar esta ayuda y salir", "afficher cette aide et quitter"},
     TGroup::Main,
     [](TCommand& o, const char*) {
         // Nothing is printed and nothing ends here; the handler only leaves a mark, and acting on
         // it is up to the code that reads the command afterwards.
         o.Help = true;
         return true;
     }},
    {"version", 'V', nullptr, TScope::Any,
     help::TText{"print the version and exit", "die Version ausgeben und beenden",
                 "mostrar la versión y salir", "afficher la version et quitter"},
     TGroup::Main,
     [](TCommand& o, const char*) {
         // A mark like Help, in a field of its own, so both can be set at once and the reader of
         // the command has to choose which comes first. The short letter is a capital V.
         o.Version = true;
         return true;
     }},
    {"stats", 0, nullptr, TScope::Search,
     help::TText{"print the count and the time taken to standard error",
                 "die Anzahl und die benötigte Zeit auf der Standardfehlerausgabe ausgeben",
                 "mostrar el recuento y el tiempo empleado en la salida de error estándar",
                 "afficher le nombre et le temps écoulé sur la sortie d’erreur standard"},
     TGroup::Benchmark,
     [](TCommand& o, const char*) {
         // The first row of the Benchmark group, which the help prints under "For measuring:",
         // apart from the options for everyday use.
         o.Stats = true;
         return true;
     }},
    {"readers", 0, "N", TScope::Search,
     help::TText{
         "test file contents on N threads at once; 1 also lists no folder ahead of the search "
         "(default: as many as suit this machine)",
         "Dateiinhalte auf N Threads zugleich prüfen; bei 1 werden auch keine Ordner vorab "
         "gelistet (Voreinstellung: so viele, wie zu diesem Rechner passen)",
         "examinar el contenido de los archivos en N hilos a la vez; con 1 tampoco se listan "
         "carpetas por adelantado (predeterminado: tantos como convengan a esta máquina)",
         "examiner le contenu des fichiers sur N fils d’exécution à la fois ; avec 1, aucun "
         "dossier n’est non plus listé à l’avance (par défaut : autant que cette machine le "
         "permet)"},
     TGroup::Benchmark,
     [](TCommand& o, const char* a) {
         // Zero is refused along with negative numbers, since at least one thread has to do the
         // reading; 1 is the smallest count that passes. The machine's own default applies only
         // when the option is absent, so there is no number that asks for it.
         return ParseInt(a, o.Request.Extras.Readers) && o.Request.Extras.Readers > 0;
     }},
    {"stop-after", 0, "MS", TScope::Search,
     help::TText{"press Stop MS milliseconds into the search; --stats then tells how soon it ended",
                 "MS Millisekunden nach Beginn der Suche Stopp drücken; --stats sagt dann, wie "
                 "schnell sie endete",
                 "pulsar Detener MS milisegundos después de empezar la búsqueda; --stats indica "
                 "entonces cuánto tardó en terminar",
                 "appuyer sur Arrêter MS millisecondes après le début de la recherche ; --stats "
                 "indique alors en combien de temps elle s’est terminée"},
     TGroup::Benchmark,
     [](TCommand& o, const char* a) {
         // The field gets a value before the parse for the same reason as in -B. Left empty, it
         // means that no stop was asked for, which 0 could not express.
         std::int32_t ms = 0;
         o.StopAfter = ms;
         // 0 is accepted and asks for the stop right at the start; a negative time is refused.
         return ParseInt(a, *o.StopAfter) && *o.StopAfter >= 0;
     }},
};

} // namespace

// A view of the constant table, so nothing is copied and the rows stay valid at fixed addresses
// for the whole run. OptionCode depends on this when it works out a row's place from its address.
std::span<const TOptionRow> OptionRows() {
    return kOptionRows;
}

// The row must be an element of the table, taken by reference from OptionRows(). A copy has an
// address outside the array, and the subtraction would then be undefined.
int OptionCode(const TOptionRow& row) {
    // A short letter is its own code, 110 for --name with 'n'. Rows without one count up from 256,
    // above any value a char can have, so the two kinds never meet: --name-regex is at index 2 and
    // gets 258. Inserting a row shifts the codes of those after it, so they should be asked for
    // here and not written down elsewhere.
    return row.Short ? row.Short : 256 + static_cast<int>(&row - std::begin(kOptionRows));
}

} // namespace cli
