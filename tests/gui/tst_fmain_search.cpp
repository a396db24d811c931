// Search control and the handling of the worker's notifications, on small fixture trees.
#include "GuiTestSupport.h"

#include "CommonConsts.h"
#include "engine/report/SearchThread.h"
#include "gui/TargetFolders.h"
#include "gui/fMain.h"
#include "platform/Messages.h"
#include "support/SearchRecorder.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QThread>
#include <QTimerEvent>
#include <QTreeView>

#include <set>

using namespace CommonConsts;

namespace {

// Milliseconds, used both for the reference worker and for the QTRY waits. It is an upper bound,
// not a delay: a wait ends as soon as its condition holds, so a large value only costs time when a
// test fails.
constexpr int Deadline = 20000;

// The fixture: five files, two of them in nested folders, two holding the text.
void MakeTree(const QString& root) {
    // The counts expected by the tests follow from these files: five in the whole tree, two .txt
    // files in the top folder (a1 and b2), and two holding the word when case is ignored (a1.txt
    // and sub/c3.txt). Adding or renaming a file here changes those numbers in several tests.
    WriteFile(root + QStringLiteral("/a1.txt"), "a needle here\n");
    WriteFile(root + QStringLiteral("/b2.txt"), "nothing\n");
    WriteFile(root + QStringLiteral("/e5.log"), "log\n");
    WriteFile(root + QStringLiteral("/sub/c3.txt"), "NEEDLE\n");
    WriteFile(root + QStringLiteral("/sub/deeper/d4.txt"), "none\n");
}

// The paths a worker reports for these inputs, in the order it reports them.
std::vector<QByteArray> ReferenceWalk(const QString& root, const QString& fragment,
                                      const QString& text, bool inDir) {
    // Declared outside the inner block so that it outlives the worker, which posts to its handle.
    // The paths are read only after the worker has been destroyed.
    testing_support::TSearchRecorder recorder;
    {
        // 4096 is the result limit the window uses by default, and 31457280 is 30 * 1048576, the
        // value TextFileSizeLimitBytes gives for index 3. The reference is comparable with the
        // window's search only as long as these match the window's defaults.
        engine::TSearchThread worker(
            false, recorder.Handle(), 4096, 31457280, QFile::encodeName(root).toStdString(),
            fragment.toStdU16String(), text.toStdU16String(), inDir, false);
        recorder.WaitForFinal(std::chrono::milliseconds(Deadline));
    }
    // Paths stay raw bytes rather than QString, so a comparison with RowPaths cannot be blurred by
    // decoding file names.
    std::vector<QByteArray> paths;
    for (const std::string& path : recorder.Paths()) {
        paths.push_back(QByteArray::fromStdString(path));
    }
    return paths;
}

// Reads the model from row 0 downwards, so the result shows the order of the rows as well as their
// content and can be compared directly with ReferenceWalk.
std::vector<QByteArray> RowPaths(const TMain& window) {
    std::vector<QByteArray> paths;
    for (int row = 0; row < Widget<TResultsModel>(window, "Results")->rowCount(); ++row) {
        paths.push_back(Widget<TResultsModel>(window, "Results")->Row(row).PathBytes());
    }
    return paths;
}

} // namespace

// Qt Test runs each private slot as a test, except init, cleanup and the slots ending in _data,
// which supply the rows for the test of the same name. The tests build their own window and, where
// they search, their own temporary folder; what they share is the settings home held in fHome.
class TestMainSearch : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row, not just once per test function, so a hive written for one row is
    // not carried into the next by this object.
    void init() { fHome = std::make_unique<TSettingsHome>(); }
    void cleanup() { fHome.reset(); }
    void searchListsRowsInWalkOrder_data();
    void searchListsRowsInWalkOrder();
    void resultLimitWarning_data();
    void resultLimitWarning();
    void completionRereadsTheLimitAndWaitsForTheWarning();
    void invalidTargetChangesNothing_data();
    void invalidTargetChangesNothing();
    void searchLocksExactlyTheInputs();
    void unusualInputIsSearched_data();
    void unusualInputIsSearched();
    void stopThenCompletion();
    void stoppedSearchSaysSo();
    void progressWhileSearching();
    void enterPressesSearch_data();
    void enterPressesSearch();
    void statusAnimation();
    void closeDuringSearchStopsWorker();
    void previewFollowsCaseFlagAndHitLimit();
    void searchErrorEndsProgram();
    void textFileSizeTable_data();
    void textFileSizeTable();
    void targetFoldersSplit_data();
    void targetFoldersSplit();
    void severalFoldersEachOnceInTheirOrder();

private:
    // Set from init to cleanup, so a test body can use it without a null check. Windows are locals
    // of the test functions and are therefore gone before it is reset.
    std::unique_ptr<TSettingsHome> fHome;
};

// Each row exercises one filter on the MakeTree files. The second turns subfolders off, which
// leaves a1.txt and b2.txt; the third matches "needle" in a1.txt and "NEEDLE" in sub/c3.txt.
void TestMainSearch::searchListsRowsInWalkOrder_data() {
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("subfolders");
    QTest::addColumn<int>("expectedCount");
    QTest::newRow("every file") << ""
                                << "" << true << 5;
    QTest::newRow("name fragment, top folder only") << ".txt"
                                                    << "" << false << 2;
    QTest::newRow("text, any case") << ""
                                    << "needle" << true << 2;
}

