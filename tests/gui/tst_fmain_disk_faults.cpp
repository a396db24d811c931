// The window when the settings cannot be written: at start-up, on Apply and at close.
#include "GuiTestSupport.h"

#include "CommonConsts.h"
#include "gui/fMain.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>

#include <csignal>
#include <optional>
#include <sys/resource.h>

using namespace CommonConsts;

namespace {

// Files written by this process may grow no larger than a few bytes while it lives: a write of
// the settings then fails as on a full disk, while reading them still works. Root is bound by
// it too, unlike by file permissions.
class TFileSizeLimit {
public:
    // Takes over the process-wide limit and signal handler, keeping the old values of both so that
    // the destructor can put them back.
    TFileSizeLimit() {
        getrlimit(RLIMIT_FSIZE, &fOld);
        // A write past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. With
        // the signal ignored the write fails with an error code instead, which the settings code
        // can report.
        fOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = fOld;
        // Lowers the soft limit and leaves the hard one alone: a process without privilege may
        // raise its soft limit again up to the hard one, which the destructor relies on.
        limit.rlim_cur = 32;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back before the handler. In the other order a write by another thread in
    // between could meet the low limit with the default handler and end the test program.
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &fOld);
        std::signal(SIGXFSZ, fOldHandler);
    }
    // A copy would lift the limit in its own destructor while the first object still lives.
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit fOld{};
    void (*fOldHandler)(int) = nullptr;
};

enum class TFault { SettingsFileIsFolder, FileSizeLimit };

// Makes the settings unwritable the given way; the hive file's bytes before the fault.
QByteArray MakeUnwritable(const TSettingsHome& home, TFault fault,
                          std::optional<TFileSizeLimit>& limit) {
    // Read before the fault is set up, because the folder branch removes the file.
    QByteArray before = home.HiveBytes();
    if (fault == TFault::SettingsFileIsFolder) {
        // The result is not checked, since rows without stored values may have no file to remove.
        // mkpath then puts a folder under the file's own name.
        QFile::remove(home.HiveFile());
        QDir().mkpath(home.HiveFile());
    } else {
        // Built inside the caller's optional, so the limit outlives this function and lasts until
        // the caller resets it.
        limit.emplace();
    }
    return before;
}

// A failed check in here returns from this helper alone: the test is marked as failed, but its
// caller goes on.
void CheckUnchanged(const TSettingsHome& home, TFault fault, const QByteArray& before) {
    if (fault == TFault::SettingsFileIsFolder) {
        QVERIFY(QFileInfo(home.HiveFile()).isDir());
    } else {
        QCOMPARE(home.HiveBytes(), before);
    }
}

const QString State0 = QStringLiteral("\"Window State\"=dword:00000000");
// ffffffff is -1 as a signed 32-bit number. With this state stored, start-up goes on to the target
// directory without asking for a height or width.
const QString StateNone = QStringLiteral("\"Window State\"=dword:ffffffff");
const QString Height = QStringLiteral("\"Window Height\"=dword:0000012c");
const QString Target = QStringLiteral("\"Target Directory\"=\"/tmp/\"");
const QString Size1 = QStringLiteral("\"Text File Size Limit\"=dword:00000001");
const QString Hit7 = QStringLiteral("\"Text Hit Limit\"=dword:00000007");

} // namespace

// Needed before addColumn and QFETCH can carry a TFault. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(TFault)

class TestMainDiskFaults : public QObject {
    Q_OBJECT

private slots:
    void startupWithUnstorableDefault_data();
    void startupWithUnstorableDefault();
    void closeWithUnwritableSettings_data();
    void closeWithUnwritableSettings();
    void applyWithUnwritableSettings();
};

// Each size-limit row stores the values that start-up loads before the one meant to fail, so that
// the first missing default is the one that cannot be written. With State0 and Height stored, for
// example, Window Width is the first to fail.
void TestMainDiskFaults::startupWithUnstorableDefault_data() {
    QTest::addColumn<QStringList>("hive");
    QTest::addColumn<TFault>("fault");
    QTest::addColumn<QString>("failingValue"); // empty: the silent path of the settings load
    QTest::addColumn<int>("sizeIndex");
    QTest::addColumn<QString>("hitText");
    QTest::addColumn<QString>("resultText");
    // A field that the settings load did not reach still shows its designed text, which is its own
    // object name.
    const QString hitDesigned = QStringLiteral("eTextHitLimit");
    const QString resultDesigned = QStringLiteral("eResultCountLimit");
    QTest::newRow("settings file is a folder")
        << QStringList() << TFault::SettingsFileIsFolder << QStringLiteral("Window State") << -1
        << hitDesigned << resultDesigned;
    QTest::newRow("window state") << QStringList() << TFault::FileSizeLimit
                                  << QStringLiteral("Window State") << -1 << hitDesigned
                                  << resultDesigned;
    QTest::newRow("window height")
        << QStringList{State0} << TFault::FileSizeLimit << QStringLiteral("Window Height") << -1
        << hitDesigned << resultDesigned;
    QTest::newRow("window width") << QStringList{State0, Height} << TFault::FileSizeLimit
                                  << QStringLiteral("Window Width") << -1 << hitDesigned
                                  << resultDesigned;
    QTest::newRow("target directory") << QStringList{StateNone} << TFault::FileSizeLimit
                                      << QString() << -1 << hitDesigned << resultDesigned;
    QTest::newRow("text file size limit") << QStringList{StateNone, Target} << TFault::FileSizeLimit
                                          << QString() << -1 << hitDesigned << resultDesigned;
    // The size index was read before the failure, so the box shows entry 1, while both limit
    // fields keep their designed texts.
    QTest::newRow("text hit limit")
        << QStringList{StateNone, Target, Size1} << TFault::FileSizeLimit << QString() << 1
        << hitDesigned << resultDesigned;
    QTest::newRow("result count limit")
        << QStringList{StateNone, Target, Size1, Hit7} << TFault::FileSizeLimit << QString() << 1
        << QStringLiteral("7") << resultDesigned;
}

