// quindle-search: runs one search, or builds one preview, and prints what the window would show.
#include "CommonConsts.h"
#include "engine/match/Pattern.h"
#include "engine/match/PatternProblems.h"
#include "engine/match/TextSearch.h"
#include "engine/preview/Preview.h"
#include "engine/report/SearchMessages.h"
#include "engine/report/SearchThread.h"
#include "engine/walk/FileFilter.h"
#include "platform/Messages.h"
#include "platform/Unicode.h"
#include "platform/Utf8.h"

#include "HelpText.h"
#include "Messages.h"

#include <fcntl.h>
#include <getopt.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace {

constexpr const char* kProgram = "quindle-search";

struct TOptions {
    std::string Folder = ".";
    bool FolderGiven = false;
    std::optional<std::string> PreviewFile;
    std::string Name = "*.*";
    engine::ENameMode NameMode = engine::ENameMode::Contains;
    std::optional<std::string> Text;
    engine::ETextMode TextMode = engine::ETextMode::Contains;
    bool CaseSensitive = false;
    bool InDir = true;
    std::int32_t SizeLimit =
        CommonConsts::TextFileSizeLimitBytes(CommonConsts::DefaultTextFileSizeLimit);
    std::int32_t ResultLimit = CommonConsts::DefaultResultCountLimit;
    std::int32_t HitLimit = CommonConsts::DefaultTextHitLimit;
    // Lines of context in a preview: -A and -B win over -C for their side, as in grep.
    std::int32_t Context = 0;
    std::optional<std::int32_t> Before;
    std::optional<std::int32_t> After;
    char Terminator = '\n';
    bool Stats = false;
    bool Index = false;
    std::int64_t IndexBudget = engine::kDefaultIndexBudget;
    std::int32_t Readers = 0;
    std::optional<std::int32_t> StopAfter;
    std::vector<std::string> SkipFolders;
    engine::TFileFilter Filter;
    bool Long = false;
    bool Messages = true;
    bool Help = false;
    bool Version = false;
};

engine::TTimePoint Now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return {static_cast<std::int64_t>(now.tv_sec), static_cast<std::int64_t>(now.tv_nsec)};
}

// Several bounds narrow one another, as in fd: the largest least size, the smallest most size.
bool AddSizeBound(TOptions& options, const char* argument) {
    const std::optional<engine::TSizeBound> bound = engine::ParseSizeBound(argument);
    if (!bound) {
        return false;
    }
    engine::TFileFilter& filter = options.Filter;
    if (bound->Min) {
        filter.MinSize = std::max(filter.MinSize.value_or(0), *bound->Min);
    }
    if (bound->Max) {
        filter.MaxSize = filter.MaxSize ? std::min(*filter.MaxSize, *bound->Max) : *bound->Max;
    }
    return true;
}

bool SetTimeBound(std::optional<engine::TTimePoint>& bound, const char* argument) {
    bound = engine::ParseTimePoint(argument, Now());
    return bound.has_value();
}

bool ParseInt(const char* argument, std::int32_t& value) {
    const std::string_view text = argument;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && ptr == end;
}

// A byte count, with an optional K, M or G (KiB, MiB, GiB; powers of 1024) as du and fd take it.
template <typename TValue> bool ParseSize(const char* argument, TValue& value) {
    std::string_view text = argument;
    std::int64_t unit = 1;
    for (const auto& [suffix, size] :
         {std::pair{"KiB", 1 << 10}, std::pair{"MiB", 1 << 20}, std::pair{"GiB", 1 << 30},
          std::pair{"K", 1 << 10}, std::pair{"M", 1 << 20}, std::pair{"G", 1 << 30}}) {
        const std::string_view ending = suffix;
        if (text.size() > ending.size() && text.ends_with(ending)) {
            text.remove_suffix(ending.size());
            unit = size;
            break;
        }
    }
    std::int64_t count = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, count);
    constexpr std::int64_t kMost = std::numeric_limits<TValue>::max();
    constexpr std::int64_t kLeast = std::numeric_limits<TValue>::min();
    if (text.empty() || ec != std::errc() || ptr != end || count > kMost / unit ||
        count < kLeast / unit) {
        return false;
    }
    value = static_cast<TValue>(count * unit);
    return true;
}

// An empty name, in any mode, lists every file, as the window's empty name field does.
bool SetName(TOptions& options, const char* argument, engine::ENameMode mode) {
    const bool every = *argument == '\0';
    options.Name =
        every ? platform::unicode::Utf16ToUtf8(CommonConsts::AllFilesFragment) : argument;
    options.NameMode = every ? engine::ENameMode::Contains : mode;
    return true;
}

// Which command an option belongs to; one of the other command's options is a usage error.
enum class TScope { Search, Preview, Any };

// Where the help lists an option: the options for measuring the engine are kept apart.
enum class TGroup { Main, Benchmark };

