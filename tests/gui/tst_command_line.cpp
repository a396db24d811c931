// The window's command line: the folder a session starts in, and the answers that need no
// display.
#include "GuiTestSupport.h"

#include "gui/CommandLine.h"
#include "gui/fMain.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdlib>
#include <sys/wait.h>

// Checks how command-line arguments become the start folder, and what the built program prints and
// returns for requests that end before a window opens. The folder cases call ParseCommandLine in
// this process, while the information requests run the real binary through the shell and read its
// redirected output. Both are table-driven: Qt Test calls the test slot once per row of its _data
// slot, with init and cleanup around each run. One temporary folder serves them all as the working
// folder, so relative arguments resolve to a known place.
class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void folderArgument_data();
    void folderArgument();
    void aMissingFolderIsReportedWhenASearchStarts();
    void informationRequests_data();
    void informationRequests();

private:
    QTemporaryDir fDir;
    QString fWorkingFolder;
};

// The old working folder is saved before the change, so that cleanup can return to it.
void TestCommandLine::init() {
    fWorkingFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(fDir.path()));
}

// Leaves the temporary folder, which is removed when fDir is destroyed along with the test object.
void TestCommandLine::cleanup() {
    QDir::setCurrent(fWorkingFolder);
}

void TestCommandLine::folderArgument_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("folder"); // relative to the working folder unless it begins "/"
    QTest::addColumn<QString>("error");  // the start of the error text; empty for none

    // The program's name is put first because ParseCommandLine takes the whole argument list, as
    // main receives it.
    const auto row = [](const char* name, QStringList arguments, const char* folder,
                        const char* error) {
        arguments.prepend(QStringLiteral("quindle"));
        QTest::newRow(name) << arguments << QString::fromUtf8(folder) << QString::fromUtf8(error);
    };
    row("none: the stored folder", {}, "", "");
    row("relative", {"sub/dir"}, "sub/dir/", "");
    row("relative with dot-dot", {"sub/../other/"}, "other/", "");
    row("the working folder", {"."}, "./", "");
    row("absolute", {"/usr/share"}, "/usr/share/", "");
    row("after --", {"--", "-dash"}, "-dash/", "");
    // %20 decodes to a space and the two bytes %C3%A9 to one UTF-8 character, é. The expected path
    // begins with a slash, so it is compared as written.
    row("file URI", {"file:///tmp/a%20b%C3%A9"}, "/tmp/a b\u00e9/", "");
    row("file URI on localhost", {"file://localhost/usr/"}, "/usr/", "");
    row("remote URI", {"sftp://host/srv"}, "", "Not a local folder: sftp://host/srv");
    row("file URI on another host", {"file://host/srv"}, "", "Not a local folder");
    row("two folders", {"a", "b"}, "", "Only one folder can be given.");
    row("unknown option", {"--bogus"}, "", "Unknown option 'bogus'.");
}

void TestCommandLine::folderArgument() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    QFETCH(QString, error);
    const std::variant<TCommandLine, QString> parsed = ParseCommandLine(arguments);
    // Error rows end here, so their folder column is not looked at. The type check comes before
    // std::get, which throws when the variant holds the other alternative.
    if (!error.isEmpty()) {
        QVERIFY(std::holds_alternative<QString>(parsed));
        const QString& text = std::get<QString>(parsed);
        QVERIFY2(text.startsWith(error), qPrintable(text));
        return;
    }
    QVERIFY(std::holds_alternative<TCommandLine>(parsed));
    // cleanPath resolves dots and drops a trailing slash, so exactly one is added back:
    // "sub/../other/" becomes the temporary folder's path plus "/other/", and "./" the temporary
    // folder itself plus "/".
    const QString expected = folder.isEmpty() || folder.startsWith(u'/')
                                 ? folder
                                 : QDir::cleanPath(fDir.path() + u'/' + folder) + u'/';
    QCOMPARE(std::get<TCommandLine>(parsed).TargetFolder, expected);
}

