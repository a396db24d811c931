// How the program ends: a fatal error saves nothing, however the window is closed after it; a
// request to end from the system saves once, stops the search and ends every event loop.
#include "GuiTestSupport.h"

#include "CommonConsts.h"
#include "engine/report/SearchMessages.h"
#include "gui/fMain.h"
#include "platform/Messages.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalSpy>

#include <csignal>
#include <functional>
#include <sys/file.h>
#include <unistd.h>

using namespace CommonConsts;

namespace {

constexpr int Deadline = 20000;

const QString StaleTarget = QStringLiteral("\"Target Directory\"=\"/stale/\"");
const QStringList StaleHive{StaleTarget, QStringLiteral("\"Window State\"=dword:00000002"),
                            QStringLiteral("\"Window Height\"=dword:00000064"),
                            QStringLiteral("\"Window Width\"=dword:00000064")};

QAction* Action(TMain& window, const char* name) {
    return window.findChild<QAction*>(QString::fromLatin1(name));
}

QLineEdit* Edit(TMain& window, const char* name) {
    return window.findChild<QLineEdit*>(QString::fromLatin1(name));
}

void ShowWithTarget(TMain& window, const QString& target) {
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(850, 400 + window.menuBar()->height());
    Edit(window, "eTargetDirectory")->setText(target);
}

// What the window stores when it closes in the normal state of ShowWithTarget.
void CheckSavedAsClosed(const QString& target) {
    QCOMPARE(StoredString(TargetDirectoryValue), std::optional<std::string>(target.toStdString()));
    QCOMPARE(StoredInteger(WindowStateValue), std::optional<std::int32_t>(0));
    QCOMPARE(StoredInteger(WindowHeightValue), std::optional<std::int32_t>(400));
    QCOMPARE(StoredInteger(WindowWidthValue), std::optional<std::int32_t>(850));
}

// Runs the application's own message loop, as the program does, with the given work queued
// first; gives the loop's exit code, or -1 when the loop did not end in time.
int RunLoop(const std::function<void()>& work) {
    QTimer::singleShot(0, qApp, work);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(Deadline);
    return TApplication::exec();
}

void RequestEnd() {
    emit TApplication::Instance()->endRequested();
}

void FillFolder(const QString& root, int files) {
    for (int i = 0; i < files; ++i) {
        const QString path = root + QStringLiteral("/d%1/f%2.txt").arg(i % 50).arg(i);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x\n");
    }
}

} // namespace

class TestMainEnding : public QObject {
    Q_OBJECT

private slots:
    void fatalEndSavesNothing_data();
    void fatalEndSavesNothing();
    void endRequestSavesOnceAndEndsLoop();
    void endRequestClosesOpenModalBox();
    void endRequestDuringSearchStopsWorker();
    void closeDuringASlowPatternEndsPromptly();
    void endRequestWhileFailedSaveBoxIsOpen();
    void endRequestWithUnwritableSettings_data();
    void endRequestWithUnwritableSettings();
    void endSignalSavesAsACloseDoes_data();
    void endSignalSavesAsACloseDoes();
};

void TestMainEnding::fatalEndSavesNothing_data() {
    QTest::addColumn<bool>("searchError");
    QTest::newRow("error in a handler") << false;
    QTest::newRow("search error") << true;
}