// One row per option: the getopt_long table, the short-option string and the help text are all
// made from this list, so an option is added in one place.
struct TOptionRow {
    const char* Long;
    char Short;           // 0: the long spelling only
    const char* Argument; // the argument's name in the help; null for an option without one
    TScope Scope;
    help::TText Help;
    TGroup Group;
    // Stores the option; false when its argument is not acceptable.
    bool (*Apply)(TOptions& options, const char* argument);
};

constexpr TOptionRow kOptionRows[] = {
    {"name", 'n', "FRAGMENT", TScope::Search,
     help::TText{
         "list only files whose name holds FRAGMENT (case of A-Z ignored)",
         "nur Dateien auflisten, deren Name FRAGMENT enthält (Groß-/Kleinschreibung von A-Z egal)",
         "listar solo los archivos cuyo nombre contiene FRAGMENT (sin distinguir mayúsculas en "
         "A-Z)",
         "ne lister que les fichiers dont le nom contient FRAGMENT (casse de A-Z ignorée)"},
     TGroup::Main,
     [](TOptions& o, const char* a) { return SetName(o, a, engine::ENameMode::Contains); }},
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
     [](TOptions& o, const char* a) { return SetName(o, a, engine::ENameMode::Wildcards); }},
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
     [](TOptions& o, const char* a) {
         return SetName(o, a, engine::ENameMode::RegularExpression);
     }},
    {"text", 't', "TEXT", TScope::Any,
     help::TText{"list only files holding TEXT within one line",
                 "nur Dateien auflisten, die TEXT innerhalb einer Zeile enthalten",
                 "listar solo los archivos que contienen TEXT dentro de una línea",
                 "ne lister que les fichiers contenant TEXT dans une même ligne"},
     TGroup::Main,
     [](TOptions& o, const char* a) {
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
     [](TOptions& o, const char*) {
         o.TextMode = engine::ETextMode::WholeWord;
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
     [](TOptions& o, const char*) {
         o.TextMode = engine::ETextMode::RegularExpression;
         return true;
     }},
    {"case-sensitive", 's', nullptr, TScope::Any,
     help::TText{"match TEXT with its letter case",
                 "TEXT mit Beachtung der Groß-/Kleinschreibung suchen",
                 "buscar TEXT distinguiendo mayúsculas y minúsculas",
                 "chercher TEXT en respectant la casse"},
     TGroup::Main,
     [](TOptions& o, const char*) {
         o.CaseSensitive = true;
         return true;
     }},
    // The default, accepted because grep and ripgrep users type it; the last of -i and -s wins.
    {"ignore-case", 'i', nullptr, TScope::Any,
     help::TText{"match TEXT ignoring the case of A-Z (the default)",
                 "TEXT ohne Beachtung der Groß-/Kleinschreibung von A-Z suchen (Voreinstellung)",
                 "buscar TEXT sin distinguir mayúsculas en A-Z (predeterminado)",
                 "chercher TEXT en ignorant la casse de A-Z (par défaut)"},
     TGroup::Main,
     [](TOptions& o, const char*) {
         o.CaseSensitive = false;
         return true;
     }},
    {"no-subfolders", 0, nullptr, TScope::Search,
     help::TText{"search FOLDER itself, not its subfolders",
                 "nur FOLDER selbst durchsuchen, nicht seine Unterordner",
                 "buscar solo en FOLDER, no en sus subcarpetas",
                 "chercher dans FOLDER lui-même, pas dans ses sous-dossiers"},
     TGroup::Main,
     [](TOptions& o, const char*) {
         o.InDir = false;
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
     TGroup::Main, [](TOptions& o, const char* a) { return ParseSize(a, o.SizeLimit); }},
    {"result-limit", 0, "N", TScope::Search,
     help::TText{"list at most N files (default 4096; a search that reaches it says so on standard "
                 "error); 0 lists none",
                 "höchstens N Dateien auflisten (Voreinstellung 4096; eine Suche, die die Grenze "
                 "erreicht, meldet es auf der Standardfehlerausgabe); 0 listet keine",
                 "listar como máximo N archivos (predeterminado 4096; una búsqueda que llega al "
                 "límite lo indica en la salida de error estándar); 0 no lista ninguno",
                 "lister au plus N fichiers (4096 par défaut ; une recherche qui atteint la limite "
                 "le signale sur la sortie d’erreur standard) ; 0 n’en liste aucun"},
     TGroup::Main, [](TOptions& o, const char* a) { return ParseInt(a, o.ResultLimit); }},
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
     [](TOptions& o, const char*) {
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
     [](TOptions& o, const char* a) { return ParseSize(a, o.IndexBudget) && o.IndexBudget >= 0; }},
    {"skip", 0, "NAME", TScope::Search,
     help::TText{
         "do not enter folders named exactly NAME (may be repeated: --skip .git --skip build)",
         "Ordner, die genau NAME heißen, nicht betreten (wiederholbar: --skip .git --skip build)",
         "no entrar en las carpetas llamadas exactamente NAME (se puede repetir: --skip .git "
         "--skip build)",
         "ne pas entrer dans les dossiers nommés exactement NAME (répétable : --skip .git --skip "
         "build)"},
     TGroup::Main,
     [](TOptions& o, const char* a) {
         o.SkipFolders.emplace_back(a);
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
     TGroup::Main, [](TOptions& o, const char* a) { return AddSizeBound(o, a); }},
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
     [](TOptions& o, const char* a) { return SetTimeBound(o.Filter.ModifiedFrom, a); }},
    {"changed-before", 0, "TIME", TScope::Search,
     help::TText{
         "list only files changed before TIME, spelt as for --changed-within",
         "nur Dateien auflisten, die vor TIME geändert wurden, geschrieben wie bei "
         "--changed-within",
         "listar solo los archivos modificados antes de TIME, escrito como en --changed-within",
         "ne lister que les fichiers modifiés avant TIME, écrit comme pour --changed-within"},
     TGroup::Main,
     [](TOptions& o, const char* a) { return SetTimeBound(o.Filter.ModifiedBefore, a); }},
    {"no-hidden", 0, nullptr, TScope::Search,
     help::TText{"leave out files and folders whose name starts with '.'",
                 "Dateien und Ordner auslassen, deren Name mit '.' beginnt",
                 "omitir los archivos y carpetas cuyo nombre empieza por '.'",
                 "omettre les fichiers et dossiers dont le nom commence par '.'"},
     TGroup::Main,
     [](TOptions& o, const char*) {
         o.Filter.IncludeHidden = false;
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
     [](TOptions& o, const char*) {
         o.Long = true;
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
     [](TOptions& o, const char*) {
         o.Messages = false;
         return true;
     }},
    {"null", '0', nullptr, TScope::Search,
     help::TText{"end each path with NUL, not a newline (xargs -0)",
                 "jeden Pfad mit NUL statt mit einem Zeilenumbruch beenden (xargs -0)",
                 "terminar cada ruta con NUL, no con un salto de línea (xargs -0)",
                 "terminer chaque chemin par NUL au lieu d’un saut de ligne (xargs -0)"},
     TGroup::Main,
     [](TOptions& o, const char*) {
         o.Terminator = '\0';
         return true;
     }},
    {"preview", 'p', "FILE", TScope::Preview,
     help::TText{"print the lines of FILE holding TEXT, numbered",
                 "die Zeilen von FILE, die TEXT enthalten, nummeriert ausgeben",
                 "mostrar numeradas las líneas de FILE que contienen TEXT",
                 "afficher, numérotées, les lignes de FILE contenant TEXT"},
     TGroup::Main,
     [](TOptions& o, const char* a) {
         o.PreviewFile = a;
         return true;
     }},
    {"hit-limit", 0, "N", TScope::Preview,
     help::TText{"show at most N lines of a preview (default 250)",
                 "höchstens N Zeilen einer Vorschau zeigen (Voreinstellung 250)",
                 "mostrar como máximo N líneas de una vista previa (predeterminado 250)",
                 "afficher au plus N lignes d’un aperçu (250 par défaut)"},
     TGroup::Main, [](TOptions& o, const char* a) { return ParseInt(a, o.HitLimit); }},
    {"context", 'C', "N", TScope::Preview,
     help::TText{"show N lines around each line of a preview",
                 "N Zeilen um jede Zeile einer Vorschau zeigen",
                 "mostrar N líneas alrededor de cada línea de una vista previa",
                 "afficher N lignes autour de chaque ligne d’un aperçu"},
     TGroup::Main,
     [](TOptions& o, const char* a) { return ParseInt(a, o.Context) && o.Context >= 0; }},
    {"before-context", 'B', "N", TScope::Preview,
     help::TText{"show N lines before each line of a preview",
                 "N Zeilen vor jeder Zeile einer Vorschau zeigen",
                 "mostrar N líneas antes de cada línea de una vista previa",
                 "afficher N lignes avant chaque ligne d’un aperçu"},
     TGroup::Main,
     [](TOptions& o, const char* a) {
         std::int32_t n = 0;
         o.Before = n;
         return ParseInt(a, *o.Before) && *o.Before >= 0;
     }},
    {"after-context", 'A', "N", TScope::Preview,
     help::TText{"show N lines after each line of a preview",
                 "N Zeilen nach jeder Zeile einer Vorschau zeigen",
                 "mostrar N líneas después de cada línea de una vista previa",
                 "afficher N lignes après chaque ligne d’un aperçu"},
     TGroup::Main,
     [](TOptions& o, const char* a) {
         std::int32_t n = 0;
         o.After = n;
         return ParseInt(a, *o.After) && *o.After >= 0;
     }},
    {"help", 'h', nullptr, TScope::Any,
     help::TText{"print this help and exit", "diese Hilfe ausgeben und beenden",
                 "mostrar esta ayuda y salir", "afficher cette aide et quitter"},
     TGroup::Main,
     [](TOptions& o, const char*) {
         o.Help = true;
         return true;
     }},
    {"version", 'V', nullptr, TScope::Any,
     help::TText{"print the version and exit", "die Version ausgeben und beenden",
                 "mostrar la versión y salir", "afficher la version et quitter"},
     TGroup::Main,
     [](TOptions& o, const char*) {
         o.Version = true;
         return true;
     }},
    {"stats", 0, nullptr, TScope::Search,
     help::TText{"print the count and the time taken to standard error",
                 "die Anzahl und die benötigte Zeit auf der Standardfehlerausgabe ausgeben",
                 "mostrar el recuento y el tiempo empleado en la salida de error estándar",
                 "afficher le nombre et le temps écoulé sur la sortie d’erreur standard"},
     TGroup::Benchmark,
     [](TOptions& o, const char*) {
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
     [](TOptions& o, const char* a) { return ParseInt(a, o.Readers) && o.Readers > 0; }},
    {"stop-after", 0, "MS", TScope::Search,
     help::TText{"press Stop MS milliseconds into the search; --stats then tells how soon it ended",
                 "MS Millisekunden nach Beginn der Suche Stopp drücken; --stats sagt dann, wie "
                 "schnell sie endete",
                 "pulsar Detener MS milisegundos después de empezar la búsqueda; --stats indica "
                 "entonces cuánto tardó en terminar",
                 "appuyer sur Arrêter MS millisecondes après le début de la recherche ; --stats "
                 "indique alors en combien de temps elle s’est terminée"},
     TGroup::Benchmark,
     [](TOptions& o, const char* a) {
         std::int32_t ms = 0;
         o.StopAfter = ms;
         return ParseInt(a, *o.StopAfter) && *o.StopAfter >= 0;
     }},
};

// getopt_long's answer for an option: its short letter, or a number past every character.
int OptionCode(const TOptionRow& row) {
    return row.Short ? row.Short : 256 + static_cast<int>(&row - std::begin(kOptionRows));
}

// The text broken into lines of at most width columns at spaces, every line after the first
// indented by indent columns.
std::string Wrap(std::string_view text, std::size_t indent, std::size_t width) {
    std::string wrapped;
    std::size_t column = indent;
    bool first = true;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(' '), text.size());
        const std::string_view word = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // A column per character: UTF-8's continuation bytes take none.
        const auto columns =
            static_cast<std::size_t>(std::count_if(word.begin(), word.end(), [](char c) {
                return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            }));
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
    "Usage: quindle-search [OPTION]... [FOLDER]\n"
    "  or:  quindle-search --preview FILE --text TEXT [OPTION]...\n",
    "Aufruf: quindle-search [OPTION]... [FOLDER]\n"
    "  oder: quindle-search --preview FILE --text TEXT [OPTION]...\n",
    "Uso: quindle-search [OPCIÓN]... [FOLDER]\n"
    "  o: quindle-search --preview FILE --text TEXT [OPCIÓN]...\n",
    "Utilisation : quindle-search [OPTION]... [FOLDER]\n"
    "  ou :        quindle-search --preview FILE --text TEXT [OPTION]...\n"};
constexpr help::TText kWhat{
    "List the files under FOLDER (the current folder when omitted) whose name holds FRAGMENT "
    "and, with --text, whose contents hold TEXT, one path per line.",
    "Die Dateien unter FOLDER (ohne Angabe im aktuellen Ordner) auflisten, deren Name FRAGMENT "
    "enthält und, mit --text, deren Inhalt TEXT enthält, ein Pfad je Zeile.",
    "Listar los archivos dentro de FOLDER (la carpeta actual si se omite) cuyo nombre contiene "
    "FRAGMENT y, con --text, cuyo contenido contiene TEXT, una ruta por línea.",
    "Lister les fichiers sous FOLDER (le dossier courant s’il est omis) dont le nom contient "
    "FRAGMENT et, avec --text, dont le contenu contient TEXT, un chemin par ligne."};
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

std::string HelpText() {
    constexpr std::size_t kColumns = 80;
    constexpr std::size_t kHelpColumn = 26; // where an option's description starts
    std::string text = kUsage.Shown();
    text += Wrap(kWhat.Shown(), 0, kColumns) + "\n" + Wrap(kLetterCase.Shown(), 0, kColumns) + "\n";
    for (const auto& [group, heading] : {std::pair{TGroup::Main, &kOptionsHeading},
                                         std::pair{TGroup::Benchmark, &kMeasuringHeading}}) {
        text += std::string("\n") + heading->Shown() + "\n";
        for (const TOptionRow& row : kOptionRows) {
            if (row.Group != group) {
                continue;
            }
            std::string line =
                row.Short ? std::string{' ', ' ', '-', row.Short, ',', ' '} : std::string(6, ' ');
            line += std::string("--") + row.Long;
            if (row.Argument) {
                line += std::string(" ") + row.Argument;
            }
            line += line.size() + 2 <= kHelpColumn ? std::string(kHelpColumn - line.size(), ' ')
                                                   : "\n" + std::string(kHelpColumn, ' ');
            text += line + Wrap(row.Help.Shown(), kHelpColumn, kColumns) + "\n";
        }
    }
    text += std::string("\n") + kExitHeading.Shown() + "\n  0  " + kExitFound.Shown() + "\n  1  " +
            kExitNothing.Shown() + "\n  2  " + kExitError.Shown() + "\n" +
            Wrap(kUnreadable.Shown(), 0, kColumns) + "\n";
    return text;
}

// Reports a usage error the way grep and its neighbours do; gives the exit status.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n%s%s\n", kProgram, message.c_str(), kUsage.Shown(),
                 messages::kTryHelp.Shown({kProgram}).c_str());
    return 2;
}

// The options, or the exit status when the command line holds no command to run.
std::variant<TOptions, int> ParseArguments(int argc, char** argv) {
    std::vector<option> longOptions;
    std::string shortOptions = ":"; // report a missing argument as ':', apart from a bad option
    for (const TOptionRow& row : kOptionRows) {
        longOptions.push_back(
            {row.Long, row.Argument ? required_argument : no_argument, nullptr, OptionCode(row)});
        if (row.Short) {
            shortOptions += row.Short;
            if (row.Argument) {
                shortOptions += ':';
            }
        }
    }
    longOptions.push_back({});

    TOptions options;
    const TOptionRow* searchOption = nullptr;
    const TOptionRow* previewOption = nullptr;
    opterr = 0;
    int code = 0;
    while ((code = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr)) !=
           -1) {
        if (code == '?') {
            return UsageError(
                optopt ? messages::kInvalidOption.Shown({std::string(1, static_cast<char>(optopt))})
                       : messages::kUnrecognizedOption.Shown({argv[optind - 1]}));
        }
        if (code == ':') {
            return UsageError(messages::kNeedsArgument.Shown({argv[optind - 1]}));
        }
        const TOptionRow& row = *std::find_if(
            std::begin(kOptionRows), std::end(kOptionRows),
            [code](const TOptionRow& candidate) { return OptionCode(candidate) == code; });
        if (!row.Apply(options, optarg)) {
            const std::string_view name = row.Long;
            const help::TText& invalid = name == "size"                 ? messages::kInvalidSize
                                         : name.starts_with("changed-") ? messages::kInvalidTime
                                                                        : messages::kInvalidNumber;
            return UsageError(invalid.Shown({optarg, row.Long}));
        }
        if (row.Scope == TScope::Search) {
            searchOption = &row;
        } else if (row.Scope == TScope::Preview) {
            previewOption = &row;
        }
    }
    if (options.Help || options.Version) {
        return options;
    }
    if (const std::optional<std::string> contradiction = options.Filter.Contradiction()) {
        return UsageError(messages::kNoFileCanPass.Shown({*contradiction}));
    }
    if (argc - optind > 1) {
        return UsageError(messages::kOneFolder.Shown({argv[optind + 1]}));
    }
    if (argc - optind == 1) {
        options.Folder = argv[optind];
        options.FolderGiven = true;
    }
    if (!options.PreviewFile) {
        if (previewOption) {
            return UsageError(messages::kNeedsPreview.Shown({previewOption->Long}));
        }
    } else if (searchOption) {
        return UsageError(messages::kNotWithPreview.Shown({searchOption->Long}));
    } else if (options.FolderGiven) {
        return UsageError(messages::kNoFolderWithPreview.Shown());
    } else if (!options.Text) {
        return UsageError(messages::kPreviewNeedsText.Shown());
    }
    return options;
}

std::u16string FromUtf8(std::string_view bytes) {
    std::u16string text;
    platform::unicode::DecodeUtf8(bytes, text, false);
    return text;
}

// Standard output through one buffer: a search may print hundreds of thousands of paths. The
// search loop flushes it whenever it has nothing else to do and at least every 100 ms, so that a
// reader at the other end of a pipe sees the paths as they are found.
class TOutput {
public:
    explicit TOutput(char terminator = '\n') : fTerminator(terminator) {}
    ~TOutput() { Flush(); }
    TOutput(const TOutput&) = delete;
    TOutput& operator=(const TOutput&) = delete;

    void Line(std::string_view text) {
        fBuffer.append(text);
        fBuffer.push_back(fTerminator);
        if (fBuffer.size() >= kFlushAt) {
            Flush();
        }
    }
    bool Pending() const { return !fBuffer.empty(); }
    // False once anything could not be written (a full disk, a closed pipe); errno tells why.
    bool Flush() {
        if (fFailed) {
            return false;
        }
        std::fwrite(fBuffer.data(), 1, fBuffer.size(), stdout);
        fBuffer.clear();
        fFailed = std::fflush(stdout) != 0 || std::ferror(stdout);
        if (fFailed) {
            fErrno = errno;
        }
        return !fFailed;
    }
    // The reader has gone: what is printed would never be read, as after a failed write to a
    // pipe. Noticed without writing, so that a search that prints nothing more still ends.
    bool ReaderGone() {
        if (!fFailed) {
            pollfd out{STDOUT_FILENO, 0, 0};
            if (::poll(&out, 1, 0) == 1 && (out.revents & POLLERR) != 0) {
                fFailed = true;
                fErrno = EPIPE;
            }
        }
        return fFailed && fErrno == EPIPE;
    }
    bool Failed() const { return fFailed; }
    int Errno() const { return fErrno; }

private:
    static constexpr std::size_t kFlushAt = 1 << 20;
    char fTerminator;
    std::string fBuffer;
    bool fFailed = false;
    int fErrno = 0;
};

// "  1234567 2024-05-01 09:30:00 " before a path, in local time; "-" for what is unknown.
std::string LongPrefix(const engine::TFileStatus& status) {
    char size[32] = "-";
    if (status.Known()) {
        std::snprintf(size, sizeof size, "%lld", static_cast<long long>(status.Size));
    }
    char when[32] = "-";
    if (status.Modified) {
        const auto seconds = static_cast<std::time_t>(status.Modified->Seconds);
        std::tm local{};
        if (localtime_r(&seconds, &local) == nullptr ||
            std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local) == 0) {
            std::strcpy(when, "-");
        }
    }
    char prefix[80];
    std::snprintf(prefix, sizeof prefix, "%12s %19s ", size, when);
    return prefix;
}

