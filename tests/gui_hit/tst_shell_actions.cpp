// Open, show in the file manager and properties, against a hermetic desktop: fake applications
// in a private XDG tree and a fake file manager on a private bus.
#include "gui/hit/FileManagerBus.h"
#include "gui/hit/GioApps.h"
#include "gui/hit/OpenWithDialog.h"
#include "gui/hit/PropertiesDialog.h"
#include "gui/hit/ShellActions.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace {

// Checks what opening a file, locating it and asking for its properties set off on a desktop built
// for the test. THermeticDesktop lays out applications that write the path they were given into a
// marker file, and main builds it before the QApplication, so that GLib sees only this tree. The
// bus tests talk to a private dbus-daemon started in initTestCase, with the fake file manager and
// the caller on separate connections. Launches and bus calls finish outside the calling function,
// so tests poll for a marker, a recorded call or a dialog, for up to this many milliseconds.
// Failure messages gather in fFailures, which init clears together with the markers.
constexpr int kLaunchTimeoutMs = 20000;

// True only if the file opened and took the whole content; the QFile closes on return, so the
// caller can use the file at once.
bool WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// By the name's bytes: QFile would decode a name that is not UTF-8 and lose its bytes.
bool WriteRawFile(const QByteArray& path, const QByteArray& content) {
    FILE* file = fopen(path.constData(), "wb");
    if (!file) {
        return false;
    }
    const bool written =
        fwrite(content.constData(), 1, content.size(), file) == size_t(content.size());
    // fclose stands first so that the file is closed even after a short write, and an error while
    // flushing counts as a failure too.
    return fclose(file) == 0 && written;
}

// A missing file reads as empty, so polling for a marker that is not there yet just compares
// unequal and goes on.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The recorder gets the tag as its first argument and the file as its second. arg replaces only
// numbered places, so %f stays for the launcher, which puts the local path there. The text ends in
// a newline within the group, so callers can append further keys.
QByteArray DesktopEntry(const QString& name, const QString& recorder, const QString& tag) {
    return QString("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 %3 %f\n")
        .arg(name, recorder, tag)
        .toUtf8();
}