void TestMainSearch::searchListsRowsInWalkOrder() {
    QFETCH(QString, fragment);
    QFETCH(QString, text);
    QFETCH(bool, subfolders);
    QFETCH(int, expectedCount);
    QTemporaryDir dir;
    MakeTree(dir.path());
    // The worker is given "*.*" where the window's name field is left empty. The first data row
    // thereby checks that an empty field finds the same files in the same order as that pattern.
    const std::vector<QByteArray> expected = ReferenceWalk(
        dir.path() + u'/', fragment.isEmpty() ? QStringLiteral("*.*") : fragment, text, subfolders);
    // Checks the reference itself against a fixed number. Without it, a walk that found nothing
    // would agree with an empty window and the test would pass.
    QCOMPARE(static_cast<int>(expected.size()), expectedCount);

    // Created before the window, so it is in place for the window's whole life. Message boxes
    // shown meanwhile are recorded in Texts and Icons, and an empty Texts at the end shows that
    // there were none.
    TModalAnswerer answerer;
    TMain window;
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(dir.path() + u'/');
    Widget<QLineEdit>(window, "eFileName")->setText(fragment);
    Widget<QLineEdit>(window, "eText")->setText(text);
    Widget<QCheckBox>(window, "cbSub")->setChecked(subfolders);
    Widget<QAction>(window, "aSearch")->trigger();
    // No event loop has run since the trigger, so the window has not yet handled the worker's
    // completion. These checks therefore see the running state however quickly five files are
    // walked.
    QCOMPARE(Widget<QPushButton>(window, "bSearch")->text(), QStringLiteral("Stop"));
    QVERIFY(!Widget<QLineEdit>(window, "eFileName")->isEnabled());
    QVERIFY(!Widget<QAction>(window, "aApplyOptions")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), Deadline);
    QCOMPARE(Widget<QLabel>(window, "StatusPanel1")->text(),
             QStringLiteral("Found %1 file(s).").arg(expectedCount));
    QCOMPARE(RowPaths(window), expected);
    QCOMPARE(Widget<QProgressBar>(window, "ProgressBar")->value(), 100);
    QVERIFY(Widget<QAction>(window, "aApplyOptions")->isEnabled());
    QVERIFY(answerer.Texts.isEmpty());
    // The count must be back to zero while the window still exists, so the atoms have to be
    // released by the handling of the search, not by the window's destruction.
    QCOMPARE(platform::GlobalAtomCount(), std::size_t{0});
}

// With five files to find, the warning comes as soon as the rows reach the limit, not only when
// hits were cut off: limit 4 gives 4 rows and a warning, limit 5 gives all 5 and still a warning,
// limit 6 gives 5 and none.
void TestMainSearch::resultLimitWarning_data() {
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("warned");
    QTest::newRow("below the hits") << 4 << 4 << true;
    QTest::newRow("equal to the hits") << 5 << 5 << true;
    QTest::newRow("above the hits") << 6 << 5 << false;
}

void TestMainSearch::resultLimitWarning() {
    QFETCH(int, limit);
    QFETCH(int, rows);
    QFETCH(bool, warned);
    QTemporaryDir dir;
    MakeTree(dir.path());
    // A dword in the hive is written as eight hexadecimal digits, hence base 16 and the zero
    // padding: limit 4 becomes 00000004. It is stored before the window is built and the search
    // started, so the worker runs with it.
    fHome->WriteHive({QStringLiteral("\"Result Count Limit\"=dword:") +
                      QString::number(limit, 16).rightJustified(8, u'0')});
    TModalAnswerer answerer;
    TMain window;
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(dir.path());
    Widget<QAction>(window, "aSearch")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), Deadline);
    QCOMPARE(Widget<TResultsModel>(window, "Results")->rowCount(), rows);
    QCOMPARE(Widget<QLabel>(window, "StatusPanel1")->text(),
             QStringLiteral("Found %1 file(s).").arg(rows));
    // Both %1 markers are filled by the single arg() call, since QString::arg replaces each
    // occurrence of the lowest marker.
    const QStringList expected{
        QStringLiteral("The search returned more than %1 results. Only the first %1 will be "
                       "displayed.\nUse the file name/extension or text to find fields to narrow "
                       "results.")
            .arg(limit)};
    // Comparing the whole list also proves that the warning is shown once and that no other box
    // appeared.
    QCOMPARE(answerer.Texts, warned ? expected : QStringList());
    if (warned) {
        QCOMPARE(answerer.Icons[0], QMessageBox::Warning);
    }
}

