// Start-up, close, the style catalogue, the options page and the folder choice.
#include "GuiTestSupport.h"

#include "CommonConsts.h"
#include "gui/StyleManager.h"
#include "gui/fMain.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>

#include <sys/inotify.h>
#include <unistd.h>

using namespace CommonConsts;

namespace {

// Marks a field that the test leaves as start-up filled it. An empty string could not serve, since
// an empty hit limit is itself a case.
const QString Keep = QStringLiteral("<keep>");

// The menu bar is part of the window's height but not of the stored one, so sizes are compared
// without it.
int ClientHeightOf(const TMain& window) {
    return window.height() - window.menuBar()->height();
}

} // namespace

class TestMainLifecycle : public QObject {
    Q_OBJECT

private slots:
    void styleCatalogue();
    void firstRunStoresDefaults();
    void restoresWindowState_data();
    void restoresWindowState();
    void closeStoresState_data();
    void closeStoresState();
    void narrowWindowKeepsTheListWidth_data();
    void narrowWindowKeepsTheListWidth();
    void closeReplacesTheFileOnce_data();
    void closeReplacesTheFileOnce();
    void windowStateOfWrongTypeEndsStartup();
    void hitLimitOfWrongTypeEmptiesTargetSilently();
    void handlerErrorReachesAppException();
    void applyOptions_data();
    void applyOptions();
    void typedLimits_data();
    void typedLimits();
    void menusRunTheirActions();
    void designedForm();
    void selectTarget_data();
    void selectTarget();
    void addFolderJoinsItToTheField();
};

// The style sheet belongs to the whole application, so the order of the steps matters: a real
// style, a missing one that must leave the first in force, then Plain, which clears the sheet
// again for the tests that follow.
void TestMainLifecycle::styleCatalogue() {
    QVERIFY(TStyleManager::TrySetStyle(QStringLiteral("Smokey Quartz Kamri")));
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("QMessageBox")));
    TModalAnswerer answerer;
    QVERIFY(!TStyleManager::TrySetStyle(QStringLiteral("Missing Style")));
    QCOMPARE(answerer.Texts, QStringList{QStringLiteral("Style 'Missing Style' not found")});
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("QMessageBox")));
    QVERIFY(TStyleManager::TrySetStyle(QStringLiteral("Plain")));
    QVERIFY(qApp->styleSheet().isEmpty());
}

void TestMainLifecycle::firstRunStoresDefaults() {
    TSettingsHome home;
    // Made before the window, whose constructor picks this folder as the default target and adds
    // the closing slash.
    QVERIFY(QDir(home.Home()).mkpath(QStringLiteral("Documents")));
    TModalAnswerer answerer;
    TMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(Widget<QLineEdit>(window, "eTargetDirectory")->text(),
             home.Home() + QStringLiteral("/Documents/"));
    QCOMPARE(Widget<QComboBox>(window, "cbTextFileSizeLimit")->currentText(),
             QStringLiteral("30 MB"));
    QCOMPARE(Widget<QLineEdit>(window, "eTextHitLimit")->text(), QStringLiteral("250"));
    QCOMPARE(Widget<QLineEdit>(window, "eResultCountLimit")->text(), QStringLiteral("4096"));
    // The designed size, 859 by 448 without the menu bar, applies as long as no size is stored.
    QCOMPARE(window.width(), 859);
    QCOMPARE(ClientHeightOf(window), 448);
    QCOMPARE(Widget<QProgressBar>(window, "ProgressBar")->parentWidget(),
             Widget<QStatusBar>(window, "StatusBar"));
    QCOMPARE(Widget<QProgressBar>(window, "ProgressBar")->geometry(), QRect(2, 2, 200, 15));
    // -1 is what a first start stores for the state. It keeps later starts from asking for a
    // height and width, which is why those two are still absent below.
    QCOMPARE(StoredInteger(WindowStateValue), std::optional<std::int32_t>(-1));
    QCOMPARE(
        StoredString(TargetDirectoryValue),
        std::optional<std::string>((home.Home() + QStringLiteral("/Documents/")).toStdString()));
    // The stored value is the index in the list, not a size: entry 3 of 1, 10, 20, 30 MB is the 30
    // MB shown above.
    QCOMPARE(StoredInteger(TextFileSizeLimitValue), std::optional<std::int32_t>(3));
    QCOMPARE(StoredInteger(TextHitLimitValue), std::optional<std::int32_t>(250));
    QCOMPARE(StoredInteger(ResultCountLimitValue), std::optional<std::int32_t>(4096));
    QVERIFY(!IsStored(WindowHeightValue));
    QVERIFY(!IsStored(WindowWidthValue));
    QVERIFY(answerer.Texts.isEmpty());
}