// A folder that is not there is no reason to refuse to start: the search reports it as it
// reports any folder that cannot be searched.
void TestCommandLine::aMissingFolderIsReportedWhenASearchStarts() {
    TSettingsHome home;
    const auto parsed = ParseCommandLine({QStringLiteral("quindle"), QStringLiteral("missing")});
    QVERIFY(std::holds_alternative<TCommandLine>(parsed));
    // Must be alive before the search is triggered: the message box is modal and needs something
    // to answer it.
    TModalAnswerer answerer;
    TMain window;
    Widget<QLineEdit>(window, "eTargetDirectory")
        ->setText(std::get<TCommandLine>(parsed).TargetFolder);
    QCOMPARE(Widget<QLineEdit>(window, "eTargetDirectory")->text(),
             fDir.path() + QStringLiteral("/missing/"));
    Widget<QAction>(window, "aSearch")->trigger();
    QCOMPARE(answerer.Texts, QStringList{QStringLiteral("Please select a valid target directory")});
}

// Rows with display false show that the answer comes without any display to connect to.
void TestCommandLine::informationRequests_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("display"); // whether a (virtual) display is offered
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // the start of standard output
    QTest::addColumn<QString>("err"); // the start of standard error

    const QString version = QStringLiteral("quindle " QUINDLE_VERSION "\n");
    const QString usage = QStringLiteral("Usage: quindle [options] [FOLDER]\n");
    const QString none;
    QTest::newRow("--version") << QStringList{"--version"} << false << 0 << version << none;
    QTest::newRow("-V") << QStringList{"-V"} << false << 0 << version << none;
    QTest::newRow("--help") << QStringList{"--help"} << false << 0 << usage << none;
    QTest::newRow("-h with a folder") << QStringList{"-h", "/tmp"} << false << 0 << usage << none;
    QTest::newRow("unknown option")
        << QStringList{"--bogus"} << true << 2 << none
        << QStringLiteral("quindle: Unknown option 'bogus'.\nTry 'quindle --help'");
    QTest::newRow("unknown option without a display")
        << QStringList{"--bogus", "/tmp"} << false << 2 << none
        << QStringLiteral("quindle: Unknown option 'bogus'.\nTry 'quindle --help'");
    QTest::newRow("unknown short option beside the toolkit's")
        << QStringList{"-platform", "offscreen", "-x"} << false << 2 << none
        << QStringLiteral("quindle: Unknown option 'x'.\nTry 'quindle --help'");
}

// Through the shell rather than QProcess, whose clone() ThreadSanitizer's run-time cannot follow.
void TestCommandLine::informationRequests() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, display);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // Variables inherited from the session running the tests are removed, so only the display
    // column decides whether a platform is offered.
    QString command = QStringLiteral("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ");
    if (display) {
        command += QStringLiteral("QT_QPA_PLATFORM=offscreen ");
    }
    command += ShellQuote(QStringLiteral(QUINDLE_BIN));
    for (const QString& argument : arguments) {
        command += u' ' + ShellQuote(argument);
    }
    const QString outFile = fDir.filePath(QStringLiteral("out"));
    const QString errFile = fDir.filePath(QStringLiteral("err"));
    // Both names go through a single arg call, so a "%1" inside a path is not taken for a
    // placeholder. Each row overwrites the two files of the one before.
    command += QStringLiteral(" >%1 2>%2").arg(ShellQuote(outFile), ShellQuote(errFile));
    const int status = std::system(command.toLocal8Bit().constData());
    // A file that cannot be opened reads as empty, which then fails any row expecting text there.
    const auto slurp = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    };
    const QString stdOut = slurp(outFile);
    const QString stdErr = slurp(errFile);
    // std::system returns a wait status, not the exit code, which WEXITSTATUS can extract only
    // after a normal exit.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), exitCode);
    QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
    // Rows that expect output also demand an empty standard error. In the error rows out is empty,
    // and as every string starts with the empty one, their standard output is not checked.
    QVERIFY2(out.isEmpty() || stdErr.isEmpty(), qPrintable(stdErr));
    QVERIFY2(stdErr.startsWith(err), qPrintable(stdErr));
}

// The generated main creates the application before the test object, since widgets need one to
// exist.
QUINDLE_GUI_TEST_MAIN(TestCommandLine)
#include "tst_command_line.moc"