// Separates the two uses of the limit. The hive is changed only after the search has started:
// written earlier, the limit of 5 would also reach the worker, and the result would be the same 5
// rows and warning without showing that completion reads the setting again.
void TestMainSearch::completionRereadsTheLimitAndWaitsForTheWarning() {
    QTemporaryDir dir;
    MakeTree(dir.path());
    TMain window;
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(dir.path());
    Widget<QAction>(window, "aSearch")->trigger();
    // The worker runs with the default 4096; completion compares the rows with the limit stored
    // by then.
    fHome->WriteHive({QStringLiteral("\"Result Count Limit\"=dword:00000005")});
    // Filled in while the warning is open and checked after the search. The empty string and false
    // are values that fail the checks below, so a callback that did not run cannot pass unnoticed.
    QString buttonAtWarning;
    bool inputsLockedAtWarning = false;
    // The callback only records. A failing QVERIFY or QCOMPARE returns from the function it stands
    // in, which here would be the lambda, and the test would carry on. Being declared after the
    // window and the two variables, the answerer is also destroyed before what it refers to.
    TModalAnswerer answerer([&](QMessageBox&) {
        buttonAtWarning = Widget<QPushButton>(window, "bSearch")->text();
        inputsLockedAtWarning = !Widget<QLineEdit>(window, "eFileName")->isEnabled();
    });
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), Deadline);
    QCOMPARE(Widget<TResultsModel>(window, "Results")->rowCount(), 5);
    QCOMPARE(answerer.Texts.size(), 1);
    QVERIFY(
        answerer.Texts[0].startsWith(QStringLiteral("The search returned more than 5 results.")));
    QCOMPARE(buttonAtWarning, QStringLiteral("Stop"));
    QVERIFY(inputsLockedAtWarning);
}

// "a1.txt" and "<removed>" are markers that the test turns into real paths, because the temporary
// folder does not exist yet when the data rows are made.
void TestMainSearch::invalidTargetChangesNothing_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("empty") << "";
    QTest::newRow("missing folder") << "/nonexistent/quindle/folder/";
    QTest::newRow("a file") << "a1.txt";
    QTest::newRow("a folder removed after it was chosen") << "<removed>";
}

void TestMainSearch::invalidTargetChangesNothing() {
    QFETCH(QString, target);
    QTemporaryDir dir;
    MakeTree(dir.path());
    TModalAnswerer answerer;
    TMain window;
    // A valid search comes first so that there is something to preserve: five rows, a count text,
    // a full bar and a worker. On a fresh window, "nothing changed" would prove little.
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(dir.path());
    Widget<QAction>(window, "aSearch")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), Deadline);
    // Kept only to compare the address later; a refused search must leave the same worker object
    // in the window.
    const engine::TSearchThread* worker = window.SearchThread();
    const QString status = Widget<QLabel>(window, "StatusPanel1")->text();
    if (target == u"<removed>") {
        const QString removed = dir.path() + QStringLiteral("/gone/");
        // The folder exists when its name is entered and is removed only afterwards. The refusal
        // must therefore come from a check made when the search is triggered, not when the field
        // is filled.
        QVERIFY(QDir().mkpath(removed));
        Widget<QLineEdit>(window, "eTargetDirectory")->setText(removed);
        QVERIFY(QDir(removed).removeRecursively());
    } else {
        Widget<QLineEdit>(window, "eTargetDirectory")
            ->setText(target == u"a1.txt" ? dir.path() + u'/' + target : target);
    }
    Widget<QAction>(window, "aSearch")->trigger();
    // One entry in the list means that the first, valid search showed no box and the second
    // exactly one.
    QCOMPARE(answerer.Texts, QStringList{QStringLiteral("Please select a valid target directory")});
    QCOMPARE(answerer.Icons[0], QMessageBox::Critical);
    QCOMPARE(Widget<TResultsModel>(window, "Results")->rowCount(), 5);
    QCOMPARE(Widget<QLabel>(window, "StatusPanel1")->text(), status);
    QCOMPARE(Widget<QProgressBar>(window, "ProgressBar")->value(), 100);
    QCOMPARE(window.SearchThread(), worker);
    QVERIFY(Idle(window));
}

