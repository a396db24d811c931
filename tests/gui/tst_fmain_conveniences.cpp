// What users of other search tools reach for beyond the designed window: opening a hit the
// obvious way, shortcuts, hits that leave as files, folders to skip and a word on what could not
// be read.
#include "GuiTestSupport.h"

#include "CommonConsts.h"
#include "engine/report/SearchThread.h"
#include "gui/fMain.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTreeView>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

using namespace CommonConsts;

namespace {

constexpr int Deadline = 20000;
constexpr uid_t Nobody = 65534;

template <typename T> T* Child(const TMain& window, const char* name) {
    T* child = window.findChild<T*>(QLatin1String(name));
    if (child == nullptr) {
        qFatal("no child named %s", name);
    }
    return child;
}

// A press and release, then the double-click event the platform makes of a second press.
void DoubleClick(QWidget* widget, const QPoint& pos) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, pos);
    QMouseEvent event(QEvent::MouseButtonDblClick, pos, widget->mapToGlobal(pos), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Runs one search of the folder with the window's inputs and waits for its completion.
void Search(TMain& window, const QString& folder) {
    Child<QLineEdit>(window, "eTargetDirectory")->setText(folder);
    Child<QAction>(window, "aSearch")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), Deadline);
}

QStringList RowNames(const TMain& window, const QString& root) {
    QStringList names;
    for (int row = 0; row < Widget<TResultsModel>(window, "Results")->rowCount(); ++row) {
        names << QFile::decodeName(Widget<TResultsModel>(window, "Results")->Row(row).PathBytes())
                     .mid(root.size() + 1);
    }
    names.sort();
    return names;
}

// Root is refused nothing, so the search runs as nobody, who is given the settings home and
// may enter the fixture; an ordinary user's searches are refused by the modes alone.
class TAsNobody {
public:
    TAsNobody(const QString& settingsRoot, const QString& fixture) {
        if (geteuid() != 0) {
            return;
        }
        QDirIterator it(settingsRoot, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        QStringList owned{settingsRoot};
        while (it.hasNext()) {
            owned << it.next();
        }
        for (const QString& path : owned) {
            QVERIFY(chown(QFile::encodeName(path).constData(), Nobody, Nobody) == 0);
        }
        QVERIFY(chmod(QFile::encodeName(fixture).constData(), 0755) == 0);
        QVERIFY(setegid(Nobody) == 0 && seteuid(Nobody) == 0);
        fDropped = true;
    }
    ~TAsNobody() {
        if (fDropped && (seteuid(0) != 0 || setegid(0) != 0)) {
            qFatal("cannot become root again");
        }
    }
    TAsNobody(const TAsNobody&) = delete;
    TAsNobody& operator=(const TAsNobody&) = delete;

private:
    bool fDropped = false;
};

} // namespace

class TestMainConveniences : public QObject {
    Q_OBJECT

private slots:
    void init() { fHome = std::make_unique<TSettingsHome>(); }
    void cleanup() { fHome.reset(); }
    void doubleClickAndEnterOpenAndFailureIsShown();
    void shortcutsAreShownAndDoWhatTheySay();
    void escStopsOnlyARunningSearch();
    void hitsLeaveAsFilesWithTheirExactBytes();
    void skipListIsStoredOnlyOnceSetAndSkipsExactNames();
    void unreadableCountStandsBesideTheStatus();

private:
    std::unique_ptr<TSettingsHome> fHome;
};

