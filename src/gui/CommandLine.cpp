#include "gui/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QUrl>

#include <cstdio>

namespace {

constexpr const char* kProgram = "quindle";

struct TParser {
    QCommandLineParser Parser;
    QCommandLineOption Help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Print this help and exit.")};
    QCommandLineOption Version{{QStringLiteral("V"), QStringLiteral("version")},
                               QStringLiteral("Print the version and exit.")};

    TParser() {
        Parser.setApplicationDescription(
            QStringLiteral("Opens a window that finds files by name and by the text they hold.\n"
                           "Searches start in FOLDER when one is given, else in the folder of\n"
                           "the last session."));
        Parser.addOption(Help);
        Parser.addOption(Version);
        Parser.addPositionalArgument(QStringLiteral("FOLDER"),
                                     QStringLiteral("The folder to search in: a path, or a "
                                                    "file:// URI."),
                                     QStringLiteral("[FOLDER]"));
    }
};

QStringList Arguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

// A local path from a path or a file:// URI; empty for a URI of anything but a local file.
QString LocalPath(const QString& argument) {
    static const QRegularExpression uriScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (!uriScheme.match(argument).hasMatch()) {
        return argument;
    }
    const QUrl url(argument);
    if (!url.isLocalFile()) {
        return QString();
    }
    // toLocalFile() would make a network path of any host, "localhost" included.
    const QString host = url.host();
    return host.isEmpty() || host == QStringLiteral("localhost") ? url.path(QUrl::FullyDecoded)
                                                                 : QString();
}

// The options the application object takes for itself (QCoreApplication, QGuiApplication with
// the X11 and Wayland platforms, QApplication), with whether each takes a value.
struct TToolkitOption {
    const char* Name;
    bool Value;
};
constexpr TToolkitOption kToolkitOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"geometry", true},
    {"qwindowtitle", true},
    {"title", true},
    {"qwindowicon", true},
    {"icon", true},
    {"session", true},
    {"display", true},
    {"name", true},
    {"style", true},
    {"stylesheet", true},
    {"qmljsdebugger", true},
    {"reverse", false},
    {"testability", false},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
    {"visual", true},
    {"ncols", true},
    {"cmap", false},
};

// The usage error for an option that neither this program nor the toolkit takes, found before
// the application object is made: making it needs a display, and an unknown option is no
// reason to look for one.
std::optional<QString> UnknownOption(const QStringList& arguments) {
    TParser parser;
    // The toolkit spells its options with one dash.
    parser.Parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const TToolkitOption& option : kToolkitOptions) {
        QCommandLineOption known(QString::fromLatin1(option.Name));
        if (option.Value) {
            known.setValueName(QStringLiteral("value"));
        }
        known.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.Parser.addOption(known);
    }
    if (parser.Parser.parse(arguments) || parser.Parser.unknownOptionNames().isEmpty()) {
        return std::nullopt;
    }
    return parser.Parser.errorText();
}

} // namespace

std::optional<int> AnswerInformationRequest(int argc, char** argv) {
    TParser parser;
    // Other options may be Qt's own, which only the application object knows: they are judged
    // once it exists.
    parser.Parser.parse(Arguments(argc, argv));
    QString text;
    if (parser.Parser.isSet(parser.Help)) {
        // The usage line names the program as the application object reports it.
        int count = 1;
        char name[] = "quindle";
        char* names[] = {name, nullptr};
        const QCoreApplication application(count, names);
        text = parser.Parser.helpText();
    } else if (parser.Parser.isSet(parser.Version)) {
        text =
            QStringLiteral("%1 %2\n").arg(QLatin1String(kProgram), QStringLiteral(QUINDLE_VERSION));
    } else if (const std::optional<QString> error = UnknownOption(Arguments(argc, argv))) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram,
                     error->toLocal8Bit().constData(), kProgram);
        return 2;
    } else {
        return std::nullopt;
    }
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 2;
}

std::variant<TCommandLine, QString> ParseCommandLine(const QStringList& arguments) {
    TParser parser;
    const QString tryHelp =
        QStringLiteral("\nTry '%1 --help' for more information.").arg(QLatin1String(kProgram));
    if (!parser.Parser.parse(arguments)) {
        return parser.Parser.errorText() + tryHelp;
    }
    const QStringList folders = parser.Parser.positionalArguments();
    if (folders.size() > 1) {
        return QStringLiteral("Only one folder can be given.") + tryHelp;
    }
    TCommandLine commandLine;
    if (folders.isEmpty()) {
        return commandLine;
    }
    const QString path = LocalPath(folders.constFirst());
    if (path.isEmpty()) {
        return QStringLiteral("Not a local folder: %1").arg(folders.constFirst());
    }
    // A folder that does not exist is kept: the search reports it as it reports any bad folder.
    commandLine.TargetFolder = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    if (!commandLine.TargetFolder.endsWith(QLatin1Char('/'))) {
        commandLine.TargetFolder += QLatin1Char('/');
    }
    return commandLine;
}