// Runs two searches. The first, with a row selected afterwards, puts the window in a state where
// rows, preview, count text and aOpen are all set; the second must then visibly clear and lock
// them. Without that preparation the checks for emptiness would hold from the start.
void TestMainSearch::searchLocksExactlyTheInputs() {
    QTemporaryDir dir;
    MakeTree(dir.path());
    TModalAnswerer answerer;
    TMain window;
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(dir.path());
    Widget<QAction>(window, "aSearch")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), Deadline);
    SelectRow(window, 0);
    QVERIFY(Widget<QAction>(window, "aOpen")->isEnabled());
    QVERIFY(!Widget<QTextEdit>(window, "rePreview")->toPlainText().isEmpty());

    // One list serves both loops below, so the widgets found locked during the search are the same
    // ones that must be enabled again after it.
    const QList<const QWidget*> inputs{Widget<QLineEdit>(window, "eFileName"),
                                       Widget<QLineEdit>(window, "eText"),
                                       Widget<QLineEdit>(window, "eTargetDirectory"),
                                       Widget<QCheckBox>(window, "cbCaseSensitive"),
                                       Widget<QCheckBox>(window, "cbSub"),
                                       Widget<QPushButton>(window, "bSource"),
                                       Widget<QPushButton>(window, "bClear"),
                                       Widget<QPushButton>(window, "bApply")};
    // The second search starts with Clear and locks the search inputs and Apply only.
    Widget<QAction>(window, "aSearch")->trigger();
    // These checks come straight after the trigger, with no event handling in between, so hits
    // from the second search cannot have been added to the model yet.
    QCOMPARE(Widget<TResultsModel>(window, "Results")->rowCount(), 0);
    QVERIFY(Widget<QTextEdit>(window, "rePreview")->toPlainText().isEmpty());
    QVERIFY(Widget<QLabel>(window, "StatusPanel1")->text().isEmpty());
    QCOMPARE(Widget<QProgressBar>(window, "ProgressBar")->value(), 0);
    QVERIFY(Widget<QTimer>(window, "tNotificationTimer")->isActive());
    for (const QAction* action :
         {Widget<QAction>(window, "aOpen"), Widget<QAction>(window, "aProperties"),
          Widget<QAction>(window, "aCopyToClipboard"),
          Widget<QAction>(window, "aCopyResultsToClipboard"),
          Widget<QAction>(window, "aOpenFileLocation"), Widget<QAction>(window, "aClearSearch"),
          Widget<QAction>(window, "aSelectTarget"), Widget<QAction>(window, "aAddTarget"),
          Widget<QAction>(window, "aApplyOptions")}) {
        // The message carries the object name, since the failing line alone would not tell which
        // action of the list it was.
        QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
    }
    for (const QWidget* input : inputs) {
        QVERIFY2(!input->isEnabled(), qPrintable(input->objectName()));
    }
    // What must stay usable: the button, which now stops the search, the option fields, whose
    // values take effect only through the locked Apply, and the result views. The element type is
    // spelled out because the pointers are of different classes, and a bare braced list would not
    // deduce a common one.
    for (const QWidget* open : std::initializer_list<const QWidget*>{
             Widget<QPushButton>(window, "bSearch"),
             Widget<QComboBox>(window, "cbTextFileSizeLimit"),
             Widget<QLineEdit>(window, "eTextHitLimit"),
             Widget<QLineEdit>(window, "eResultCountLimit"), Widget<QTreeView>(window, "lvResults"),
             Widget<QTextEdit>(window, "rePreview")}) {
        QVERIFY2(open->isEnabled(), qPrintable(open->objectName()));
    }
    QCOMPARE(Widget<QPushButton>(window, "bSearch")->text(), QStringLiteral("Stop"));
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), Deadline);
    QVERIFY(!Widget<QTimer>(window, "tNotificationTimer")->isActive());
    for (const QWidget* input : inputs) {
        QVERIFY2(input->isEnabled(), qPrintable(input->objectName()));
    }
    // Nothing is selected after the search, so the result actions stay off.
    QVERIFY(!Widget<QAction>(window, "aOpen")->isEnabled());
    QVERIFY(answerer.Texts.isEmpty());
}

void TestMainSearch::unusualInputIsSearched_data() {
    // Outside the Basic Multilingual Plane: one character, two UTF-16 code units.
    const QString grin = QString::fromUcs4(U"\U0001F600");
    // 9990 + 10 = 10 000 characters. The digits stand only at the end, so a text cut short
    // somewhere would still match the file but would show up as a different summary in the
    // preview.
    const QString longText = QString(9990, u'x') + QStringLiteral("0123456789");
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected"); // file names, in any order
    QTest::addColumn<QString>("summary");      // line 2 of the first row's preview
    QTest::newRow("fragment of 10 000 characters")
        << QString(10000, u'n') << QString() << QStringList() << QString();
    QTest::newRow("text of 10 000 characters")
        << QString() << longText << QStringList{QStringLiteral("long.txt")}
        << QStringLiteral("1 line(s) found containing: ") + longText;
    // The three encoded copies are expected and halves.txt is not, so the row checks both that the
    // pair is recognised in UTF-8 and UTF-16 and that separately encoded halves are not joined
    // into it.
    QTest::newRow("text outside the BMP")
        << QString() << grin
        << QStringList{QStringLiteral("utf8.txt"), QStringLiteral("utf16le.txt"),
                       QStringLiteral("utf16be.txt")}
        << QStringLiteral("1 line(s) found containing: ") + grin;
    QTest::newRow("fragment outside the BMP")
        << grin << QString() << QStringList{QStringLiteral("name") + grin} << QString();
}