// A private desktop: applications that record the file they were started on into
// <root>/<tag>.marker, and the MIME database of the system. GLib reads these folders once,
// at its first use, so the tree is built and the environment set before anything else runs.
class THermeticDesktop {
public:
    THermeticDesktop() {
        const QString root = fRoot.path();
        for (const char* dir : {"home", "data/applications", "sys", "config", "configdirs"}) {
            QDir(root).mkpath(dir);
        }
        // The type of a sample file is worked out from the system's MIME database, found through
        // XDG_DATA_DIRS, which is set to "sys" below.
        QFile::link("/usr/share/mime", root + "/sys/mime");
        const QString recorder = root + "/record.sh";
        // The marker is written under a temporary name and then renamed, so a polling test never
        // reads half a path. printf adds no newline, so the content equals the path byte for byte.
        WriteFile(recorder, "#!/bin/sh\n"
                            "dir=$(dirname \"$0\")\n"
                            "printf '%s' \"$2\" > \"$dir/$1.tmp\" && mv \"$dir/$1.tmp\" "
                            "\"$dir/$1.marker\"\n");
        // The Exec line starts the script directly, which needs the executable bit.
        chmod(QFile::encodeName(recorder).constData(), 0755);
        const QString apps = root + "/data/applications/";
        WriteFile(apps + "default-viewer.desktop",
                  DesktopEntry("Default Viewer", recorder, "default"));
        WriteFile(apps + "other-viewer.desktop", DesktopEntry("Other Viewer", recorder, "other"));
        // For folders: a file manager, another search tool and this program itself, which is
        // even the default, as it can become where nothing else was set.
        WriteFile(apps + "folder-browser.desktop",
                  DesktopEntry("Folder Browser", recorder, "folder") +
                      "Categories=System;FileManager;\n");
        WriteFile(apps + "other-search.desktop", DesktopEntry("Other Search", recorder, "search") +
                                                     "Categories=Utility;FileTools;\n");
        // The file name is the entry's id and matches the desktop file name set in main; that is
        // how the program can leave itself out.
        WriteFile(apps + "quindle.desktop",
                  DesktopEntry("Quindle", recorder, "quindle") + "Categories=Utility;FileTools;\n");
        // Started in a terminal, as a text editor may be: with no terminal it cannot start.
        WriteFile(apps + "terminal-viewer.desktop",
                  DesktopEntry("Terminal Viewer", recorder, "terminal") + "Terminal=true\n");
        // GLib takes the applications for a type from this cache, not from the entries, which is
        // why the entries carry no MimeType key. For folders the file manager comes last, so
        // taking the first one would pick the wrong application.
        WriteFile(apps + "mimeinfo.cache",
                  "[MIME Cache]\n"
                  "text/plain=default-viewer.desktop;other-viewer.desktop;\n"
                  "inode/directory=quindle.desktop;other-search.desktop;"
                  "folder-browser.desktop;\n"
                  "text/csv=terminal-viewer.desktop;\n");
        // The defaults live in the configuration folder and are looked up apart from the cache's
        // order.
        WriteFile(root + "/config/mimeapps.list", "[Default Applications]\n"
                                                  "text/plain=default-viewer.desktop\n"
                                                  "inode/directory=quindle.desktop\n"
                                                  "text/csv=terminal-viewer.desktop\n");
        // Every folder that GLib searches for entries and associations now points into the tree,
        // so the applications and defaults of the user running the tests play no part.
        qputenv("HOME", QFile::encodeName(root + "/home"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(root + "/sys"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root + "/configdirs"));
        // Keeps GIO on its built-in local file access, without a virtual file system service from
        // the session.
        qputenv("GIO_USE_VFS", "local");
    }

    // The tree holds names that are not UTF-8, which QTemporaryDir cannot remove: they are
    // removed by their bytes first.
    ~THermeticDesktop() {
        // The overload with an error code does not throw for file system errors, as suits a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(QFile::encodeName(fRoot.path()).toStdString(), ignored);
    }
    // A copy would remove the same tree a second time, and gDesktop points at the one instance.
    THermeticDesktop(const THermeticDesktop&) = delete;
    THermeticDesktop& operator=(const THermeticDesktop&) = delete;

    QString Root() const { return fRoot.path(); }

private:
    QTemporaryDir fRoot;
};

// Not owned: points at the object in main, which is set before the tests run and outlives them.
THermeticDesktop* gDesktop = nullptr;

// Stands in for a file manager: records each call as it arrived over the bus.
class TFakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Signature is the D-Bus type string of the arguments as sent, so a test can check the wire
    // format as well as the values.
    struct TCall {
        QString Method;
        QString Signature;
        QStringList Uris;
        QString StartupId;
    };
    QList<TCall> Calls;

public slots:
    // The slot names are the method names callers use on the bus, so renaming one changes the
    // exported interface.
    void ShowFolders(const QStringList& uris, const QString& startupId) { Record(uris, startupId); }
    void ShowItems(const QStringList& uris, const QString& startupId) { Record(uris, startupId); }
    void ShowItemProperties(const QStringList& uris, const QString& startupId) {
        Record(uris, startupId);
    }

private:
    void Record(const QStringList& uris, const QString& startupId) {
        // message() is valid only while a bus call is being handled, so Record must be called from
        // within a slot; it supplies the method name, which the slots therefore need not pass.
        Calls.append({message().member(), message().signature(), uris, startupId});
    }
};

// Hidden dialogs are passed over, so a closed one counts as gone even while its object still
// exists.
PropertiesDialog* OpenPropertiesDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<PropertiesDialog*>(widget); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// Waits for the application chooser and picks the one application called name in it.
void ChooseApplication(const QString& name) {
    OpenWithDialog* chooser = nullptr;
    // The chooser may appear only after some turns of the event loop; the extra parentheses make
    // the assignment itself the condition.
    QTRY_VERIFY_WITH_TIMEOUT(
        (chooser = qobject_cast<OpenWithDialog*>(QApplication::activeModalWidget())),
        kLaunchTimeoutMs);
    const QList<QListWidgetItem*> found =
        chooser->Applications()->findItems(name, Qt::MatchExactly);
    // Exactly one entry must bear the name, otherwise front() would be missing or an arbitrary
    // pick.
    QCOMPARE(found.size(), 1);
    chooser->Applications()->setCurrentItem(found.front());
    chooser->accept();
}

} // namespace