int WriteError(int error = errno) {
    std::fprintf(stderr, "%s: %s\n", kProgram,
                 messages::kCannotWrite.Shown({std::strerror(error)}).c_str());
    return 2;
}

// The patterns compiled, before anything is read; a bad one is a usage error.
struct TPatterns {
    std::shared_ptr<const engine::TNamePattern> Name;
    std::shared_ptr<const engine::TTextPattern> Text;
};

// A fault PCRE2 is known to report is said in the user's language; any other in PCRE2's English,
// marked as such.
std::string PatternErrorMessage(const char* source, const engine::EPatternError& error) {
    const std::string character = std::to_string(error.Offset() + 1);
    if (const help::TText* known =
            messages::PatternProblem(engine::KnownPatternProblem(error.Problem()))) {
        // In English, PCRE2's own words, should they ever differ from ours.
        const std::string_view said = known->Shown();
        return messages::kInvalidPattern.Shown(
            {source, said == known->English() ? error.Problem() : said, character});
    }
    return messages::kInvalidPatternInEnglish.Shown({source, error.Problem(), character});
}

std::variant<TPatterns, int> CompilePatterns(const TOptions& options) {
    TPatterns patterns;
    const char* source = nullptr;
    try {
        if (options.NameMode != engine::ENameMode::Contains) {
            source = options.Name.c_str();
            patterns.Name = std::make_shared<const engine::TNamePattern>(FromUtf8(options.Name),
                                                                         options.NameMode);
        }
        if (options.Text && !options.Text->empty() &&
            options.TextMode != engine::ETextMode::Contains) {
            source = options.Text->c_str();
            patterns.Text = std::make_shared<const engine::TTextPattern>(
                FromUtf8(*options.Text), options.TextMode, options.CaseSensitive);
        }
    } catch (const engine::EPatternError& error) {
        std::fprintf(stderr, "%s: %s\n", kProgram, PatternErrorMessage(source, error).c_str());
        return 2;
    }
    return patterns;
}