void TestMainSearch::unusualInputIsSearched() {
    QFETCH(QString, fragment);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QFETCH(QString, summary);
    const QString grin = QString::fromUcs4(U"\U0001F600");
    const QString line = QStringLiteral("smile ") + grin + QStringLiteral(" here\n");
    // Writes a byte order mark and then each UTF-16 code unit in the given order. Iterating a
    // QString yields code units, so the character outside the BMP comes as the two units D83D and
    // DE00: bytes 3D D8 00 DE in little endian, D8 3D DE 00 in big endian.
    const auto utf16 = [&line](QSysInfo::Endian order) {
        QByteArray bytes =
            order == QSysInfo::LittleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
        for (const QChar c : line) {
            const char high = static_cast<char>(c.unicode() >> 8);
            const char low = static_cast<char>(c.unicode() & 0xFF);
            bytes.append(order == QSysInfo::LittleEndian ? low : high);
            bytes.append(order == QSysInfo::LittleEndian ? high : low);
        }
        return bytes;
    };
    QTemporaryDir dir;
    WriteFile(dir.path() + QStringLiteral("/utf8.txt"), line.toUtf8());
    WriteFile(dir.path() + QStringLiteral("/utf16le.txt"), utf16(QSysInfo::LittleEndian));
    WriteFile(dir.path() + QStringLiteral("/utf16be.txt"), utf16(QSysInfo::BigEndian));
    // The same character as two lone halves in UTF-8's form of each: not the character.
    WriteFile(dir.path() + QStringLiteral("/halves.txt"), "smile \xED\xA0\xBD\xED\xB8\x80\n");
    // The character is in the name only and the content is plain, so this file can be found by the
    // fragment but not by the text.
    WriteFile(dir.path() + QStringLiteral("/name") + grin, "plain\n");
    WriteFile(dir.path() + QStringLiteral("/long.txt"),
              "before\n" + QString(9990, u'x').toUtf8() + "0123456789 after\n");

    TModalAnswerer answerer;
    TMain window;
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(dir.path());
    Widget<QLineEdit>(window, "eFileName")->setText(fragment);
    Widget<QLineEdit>(window, "eText")->setText(text);
    Widget<QAction>(window, "aSearch")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), Deadline);
    QVERIFY(answerer.Texts.isEmpty());
    QStringList names;
    for (int row = 0; row < Widget<TResultsModel>(window, "Results")->rowCount(); ++row) {
        names.append(Widget<TResultsModel>(window, "Results")->Row(row).Name);
    }
    // Both lists are sorted because this test checks which files are found, not the order of the
    // walk. Joined into one string, a mismatch prints the two lists in full.
    names.sort();
    expected.sort();
    QCOMPARE(names.join(u','), expected.join(u','));
    QCOMPARE(Widget<QLabel>(window, "StatusPanel1")->text(),
             QStringLiteral("Found %1 file(s).").arg(names.size()));
    // Rows searching by name alone, or finding nothing, have no summary to compare and end here.
    if (summary.isEmpty()) {
        return;
    }
    // Each hit is previewed, not just the first: the UTF-8 and both UTF-16 files must give the
    // same summary and show the text, so the preview has to decode them as the search did.
    for (int row = 0; row < Widget<TResultsModel>(window, "Results")->rowCount(); ++row) {
        SelectRow(window, row);
        const QStringList lines =
            Widget<QTextEdit>(window, "rePreview")->toPlainText().split(u'\n');
        // Indexes count from 0. QStringList::value gives an empty string past the end, so a
        // preview that is too short fails the comparison instead of reading out of range.
        QCOMPARE(lines.value(2), summary);
        QVERIFY(lines.value(5).contains(text));
    }
    QVERIFY(answerer.Texts.isEmpty());
}

void TestMainSearch::stopThenCompletion() {
    QTemporaryDir dir;
    // Spreads 400 files over 20 folders by i % 20, so d0 holds f0, f20, f40 and so on.
    for (int i = 0; i < 400; ++i) {
        WriteFile(dir.path() + QStringLiteral("/d%1/f%2.txt").arg(i % 20).arg(i), "x\n");
    }
    TModalAnswerer answerer;
    TMain window;
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(dir.path());
    Widget<QAction>(window, "aSearch")->trigger();
    // The first click asks the running search to stop, and the second arrives before the window
    // has handled the completion. It must neither start a new search nor change the caption, which
    // stays "Stop" until the worker is done.
    Widget<QPushButton>(window, "bSearch")->click();
    Widget<QPushButton>(window, "bSearch")->click();
    QCOMPARE(Widget<QPushButton>(window, "bSearch")->text(), QStringLiteral("Stop"));
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), Deadline);
    // How many files were found before the stop depends on timing, so the count text is compared
    // with the number of rows instead of a fixed number.
    QCOMPARE(Widget<QLabel>(window, "StatusPanel1")->text(),
             QStringLiteral("Found %1 file(s).")
                 .arg(Widget<TResultsModel>(window, "Results")->rowCount()));
    QVERIFY(Widget<TResultsModel>(window, "Results")->rowCount() <= 400);
    QVERIFY(answerer.Texts.isEmpty());
    QVERIFY(window.SearchThread()->Completed());
}