void TestMainConveniences::doubleClickAndEnterOpenAndFailureIsShown() {
    TModalAnswerer answerer;
    TMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* list = Child<QTreeView>(window, "lvResults");
    const QByteArray gone = "/nonexistent-quindle-folder/gone file.txt";
    PostResults(window, {gone, "/nonexistent-quindle-folder/other.txt"});
    QTRY_COMPARE_WITH_TIMEOUT(Widget<TResultsModel>(window, "Results")->rowCount(), 2, Deadline);
    const QString failure =
        QStringLiteral("\"%1\" could not be opened.\nNo such file or directory");

    // Nothing selected: neither Enter nor a double-click on the empty area opens anything.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    DoubleClick(list->viewport(), QPoint(5, list->viewport()->height() - 3));
    QCOMPARE(answerer.Texts, QStringList());

    const QPoint first =
        list->visualRect(Widget<TResultsModel>(window, "Results")->index(0, 1)).center();
    DoubleClick(list->viewport(), first);
    QTRY_COMPARE_WITH_TIMEOUT(answerer.Texts, QStringList{failure.arg(QString::fromLatin1(gone))},
                              Deadline);
    QCOMPARE(answerer.Icons, QList<QMessageBox::Icon>{QMessageBox::Critical});

    SelectRow(window, 1);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // A closed box leaves the window to be activated again.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        list->setFocus();
        QTest::keyClick(list, key);
    }
    const QString other = failure.arg(QStringLiteral("/nonexistent-quindle-folder/other.txt"));
    QTRY_COMPARE_WITH_TIMEOUT(answerer.Texts.size(), 3, Deadline);
    QCOMPARE(answerer.Texts.mid(1), QStringList({other, other}));
}

void TestMainConveniences::shortcutsAreShownAndDoWhatTheySay() {
    QTemporaryDir dir;
    TModalAnswerer answerer;
    TMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Close shows Ctrl+Q in the File menu and Add a Folder Ctrl+Shift+D, the only menu items with
    // new keys.
    QMenu* file = window.menuBar()->actions().first()->menu();
    QStringList keyed;
    for (QAction* item : file->actions()) {
        if (!item->shortcut().isEmpty()) {
            keyed << item->text() + u' ' + item->shortcut().toString();
        }
    }
    QCOMPARE(keyed, (QStringList{QStringLiteral("Add a Folder... Ctrl+Shift+D"),
                                 QStringLiteral("Close Ctrl+Q")}));

    // Ctrl+L: to the Search page and into the name field, its text selected.
    auto* pages = Child<QTabWidget>(window, "PageControl1");
    auto* name = Child<QLineEdit>(window, "eFileName");
    name->setText(QStringLiteral("report"));
    pages->setCurrentIndex(1);
    Child<QLineEdit>(window, "eResultCountLimit")->setFocus();
    QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(pages->currentIndex(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(name->hasFocus(), Deadline);
    QCOMPARE(name->selectedText(), QStringLiteral("report"));

    // Ctrl+C in the list: the selected hit's whole path, not the name in the current cell.
    auto* list = Child<QTreeView>(window, "lvResults");
    PostResults(window, {"/one/first.txt", "/two/second.txt"});
    QTRY_COMPARE_WITH_TIMEOUT(Widget<TResultsModel>(window, "Results")->rowCount(), 2, Deadline);
    QGuiApplication::clipboard()->clear();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    SelectRow(window, 1);
    list->setCurrentIndex(Widget<TResultsModel>(window, "Results")->index(1, 0));
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("/two/second.txt"));
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/uri-list")),
             QByteArray("file:///two/second.txt\r\n"));

    // Ctrl+Q closes the window the way Close does: the target folder is stored.
    Child<QLineEdit>(window, "eTargetDirectory")->setText(dir.path() + u'/');
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), Deadline);
    QCOMPARE(StoredString(TargetDirectoryValue), (dir.path() + u'/').toStdString());
    QVERIFY(answerer.Texts.isEmpty());
}