class TestShellActions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void openLaunchesTheDefaultApplication_data();
    void openLaunchesTheDefaultApplication();
    void unassociatedTypeOpensTheChooser();
    void openWithChoosesAnotherThanTheDefault();
    void chooserListsRecommendedFirst();
    void openOnAVanishedFileSaysWhy_data();
    void openOnAVanishedFileSaysWhy();
    void applicationThatCannotStartIsReported();
    void fileManagerReceivesTheUri_data();
    void fileManagerReceivesTheUri();
    void showItemsFallsBackToTheFolder_data();
    void showItemsFallsBackToTheFolder();
    void propertiesFallBackToOurDialog_data();
    void propertiesFallBackToOurDialog();
    void propertiesOfADeletedFileShowNothing();

private:
    QByteArray FilePath(const QByteArray& name) const;
    // The returned callback holds this, and so must not be called after the test object is gone.
    // It appends, so a test can count the messages as well as read them.
    ShellActions::TOpenFailed RecordFailure() {
        return [this](const QString& text) { fFailures << text; };
    }
    QStringList fFailures;
    QByteArray Marker(const char* tag) const;
    QDBusConnection Bus(const QString& name) const;

    QString fFiles;
    QProcess fDaemon;
    QString fAddress;
};

void TestShellActions::initTestCase() {
    fFiles = gDesktop->Root() + "/files";
    QVERIFY(QDir().mkpath(fFiles));

    const QString config = gDesktop->Root() + "/bus.conf";
    // The socket is created inside the private tree, and the policy lets any connection own any
    // name, which the fake file manager needs to claim its service.
    QVERIFY(WriteFile(config, QString("<busconfig><type>session</type>"
                                      "<listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                                      "<policy context=\"default\">"
                                      "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                      "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                                      "</policy></busconfig>")
                                  .arg(gDesktop->Root())
                                  .toUtf8()));
    // Without forking, the daemon stays the child that cleanupTestCase can terminate. The address
    // goes to descriptor 1, the standard output read below.
    fDaemon.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address=1"});
    QVERIFY2(fDaemon.waitForStarted(), "dbus-daemon could not be started");
    const QDeadlineTimer deadline(kLaunchTimeoutMs);
    // Waits in steps of 100 ms until a whole line is there, so that a half-printed address is not
    // taken; the deadline bounds the loop if the daemon prints nothing.
    while (!fDaemon.canReadLine() && !deadline.hasExpired()) {
        fDaemon.waitForReadyRead(100);
    }
    fAddress = QString::fromUtf8(fDaemon.readLine()).trimmed();
    QVERIFY2(!fAddress.isEmpty(), "dbus-daemon printed no address");
}

void TestShellActions::cleanupTestCase() {
    fDaemon.terminate();
    // Collects the child before fDaemon is destroyed, as QProcess would otherwise have to kill it
    // there.
    fDaemon.waitForFinished();
}

void TestShellActions::init() {
    fFailures.clear();
    // Must name every tag used by the desktop entries: a marker left by an earlier row would
    // satisfy the next wait, or fail a check that nothing was started.
    for (const char* tag : {"default", "other", "folder", "terminal", "search", "quindle"}) {
        QFile::remove(QFile::decodeName(Marker(tag)));
    }
}

// Joined as bytes, because a name such as "caf\xE9 list.txt" would not survive a trip through
// QString.
QByteArray TestShellActions::FilePath(const QByteArray& name) const {
    return QFile::encodeName(fFiles) + "/" + name;
}

// Must agree with the recorder script, which writes "<tag>.marker" beside itself in the root.
QByteArray TestShellActions::Marker(const char* tag) const {
    return QFile::encodeName(gDesktop->Root()) + "/" + tag + ".marker";
}

// Qt keeps connections by name, and a second call with the same name gets the existing one; the
// tests therefore disconnect by name when they finish.
QDBusConnection TestShellActions::Bus(const QString& name) const {
    return QDBusConnection::connectToBus(fAddress, name);
}

void TestShellActions::openLaunchesTheDefaultApplication_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("spaces") << QByteArray("my notes.txt");
    // A shell anywhere on the way would expand the variable or split at the semicolon, and the
    // marker would then differ from the path.
    QTest::newRow("quotes and a dollar") << QByteArray("it's \"$HOME\";.txt");
    QTest::newRow("not UTF-8") << QByteArray("caf\xE9 list.txt");
}