int RunPreview(const TOptions& options) {
    const std::variant<TPatterns, int> patterns = CompilePatterns(options);
    if (const int* status = std::get_if<int>(&patterns)) {
        return *status;
    }
    const std::u16string text = FromUtf8(*options.Text);
    engine::TPreview preview;
    try {
        preview = engine::BuildPreview(*options.PreviewFile, text, options.CaseSensitive,
                                       options.HitLimit, nullptr,
                                       {.Before = options.Before.value_or(options.Context),
                                        .After = options.After.value_or(options.Context)},
                                       std::get<TPatterns>(patterns).Text.get());
    } catch (const engine::EFileError& e) {
        std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
        return 2;
    }
    TOutput out;
    for (const std::u16string& line : engine::PreviewLines(*options.PreviewFile, text, preview)) {
        out.Line(platform::unicode::Utf16ToUtf8(line));
    }
    if (!out.Flush()) {
        return out.Errno() == EPIPE ? 0 : WriteError(out.Errno());
    }
    if (preview.LimitExceeded) {
        std::fprintf(stderr, "%s\n",
                     messages::kPreviewLimit.Shown({std::to_string(options.HitLimit)}).c_str());
    }
    return preview.Hits.empty() && !preview.LimitExceeded ? 1 : 0;
}