void TestMainConveniences::escStopsOnlyARunningSearch() {
    QTemporaryDir dir;
    // Enough to read that the search is still running when the key arrives.
    const QByteArray filler(qsizetype{256} * 1024, 'x');
    for (int i = 0; i < 400; ++i) {
        WriteFile(dir.path() + QStringLiteral("/d%1/f%2.txt").arg(i % 20).arg(i), filler);
    }
    TModalAnswerer answerer;
    TMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy stops(Child<QAction>(window, "aStopSearch"), &QAction::triggered);
    QTest::keyClick(&window, Qt::Key_Escape);
    QCOMPARE(stops.size(), 0);

    Child<QLineEdit>(window, "eText")->setText(QStringLiteral("needle"));
    Child<QLineEdit>(window, "eTargetDirectory")->setText(dir.path());
    Child<QAction>(window, "aSearch")->trigger();
    const bool running = !window.SearchThread()->Completed();
    QTest::keyClick(&window, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), Deadline);
    if (!running) {
        QSKIP("the search ended before the key could be sent");
    }
    QCOMPARE(stops.size(), 1);
    QCOMPARE(Child<QLabel>(window, "StatusPanel1")->text(), QStringLiteral("Found 0 file(s)."));
    QTest::keyClick(&window, Qt::Key_Escape);
    QCOMPARE(stops.size(), 1);
}

void TestMainConveniences::hitsLeaveAsFilesWithTheirExactBytes() {
    TMain window;
    const QByteArray latin1 = "/tmp/caf\xE9 list.txt";
    PostResults(window, {latin1, "/a/b#c.txt"});
    QTRY_COMPARE_WITH_TIMEOUT(Widget<TResultsModel>(window, "Results")->rowCount(), 2, Deadline);
    const QString decoded = Widget<TResultsModel>(window, "Results")->Row(0).Path();

    // Copy results: the plain text as designed, and the files beside it.
    SelectRow(window, 0);
    Child<QAction>(window, "aCopyResultsToClipboard")->trigger();
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(copied->text(), decoded + QStringLiteral("\r\n/a/b#c.txt\r\n"));
    QCOMPARE(copied->data(QStringLiteral("text/uri-list")),
             QByteArray("file:///tmp/caf%E9%20list.txt\r\nfile:///a/b%23c.txt\r\n"));

    // A dragged row: the same file, whichever cells the view hands over.
    auto* list = Child<QTreeView>(window, "lvResults");
    QCOMPARE(list->dragDropMode(), QAbstractItemView::DragOnly);
    QVERIFY(Widget<TResultsModel>(window, "Results")
                ->flags(Widget<TResultsModel>(window, "Results")->index(0, 1)) &
            Qt::ItemIsDragEnabled);
    const std::unique_ptr<QMimeData> dragged(
        Widget<TResultsModel>(window, "Results")
            ->mimeData({Widget<TResultsModel>(window, "Results")->index(0, 0),
                        Widget<TResultsModel>(window, "Results")->index(0, 1)}));
    QCOMPARE(dragged->formats(),
             QStringList({QStringLiteral("text/uri-list"), QStringLiteral("text/plain")}));
    QCOMPARE(dragged->data(QStringLiteral("text/uri-list")),
             QByteArray("file:///tmp/caf%E9%20list.txt\r\n"));
    QCOMPARE(dragged->text(), decoded);
}