void TestMainLifecycle::restoresWindowState_data() {
    QTest::addColumn<QStringList>("hive");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<QSize>("clientSize");
    // The numbers are hexadecimal: 12c is 300 and 2bc is 700. The hive names the height first,
    // while QSize takes the width first.
    QTest::newRow("normal with size")
        << QStringList{QStringLiteral("\"Window State\"=dword:00000000"),
                       QStringLiteral("\"Window Height\"=dword:0000012c"),
                       QStringLiteral("\"Window Width\"=dword:000002bc")}
        << false << QSize(700, 300);
    // State 2 is maximized. The size in this row is not compared, because the test checks sizes of
    // windows that are not maximized.
    QTest::newRow("maximized ignores size")
        << QStringList{QStringLiteral("\"Window State\"=dword:00000002"),
                       QStringLiteral("\"Window Height\"=dword:0000012c")}
        << true << QSize(859, 448);
    // State 1 is minimized. A program that started minimized would seem not to have started, so
    // the window opens in the normal state at its designed size.
    QTest::newRow("minimized is never restored")
        << QStringList{QStringLiteral("\"Window State\"=dword:00000001")} << false
        << QSize(859, 448);
    // An empty size stands for the screen's available area, or the designed size where that is
    // larger.
    QTest::newRow("size beyond the screen is cut to it")
        << QStringList{QStringLiteral("\"Window State\"=dword:00000000"),
                       QStringLiteral("\"Window Height\"=dword:00100000"),
                       QStringLiteral("\"Window Width\"=dword:00100000")}
        << false << QSize();
}

void TestMainLifecycle::restoresWindowState() {
    QFETCH(QStringList, hive);
    QFETCH(bool, maximized);
    QFETCH(QSize, clientSize);
    TSettingsHome home;
    home.WriteHive(hive);
    TMain window;
    // Read before show, as the constructor has already applied the stored state.
    QCOMPARE(window.isMaximized(), maximized);
    if (!maximized) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The designed size is the lower bound on a small screen. With 800 by 600 available and a
        // menu bar 20 high, the expected size is 859 by 580: the width comes from the design, the
        // height from the screen.
        const QSize available = window.screen()->availableGeometry().size();
        // No narrower than the least width that shows every control of the pages.
        QCOMPARE(
            QSize(window.width(), ClientHeightOf(window)),
            clientSize.isValid()
                ? QSize(std::max(clientSize.width(), window.minimumWidth()), clientSize.height())
                : QSize(std::max(available.width(), 859),
                        std::max(available.height() - window.menuBar()->height(), 448)));
    }
}

// Maximized is stored as 2 and minimized as 0, so that the next start shows a normal window.
// Neither of the two replaces the stored size, which stays at 700 by 300.
void TestMainLifecycle::closeStoresState_data() {
    QTest::addColumn<Qt::WindowState>("state");
    QTest::addColumn<int>("storedState");
    QTest::addColumn<QSize>("storedClient");
    QTest::newRow("normal") << Qt::WindowNoState << 0 << QSize(850, 420);
    QTest::newRow("maximized") << Qt::WindowMaximized << 2 << QSize(700, 300);
    QTest::newRow("minimized") << Qt::WindowMinimized << 0 << QSize(700, 300);
}

void TestMainLifecycle::closeStoresState() {
    QFETCH(Qt::WindowState, state);
    QFETCH(int, storedState);
    QFETCH(QSize, storedClient);
    TSettingsHome home;
    // This size differs from the one set by the resize below, so the stored numbers tell whether
    // the close wrote the size or left it alone.
    home.WriteHive({QStringLiteral("\"Window State\"=dword:00000000"),
                    QStringLiteral("\"Window Height\"=dword:0000012c"),
                    QStringLiteral("\"Window Width\"=dword:000002bc")});
    TMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Adding the menu bar's height makes the client part exactly 420 high, the number expected in
    // the normal row.
    window.resize(850, 420 + window.menuBar()->height());
    // Set after the resize, so that the maximized and minimized rows have a changed normal size
    // which the close must leave unsaved.
    window.setWindowState(state);
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(QStringLiteral("/chosen/folder/"));
    Widget<QAction>(window, "aClose")->trigger();
    QVERIFY(!window.isVisible());
    QCOMPARE(StoredString(TargetDirectoryValue), std::optional<std::string>("/chosen/folder/"));
    QCOMPARE(StoredInteger(WindowStateValue), std::optional<std::int32_t>(storedState));
    QCOMPARE(StoredInteger(WindowHeightValue), std::optional<std::int32_t>(storedClient.height()));
    QCOMPARE(StoredInteger(WindowWidthValue), std::optional<std::int32_t>(storedClient.width()));
}

// Width 0 stands for the window's minimum width, which is not known until the window has been
// built.
void TestMainLifecycle::narrowWindowKeepsTheListWidth_data() {
    QTest::addColumn<int>("clientWidth");
    QTest::newRow("designed") << 859;
    // As narrow as the window goes: the width its pages' controls need.
    QTest::newRow("narrowest") << 0;
}

