// The preview as the real main window draws it: a search, a selected row, the pane.
#include "CommonConsts.h"
#include "GuiTestSupport.h"
#include "gui/Application.h"
#include "gui/fMain.h"
#include "gui/hit/PreviewPane.h"
#include "settings/RegistryUtils.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>

namespace {

// Used wherever a test waits for a search, the large file or a started editor, which may take
// longer than the default wait of QTRY_VERIFY.
constexpr int kSearchTimeoutMs = 20000;

// The pane's lines with the path line left out.
QStringList LinesAfterPath(const QTextEdit* pane) {
    QStringList lines = pane->toPlainText().split('\n');
    // The path is block 0 of the document, so entry i of the returned list is block i + 1. Tests
    // that address blocks directly count from the path. An empty pane still splits into one empty
    // line, so there is something to remove.
    lines.removeFirst();
    return lines;
}

} // namespace

// Drives a real main window through its named widgets: type the search, trigger it, select a
// result row, wait until the drawer is no longer busy, then read the pane's text. Each test gets a
// fresh window and fresh settings from init(), while the folder with the searched files is shared
// by all tests. Some tests write settings directly instead of using the Options widgets, to change
// a value between two steps or to get round the checks made on Apply.
class TestMainPreview : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void selectedRowShowsItsHits_data();
    void selectedRowShowsItsHits();
    void fileDeletedAfterTheSearchShowsTheReason();
    void hitLimitWarningComesWithTheHitsShown();
    void copiedPreviewTextHasLineFeeds();
    void largeFileIsReadWhileTheWindowGoesOn();
    void newerSelectionCancelsTheOlderReading();
    void clearDuringTheReadingKeepsThePaneEmpty();
    void windowClosedDuringTheReading();
    void linesOfContextAreAnOption();
    void f3MovesFromHitToHitAndWraps_data();
    void f3MovesFromHitToHitAndWraps();
    void badEditorCommandIsRefusedOnApply_data();
    void badEditorCommandIsRefusedOnApply();
    void doubleClickOpensTheLineInTheEditor();
    void editorThatCannotStartSaysWhy();

private:
    // The default of one row fits the single notes file from init(); tests that add the large file
    // pass 2.
    void Search(const QString& text, bool caseSensitive, int rows = 1);
    void SelectRow(int row);
    int RowOf(const QString& name) const;
    void WriteLargeFile();

    // Lives as long as the test object, so files written by one test are still there for the next
    // unless init() removes them.
    QTemporaryDir fFolder;
    QString fFile;
    std::unique_ptr<TSettingsHome> fHome; // each test's own settings
    std::unique_ptr<TMain> fMain;
};