void TestMainConveniences::skipListIsStoredOnlyOnceSetAndSkipsExactNames() {
    QTemporaryDir dir;
    for (const char* name : {"keep.txt", ".git/config", "src/node_modules/m.js", ".github/w.yml",
                             "src/Node_modules/n.js", "lib/.git"}) {
        WriteFile(dir.path() + u'/' + QLatin1String(name), "needle\n");
    }
    const QStringList everything{".git/config", ".github/w.yml",         "keep.txt",
                                 "lib/.git",    "src/Node_modules/n.js", "src/node_modules/m.js"};
    TModalAnswerer answerer;
    {
        TMain window;
        auto* skip = Child<QLineEdit>(window, "eSkipFolders");
        QVERIFY(skip->text().isEmpty());
        // An example, not a list that seems to be in force already.
        QCOMPARE(skip->placeholderText(), QStringLiteral("for example: .git;node_modules"));
        // Left empty, Apply stores the designed three values and nothing more.
        Child<QAction>(window, "aApplyOptions")->trigger();
        QVERIFY(IsStored(TextHitLimitValue));
        QVERIFY(!IsStored(SkipFoldersValue));
        Search(window, dir.path());
        QCOMPARE(RowNames(window, dir.path()), everything);
        QVERIFY(!IsStored(SkipFoldersValue));

        // Typed but not applied: the search still reads the store.
        skip->setText(QStringLiteral(" .git; node_modules ;;"));
        Search(window, dir.path());
        QCOMPARE(RowNames(window, dir.path()), everything);

        Child<QAction>(window, "aApplyOptions")->trigger();
        QCOMPARE(StoredString(SkipFoldersValue), std::string(" .git; node_modules ;;"));
        Search(window, dir.path());
        QCOMPARE(RowNames(window, dir.path()),
                 QStringList({".github/w.yml", "keep.txt", "lib/.git", "src/Node_modules/n.js"}));
        QCOMPARE(Child<QLabel>(window, "StatusPanel1")->text(), QStringLiteral("Found 4 file(s)."));
    }
    {
        // The next start shows the stored list; emptying it stores the empty list.
        TMain window;
        auto* skip = Child<QLineEdit>(window, "eSkipFolders");
        QCOMPARE(skip->text(), QStringLiteral(" .git; node_modules ;;"));
        skip->clear();
        Child<QAction>(window, "aApplyOptions")->trigger();
        QCOMPARE(StoredString(SkipFoldersValue), std::string());
        Search(window, dir.path());
        QCOMPARE(RowNames(window, dir.path()), everything);
    }
    QVERIFY(answerer.Texts.isEmpty());
}

void TestMainConveniences::unreadableCountStandsBesideTheStatus() {
    QTemporaryDir dir;
    WriteFile(dir.path() + QStringLiteral("/readable.txt"), "needle\n");
    QStringList locked;
    for (int i = 0; i < 6; ++i) {
        const QString folder = dir.path() + QStringLiteral("/locked%1").arg(i);
        WriteFile(folder + QStringLiteral("/inside.txt"), "needle\n");
        QVERIFY(chmod(QFile::encodeName(folder).constData(), 0) == 0);
        locked << folder;
    }
    TModalAnswerer answerer;
    TMain window;
    // The settings the search reads are stored before the privileges go.
    Child<QAction>(window, "aApplyOptions")->trigger();
    auto* unreadable = Child<QLabel>(window, "lUnreadable");
    {
        TAsNobody nobody(QFileInfo(fHome->Home()).path(), dir.path());
        Search(window, dir.path());
    }
    QCOMPARE(Child<QLabel>(window, "StatusPanel1")->text(), QStringLiteral("Found 1 file(s)."));
    QVERIFY(!unreadable->isHidden());
    QCOMPARE(unreadable->text(), QStringLiteral("6 could not be read"));
    const QStringList tip = unreadable->toolTip().split(u'\n');
    QCOMPARE(tip.size(), 6);
    QCOMPARE(tip.last(), QStringLiteral("and 1 more"));
    for (const QString& line : tip.mid(0, 5)) {
        const QString folder = line.section(QStringLiteral(": "), 0, 0);
        QVERIFY2(locked.contains(folder), qPrintable(line));
        QCOMPARE(line.section(QStringLiteral(": "), 1), QStringLiteral("Permission denied"));
    }

    // Clear and a search that reads everything leave no word of it.
    Child<QAction>(window, "aClearSearch")->trigger();
    QVERIFY(unreadable->isHidden());
    for (const QString& folder : locked) {
        QVERIFY(chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    }
    Search(window, dir.path());
    QCOMPARE(Child<QLabel>(window, "StatusPanel1")->text(), QStringLiteral("Found 7 file(s)."));
    QVERIFY(unreadable->isHidden());
    QVERIFY(answerer.Texts.isEmpty());
}

QUINDLE_GUI_TEST_MAIN(TestMainConveniences)
#include "tst_fmain_conveniences.moc"