// The design gives the results list its width and the preview the rest.
void TestMainLifecycle::narrowWindowKeepsTheListWidth() {
    QFETCH(int, clientWidth);
    TSettingsHome home;
    TMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (clientWidth == 0) {
        clientWidth = window.minimumWidth();
        // Guards the case itself: a minimum at or below 507 would leave the list no room, and one
        // of 859 or more would be no narrower than the first row.
        QVERIFY(clientWidth > 507 && clientWidth < 859);
    }
    window.resize(clientWidth, window.height());
    // The resize and the layout that follows may take effect later through the event loop, so both
    // widths are waited for.
    QTRY_COMPARE(window.width(), clientWidth);
    QTRY_COMPARE(Widget<QWidget>(window, "lvResults")->width(), 507);
    // The preview gets what the list and the 3 pixels between them leave: 859 - 507 - 3 = 349 in
    // the designed row.
    QCOMPARE(Widget<QWidget>(window, "pnlPreview")->width(), clientWidth - 507 - 3);
}

void TestMainLifecycle::closeReplacesTheFileOnce_data() {
    // Shares the rows for the three window states. The columns with expected values stay unread
    // here, as the test fetches the state alone.
    closeStoresState_data();
}

// Two windows closed at once must never leave one's folder beside the other's size: the close
// stores all its values in one replacement of the file, which another writer cannot split.
void TestMainLifecycle::closeReplacesTheFileOnce() {
    QFETCH(Qt::WindowState, state);
    TSettingsHome home;
    home.WriteHive({QStringLiteral("\"Window State\"=dword:00000000")});
    TMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.setWindowState(state);
    // Opened once the window is up, so that files replaced during start-up are not counted.
    // Non-blocking, because the read loop below has to end when no event is left.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    // The folder is watched and not the file: a rename puts a new file under the name, while a
    // watch on the old file would stay with the old one.
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(QFileInfo(home.HiveFile()).path()),
                              IN_MOVED_FROM | IN_MOVED_TO) >= 0);
    Widget<QAction>(window, "aClose")->trigger();
    QVERIFY(!window.isVisible());
    int replacements = 0;
    // The bytes are read in place as inotify_event, so the buffer needs that type's alignment.
    alignas(inotify_event) char buffer[4096];
    // The kernel hands out whole events, several in one read if they fit. The loop ends when read
    // gives -1 for an empty queue.
    for (ssize_t size = 0; (size = read(watch, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < size;) {
            // The name is present when len is above 0, and it is padded with null bytes, which
            // lets qstrcmp read it as a plain string.
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Each temporary file's move away keeps the kernel from merging the moves onto it.
            replacements += (event->mask & IN_MOVED_TO) != 0 && event->len > 0 &&
                            qstrcmp(event->name, "registry.reg") == 0;
            // Events differ in length, so the step is the header plus the name field. With a
            // header of 16 bytes and registry.reg padded to 16, the next event starts 32 bytes on.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    close(watch);
    // Saving the values one by one would count several moves onto the file here.
    QCOMPARE(replacements, 1);
}

// The stored state is text where a number is expected. The first value read at start-up fails
// loudly, unlike a bad hit limit, which the load passes over in silence.
void TestMainLifecycle::windowStateOfWrongTypeEndsStartup() {
    TSettingsHome home;
    home.WriteHive({QStringLiteral("\"Window State\"=\"normal\"")});
    const QByteArray before = home.HiveBytes();
    // Spy and answerer come before the window, since the box and the request to terminate both
    // arise inside its constructor.
    QSignalSpy terminate(TApplication::Instance(), &TApplication::terminateRequested);
    TModalAnswerer answerer;
    {
        TMain window;
        QCOMPARE(answerer.Texts.size(), 1);
        QVERIFY2(answerer.Texts[0].startsWith(AppExceptionPrefix), qPrintable(answerer.Texts[0]));
        QVERIFY(answerer.Texts[0].contains(QStringLiteral("Window State")));
        QCOMPARE(answerer.Icons[0], QMessageBox::Critical);
        QCOMPARE(terminate.size(), 1);
        // The rest of the creation was skipped: no settings loaded, nothing stored.
        QCOMPARE(Widget<QLineEdit>(window, "eTextHitLimit")->text(),
                 QStringLiteral("eTextHitLimit"));
        QVERIFY(Widget<QProgressBar>(window, "ProgressBar")->parentWidget() !=
                Widget<QStatusBar>(window, "StatusBar"));
        // The quit request made before the message loop runs ends the loop as soon as it starts.
        QTimer guard;
        // Without this guard a lost quit request would leave exec running for good. After 20
        // seconds the guard ends the loop with 1.
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(20000);
        // 0 comes from the quit request, 1 from the guard, so the exit code tells which of them
        // ended the loop.
        QCOMPARE(TApplication::exec(), 0);
    }
    // Compared after the window is gone, so a write during its destruction would show too.
    QCOMPARE(home.HiveBytes(), before);
}

// The load runs through target, size, hit limit and result limit, and stops at the text found for
// the hit limit. The size already read stays, the two limits keep their designed texts, and the
// target is emptied although it was read well.
void TestMainLifecycle::hitLimitOfWrongTypeEmptiesTargetSilently() {
    TSettingsHome home;
    home.WriteHive({QStringLiteral("\"Target Directory\"=\"/tmp/\""),
                    QStringLiteral("\"Text File Size Limit\"=dword:00000001"),
                    QStringLiteral("\"Text Hit Limit\"=\"many\"")});
    TModalAnswerer answerer;
    QSignalSpy terminate(TApplication::Instance(), &TApplication::terminateRequested);
    TMain window;
    QVERIFY(Widget<QLineEdit>(window, "eTargetDirectory")->text().isEmpty());
    QCOMPARE(Widget<QComboBox>(window, "cbTextFileSizeLimit")->currentIndex(), 1);
    QCOMPARE(Widget<QLineEdit>(window, "eTextHitLimit")->text(), QStringLiteral("eTextHitLimit"));
    QCOMPARE(Widget<QLineEdit>(window, "eResultCountLimit")->text(),
             QStringLiteral("eResultCountLimit"));
    // The progress bar in its place shows that creation went on after the failed load, in contrast
    // to a failure of the window state.
    QCOMPARE(Widget<QProgressBar>(window, "ProgressBar")->parentWidget(),
             Widget<QStatusBar>(window, "StatusBar"));
    QVERIFY(answerer.Texts.isEmpty());
    QCOMPARE(terminate.size(), 0);
}

void TestMainLifecycle::handlerErrorReachesAppException() {
    TSettingsHome home;
    QTemporaryDir target;
    TMain window;
    // A real folder, so that the search gets past its check of the target and reaches the reading
    // of the limit.
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(target.path());
    // Written after the window was built: start-up read good values, and the bad one is first met
    // when the search starts.
    home.WriteHive({QStringLiteral("\"Result Count Limit\"=\"lots\"")});
    QSignalSpy terminate(TApplication::Instance(), &TApplication::terminateRequested);
    TModalAnswerer answerer;
    Widget<QAction>(window, "aSearch")->trigger();
    QCOMPARE(answerer.Texts.size(), 1);
    QVERIFY2(answerer.Texts[0].startsWith(AppExceptionPrefix), qPrintable(answerer.Texts[0]));
    QVERIFY(answerer.Texts[0].contains(QStringLiteral("Result Count Limit")));
    QCOMPARE(terminate.size(), 1);
    // The limit is read before the search thread is made, so the failure leaves no thread behind.
    QCOMPARE(window.SearchThread(), nullptr);
    // Clears the events left by the fatal error before the next test starts.
    QCoreApplication::processEvents();
}

void TestMainLifecycle::applyOptions_data() {
    QTest::addColumn<QStringList>("hive");
    QTest::addColumn<QString>("resultText"); // "<keep>": what start-up placed
    QTest::addColumn<QString>("hitText");
    QTest::addColumn<bool>("rejected");
    QTest::addColumn<QList<int>>("stored"); // size index, hit limit, result limit

    const QStringList none;
    QTest::newRow("result limit 0")
        << none << QStringLiteral("0") << QStringLiteral("5") << true << QList<int>{};
    QTest::newRow("empty hit limit")
        << none << QStringLiteral("4096") << QStringLiteral("") << true << QList<int>{};
    QTest::newRow("leading zeros") << none << QStringLiteral("4096") << QStringLiteral("0012")
                                   << false << QList<int>{3, 12, 4096};
    QTest::newRow("largest typed") << none << QStringLiteral("9999") << QStringLiteral("999")
                                   << false << QList<int>{3, 999, 9999};
    // Index 9 lies beyond the six entries, so nothing is selected. Apply accepts that and stores
    // the box's -1, with the default limits 250 and 4096 beside it.
    QTest::newRow("no size selected")
        << QStringList{QStringLiteral("\"Text File Size Limit\"=dword:00000009")} << Keep << Keep
        << false << QList<int>{-1, 250, 4096};
    // Hexadecimal 186a0 is 100000, longer than the four digits a user can type. A value placed by
    // the program is neither cut nor refused.
    QTest::newRow("long limit placed at start-up")
        << QStringList{QStringLiteral("\"Result Count Limit\"=dword:000186a0")} << Keep << Keep
        << false << QList<int>{3, 250, 100000};
    // A hit limit of the wrong type stops the load, so both fields hold their designed texts.
    // These are no numbers, and Apply rejects them.
    QTest::newRow("designed texts") << QStringList{QStringLiteral("\"Text Hit Limit\"=\"x\"")}
                                    << Keep << Keep << true << QList<int>{};
    // Text that is not plain decimal digits, whatever a lenient parser would make of it.
    const struct {
        const char* Name;
        const char* Result;
        const char* Hit;
    } notNumbers[] = {{"leading space", " 5", "5"},
                      {"trailing space", "5", "5 "},
                      {"space inside", "4 096", "5"},
                      {"only spaces", "   ", "5"},
                      {"minus sign", "-5", "5"},
                      {"minus sign on the hit limit", "5", "-5"},
                      {"20 digits", "12345678901234567890", "5"},
                      {"past 32 bits", "4294967301", "5"},
                      {"hexadecimal", "0x10", "5"}};
    // Both fields are covered, and one bad field is enough for a rejection. The value past 32 bits
    // is 4294967296 + 5, which would turn into a valid 5 if it were cut to 32 bits.
    for (const auto& row : notNumbers) {
        QTest::newRow(row.Name) << none << QString::fromLatin1(row.Result)
                                << QString::fromLatin1(row.Hit) << true << QList<int>{};
    }
    // A leading plus is accepted, unlike a minus. The stored list holds size, hit limit and result
    // limit in this order, so +7 comes before +5.
    QTest::newRow("plus sign") << none << QStringLiteral("+5") << QStringLiteral("+7") << false
                               << QList<int>{3, 7, 5};
}

void TestMainLifecycle::applyOptions() {
    QFETCH(QStringList, hive);
    QFETCH(QString, resultText);
    QFETCH(QString, hitText);
    QFETCH(bool, rejected);
    QFETCH(QList<int>, stored);
    TSettingsHome home;
    home.WriteHive(hive);
    TMain window;
    // setText places text that typing would refuse, such as letters or spaces, and so brings it
    // before the check made by Apply.
    if (resultText != Keep) {
        Widget<QLineEdit>(window, "eResultCountLimit")->setText(resultText);
    }
    if (hitText != Keep) {
        Widget<QLineEdit>(window, "eTextHitLimit")->setText(hitText);
    }
    // Taken after start-up, which stores missing defaults itself. A later difference can then come
    // from Apply alone.
    const QByteArray before = home.HiveBytes();
    TModalAnswerer answerer;
    Widget<QAction>(window, "aApplyOptions")->trigger();
    if (rejected) {
        QCOMPARE(answerer.Texts,
                 QStringList{QStringLiteral("Please enter a value greater than 0")});
        QCOMPARE(answerer.Icons[0], QMessageBox::Critical);
        QCOMPARE(home.HiveBytes(), before);
        // The rejected rows have an empty list of stored values, so the lookups below must not be
        // reached.
        return;
    }
    QVERIFY(answerer.Texts.isEmpty());
    QCOMPARE(StoredInteger(TextFileSizeLimitValue), std::optional<std::int32_t>(stored[0]));
    QCOMPARE(StoredInteger(TextHitLimitValue), std::optional<std::int32_t>(stored[1]));
    QCOMPARE(StoredInteger(ResultCountLimitValue), std::optional<std::int32_t>(stored[2]));
}

void TestMainLifecycle::typedLimits_data() {
    QTest::addColumn<bool>("resultField");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("pasted"); // from the context menu's Paste, not typed
    // The letter is dropped and typing goes on: 1, 2, 3 and 4 fill the field, and 5 and 6 are
    // refused.
    QTest::newRow("result digits stop at 4") << true << QString() << "12a3456"
                                             << "1234" << false;
    QTest::newRow("hit digits stop at 3") << false << QString() << "5x678"
                                          << "567" << false;
    // The text already has six digits, more than the four allowed for typing. The new digit is
    // refused, but the old text is not cut.
    QTest::newRow("placed text stays whole") << true << "100000"
                                             << "7"
                                             << "100000" << false;
    QTest::newRow("placed designed text can be shortened") << false << "eTextHitLimit"
                                                           << ""
                                                           << "eTextHitLimit" << false;
    QTest::newRow("pasted digits") << true << "1"
                                   << "23"
                                   << "123" << true;
    QTest::newRow("pasted letters refused") << true << "7"
                                            << "ab"
                                            << "7" << true;
    // The result would be 7123, one digit too many. The whole paste is refused; it is not
    // shortened to 712.
    QTest::newRow("pasted digits past the limit refused") << false << "7"
                                                          << "123"
                                                          << "7" << true;
}

void TestMainLifecycle::typedLimits() {
    QFETCH(bool, resultField);
    QFETCH(QString, initial);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(bool, pasted);
    TSettingsHome home;
    TMain window;
    QLineEdit* edit = resultField ? Widget<QLineEdit>(window, "eResultCountLimit")
                                  : Widget<QLineEdit>(window, "eTextHitLimit");
    edit->setText(initial);
    // New text has to join at the end: pasting 23 after 1 gives the expected 123.
    edit->setCursorPosition(static_cast<int>(edit->text().size()));
    if (pasted) {
        QGuiApplication::clipboard()->setText(typed);
        QAction* paste = nullptr;
        QTimer poll;
        // The edit field builds its context menu itself, so the timer looks for the open popup
        // every 5 ms and works on it once it is there.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                return;
            }
            poll.stop();
            for (QAction* action : menu->actions()) {
                // Qt may add the shortcut to the caption after a tab, so only the beginning is
                // compared.
                if (action->text().startsWith(QStringLiteral("&Paste"))) {
                    paste = action;
                }
            }
            // The menu is closed whether or not Paste could run. An open popup would take the key
            // presses that follow.
            if (paste != nullptr && paste->isEnabled()) {
                paste->trigger();
            }
            menu->close();
        });
        poll.start(5);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2),
                                    edit->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(edit, &menuEvent);
        QTRY_VERIFY_WITH_TIMEOUT(!poll.isActive(), 20000);
        // The menu may have been deleted on closing, and its actions with it. The pointer is
        // therefore compared with null and not followed.
        QVERIFY(paste != nullptr);
    } else {
        // Sends one key at a time, so each character is accepted or refused on its own, unlike a
        // paste, which is judged as a whole.
        QTest::keyClicks(edit, typed);
    }
    QCOMPARE(edit->text(), expected);
    // Deleting must work even while the text is still too long: 100000 becomes 10000, which has
    // more than four digits as well.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), expected.chopped(1));
}