// A stopped search keeps the designed count text; beside it a label says it was stopped, and the
// bar does not show a finished search. A search that ran to its end says nothing of the kind.
void TestMainSearch::stoppedSearchSaysSo() {
    QTemporaryDir dir;
    // The checks on the first run need the walk to be still going when the stop arrives. A tree of
    // 2000 files in 100 folders gives it enough work, whereas the small fixture tree could be
    // finished by then.
    for (int i = 0; i < 2000; ++i) {
        WriteFile(dir.path() + QStringLiteral("/d%1/f%2.txt").arg(i % 100).arg(i), "x\n");
    }
    TModalAnswerer answerer;
    TMain window;
    auto* stopped = Widget<QLabel>(window, "lStopped");
    auto* bar = Widget<QProgressBar>(window, "ProgressBar");
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(dir.path());
    Widget<QAction>(window, "aSearch")->trigger();
    Widget<QAction>(window, "aStopSearch")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), Deadline);
    QVERIFY(window.SearchThread()->Stopped());
    QCOMPARE(Widget<QLabel>(window, "StatusPanel1")->text(),
             QStringLiteral("Found %1 file(s).")
                 .arg(Widget<TResultsModel>(window, "Results")->rowCount()));
    // The window is not shown in this test, so isVisible() would be false for its children
    // whatever their state. isVisibleTo asks whether the label would be visible if the window
    // were.
    QVERIFY(stopped->isVisibleTo(&window));
    QCOMPARE(stopped->text(), QStringLiteral("Stopped before the end"));
    QVERIFY(bar->value() < bar->maximum());

    // Searching again in the same window checks that the stop does not linger: the label goes as
    // soon as the new search starts, and the 2000 files are found.
    Widget<QAction>(window, "aSearch")->trigger();
    QVERIFY(!stopped->isVisibleTo(&window));
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), Deadline);
    QCOMPARE(Widget<TResultsModel>(window, "Results")->rowCount(), 2000);
    QVERIFY(!stopped->isVisibleTo(&window));
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(answerer.Texts.isEmpty());
}

// While the search runs, a label beside the designed text counts the files found so far and its
// tip names the folder being searched; read from the worker by a timer, it goes with the search.
void TestMainSearch::progressWhileSearching() {
    QTemporaryDir dir;
    // One file at the top and two in sub give the count of 3, and they leave sub as the last
    // folder searched, which is the one the tip must name at the end of the walk.
    WriteFile(dir.path() + QStringLiteral("/a.txt"), "x\n");
    WriteFile(dir.path() + QStringLiteral("/sub/b.txt"), "x\n");
    WriteFile(dir.path() + QStringLiteral("/sub/c.txt"), "x\n");
    TModalAnswerer answerer;
    TMain window;
    auto* progress = Widget<QLabel>(window, "lProgress");
    auto* timer = Widget<QTimer>(window, "fProgressTimer");
    QVERIFY(!progress->isVisibleTo(&window));
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(dir.path());
    Widget<QAction>(window, "aSearch")->trigger();
    QVERIFY(progress->isVisibleTo(&window));
    QVERIFY(timer->isActive());
    QVERIFY(timer->interval() <= 500);
    // The walk ends on its own thread; the window has not yet been told, so it still shows the
    // search as running when its timer next fires.
    QElapsedTimer waited;
    waited.start();
    // Yields instead of handling events. A QTRY wait would let the window process the completion
    // and hide the label before it could be read. The time limit keeps a stuck worker from hanging
    // the test; the QVERIFY after the loop then fails.
    while (!window.SearchThread()->Completed() && waited.elapsed() < Deadline) {
        QThread::yieldCurrentThread();
    }
    QVERIFY(window.SearchThread()->Completed());
    // Delivers the timer's own event directly. The id must be the timer's, as QTimer ignores
    // others; its timeout then fires at once, without a wait and without running the event loop,
    // which would also deliver the completion.
    QTimerEvent tick(timer->timerId());
    QCoreApplication::sendEvent(timer, &tick);
    QCOMPARE(progress->text(), QStringLiteral("3 found"));
    QCOMPARE(progress->toolTip(), QStringLiteral("Searching in %1/sub/").arg(dir.path()));
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), Deadline);
    QVERIFY(!progress->isVisibleTo(&window));
    QVERIFY(!timer->isActive());
    QCOMPARE(Widget<QLabel>(window, "StatusPanel1")->text(), QStringLiteral("Found 3 file(s)."));
    QVERIFY(answerer.Texts.isEmpty());
}

// The focus column holds an object name that the test looks up. Clear is the case where Enter must
// act on the focused button instead of starting a search.
void TestMainSearch::enterPressesSearch_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("searches"); // otherwise the focused button is pressed
    QTest::newRow("in an edit") << "eFileName" << true;
    QTest::newRow("on a check box") << "cbSub" << true;
    QTest::newRow("on the Search button") << "bSearch" << true;
    QTest::newRow("on the Clear button") << "bClear" << false;
}

void TestMainSearch::enterPressesSearch() {
    QFETCH(QString, focus);
    QFETCH(bool, searches);
    QTemporaryDir dir;
    MakeTree(dir.path());
    TMain window;
    // Focus and key handling need a real, exposed window, unlike in tests that only trigger
    // actions.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(dir.path());
    // Puts one row into the list without starting a search, so SearchThread() is still null. That
    // row makes both outcomes visible: Clear brings the count to 0, and a search must replace the
    // row.
    PostResults(window, {"/earlier/hit.txt"});
    QTRY_COMPARE_WITH_TIMEOUT(Widget<TResultsModel>(window, "Results")->rowCount(), 1, Deadline);
    auto* target = Widget<QWidget>(window, "tbQuick")->findChild<QWidget*>(focus);
    QVERIFY(target != nullptr);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);
    if (!searches) {
        // A focused button takes Enter for itself, as on any desktop.
        QCOMPARE(window.SearchThread(), nullptr);
        QCOMPARE(Widget<TResultsModel>(window, "Results")->rowCount(), 0);
        return;
    }
    QVERIFY(window.SearchThread() != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), Deadline);
    // Five and not six: the row posted before has been cleared by the new search.
    QCOMPARE(Widget<TResultsModel>(window, "Results")->rowCount(), 5);
}