void TestShellActions::openLaunchesTheDefaultApplication() {
    QFETCH(QByteArray, name);
    const QByteArray path = FilePath(name);
    QVERIFY(WriteRawFile(path, "hello\n"));

    ShellActions::OpenFile(nullptr, path, RecordFailure());
    // The marker is compared as raw bytes, so the row whose name is not UTF-8 is checked without
    // loss.
    QTRY_COMPARE_WITH_TIMEOUT(ReadFile(QFile::decodeName(Marker("default"))), path,
                              kLaunchTimeoutMs);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(fFailures.isEmpty());
}

void TestShellActions::unassociatedTypeOpensTheChooser() {
    const QByteArray path = FilePath("data blob.bin");
    // The length is given because the content starts with a zero byte, which would end a C string
    // at once. No entry in the MIME cache covers such data, so there is no default to launch.
    QVERIFY(WriteRawFile(path, QByteArray("\x00\x01\x02\xFF\xFE binary", 13)));

    ShellActions::OpenFile(nullptr, path, RecordFailure());
    ChooseApplication("Other Viewer");
    // A failure inside the helper ends only the helper; without this check the test would go on to
    // wait for a marker that cannot come.
    if (QTest::currentTestFailed()) {
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(ReadFile(QFile::decodeName(Marker("other"))), path, kLaunchTimeoutMs);
    QVERIFY(!QFile::exists(QFile::decodeName(Marker("default"))));
    QVERIFY(fFailures.isEmpty());
}

// After a failed Open, or from the results' menu: another application than the default one.
void TestShellActions::openWithChoosesAnotherThanTheDefault() {
    const QByteArray path = FilePath("chosen.txt");
    QVERIFY(WriteRawFile(path, "hello\n"));
    // This call opens the chooser although text/plain has a default; the helper of the same name
    // on the next line then picks an entry in it.
    ShellActions::ChooseApplication(nullptr, path, RecordFailure());
    ChooseApplication("Other Viewer");
    if (QTest::currentTestFailed()) {
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(ReadFile(QFile::decodeName(Marker("other"))), path, kLaunchTimeoutMs);
    QVERIFY(!QFile::exists(QFile::decodeName(Marker("default"))));
    QVERIFY(fFailures.isEmpty());
}

void TestShellActions::chooserListsRecommendedFirst() {
    const QByteArray path = FilePath("recommended.txt");
    QVERIFY(WriteRawFile(path, "hello\n"));
    QStringList names;
    for (const GioApps::TApplication& app : GioApps::ApplicationsFor(path.toStdString())) {
        // The plus sign puts the flag into the compared text, so one list checks order and
        // recommendation together.
        names << QString::fromStdString(app.Name) + (app.Recommended ? "+" : "");
    }
    // The two applications for text/plain come first, then the others by name, this program
    // included.
    QCOMPARE(names, (QStringList{"Default Viewer+", "Other Viewer+", "Folder Browser",
                                 "Other Search", "Quindle", "Terminal Viewer"}));
}

void TestShellActions::openOnAVanishedFileSaysWhy_data() {
    QTest::addColumn<bool>("danglingLink");
    QTest::newRow("deleted") << false;
    QTest::newRow("dangling link") << true;
}

void TestShellActions::openOnAVanishedFileSaysWhy() {
    QFETCH(bool, danglingLink);
    const QByteArray path = FilePath(danglingLink ? "dangling.txt" : "deleted.txt");
    if (danglingLink) {
        // The link's target is relative to the files folder and does not exist there, so the link
        // is present but leads nowhere.
        QVERIFY(QFile::link("nowhere.txt", QFile::decodeName(path)));
    }
    // The file cannot be examined, so no chooser is offered: the check runs before any launch.
    ShellActions::OpenFile(nullptr, path, RecordFailure());
    // Checked without waiting: the failure has to be reported before OpenFile returns.
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(fFailures,
             QStringList{QString("\"%1\" could not be opened.\nNo such file or directory")
                             .arg(QFile::decodeName(path))});
}

// With no terminal on the path, an application that runs in one cannot start, whether it is the
// default or the one chosen: the user is told, naming the file, and nothing is started.
void TestShellActions::applicationThatCannotStartIsReported() {
    const QByteArray table = FilePath("my table.csv");
    const QByteArray blob = FilePath("blob.bin");
    QVERIFY(WriteRawFile(table, "a,b\n1,2\n"));
    QVERIFY(WriteRawFile(blob, QByteArray("\x00\x01\x02\xFF", 4)));
    // Kept so that it can be put back once both attempts are over; the second is made inside
    // ChooseApplication, so restoring it earlier would spoil that case.
    const QByteArray path = qgetenv("PATH");
    const QTemporaryDir noPrograms;
    // An empty folder as the whole search path means that no terminal program can be found.
    qputenv("PATH", QFile::encodeName(noPrograms.path()));

    // The default for text/csv is the entry with Terminal=true, so this attempt fails without a
    // chooser.
    ShellActions::OpenFile(nullptr, table, RecordFailure());
    QCOMPARE(fFailures.size(), 1);
    QVERIFY2(fFailures[0].startsWith(
                 QString("\"%1\" could not be opened.\n").arg(QFile::decodeName(table))),
             qPrintable(fFailures[0]));
    QVERIFY(fFailures[0].contains("terminal"));

    // This type has no default, so the same application is reached through the chooser instead.
    ShellActions::OpenFile(nullptr, blob, RecordFailure());
    ChooseApplication("Terminal Viewer");
    if (QTest::currentTestFailed()) {
        return;
    }
    qputenv("PATH", path);
    // One message for each attempt; the second has arrived by the time accept() returns.
    QCOMPARE(fFailures.size(), 2);
    QVERIFY(fFailures[1].startsWith(
        QString("\"%1\" could not be opened.\n").arg(QFile::decodeName(blob))));
    QVERIFY(!QFile::exists(QFile::decodeName(Marker("terminal"))));
}

void TestShellActions::fileManagerReceivesTheUri_data() {
    QTest::addColumn<QString>("method");
    QTest::newRow("show in the file manager") << "ShowItems";
    QTest::newRow("properties") << "ShowItemProperties";
}

void TestShellActions::fileManagerReceivesTheUri() {
    QFETCH(QString, method);
    // One name for three cases: a byte that is not UTF-8, spaces, and a "#", which would start a
    // fragment if left as it is in a URI.
    const QByteArray path = FilePath("caf\xE9 report #1.txt");
    QVERIFY(WriteRawFile(path, "hello\n"));

    TFakeFileManager fake;
    QDBusConnection service = Bus("file-manager");
    QVERIFY(service.isConnected());
    // The object is registered before the service name is claimed, so whoever sees the name also
    // finds the object behind it.
    QVERIFY(service.registerObject("/org/freedesktop/FileManager1", &fake,
                                   QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService("org.freedesktop.FileManager1"));
    // A second connection makes the call travel through the daemon, as it would from another
    // process.
    const QDBusConnection caller = Bus("caller");

    if (method == "ShowItems") {
        ShellActions::ShowInFileManagerOn(caller, nullptr, path);
    } else {
        ShellActions::ShowPropertiesOn(caller, nullptr, path);
    }
    // The fake lives in this thread, so its slot runs only while this wait processes events.
    QTRY_COMPARE_WITH_TIMEOUT(fake.Calls.size(), 1, kLaunchTimeoutMs);
    QCOMPARE(fake.Calls[0].Method, method);
    // An array of strings followed by a string.
    QCOMPARE(fake.Calls[0].Signature, "ass");
    // The escapes work on bytes: \xE9 becomes %E9, a space %20 and "#" %23. The folder is inserted
    // as it is, so its path must need no escaping.
    const QString uri = "file://" + fFiles + "/caf%E9%20report%20%231.txt";
    QCOMPARE(fake.Calls[0].Uris, QStringList{uri});
    QCOMPARE(fake.Calls[0].StartupId, "");

    // Releases the name, so that later tests find no file manager on this bus and take their
    // fallback.
    QVERIFY(service.unregisterService("org.freedesktop.FileManager1"));
    service.unregisterObject("/org/freedesktop/FileManager1");
    QDBusConnection::disconnectFromBus("file-manager");
    QDBusConnection::disconnectFromBus("caller");
    // The file manager took the call, so neither fallback may have run as well: no dialog of our
    // own and no folder browser.
    QVERIFY(OpenPropertiesDialog() == nullptr);
    QVERIFY(!QFile::exists(QFile::decodeName(Marker("folder"))));
}

void TestShellActions::showItemsFallsBackToTheFolder_data() {
    QTest::addColumn<bool>("sessionBus");
    QTest::newRow("no session bus") << false;
    QTest::newRow("no file manager on the bus") << true;
}

void TestShellActions::showItemsFallsBackToTheFolder() {
    QFETCH(bool, sessionBus);
    const QByteArray path = FilePath("located file.txt");
    QVERIFY(WriteRawFile(path, "hello\n"));

    // No connection was ever made under the name "none", so this object stands for a session
    // without a bus.
    const QDBusConnection bus = sessionBus ? Bus("caller") : QDBusConnection("none");
    QCOMPARE(bus.isConnected(), sessionBus);
    ShellActions::ShowInFileManagerOn(bus, nullptr, path);
    // The file manager, though neither the default nor the first for folders; never this
    // program itself.
    QTRY_COMPARE_WITH_TIMEOUT(ReadFile(QFile::decodeName(Marker("folder"))),
                              QFile::encodeName(fFiles), kLaunchTimeoutMs);
    QVERIFY(!QFile::exists(QFile::decodeName(Marker("quindle"))));
    QVERIFY(!QFile::exists(QFile::decodeName(Marker("search"))));
    QDBusConnection::disconnectFromBus("caller");
}

void TestShellActions::propertiesFallBackToOurDialog_data() {
    // The same two situations lead to the fallback, so the rows are shared.
    showItemsFallsBackToTheFolder_data();
}

void TestShellActions::propertiesFallBackToOurDialog() {
    QFETCH(bool, sessionBus);
    const QByteArray path = FilePath("five bytes.txt");
    QVERIFY(WriteRawFile(path, "hello"));
    // Set explicitly because the mode of a new file depends on the umask; 0640 is read and write
    // for the owner and read for the group, shown as "-rw-r-----".
    QVERIFY(chmod(path.constData(), 0640) == 0);

    const QDBusConnection bus = sessionBus ? Bus("caller") : QDBusConnection("none");
    ShellActions::ShowPropertiesOn(bus, nullptr, path);
    PropertiesDialog* dialog = nullptr;
    // With a bus, the dialog can come only after the call has failed, hence the wait.
    QTRY_VERIFY_WITH_TIMEOUT((dialog = OpenPropertiesDialog()), kLaunchTimeoutMs);
    QCOMPARE(dialog->Value("Name:"), "five bytes.txt");
    QCOMPARE(dialog->Value("Folder:"), fFiles);
    // A size under a kibibyte is its exact count, said once.
    QCOMPARE(dialog->Value("Size:"), "5 bytes");
    QCOMPARE(dialog->Value("Permissions:"), "-rw-r----- (0640)");
    QVERIFY(!dialog->Value("Type:").isEmpty());
    // These values depend on the machine, the user and the moment, so they only have to be
    // present.
    for (const char* row : {"Modified:", "Accessed:", "Changed:", "Owner:", "Group:"}) {
        QVERIFY2(!dialog->Value(row).isEmpty(), row);
    }
    dialog->close();
    // Waits until the dialog is gone, since the next test checks that none is open.
    QTRY_VERIFY(!OpenPropertiesDialog());
    QDBusConnection::disconnectFromBus("caller");
}

void TestShellActions::propertiesOfADeletedFileShowNothing() {
    // Without a bus the fallback runs at once, so its absence can be checked right away.
    ShellActions::ShowPropertiesOn(QDBusConnection("none"), nullptr, FilePath("gone.txt"));
    QVERIFY(!OpenPropertiesDialog());
}

// Written out instead of QTEST_MAIN because the tree and the environment must be ready before
// QApplication is constructed. The locals are destroyed in reverse order, so the tree is removed
// last, after the tests and the application.
int main(int argc, char** argv) {
    THermeticDesktop desktop;
    gDesktop = &desktop;
    QApplication app(argc, argv);
    // As the program names itself, so that it knows its own desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("quindle"));
    TestShellActions test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shell_actions.moc"