void TestMainLifecycle::menusRunTheirActions() {
    TSettingsHome home;
    TMain window;
    const QList<QAction*> menus = window.menuBar()->actions();
    QCOMPARE(menus.size(), 2);
    QStringList fileItems;
    for (QAction* item : menus[0]->menu()->actions()) {
        fileItems.append(item->text());
    }
    // Separators appear as empty texts and count as items, which puts the preview's copy item at
    // index 7.
    QCOMPARE(fileItems,
             (QStringList{"Add a Folder...", "", "Open", "Properties", "Open file location",
                          "Copy results to Clipboard", "Save Results As…",
                          "Copy preview text to Clipboard", "", "Close"}));
    // The item with a caption of its own follows its action and runs it.
    QAction* copyPreview = menus[0]->menu()->actions().at(7);
    QVERIFY(!copyPreview->isEnabled());
    // Enabled by hand, since no result is selected here. The menu item must follow the change at
    // once.
    Widget<QAction>(window, "aCopyToClipboard")->setEnabled(true);
    QVERIFY(copyPreview->isEnabled());
    Widget<QTextEdit>(window, "rePreview")->setPlainText(QStringLiteral("line one\nline two"));
    copyPreview->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("line one\nline two"));

    // The About box opens modally from the Info menu and closes again.
    QString aboutClass;
    QTimer poll;
    // The box runs its own event loop inside the trigger call below, so the timer that closes it
    // has to be running beforehand.
    connect(&poll, &QTimer::timeout, this, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            poll.stop();
            // The class name is copied into a QString here, because the dialog may no longer exist
            // when the test checks it.
            aboutClass = QString::fromLatin1(dialog->metaObject()->className());
            dialog->reject();
        }
    });
    poll.start(5);
    menus[1]->menu()->actions().at(0)->trigger();
    // A name proves that a modal dialog did open; without one the string would still be empty.
    QVERIFY(!aboutClass.isEmpty());
}