struct TMessage {
    platform::UINT Message;
    platform::WPARAM WParam;
    platform::LPARAM LParam;
};

// The receiver's side: the worker's thread only queues, the main thread takes.
class TMessageQueue {
public:
    void Push(TMessage message) {
        {
            std::lock_guard lock(fMutex);
            fMessages.push_back(message);
        }
        fReady.notify_one();
    }
    // The next message, or nothing when none came before the deadline.
    std::optional<TMessage> Pop(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(fMutex);
        if (!fReady.wait_until(lock, deadline, [this] { return !fMessages.empty(); })) {
            return std::nullopt;
        }
        TMessage message = fMessages.front();
        fMessages.pop_front();
        return message;
    }
    bool Empty() {
        std::lock_guard lock(fMutex);
        return fMessages.empty();
    }

private:
    std::mutex fMutex;
    std::condition_variable fReady;
    std::deque<TMessage> fMessages; // guarded by fMutex
};

// Presses Stop on the worker once the given time has passed, unless the search has ended by
// then, and measures how long the final notification took to arrive after it.
class TStopper {
public:
    TStopper(engine::TSearchThread& worker, std::optional<std::int32_t> afterMs) {
        if (!afterMs) {
            return;
        }
        fThread = std::thread([this, &worker, afterMs] {
            std::unique_lock lock(fMutex);
            if (!fEnded.wait_for(lock, std::chrono::milliseconds(*afterMs),
                                 [this] { return fSearchEnded.has_value(); })) {
                fStopped = std::chrono::steady_clock::now();
                worker.SetCompleted(true);
            }
        });
    }
    ~TStopper() { Join(); }
    TStopper(const TStopper&) = delete;
    TStopper& operator=(const TStopper&) = delete;