// After the first fatal box the program is on its way out: the close that the end of the loop
// brings, a second fatal error and a request from the system all leave the file as it is.
void TestMainEnding::fatalEndSavesNothing() {
    QFETCH(bool, searchError);
    TSettingsHome home;
    QTemporaryDir target;
    home.WriteHive(StaleHive);
    TModalAnswerer answerer;
    QSignalSpy terminate(TApplication::Instance(), &TApplication::terminateRequested);
    TMain window;
    ShowWithTarget(window, target.path() + u'/');
    // Every value a search start reads is there, so that the start itself stores nothing.
    home.WriteHive(StaleHive +
                   QStringList{QStringLiteral("\"Text File Size Limit\"=dword:00000003"),
                               QStringLiteral("\"Result Count Limit\"=\"many\"")});
    const QByteArray before = home.HiveBytes();
    const platform::UINT searchErrorMessage = engine::SearchMessages().Error;
    if (searchError) {
        platform::PostMessage(window.Handle(), searchErrorMessage, 0, 0);
    } else {
        Action(window, "aSearch")->trigger();
    }
    QTRY_COMPARE_WITH_TIMEOUT(terminate.size(), 1, Deadline);
    // Two more fatal errors: a search error, then a completion whose read of the limit fails.
    // The completion's status text shows that both were handled.
    platform::PostMessage(window.Handle(), searchErrorMessage, 0, 0);
    platform::PostMessage(window.Handle(), engine::SearchMessages().Completed, 0, 0);
    auto* status = window.findChild<QLabel*>(QStringLiteral("StatusPanel1"));
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("Found 0 file(s)."), Deadline);
    // The quit request ends the loop by closing every window, and the system asks to end after.
    QCOMPARE(RunLoop([] { QCoreApplication::quit(); }), 0);
    QVERIFY(!window.isVisible());
    QCOMPARE(RunLoop(RequestEnd), 0);
    QCOMPARE(answerer.Texts.size(), 1);
    QCOMPARE(answerer.Texts[0].startsWith(AppExceptionPrefix), !searchError);
    QCOMPARE(terminate.size(), 1);
    QCOMPARE(home.HiveBytes(), before);
    QCoreApplication::processEvents();
}

// The request saves what a close saves, ends the loop with status 0, and a later close or
// request writes nothing more: the file made unreadable afterwards stays as it was, unreported.
void TestMainEnding::endRequestSavesOnceAndEndsLoop() {
    TSettingsHome home;
    QTemporaryDir target;
    home.WriteHive(StaleHive);
    TModalAnswerer answerer;
    TMain window;
    ShowWithTarget(window, target.path() + u'/');
    QCOMPARE(RunLoop(RequestEnd), 0);
    CheckSavedAsClosed(target.path() + u'/');
    QFile hive(home.HiveFile());
    QVERIFY(hive.open(QIODevice::WriteOnly | QIODevice::Truncate));
    hive.write("not a settings file\n");
    hive.close();
    QCOMPARE(RunLoop(RequestEnd), 0);
    window.close();
    QCOMPARE(home.HiveBytes(), QByteArray("not a settings file\n"));
    QVERIFY(answerer.Texts.isEmpty());
}

// A request while a modal box waits for the user ends the box's loop and the program's.
void TestMainEnding::endRequestClosesOpenModalBox() {
    TSettingsHome home;
    home.WriteHive(StaleHive);
    TMain window;
    ShowWithTarget(window, QStringLiteral("/no/such/folder/"));
    TModalAnswerer watcher([](QMessageBox&) { RequestEnd(); }, TModalAnswerer::EAnswer::Leave);
    QCOMPARE(RunLoop([&window] { Action(window, "aSearch")->trigger(); }), 0);
    QCOMPARE(watcher.Texts, QStringList{QStringLiteral("Please select a valid target directory")});
    CheckSavedAsClosed(QStringLiteral("/no/such/folder/"));
}

void TestMainEnding::endRequestDuringSearchStopsWorker() {
    TSettingsHome home;
    QTemporaryDir target;
    FillFolder(target.path(), 2000);
    TMain window;
    ShowWithTarget(window, target.path() + u'/');
    Action(window, "aSearch")->trigger();
    QVERIFY(window.SearchThread() != nullptr);
    QCOMPARE(RunLoop(RequestEnd), 0);
    // Stopped and joined by the request, not left to the end of the process.
    QCOMPARE(window.SearchThread(), nullptr);
    CheckSavedAsClosed(target.path() + u'/');
}

namespace {

// True while some descriptor of this process is open on path.
bool FileIsOpen(const QString& path) {
    const QString target = QFileInfo(path).canonicalFilePath();
    for (const QFileInfo& fd :
         QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System)) {
        if (fd.symLinkTarget() == target) {
            return true;
        }
    }
    return false;
}

} // namespace