void TestMainLifecycle::designedForm() {
    TSettingsHome home;
    TMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("Quindle"));
    // The actions that need a selected result start disabled, while the rest can be used at once,
    // Stop included.
    const struct {
        QAction* Action;
        const char* Caption;
        bool Enabled;
    } actions[] = {
        {Widget<QAction>(window, "aSearch"), "Search", true},
        {Widget<QAction>(window, "aStopSearch"), "Stop", true},
        {Widget<QAction>(window, "aClearSearch"), "Clear", true},
        {Widget<QAction>(window, "aSelectTarget"), "Select Target Directory...", true},
        {Widget<QAction>(window, "aApplyOptions"), "Apply", true},
        {Widget<QAction>(window, "aOpen"), "Open", false},
        {Widget<QAction>(window, "aProperties"), "Properties", false},
        {Widget<QAction>(window, "aOpenFileLocation"), "Open file location", false},
        {Widget<QAction>(window, "aCopyToClipboard"), "Copy text to Clipboard", false},
        {Widget<QAction>(window, "aCopyResultsToClipboard"), "Copy results to Clipboard", false},
        {Widget<QAction>(window, "aAbout"), "About Quindle", true},
        {Widget<QAction>(window, "aClose"), "Close", true}};
    for (const auto& a : actions) {
        QCOMPARE(a.Action->text(), QString::fromLatin1(a.Caption));
        QCOMPARE(a.Action->isEnabled(), a.Enabled);
    }
    // A separator gives an empty text, so the expected lists below also fix where the separators
    // stand.
    const auto captions = [](const QList<QAction*>& items) {
        QStringList texts;
        for (const QAction* item : items) {
            texts.append(item->text());
        }
        return texts;
    };
    // The designed items first; what was added since follows a separator.
    QCOMPARE(captions(Widget<QMenu>(window, "PopupMenuResults")->actions()),
             (QStringList{"Open", QStringLiteral("Open With\u2026"), "Properties",
                          "Open file location", "Copy results to Clipboard", "",
                          QStringLiteral("Save Results As\u2026"), "Columns"}));
    QCOMPARE(captions(Widget<QMenu>(window, "PopupMenuDetails")->actions()),
             (QStringList{"Open", "Properties", "Open file location", "Copy text to Clipboard", "",
                          "Next Hit", "Previous Hit"}));
    QCOMPARE(Widget<QAction>(window, "aNextHit")->shortcut(), QKeySequence(Qt::Key_F3));
    QCOMPARE(Widget<QAction>(window, "aPreviousHit")->shortcut(),
             QKeySequence(Qt::SHIFT | Qt::Key_F3));
    QCOMPARE(captions(window.menuBar()->actions().at(1)->menu()->actions()),
             (QStringList{"About Quindle", "", "Use the desktop's style", "Content Index…"}));
    QCOMPARE(Widget<QTabWidget>(window, "PageControl1")->tabText(0), QStringLiteral("Search"));
    QCOMPARE(Widget<QTabWidget>(window, "PageControl1")->tabText(1), QStringLiteral("Options"));
    QCOMPARE(Widget<QTabWidget>(window, "PageControl1")->currentWidget(),
             Widget<QWidget>(window, "tbQuick"));
    QVERIFY(Widget<QPushButton>(window, "bSearch")->isDefault());
    QCOMPARE(Widget<QPushButton>(window, "bSource")->text(),
             QStringLiteral("Select Target Directory..."));
    // The user cannot type a target into this field; it is filled from the folder dialogs and the
    // settings.
    QVERIFY(Widget<QLineEdit>(window, "eTargetDirectory")->isReadOnly());
    QVERIFY(!Widget<QCheckBox>(window, "cbCaseSensitive")->isChecked());
    QVERIFY(Widget<QCheckBox>(window, "cbSub")->isChecked());
    QStringList sizes;
    for (int i = 0; i < Widget<QComboBox>(window, "cbTextFileSizeLimit")->count(); ++i) {
        sizes.append(Widget<QComboBox>(window, "cbTextFileSizeLimit")->itemText(i));
    }
    // The order matters beyond the looks: settings files hold the index, so moving an entry would
    // change the meaning of values already stored.
    QCOMPARE(sizes, (QStringList{"1 MB", "10 MB", "20 MB", "30 MB", "40 MB", "50 MB"}));
    QCOMPARE(
        Widget<TResultsModel>(window, "Results")->headerData(0, Qt::Horizontal, Qt::DisplayRole),
        QVariant(QStringLiteral("File Name")));
    QCOMPARE(
        Widget<TResultsModel>(window, "Results")->headerData(1, Qt::Horizontal, Qt::DisplayRole),
        QVariant(QStringLiteral("Directory")));

    // Tab order within each page, and the four buttons below the preview from left to right.
    const auto chain = [](QWidget* first, int count) {
        QStringList names{first->objectName()};
        // The focus chain is a ring over all the widgets of the window, so the walk ends by count.
        // Widgets that Tab does not reach, such as labels, are passed over.
        for (QWidget* w = first->nextInFocusChain(); names.size() < count;
             w = w->nextInFocusChain()) {
            if (w->focusPolicy() & Qt::TabFocus) {
                names.append(w->objectName());
            }
        }
        return names;
    };
    QCOMPARE(chain(Widget<QLineEdit>(window, "eFileName"), 8),
             (QStringList{"eFileName", "eText", "cbCaseSensitive", "eTargetDirectory", "bSource",
                          "cbSub", "bSearch", "bClear"}));
    QCOMPARE(chain(Widget<QPushButton>(window, "bApply"), 4),
             (QStringList{"bApply", "eResultCountLimit", "cbTextFileSizeLimit", "eTextHitLimit"}));
    QStringList buttons;
    // Starting at -1 lets a first button at x = 0 pass. Each later one must lie further right,
    // which ties the tab order to the order on screen.
    int left = -1;
    for (QWidget* w = Widget<QWidget>(window, "pnlFileActions")->nextInFocusChain();
         buttons.size() < 4; w = w->nextInFocusChain()) {
        // The chain also runs through widgets outside the panel, so buttons with another parent
        // are left out.
        if (auto* button = qobject_cast<QPushButton*>(w);
            button != nullptr &&
            button->parentWidget() == Widget<QWidget>(window, "pnlFileActions")) {
            QVERIFY(button->x() > left);
            left = button->x();
            buttons.append(button->text());
        }
    }
    QCOMPARE(buttons,
             (QStringList{"Open", "Properties", "Open file location", "Copy text to Clipboard"}));
}