// Calls the timer handler directly, so no search and no real time are involved. The dots repeat
// after 4 ticks and the bar after 21. Tick 1 shows one dot and 5, tick 4 no dots and 20, tick 20
// reaches 100, tick 21 drops to 0, and tick 23 shows three dots and 10, so both cycles are seen to
// wrap.
void TestMainSearch::statusAnimation() {
    TMain window;
    const QString phrase = QStringLiteral("Searching, please wait");
    const QStringList dots{QStringLiteral("."), QStringLiteral(".."), QStringLiteral("..."),
                           QString()};
    for (int tick = 1; tick <= 23; ++tick) {
        window.tNotificationTimerTimer();
        QCOMPARE(Widget<QLabel>(window, "StatusPanel1")->text(), phrase + dots[(tick - 1) % 4]);
        QCOMPARE(Widget<QProgressBar>(window, "ProgressBar")->value(), (tick % 21) * 5);
    }
}

void TestMainSearch::closeDuringSearchStopsWorker() {
    QTemporaryDir dir;
    for (int i = 0; i < 2000; ++i) {
        WriteFile(dir.path() + QStringLiteral("/d%1/f%2.txt").arg(i % 50).arg(i), "x\n");
    }
    TMain window;
    window.show();
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(dir.path());
    Widget<QAction>(window, "aSearch")->trigger();
    QVERIFY(window.SearchThread() != nullptr);
    // The check follows without any event handling, so the worker has to be gone by the time
    // close() returns. The 2000 files make it likely that the close meets a search still under
    // way.
    window.close();
    // The worker was stopped and joined by the close, not left to the end of the process.
    QCOMPARE(window.SearchThread(), nullptr);
}

void TestMainSearch::previewFollowsCaseFlagAndHitLimit() {
    QTemporaryDir dir;
    // Two lines match when case is ignored and one when it is not, so the number in the summary
    // tells which mode and which limit the preview used.
    WriteFile(dir.path() + QStringLiteral("/hits.txt"), "NEEDLE one\nneedle two\nnone\n");
    TModalAnswerer answerer;
    TMain window;
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(dir.path());
    Widget<QLineEdit>(window, "eText")->setText(QStringLiteral("needle"));
    Widget<QAction>(window, "aSearch")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), Deadline);
    QCOMPARE(Widget<TResultsModel>(window, "Results")->rowCount(), 1);
    const auto select = [&window] {
        Widget<QTreeView>(window, "lvResults")->selectionModel()->clearSelection();
        SelectRow(window, 0);
        return Widget<QTextEdit>(window, "rePreview")->toPlainText().split(u'\n').value(2);
    };
    QCOMPARE(select(), QStringLiteral("2 line(s) found containing: needle"));
    // The check box as it stands when the row is selected, not as the search ran.
    Widget<QCheckBox>(window, "cbCaseSensitive")->setChecked(true);
    QCOMPARE(select(), QStringLiteral("1 line(s) found containing: needle"));
    // The hit limit is read afresh at every preview.
    Widget<QCheckBox>(window, "cbCaseSensitive")->setChecked(false);
    fHome->WriteHive({QStringLiteral("\"Text Hit Limit\"=dword:00000001")});
    // The case flag was switched off again before this, so two lines match and the count of 1 can
    // come only from the hit limit. With the flag left on, the same text would appear without the
    // limit having any effect.
    QCOMPARE(select(), QStringLiteral("1 line(s) found containing: needle"));
    // Of the three previews only the last may warn, so the list holds exactly one text.
    QCOMPARE(answerer.Texts,
             QStringList{QStringLiteral("The results returned more than 1 text "
                                        "hits. Only the first 1 will be displayed.")});
    QCOMPARE(answerer.Icons[0], QMessageBox::Warning);
}

void TestMainSearch::searchErrorEndsProgram() {
    TModalAnswerer answerer;
    // The spy is connected before the message is posted, so the request to end the program cannot
    // be missed.
    QSignalSpy terminate(TApplication::Instance(), &TApplication::terminateRequested);
    TMain window;
    // Posts the error message to the window by hand. This tests the window's reaction alone, with
    // no need for a worker that really fails.
    platform::PostMessage(window.Handle(), engine::SearchMessages().Error, 0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(terminate.size(), 1, Deadline);
    QCOMPARE(answerer.Texts,
             QStringList{QStringLiteral(
                 "The application encountered an error during execution and will now close.")});
    QCOMPARE(answerer.Icons[0], QMessageBox::Critical);
    // Handles what is still queued while the window, the spy and the answerer exist, instead of
    // leaving it to a later test.
    QCoreApplication::processEvents();
}

// Takes the first and last index, one in between, and the neighbours just outside, -1 and 6, which
// must give 0. The sizes are whole multiples of 1048576: 1, 30 and 50 times.
void TestMainSearch::textFileSizeTable_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("bytes");
    QTest::newRow("-1") << -1 << 0;
    QTest::newRow("0") << 0 << 1048576;
    QTest::newRow("3") << 3 << 31457280;
    QTest::newRow("5") << 5 << 52428800;
    QTest::newRow("6") << 6 << 0;
}