void TestMainPreview::init() {
    QVERIFY(fFolder.isValid());
    fFile = fFolder.filePath("notes file.txt");
    QFile file(fFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("one needle\ntwo\nNeedle three\n");
    file.close();
    // Each test finds the one notes file, whatever an earlier one left beside it.
    for (const char* left : {"large file.txt", "editor arguments"}) {
        QFile::remove(fFolder.filePath(left));
    }
    // The order matters: the settings home must exist before a value is written, and both must be
    // in place before the window is built.
    fHome = std::make_unique<TSettingsHome>();
    WriteRegInteger(platform::HKEY_CURRENT_USER, CommonConsts::SettingsKey,
                    CommonConsts::TextHitLimitValue, CommonConsts::DefaultTextHitLimit);
    fMain = std::make_unique<TMain>();
    fMain->show();
}

void TestMainPreview::cleanup() {
    // The window goes first, so that it never outlives the settings it was made with.
    fMain.reset();
    fHome.reset();
}

void TestMainPreview::Search(const QString& text, bool caseSensitive, int rows) {
    Widget<QLineEdit>(*fMain, "eTargetDirectory")->setText(fFolder.path() + "/");
    Widget<QLineEdit>(*fMain, "eText")->setText(text);
    Widget<QCheckBox>(*fMain, "cbCaseSensitive")->setChecked(caseSensitive);
    Widget<QAction>(*fMain, "aSearch")->trigger();
    // Runs the event loop until the status text reports the end of the search; the rows are
    // counted only after that.
    QTRY_VERIFY_WITH_TIMEOUT(Widget<QLabel>(*fMain, "StatusPanel1")->text().startsWith("Found"),
                             kSearchTimeoutMs);
    QCOMPARE(Widget<TResultsModel>(*fMain, "Results")->rowCount(), rows);
}

void TestMainPreview::SelectRow(int row) {
    // Selecting a row that is already selected changes nothing and sends no signal. Clearing first
    // makes a second SelectRow(0) draw the preview again, which the context and F3 tests rely on.
    Widget<QTreeView>(*fMain, "lvResults")->clearSelection();
    Widget<QTreeView>(*fMain, "lvResults")
        ->selectionModel()
        ->select(Widget<TResultsModel>(*fMain, "Results")->index(row, 0),
                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int TestMainPreview::RowOf(const QString& name) const {
    for (int row = 0; row < Widget<TResultsModel>(*fMain, "Results")->rowCount(); ++row) {
        if (Widget<TResultsModel>(*fMain, "Results")->Row(row).Name == name) {
            return row;
        }
    }
    // Gives an invalid index in SelectRow, so nothing is selected and the check that follows in
    // the test fails.
    return -1;
}

// Large enough that reading it is still under way when the test looks, on any machine: 200 000
// lines with the one hit last.
void TestMainPreview::WriteLargeFile() {
    QFile file(fFolder.filePath("large file.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray line(99, 'x');
    QByteArray block;
    for (int i = 0; i < 1000; ++i) {
        block += line + '\n';
    }
    for (int i = 0; i < 200; ++i) {
        file.write(block);
    }
    file.write("the last needle\n");
}

void TestMainPreview::selectedRowShowsItsHits_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("caseAtSearch");
    QTest::addColumn<bool>("caseAtSelection");
    QTest::addColumn<QStringList>("expected");

    // The first empty entry is the blank line under the path; the last one comes from the line
    // feed that ends the text.
    const QStringList both{"",
                           "2 line(s) found containing: needle",
                           "",
                           "Line 1:",
                           "one needle",
                           "",
                           "Line 3:",
                           "Needle three",
                           ""};
    QTest::newRow("name only") << "" << false << false << QStringList{"", ""};
    QTest::newRow("case ignored") << "needle" << false << false << both;
    QTest::newRow("case flag set after the search")
        << "needle" << false << true
        << QStringList{"", "1 line(s) found containing: needle", "", "Line 1:", "one needle", ""};
    QTest::newRow("case flag cleared after the search")
        << "Needle" << true << false
        << QStringList{"",
                       "2 line(s) found containing: Needle",
                       "",
                       "Line 1:",
                       "one needle",
                       "",
                       "Line 3:",
                       "Needle three",
                       ""};
}

void TestMainPreview::selectedRowShowsItsHits() {
    QFETCH(QString, text);
    QFETCH(bool, caseAtSearch);
    QFETCH(bool, caseAtSelection);
    QFETCH(QStringList, expected);

    Search(text, caseAtSearch);
    Widget<QCheckBox>(*fMain, "cbCaseSensitive")->setChecked(caseAtSelection);
    SelectRow(0);
    // Checked before any waiting: the path must be in the pane as soon as the selection returns,
    // while the hits may come later.
    QCOMPARE(Widget<QTextEdit>(*fMain, "rePreview")->toPlainText().section('\n', 0, 0), fFile);
    QTRY_VERIFY(!Widget<TPreviewDrawer>(*fMain, "PreviewDrawer")->Busy());
    QCOMPARE(LinesAfterPath(Widget<QTextEdit>(*fMain, "rePreview")), expected);
}

void TestMainPreview::fileDeletedAfterTheSearchShowsTheReason() {
    Search("needle", false);
    QVERIFY(QFile::remove(fFile));
    // The spy records only from here on, so it has to exist before the selection that meets the
    // missing file.
    QSignalSpy terminate(TApplication::Instance(), &TApplication::terminateRequested);

    SelectRow(0);
    QTRY_VERIFY(!Widget<TPreviewDrawer>(*fMain, "PreviewDrawer")->Busy());
    QCOMPARE(LinesAfterPath(Widget<QTextEdit>(*fMain, "rePreview")),
             (QStringList{
                 "", QString("Cannot open file \"%1\". No such file or directory").arg(fFile)}));
    // The reason belongs in the pane: no message box may open, and the program must neither ask to
    // end nor lose its window.
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(terminate.count(), 0);
    QVERIFY(fMain->isVisible());
}

void TestMainPreview::hitLimitWarningComesWithTheHitsShown() {
    Search("needle", false);
    // Written after the search, so the limit has to take effect when the preview is drawn. With
    // two matching lines in the file, a limit of 1 is exceeded.
    WriteRegInteger(platform::HKEY_CURRENT_USER, CommonConsts::SettingsKey,
                    CommonConsts::TextHitLimitValue, 1);

    QStringList paneDuringWarning;
    // Must exist before the row is selected, since the warning is modal and would otherwise wait
    // for a user. The callback gets the open box, which is the moment to record what the pane
    // already shows.
    TModalAnswerer answerer([&](QMessageBox&) {
        paneDuringWarning = LinesAfterPath(Widget<QTextEdit>(*fMain, "rePreview"));
    });
    SelectRow(0);
    QTRY_VERIFY(!Widget<TPreviewDrawer>(*fMain, "PreviewDrawer")->Busy());

    QCOMPARE(answerer.Texts, QStringList{"The results returned more than 1 text hits. Only the "
                                         "first 1 will be displayed."});
    // While the warning is open the hit is already drawn, but the summary line is still empty. It
    // is filled in afterwards and counts the one hit shown, not the two in the file.
    QCOMPARE(paneDuringWarning, (QStringList{"", "", "Line 1:", "one needle", ""}));
    QCOMPARE(
        LinesAfterPath(Widget<QTextEdit>(*fMain, "rePreview")),
        (QStringList{"", "1 line(s) found containing: needle", "", "Line 1:", "one needle", ""}));
}

void TestMainPreview::copiedPreviewTextHasLineFeeds() {
    Search("needle", false);
    SelectRow(0);
    QTRY_VERIFY(!Widget<TPreviewDrawer>(*fMain, "PreviewDrawer")->Busy());
    Widget<QAction>(*fMain, "aCopyToClipboard")->trigger();
    const QString copied = QGuiApplication::clipboard()->text();
    // Text taken from a QTextCursor selection separates paragraphs with U+2029, whereas
    // toPlainText() gives line feeds. The two comparisons hold the clipboard to the latter.
    QCOMPARE(copied, Widget<QTextEdit>(*fMain, "rePreview")->toPlainText());
    QCOMPARE(copied, fFile + "\n\n2 line(s) found containing: needle\n\nLine 1:\none needle\n\n"
                             "Line 3:\nNeedle three\n");
}

// Selecting a row returns at once with the path shown; the hits follow through the event loop.
void TestMainPreview::largeFileIsReadWhileTheWindowGoesOn() {
    WriteLargeFile();
    Search("needle", false, 2);
    SelectRow(RowOf("large file.txt"));
    // QCOMPARE and QVERIFY do not run the event loop, so these two checks see the state right
    // after the selection: the path alone, with the reading still going on.
    QCOMPARE(LinesAfterPath(Widget<QTextEdit>(*fMain, "rePreview")), (QStringList{"", ""}));
    QVERIFY(Widget<TPreviewDrawer>(*fMain, "PreviewDrawer")->Busy());
    QTRY_VERIFY_WITH_TIMEOUT(!Widget<TPreviewDrawer>(*fMain, "PreviewDrawer")->Busy(),
                             kSearchTimeoutMs);
    QCOMPARE(LinesAfterPath(Widget<QTextEdit>(*fMain, "rePreview")),
             (QStringList{"", "1 line(s) found containing: needle", "",
                          "Line 200001:", "the last needle", ""}));
}

// The older reading's result never reaches the pane, whenever it ends.
void TestMainPreview::newerSelectionCancelsTheOlderReading() {
    WriteLargeFile();
    Search("needle", false, 2);
    bool olderShown = false;
    // Looks at the pane on every change of the document, so that even a brief appearance of the
    // older result is noticed. The final comparison alone would miss text that was drawn and then
    // replaced.
    connect(Widget<QTextEdit>(*fMain, "rePreview")->document(), &QTextDocument::contentsChanged,
            this, [&] {
                olderShown =
                    olderShown ||
                    Widget<QTextEdit>(*fMain, "rePreview")->toPlainText().contains("Line 200001:");
            });
    SelectRow(RowOf("large file.txt"));
    // Follows at once, with no wait that would run the event loop in between, so the large file is
    // still being read when the second row is selected.
    SelectRow(RowOf("notes file.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(!Widget<TPreviewDrawer>(*fMain, "PreviewDrawer")->Busy(),
                             kSearchTimeoutMs);
    QCOMPARE(LinesAfterPath(Widget<QTextEdit>(*fMain, "rePreview")),
             (QStringList{"", "2 line(s) found containing: needle", "", "Line 1:", "one needle", "",
                          "Line 3:", "Needle three", ""}));
    QVERIFY(!olderShown);
}

void TestMainPreview::clearDuringTheReadingKeepsThePaneEmpty() {
    WriteLargeFile();
    Search("needle", false, 2);
    SelectRow(RowOf("large file.txt"));
    Widget<QAction>(*fMain, "aClearSearch")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!Widget<TPreviewDrawer>(*fMain, "PreviewDrawer")->Busy(),
                             kSearchTimeoutMs);
    // Not even the path may remain, and the end of the abandoned reading must not bring anything
    // back.
    QCOMPARE(Widget<QTextEdit>(*fMain, "rePreview")->toPlainText(), QString());
}

// The window and its pane go while the file is read: the reading ends and nothing is drawn.
void TestMainPreview::windowClosedDuringTheReading() {
    WriteLargeFile();
    Search("needle", false, 2);
    SelectRow(RowOf("large file.txt"));
    QVERIFY(Widget<TPreviewDrawer>(*fMain, "PreviewDrawer")->Busy());
    fMain.reset();
    // Delivers whatever the ended reading may have left in the event queue, now that the window is
    // gone. There is nothing to compare: the test passes if this runs through. The later reset in
    // cleanup() finds an empty pointer and does nothing.
    QCoreApplication::processEvents();
}

// Stored only once set; the pane then numbers every line it shows and shows the lines around
// each hit in a quieter colour.
void TestMainPreview::linesOfContextAreAnOption() {
    QVERIFY(!IsStored(CommonConsts::ContextLinesValue));
    // Applying the page with the default untouched must not write it to the settings.
    Widget<QAction>(*fMain, "aApplyOptions")->trigger();
    QVERIFY(!IsStored(CommonConsts::ContextLinesValue));
    Widget<QSpinBox>(*fMain, "eContextLines")->setValue(1);
    Widget<QAction>(*fMain, "aApplyOptions")->trigger();
    QCOMPARE(StoredInteger(CommonConsts::ContextLinesValue), std::optional<std::int32_t>(1));

    Search("needle", false);
    SelectRow(0);
    QTRY_VERIFY(!Widget<TPreviewDrawer>(*fMain, "PreviewDrawer")->Busy());
    auto* pane = Widget<QTextEdit>(*fMain, "rePreview");
    QCOMPARE(LinesAfterPath(pane), (QStringList{"", "2 line(s) found containing: needle", "",
                                                "1:one needle", "2-two", "3:Needle three"}));
    // Reads the format of the first piece of text in a block, so it suits only blocks that have
    // text. Blocks count from the path as 0: the blank line is 1, the summary 2, another blank 3,
    // then "1:one needle" is 4 and "2-two" is 5.
    const auto format = [pane](int block) {
        return pane->document()->findBlockByNumber(block).begin().fragment().charFormat();
    };
    // Only the presence of a colour is tested, not its value, so the check does not depend on the
    // palette.
    QVERIFY(format(5).hasProperty(QTextFormat::ForegroundBrush));
    QVERIFY(!format(4).hasProperty(QTextFormat::ForegroundBrush));
    QCOMPARE(format(4).fontWeight(), int(QFont::Bold));

    // Back to 0: the designed pane, and the value stays stored.
    Widget<QSpinBox>(*fMain, "eContextLines")->setValue(0);
    Widget<QAction>(*fMain, "aApplyOptions")->trigger();
    // Once the value has been stored, going back to the default writes 0 instead of removing the
    // entry.
    QCOMPARE(StoredInteger(CommonConsts::ContextLinesValue), std::optional<std::int32_t>(0));
    SelectRow(0);
    QTRY_VERIFY(!Widget<TPreviewDrawer>(*fMain, "PreviewDrawer")->Busy());
    QCOMPARE(LinesAfterPath(pane),
             (QStringList{"", "2 line(s) found containing: needle", "", "Line 1:", "one needle", "",
                          "Line 3:", "Needle three", ""}));
}

void TestMainPreview::f3MovesFromHitToHitAndWraps_data() {
    QTest::addColumn<int>("context");
    QTest::addColumn<QList<int>>("hitBlocks"); // the blocks of the first and second hit
    QTest::newRow("designed pane") << 0 << QList<int>{5, 8};
    QTest::newRow("with context") << 1 << QList<int>{4, 6};
}

void TestMainPreview::f3MovesFromHitToHitAndWraps() {
    QFETCH(int, context);
    QFETCH(QList<int>, hitBlocks);
    // The window was already built by init(), so the pane has to pick this value up later, without
    // Apply.
    WriteRegInteger(platform::HKEY_CURRENT_USER, CommonConsts::SettingsKey,
                    CommonConsts::ContextLinesValue, context);
    Search("needle", false);
    SelectRow(0);
    QTRY_VERIFY(!Widget<TPreviewDrawer>(*fMain, "PreviewDrawer")->Busy());
    fMain->activateWindow();
    // Keyboard focus and shortcuts work only in the active window, so the key presses must wait
    // for it.
    QVERIFY(QTest::qWaitForWindowActive(fMain.get()));
    auto* pane = Widget<QTextEdit>(*fMain, "rePreview");
    auto* position = Widget<QLabel>(*fMain, "lHitPosition");
    QVERIFY(!position->isVisible());

    // F3 from the results list; then Enter and Shift+Enter in the preview itself.
    const struct {
        QWidget* Target;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int Hit;
    } presses[] = {
        {Widget<QTreeView>(*fMain, "lvResults"), Qt::Key_F3, Qt::NoModifier, 1},
        {pane, Qt::Key_F3, Qt::NoModifier, 2},
        {pane, Qt::Key_F3, Qt::NoModifier, 1},
        {pane, Qt::Key_F3, Qt::ShiftModifier, 2},
        {pane, Qt::Key_Return, Qt::NoModifier, 1},
        {pane, Qt::Key_Return, Qt::ShiftModifier, 2},
    };
    // The presses build on each other, each starting from the hit the one before it reached. The
    // expected hits 1, 2, 1, 2, 1, 2 thus include a wrap from the last hit to the first with F3
    // and with Enter, and from the first to the last with Shift added to either. Changing the
    // order changes the expected numbers.
    for (const auto& press : presses) {
        if (press.Target == pane) {
            pane->setFocus();
        }
        QTest::keyClick(press.Target, press.Key, press.Modifiers);
        QCOMPARE(position->text(), QString("Hit %1 of 2").arg(press.Hit));
        QVERIFY(position->isVisible());
        // Hits are numbered from 1 in the label but from 0 in the list.
        QCOMPARE(pane->textCursor().blockNumber(), hitBlocks[press.Hit - 1]);
        // Exactly one highlight: the mark of the hit just left must be gone.
        QCOMPARE(pane->extraSelections().size(), 1);
    }
    // A new preview forgets the position.
    SelectRow(0);
    QVERIFY(!position->isVisible());
    QVERIFY(pane->extraSelections().isEmpty());
}

void TestMainPreview::badEditorCommandIsRefusedOnApply_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");
    QTest::newRow("no file") << "kate --line %l"
                             << "The editor command needs %f where the file's name goes, for "
                                "example: kate --line %l %f";
    QTest::newRow("open quote") << "kate '%f"
                                << "The editor command has a quote that is not closed.";
    QTest::newRow("no such program") << "quindle-no-such-editor %f"
                                     << "The editor \"quindle-no-such-editor\" cannot be found.";
}

void TestMainPreview::badEditorCommandIsRefusedOnApply() {
    QFETCH(QString, command);
    QFETCH(QString, message);
    // A second, valid change on the same page. It must stay unstored too, which shows that a bad
    // command stops the whole Apply and not just its own value.
    Widget<QSpinBox>(*fMain, "eContextLines")->setValue(3);
    Widget<QLineEdit>(*fMain, "eEditorCommand")->setText(command);
    TModalAnswerer answerer;
    Widget<QAction>(*fMain, "aApplyOptions")->trigger();
    QCOMPARE(answerer.Texts, QStringList{message});
    QCOMPARE(answerer.Icons, QList<QMessageBox::Icon>{QMessageBox::Critical});
    QVERIFY(!IsStored(CommonConsts::EditorCommandValue));
    QVERIFY(!IsStored(CommonConsts::ContextLinesValue));
}

// The command runs without a shell: the file's name, spaces and all, is one argument.
void TestMainPreview::doubleClickOpensTheLineInTheEditor() {
    const QString out = fFolder.filePath("editor arguments");
    Widget<QLineEdit>(*fMain, "eEditorCommand")
        ->setText("sh -c 'printf \"%s|\" \"$@\" > \"$0\"' '" + out + "' +%l %f");
    Widget<QAction>(*fMain, "aApplyOptions")->trigger();
    Search("needle", false);
    SelectRow(0);
    QTRY_VERIFY(!Widget<TPreviewDrawer>(*fMain, "PreviewDrawer")->Busy());
    auto* pane = Widget<QTextEdit>(*fMain, "rePreview");
    const QTextBlock hit = pane->document()->findBlockByNumber(8); // "Needle three"
    // The cursor rectangle at the start of a block is a thin strip at the left edge, in viewport
    // coordinates. Four pixels to the right puts the click on the text, and it is sent to the
    // viewport because the coordinates belong to it.
    const QPoint at = pane->cursorRect(QTextCursor(hit)).center() + QPoint(4, 0);
    QTest::mouseDClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The macro evaluates its expression again on each try, so the lambda opens and reads the file
    // afresh until the editor has written all of it.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QFile file(out);
            return file.open(QIODevice::ReadOnly) && file.readAll() == "+3|" + fFile.toUtf8() + "|";
        }(),
        kSearchTimeoutMs);

    // The pop-up menu gains the item after Open, enabled on a line of the file, not on the
    // summary; it goes again with the command.
    auto* menu = Widget<QMenu>(*fMain, "PopupMenuDetails");
    auto* openAtLine = Widget<QAction>(*fMain, "aOpenAtLine");
    for (const auto& [block, enabled] : {std::pair{2, false}, std::pair{4, true}}) {
        const QPoint point =
            pane->cursorRect(QTextCursor(pane->document()->findBlockByNumber(block))).center();
        emit pane->customContextMenuRequested(point);
        QCOMPARE(menu->actions().indexOf(openAtLine), 1);
        QCOMPARE(openAtLine->isEnabled(), enabled);
        menu->hide();
    }
    // An empty command passes the checks on Apply, so no message box has to be answered here. The
    // menu is brought up to date when it is next requested, hence the request before the check.
    Widget<QLineEdit>(*fMain, "eEditorCommand")->clear();
    Widget<QAction>(*fMain, "aApplyOptions")->trigger();
    emit pane->customContextMenuRequested(QPoint(1, 1));
    menu->hide();
    QVERIFY(!menu->actions().contains(openAtLine));
}

void TestMainPreview::editorThatCannotStartSaysWhy() {
    Search("needle", false);
    SelectRow(0);
    QTRY_VERIFY(!Widget<TPreviewDrawer>(*fMain, "PreviewDrawer")->Busy());
    // Set behind the Options page's back, as another copy of the program could.
    WriteRegString(platform::HKEY_CURRENT_USER, CommonConsts::SettingsKey,
                   CommonConsts::EditorCommandValue, "quindle-no-such-editor %f");
    auto* pane = Widget<QTextEdit>(*fMain, "rePreview");
    // The request comes before the trigger because it puts the action in the menu and enables it
    // for the line at that point, here "one needle". A disabled action ignores trigger().
    emit pane->customContextMenuRequested(
        pane->cursorRect(QTextCursor(pane->document()->findBlockByNumber(5))).center());
    Widget<QMenu>(*fMain, "PopupMenuDetails")->hide();
    TModalAnswerer answerer;
    Widget<QAction>(*fMain, "aOpenAtLine")->trigger();
    QCOMPARE(answerer.Texts, QStringList{"Cannot start the editor \"quindle-no-such-editor\". "
                                         "No such file or directory"});
}

// Written out instead of using QTEST_MAIN because the environment has to be set before the
// application object exists, and that object must be a TApplication. The temporary folder is
// declared first, so it is removed only after the test object and the application are gone. The
// result of qExec becomes the exit code, so failed tests show as nonzero.
int main(int argc, char** argv) {
    // The settings hive lives under XDG_CONFIG_HOME: never the real one.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
    TApplication app(argc, argv);
    TestMainPreview test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_main_preview.moc"