    void SearchEnded() {
        {
            std::lock_guard lock(fMutex);
            if (!fSearchEnded) {
                fSearchEnded = std::chrono::steady_clock::now();
            }
        }
        fEnded.notify_all();
    }
    // Milliseconds from the stop to the final notification, when the stop came first.
    std::optional<double> Answered() {
        Join();
        if (!fStopped || !fSearchEnded) {
            return std::nullopt;
        }
        return std::chrono::duration<double, std::milli>(*fSearchEnded - *fStopped).count();
    }

private:
    void Join() {
        if (fThread.joinable()) {
            SearchEnded();
            fThread.join();
        }
    }

    std::mutex fMutex;
    std::condition_variable fEnded;
    std::optional<std::chrono::steady_clock::time_point> fSearchEnded; // guarded by fMutex
    std::optional<std::chrono::steady_clock::time_point> fStopped;     // guarded by fMutex
    std::thread fThread;
};

// The reason a folder cannot be searched, or nothing when it can be opened as a folder.
std::optional<std::string> FolderFault(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return std::strerror(errno);
    }
    ::close(fd);
    return std::nullopt;
}

int RunSearch(const TOptions& options) {
    const std::variant<TPatterns, int> patterns = CompilePatterns(options);
    if (const int* status = std::get_if<int>(&patterns)) {
        return *status;
    }
    if (const std::optional<std::string> fault = FolderFault(options.Folder)) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, options.Folder.c_str(), fault->c_str());
        return 2;
    }
    const engine::TSearchMessages& messages = engine::SearchMessages();
    TMessageQueue queue;
    const platform::HWND window = platform::RegisterReceiver(
        [&queue](platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) {
            queue.Push({message, wParam, lParam});
        });

    // Without a folder named, paths are printed relative to the current one, as fd and rg do.
    const std::size_t strip = options.FolderGiven ? 0 : std::string_view("./").size();
    const auto start = std::chrono::steady_clock::now();
    engine::TSearchExtras extras;
    extras.Readers = options.Readers;
    extras.SkipFolders = options.SkipFolders;
    extras.Filter = options.Filter;
    extras.ReportStatus = options.Long;
    extras.NamePattern = std::get<TPatterns>(patterns).Name;
    extras.TextPattern = std::get<TPatterns>(patterns).Text;
    if (options.Index) {
        extras.Index = engine::TIndexSettings{};
        extras.Index->Budget = options.IndexBudget;
    }
    if (options.Messages) {
        // Called on the worker's thread; one write per line, so lines never mix.
        extras.OnUnreadable = [strip](const engine::TUnreadable& entry) {
            const std::string line = std::string(kProgram) + ": " +
                                     entry.Path.substr(std::min(strip, entry.Path.size())) + ": " +
                                     entry.Reason + "\n";
            std::fwrite(line.data(), 1, line.size(), stderr);
        };
    }
    auto worker = std::make_unique<engine::TSearchThread>(
        false, window, options.ResultLimit, options.SizeLimit, options.Folder,
        FromUtf8(options.Name), FromUtf8(options.Text.value_or("")), options.InDir,
        options.CaseSensitive, std::move(extras));
    TStopper stopper(*worker, options.StopAfter);
    TOutput out(options.Terminator);
    long long found = 0;
    bool failed = false;
    engine::TFileStatus status; // of the next hit, when --long asks for it
    constexpr auto kFlushEvery = std::chrono::milliseconds(100);
    auto flushBy = std::chrono::steady_clock::now() + kFlushEvery;
    for (;;) {
        const std::optional<TMessage> message = queue.Pop(flushBy);
        // Between batches, and at least every 100 ms while paths keep coming.
        if (!message || queue.Empty() || std::chrono::steady_clock::now() >= flushBy) {
            if (out.Pending()) {
                out.Flush();
            }
            flushBy = std::chrono::steady_clock::now() + kFlushEvery;
        }
        if (out.ReaderGone()) {
            worker->SetCompleted(true);
            break;
        }
        if (!message) {
            continue;
        }
        if (message->Message == messages.Completed) {
            stopper.SearchEnded();
            break;
        }
        if (message->Message == messages.Result) {
            const std::optional<std::string> path = engine::TakeResultPath(message->WParam);
            if (path) {
                const std::string_view shown = std::string_view(*path).substr(strip);
                if (options.Long) {
                    out.Line(LongPrefix(status).append(shown));
                } else {
                    out.Line(shown);
                }
                ++found;
            }
            status = {};
        } else if (message->Message == messages.ResultStatus) {
            status.Size = static_cast<std::int64_t>(message->WParam);
            if (message->LParam != engine::TFileStatus::UnknownTime) {
                status.Modified = engine::TTimePoint::FromMilliseconds(message->LParam);
            }
        } else if (message->Message == messages.Error) {
            failed = true;
            break;
        }
    }
    const bool written = out.Flush();
    const bool readerGone = out.ReaderGone();
    const std::optional<double> stopAnswered = stopper.Answered();
    const engine::TIndexStats indexStats = worker->IndexStats();
    worker.reset();
    platform::UnregisterReceiver(window);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // As grep and ripgrep do: a reader that has read enough (head) is no error.
    if (readerGone) {
        return found > 0 ? 0 : 1;
    }
    if (!written) {
        return WriteError(out.Errno());
    }
    if (failed) {
        std::fprintf(stderr, "%s: %s\n", kProgram,
                     messages::kSearchFailed.Shown({options.Folder}).c_str());
        return 2;
    }
    if (options.ResultLimit > 0 && found >= options.ResultLimit) {
        std::fprintf(stderr, "%s: %s\n", kProgram,
                     messages::kResultLimit.Shown({std::to_string(options.ResultLimit)}).c_str());
    }
    // Whatever kept the index from being kept would otherwise make every later search record
    // everything anew, unexplained.
    if (!indexStats.Trouble.empty()) {
        std::fprintf(stderr, "%s: the index: %s\n", kProgram, indexStats.Trouble.c_str());
    }
    if (options.Stats) {
        std::fprintf(stderr, "%lld file(s) found in %.3f s", found, elapsed.count());
        if (options.Text) {
            std::fprintf(stderr, ", contents tested by %d reader(s)",
                         options.Readers > 0 ? options.Readers : engine::DefaultReaderCount());
        }
        if (stopAnswered) {
            std::fprintf(stderr, ", final notification %.1f ms after the stop", *stopAnswered);
        }
        if (indexStats.Used) {
            std::fprintf(stderr, ", %lld file(s) passed over through the index, %lld read",
                         static_cast<long long>(indexStats.Skipped),
                         static_cast<long long>(indexStats.Read));
            // Those files are read by every search until the budget makes room for them.
            if (indexStats.Unkept > 0) {
                std::fprintf(stderr,
                             ", %lld not kept in the index: its budget of %lld bytes is full",
                             static_cast<long long>(indexStats.Unkept),
                             static_cast<long long>(options.IndexBudget));
            }
        } else if (options.Index && !indexStats.Problem.empty()) {
            std::fprintf(stderr, ", index not used: %s", indexStats.Problem.c_str());
        }
        std::fputc('\n', stderr);
    }
    return found > 0 ? 0 : 1;
}

} // namespace

// What may escape is std::get, past the check that rules its throw out, or exhausted memory,
// which should end the program.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char** argv) {
    const std::variant<TOptions, int> parsed = ParseArguments(argc, argv);
    if (const int* status = std::get_if<int>(&parsed)) {
        return *status;
    }
    const TOptions& options = std::get<TOptions>(parsed);
    // A closed pipe is told by a failed write, so that the search can end quietly.
    std::signal(SIGPIPE, SIG_IGN);
    if (options.Help || options.Version) {
        const std::string text =
            options.Help ? HelpText() : std::string(kProgram) + " " + QUINDLE_VERSION + "\n";
        std::fputs(text.c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : WriteError();
    }
    return options.PreviewFile ? RunPreview(options) : RunSearch(options);
}