void TestMainSearch::textFileSizeTable() {
    QFETCH(int, index);
    QFETCH(int, bytes);
    QCOMPARE(TextFileSizeLimitBytes(index), bytes);
}

// Folders whose names hold the separator: a run of pieces naming an existing folder is one
// folder, the longest run first; anything else is split at every ';'.
void TestMainSearch::targetFoldersSplit_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("folders");
    const auto l = [](std::initializer_list<const char*> names) {
        QStringList list;
        for (const char* name : names) {
            list << QString::fromUtf8(name);
        }
        return list;
    };
    QTest::newRow("one") << "x" << l({"x"});
    // y exists as a folder too, and so does x, so splitting at the separator would also give valid
    // folders. The single folder "x;y" must win because the longer run is tried first.
    QTest::newRow("one holding ;") << "x;y" << l({"x;y"});
    QTest::newRow("two") << "x;z" << l({"x", "z"});
    QTest::newRow("holding ; then another") << "x;y;z" << l({"x;y", "z"});
    QTest::newRow("another then holding ;") << "z;x;y" << l({"z", "x;y"});
    // A name that matches no folder is returned as it stands, not dropped, so the caller gets to
    // see it and can refuse the search.
    QTest::newRow("missing kept for refusal") << "x;gone" << l({"x", "gone"});
    // The pieces are "", x, "", z and ""; only the two that are not empty remain.
    QTest::newRow("empty pieces dropped") << ";x;;z;" << l({"x", "z"});
    QTest::newRow("empty") << "" << QStringList();
}

void TestMainSearch::targetFoldersSplit() {
    QFETCH(QString, field);
    QFETCH(QStringList, folders);
    QTemporaryDir dir;
    // "gone" is deliberately not among these, and "x;y" exists beside x and y, which is what makes
    // the rows with a separator ambiguous.
    for (const char* name : {"x", "y", "z", "x;y"}) {
        QVERIFY(QDir(dir.path()).mkdir(QString::fromUtf8(name)));
    }
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const QStringList split = TargetFolders(field);
    // The field holds relative names, so the test has to change the current folder, which belongs
    // to the whole process. It is restored before the comparison: a failing QCOMPARE returns at
    // once and would leave later tests in a folder that is about to be deleted.
    QVERIFY(QDir::setCurrent(cwd));
    QCOMPARE(split, folders);
}

// A subfolder named before its parent comes first and is not listed again with the parent; the
// expected files come from a plain scan of each folder.
void TestMainSearch::severalFoldersEachOnceInTheirOrder() {
    QTemporaryDir dir;
    MakeTree(dir.path());
    const QString sub = dir.path() + QStringLiteral("/sub");
    // An independent listing made with Qt alone, hidden files included. Paths are cleaned and
    // encoded the same way as the rows below, so that the two can be compared byte for byte.
    const auto scan = [](const QString& folder) {
        std::set<QByteArray> files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files.insert(QFile::encodeName(QDir::cleanPath(it.next())));
        }
        return files;
    };
    const std::set<QByteArray> first = scan(sub);
    std::set<QByteArray> second = scan(dir.path());
    // Takes away what the subfolder has already listed. With the fixture tree, first is c3.txt and
    // d4.txt, and second is left with a1.txt, b2.txt and e5.log.
    for (const QByteArray& file : first) {
        second.erase(file);
    }
    QVERIFY(!first.empty() && !second.empty());

    TModalAnswerer answerer;
    TMain window;
    // The field reads sub;parent;sub. The last entry repeats the first and must add no rows.
    Widget<QLineEdit>(window, "eTargetDirectory")
        ->setText(sub + QLatin1Char(';') + dir.path() + QLatin1Char(';') + sub);
    Widget<QAction>(window, "aSearch")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), Deadline);
    std::vector<QByteArray> rows = RowPaths(window);
    // Rows may spell the same path differently, for instance with a doubled slash where folder and
    // name meet, so they are brought to the cleaned form used by the scan.
    for (QByteArray& row : rows) {
        row = QFile::encodeName(QDir::cleanPath(QFile::decodeName(row)));
    }
    // Must come before the split. With fewer rows than first has files, the iterator would run
    // past the end, and since the sets below swallow duplicates, this count is what catches a file
    // listed twice.
    QCOMPARE(rows.size(), first.size() + second.size());
    const auto split = rows.begin() + static_cast<std::ptrdiff_t>(first.size());
    // Only the order of the folders is checked: the first two rows must be the subfolder's files
    // and the other three the rest, in whatever order within each group.
    QCOMPARE(std::set<QByteArray>(rows.begin(), split), first);
    QCOMPARE(std::set<QByteArray>(split, rows.end()), second);
    QVERIFY(answerer.Texts.isEmpty());
}

// The class uses Q_OBJECT inside a .cpp file, so the generated .moc has to be included after its
// definition; without it the meta-object would be missing at link time.
QUINDLE_GUI_TEST_MAIN(TestMainSearch)
#include "tst_fmain_search.moc"