void TestMainDiskFaults::startupWithUnstorableDefault() {
    QFETCH(QStringList, hive);
    QFETCH(TFault, fault);
    QFETCH(QString, failingValue);
    QFETCH(int, sizeIndex);
    QFETCH(QString, hitText);
    QFETCH(QString, resultText);
    TSettingsHome home;
    if (!hive.isEmpty()) {
        home.WriteHive(hive);
    }
    std::optional<TFileSizeLimit> limit;
    const QByteArray before = MakeUnwritable(home, fault, limit);
    // The spy and the answerer must exist before the window, because its constructor is what loads
    // the settings and shows the box.
    QSignalSpy terminate(TApplication::Instance(), &TApplication::terminateRequested);
    TModalAnswerer answerer;
    {
        TMain window;
        // Lifted right after construction: the limit binds every file this process writes, a test
        // log included.
        limit.reset();
        const bool silent = failingValue.isEmpty();
        QCOMPARE(
            answerer.Texts,
            silent ? QStringList()
                   : QStringList{AppExceptionPrefix +
                                 QStringLiteral("Failed to set data for '%1'").arg(failingValue)});
        QCOMPARE(terminate.size(), silent ? 0 : 1);
        // Holds also for the rows that store /tmp/ as the target: a later failure in the load
        // empties the field again.
        QVERIFY(Widget<QLineEdit>(window, "eTargetDirectory")->text().isEmpty());
        QCOMPARE(Widget<QComboBox>(window, "cbTextFileSizeLimit")->currentIndex(), sizeIndex);
        QCOMPARE(Widget<QLineEdit>(window, "eTextHitLimit")->text(), hitText);
        QCOMPARE(Widget<QLineEdit>(window, "eResultCountLimit")->text(), resultText);
        // Placing the progress bar follows the settings load, not the window state.
        QCOMPARE(Widget<QProgressBar>(window, "ProgressBar")->parentWidget() ==
                     Widget<QStatusBar>(window, "StatusBar"),
                 silent);
    }
    CheckUnchanged(home, fault, before);
    // Handles what this row left in the event queue, so that it does not reach the next row.
    QCoreApplication::processEvents();
}

void TestMainDiskFaults::closeWithUnwritableSettings_data() {
    QTest::addColumn<TFault>("fault");
    QTest::newRow("settings file is a folder") << TFault::SettingsFileIsFolder;
    QTest::newRow("no room to write") << TFault::FileSizeLimit;
}

void TestMainDiskFaults::closeWithUnwritableSettings() {
    QFETCH(TFault, fault);
    TSettingsHome home;
    QTemporaryDir chosen;
    TModalAnswerer answerer;
    TMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(chosen.path() + u'/');
    std::optional<TFileSizeLimit> limit;
    // The fault comes after start-up, which could still store its defaults, so the close is the
    // first to meet it.
    const QByteArray before = MakeUnwritable(home, fault, limit);
    QSignalSpy terminate(TApplication::Instance(), &TApplication::terminateRequested);
    Widget<QAction>(window, "aClose")->trigger();
    limit.reset();
    QCOMPARE(answerer.Texts,
             QStringList{AppExceptionPrefix +
                         QStringLiteral("Failed to set data for 'Target Directory'")});
    QCOMPARE(answerer.Icons.value(0), QMessageBox::Critical);
    QCOMPARE(terminate.size(), 1);
    // The writes after the failing one were skipped: the old file is whole and unchanged.
    CheckUnchanged(home, fault, before);
    QCoreApplication::processEvents();
}

void TestMainDiskFaults::applyWithUnwritableSettings() {
    TSettingsHome home;
    TModalAnswerer answerer;
    TMain window;
    // A valid number gets past the check for values greater than 0, so that Apply reaches its
    // writes.
    Widget<QLineEdit>(window, "eTextHitLimit")->setText(QStringLiteral("12"));
    std::optional<TFileSizeLimit> limit;
    const QByteArray before = MakeUnwritable(home, TFault::FileSizeLimit, limit);
    QSignalSpy terminate(TApplication::Instance(), &TApplication::terminateRequested);
    Widget<QAction>(window, "aApplyOptions")->trigger();
    limit.reset();
    // The size limit is named although the hit limit was edited, because Apply writes the size
    // first.
    QCOMPARE(answerer.Texts,
             QStringList{AppExceptionPrefix +
                         QStringLiteral("Failed to set data for 'Text File Size Limit'")});
    QCOMPARE(terminate.size(), 1);
    QCOMPARE(home.HiveBytes(), before);
    QCoreApplication::processEvents();
}

QUINDLE_GUI_TEST_MAIN(TestMainDiskFaults)
#include "tst_fmain_disk_faults.moc"