void TestMainLifecycle::selectTarget_data() {
    QTest::addColumn<QString>("start");  // relative to a temporary folder; "-" for a missing one
    QTest::addColumn<QString>("chosen"); // absolute after "@", relative otherwise; empty: cancel
    QTest::addColumn<QString>("expected");
    QTest::newRow("sub-folder") << ""
                                << "sub"
                                << "@sub/";
    // Folders get a slash at the end, but the root already is one and must not become two.
    QTest::newRow("root keeps one slash") << ""
                                          << "@/"
                                          << "@/";
    // The field keeps its starting text, so the test compares with that and does not use this
    // row's expected value.
    QTest::newRow("cancel keeps target") << "sub"
                                         << ""
                                         << "@sub/";
    QTest::newRow("missing start folder") << "-"
                                          << "sub"
                                          << "@sub/";
}

void TestMainLifecycle::selectTarget() {
    QFETCH(QString, start);
    QFETCH(QString, chosen);
    QFETCH(QString, expected);
    TSettingsHome home;
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    // With @ in front, a rest that starts with a slash is taken as it stands, so @/ gives /, while
    // @sub/ gives the sub folder of the temporary one with its slash. Text without @ is put below
    // the temporary folder.
    const auto resolve = [&dir](const QString& text) {
        return text.startsWith(u'@')
                   ? (text.mid(1).startsWith(u'/') ? text.mid(1) : dir.path() + u'/' + text.mid(1))
                   : dir.path() + u'/' + text;
    };
    TMain window;
    window.show();
    // An empty start gives the temporary folder followed by two slashes. That is why the
    // comparison of the opened folder below cleans both paths first.
    const QString startText =
        start == u"-" ? dir.path() + QStringLiteral("/gone/") : dir.path() + u'/' + start + u'/';
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(startText);
    QString title;
    QString openedOn;
    QTimer poll;
    // The trigger call does not return while the dialog is open, so the timer has to answer it
    // from inside the dialog's own loop.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // The dialog can already be the active modal widget before it is on screen; the next tick
        // looks again.
        if (dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        poll.stop();
        title = dialog->windowTitle();
        // Read before setDirectory below moves the dialog to another folder.
        openedOn = dialog->directory().absolutePath();
        if (chosen.isEmpty()) {
            dialog->reject();
            return;
        }
        const QString target = chosen.startsWith(u'@') ? chosen.mid(1) : resolve(chosen);
        dialog->setDirectory(target);
        dialog->selectFile(target);
        // QFileDialog declares accept as protected, while in QDialog it is public. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    poll.start(5);
    Widget<QAction>(window, "aSelectTarget")->trigger();
    QCOMPARE(title, QStringLiteral("Select Directory"));
    if (start != u"-") {
        QCOMPARE(QDir::cleanPath(openedOn), QDir::cleanPath(startText));
    } else {
        // A folder that does not exist cannot be opened. Where the dialog starts instead is left
        // open; it just must not be the missing folder.
        QVERIFY(!openedOn.endsWith(QStringLiteral("gone")));
    }
    // The chosen path has no slash at its end, but the field must show one, as expected by @sub/.
    QCOMPARE(Widget<QLineEdit>(window, "eTargetDirectory")->text(),
             chosen.isEmpty() ? startText : resolve(expected));
}

// File > Add a Folder... (Ctrl+Shift+D) keeps the folders named and adds the chosen one.
void TestMainLifecycle::addFolderJoinsItToTheField() {
    TMain window;
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("one")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("two")));
    auto* add = Widget<QAction>(window, "aAddTarget");
    QCOMPARE(add->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    const QList<QAction*> menus = window.menuBar()->actions();
    // The action has to sit in the first menu itself, not just exist with its shortcut.
    QVERIFY(!menus.isEmpty() && menus.front()->menu()->actions().contains(add));
    const QString first = dir.path() + QStringLiteral("/one/");
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(first);
    // Runs while the trigger below waits in the modal dialog, as in selectTarget.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        poll.stop();
        const QString target = dir.path() + QStringLiteral("/two");
        dialog->setDirectory(target);
        dialog->selectFile(target);
        static_cast<QDialog*>(dialog)->accept();
    });
    poll.start(5);
    add->trigger();
    // The two folders are joined by a semicolon without a space, and the new one gets its closing
    // slash, just as a single target does.
    QCOMPARE(Widget<QLineEdit>(window, "eTargetDirectory")->text(),
             first + QLatin1Char(';') + dir.path() + QStringLiteral("/two/"));
}

QUINDLE_GUI_TEST_MAIN(TestMainLifecycle)
#include "tst_fmain_lifecycle.moc"