// A regular expression that takes long over each line of a small file (minutes for the whole
// file): closing the window while a reader matches it stops the search within a line, so the
// window does not hang.
void TestMainEnding::closeDuringASlowPatternEndsPromptly() {
    TSettingsHome home;
    QTemporaryDir target;
    const QString slow = target.filePath(QStringLiteral("slow.txt"));
    // Milliseconds a line, just within the work one line may take: the whole file takes a minute.
    WriteFile(slow, (QByteArray(27, 'a') + "b\n").repeated(10000));
    TMain window;
    ShowWithTarget(window, target.path() + u'/');
    Action(window, "aTextMode2")->trigger();
    Edit(window, "eText")->setText(QStringLiteral("(?:a|aa)+$"));
    Action(window, "aSearch")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(FileIsOpen(slow), Deadline);
    QElapsedTimer elapsed;
    elapsed.start();
    window.close();
    QVERIFY2(elapsed.elapsed() < 10000, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(window.SearchThread(), nullptr);
}

// The close-time write fails and its fatal box is open when the system asks the program to end:
// the request adds no saving and no box, and the failed write left the file whole.
void TestMainEnding::endRequestWhileFailedSaveBoxIsOpen() {
    TSettingsHome home;
    home.WriteHive(StaleHive);
    TMain window;
    ShowWithTarget(window, QStringLiteral("/chosen/"));
    QFile hive(home.HiveFile());
    QVERIFY(hive.open(QIODevice::WriteOnly | QIODevice::Truncate));
    hive.write("not a settings file\n");
    hive.close();
    QSignalSpy terminate(TApplication::Instance(), &TApplication::terminateRequested);
    TModalAnswerer watcher([](QMessageBox&) { RequestEnd(); }, TModalAnswerer::EAnswer::Leave);
    QCOMPARE(RunLoop([&window] { window.close(); }), 0);
    QCOMPARE(watcher.Texts.size(), 1);
    QVERIFY2(watcher.Texts[0].startsWith(AppExceptionPrefix), qPrintable(watcher.Texts[0]));
    QCOMPARE(terminate.size(), 1);
    QCOMPARE(home.HiveBytes(), QByteArray("not a settings file\n"));
    QCoreApplication::processEvents();
}

void TestMainEnding::endRequestWithUnwritableSettings_data() {
    QTest::addColumn<bool>("lockHeld");
    QTest::newRow("settings file replaced by a folder") << false;
    QTest::newRow("lock held by another program") << true;
}

// At log-out nobody answers a box: a failed save at the system's request ends the loop with a
// failure status and shows nothing, and a lock that another program keeps is waited for only
// for a while.
void TestMainEnding::endRequestWithUnwritableSettings() {
    QFETCH(bool, lockHeld);
    TSettingsHome home;
    home.WriteHive(StaleHive);
    TMain window;
    ShowWithTarget(window, QStringLiteral("/chosen/"));
    const QByteArray before = home.HiveBytes();
    QFile lockFile(home.HiveFile() + QStringLiteral(".lock"));
    if (lockHeld) {
        // A lock of its own open file, which conflicts with the program's as another process's.
        QVERIFY(lockFile.open(QIODevice::ReadWrite));
        QCOMPARE(flock(lockFile.handle(), LOCK_EX | LOCK_NB), 0);
    } else {
        QVERIFY(QFile::remove(home.HiveFile()));
        QVERIFY(QDir().mkdir(home.HiveFile()));
    }
    TModalAnswerer watcher([](QMessageBox& box) { box.close(); }, TModalAnswerer::EAnswer::Leave);
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(RunLoop(RequestEnd), 1);
    QVERIFY2(elapsed.elapsed() < 10000, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(watcher.Texts, QStringList());
    if (lockHeld) {
        QCOMPARE(home.HiveBytes(), before);
    } else {
        QVERIFY(QFileInfo(home.HiveFile()).isDir());
    }
    window.close();
    QCOMPARE(watcher.Texts, QStringList());
}

void TestMainEnding::endSignalSavesAsACloseDoes_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
}

// The program's own handler: a signal sent to the process, which any of its threads may take,
// saves what a close saves and ends the loop with status 0, asking nothing.
void TestMainEnding::endSignalSavesAsACloseDoes() {
    QFETCH(int, signalNumber);
    TApplication::Instance()->HandleEndSignals();
    TSettingsHome home;
    QTemporaryDir target;
    home.WriteHive(StaleHive);
    TModalAnswerer answerer;
    TMain window;
    ShowWithTarget(window, target.path() + u'/');
    QCOMPARE(RunLoop([signalNumber] { ::kill(::getpid(), signalNumber); }), 0);
    CheckSavedAsClosed(target.path() + u'/');
    QVERIFY(answerer.Texts.isEmpty());
}

QUINDLE_GUI_TEST_MAIN(TestMainEnding)
#include "tst_fmain_ending.moc"
