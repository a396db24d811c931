// The size and date columns beside the designed two, and the hit list saved to a file.
#include "GuiTestSupport.h"

#include "CommonConsts.h"
#include "gui/ResultsExport.h"
#include "gui/fMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTreeView>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace CommonConsts;

namespace {

// The size and time are set by hand over what FromPath gives, so a test picks exact values without
// a file on disk having them. A size of -1 and UnknownTime stand for values that are not known.
TResultRow Row(const QByteArray& path, std::int64_t size, std::int64_t modifiedMs) {
    TResultRow row = TResultRow::FromPath(path);
    row.Size = size;
    row.ModifiedMs = modifiedMs;
    return row;
}

// Hands the rows straight to the model, without a search. The vector is taken by value and moved
// on, so a caller can pass a braced list or move in its own.
void Append(TMain& window, std::vector<TResultRow> rows) {
    Widget<TResultsModel>(window, "Results")->AppendRows(std::move(rows));
}

// Reads the names in the model's own row order, so a sort shows up here only when it reorders the
// model and not merely the view.
QStringList Names(const TMain& window) {
    QStringList names;
    auto* results = Widget<TResultsModel>(window, "Results");
    for (int row = 0; row < results->rowCount(); ++row) {
        names << results->Row(row).Name;
    }
    return names;
}

// Clicks the middle of a section, away from the edges where a press would start a resize. With
// sections 200 and 280 wide, column 1 is clicked at x = 200 + 140 = 340. The section must be shown
// and its middle within the viewport, or the click misses it.
void ClickHeader(TMain& window, int column) {
    QHeaderView* header = Widget<QTreeView>(window, "lvResults")->header();
    const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
}

// Gives logical column numbers, so {0, 1, 3} means that column 2 is hidden, wherever the sections
// stand on screen.
QList<int> VisibleSections(const TMain& window) {
    QHeaderView* header = Widget<QTreeView>(window, "lvResults")->header();
    QList<int> sections;
    for (int i = 0; i < header->count(); ++i) {
        if (!header->isSectionHidden(i)) {
            sections << i;
        }
    }
    return sections;
}

// Answers the save dialog with the file name and the name filter at that index, confirms
// replacing a file and gives the texts of the other boxes that open.
QStringList SaveThroughDialog(TMain& window, const QString& folder, const QString& name,
                              int filter) {
    // The timer must run before the action is triggered: the dialog is modal, and only a timer
    // firing in its event loop can answer it while this function waits in trigger().
    QTimer poll;
    bool answered = false;
    QStringList texts;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // No box is up yet, or it is still being shown; the next tick, 5 ms later, looks again.
        if (modal == nullptr || !modal->isVisible()) {
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // A box with a Yes button is taken as the question about replacing a file and is not
            // reported. Any other box must have an Ok button, and its text is read before the
            // click closes it.
            if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                yes->click();
            } else {
                texts << box->text();
                box->button(QMessageBox::Ok)->click();
            }
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && !answered) {
            // Set before the dialog is touched, so that later ticks leave it alone while the
            // queued accept is still waiting.
            answered = true;
            dialog->selectNameFilter(dialog->nameFilters().at(filter));
            dialog->setDirectory(folder);
            // The accept queued next is called through QDialog because QFileDialog declares its
            // own protected; being virtual, it still runs the file dialog's version.
            dialog->selectFile(name);
            // Queued: a box the accept opens must find this poll free to answer it.
            QMetaObject::invokeMethod(
                dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); },
                Qt::QueuedConnection);
        }
    });
    poll.start(5);
    Widget<QAction>(window, "aSaveResultsAs")->trigger();
    // QVERIFY leaves its function with a bare return, which one returning a list cannot hold,
    // hence the lambda. A failure is recorded for the test, but the texts are still returned.
    [&] { QVERIFY(answered); }();
    return texts;
}

// The marker text keeps a missing or unreadable file apart from an empty one when the bytes are
// compared.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

// Each test builds its own TMain, fills the list with made-up rows or real files, and then checks
// the model, the header or the saved file. Qt Test runs init and cleanup around each test function
// and each of its data rows, so stored choices pass between windows of one test but not from one
// test to the next.
class TestHitColumns : public QObject {
    Q_OBJECT

private slots:
    void init() {
        fHome = std::make_unique<TSettingsHome>();
        // The expected texts, such as "12,345 bytes" and "12.1 kB", depend on the locale's
        // separators, so the machine's own locale must not decide them.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void cleanup() { fHome.reset(); }
    void columnsAreOffUntilChosenAndTheChoiceIsKept();
    void hiddenColumnsDrawTheDesignedList();
    void shownColumnIsFilledAndWidensTheList();
    void cellTexts_data();
    void cellTexts();
    void valueSorts_data();
    void valueSorts();
    void copyStaysPaths();
    void savedCsvReadsBackWithHostileNames();
    void savedTextKeepsExactBytes();
    void savedOverLongNameAndPrivilegedFile();
    void savedCsvHasSizesWithColumnsHidden();
    void failedSaveSaysWhyAndKeepsTheOldFile_data();
    void failedSaveSaysWhyAndKeepsTheOldFile();

private:
    // Made in init and dropped in cleanup. The windows are locals of the test functions, so they
    // are gone before it is.
    std::unique_ptr<TSettingsHome> fHome;
};

// Each block destroys its window before the next one is built, so a later window can know the
// choice only from the stored settings.
void TestHitColumns::columnsAreOffUntilChosenAndTheChoiceIsKept() {
    {
        TMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(VisibleSections(window), (QList<int>{0, 1}));
        QHeaderView* header = Widget<QTreeView>(window, "lvResults")->header();
        QCOMPARE(header->sectionSize(0), 200);
        QCOMPARE(header->sectionSize(1), 280);
        QCOMPARE(header->contextMenuPolicy(), Qt::CustomContextMenu);
        QStringList items;
        for (const QAction* item : Widget<QMenu>(window, "PopupMenuColumns")->actions()) {
            items << item->text();
            QVERIFY(item->isCheckable() && !item->isChecked());
        }
        QCOMPARE(items, (QStringList{"Size", "Modified"}));
        window.close();
        // Opening and closing a window without touching the columns must not store the defaults.
        QVERIFY(!IsStored(SizeColumnValue));
        QVERIFY(!IsStored(ModifiedColumnValue));
    }
    {
        TMain window;
        Widget<QAction>(window, "aModifiedColumn")->trigger();
        QCOMPARE(VisibleSections(window), (QList<int>{0, 1, 3}));
        // Checked while the window is still open: the choice is stored when the action runs, not
        // when the window closes.
        QCOMPARE(StoredInteger(ModifiedColumnValue), std::optional<std::int32_t>(1));
        QVERIFY(!IsStored(SizeColumnValue));
    }
    {
        TMain window;
        QCOMPARE(VisibleSections(window), (QList<int>{0, 1, 3}));
        QVERIFY(Widget<QAction>(window, "aModifiedColumn")->isChecked());
        Widget<QAction>(window, "aModifiedColumn")->trigger();
        Widget<QAction>(window, "aSizeColumn")->trigger();
        QCOMPARE(VisibleSections(window), (QList<int>{0, 1, 2}));
    }
    TMain window;
    QCOMPARE(VisibleSections(window), (QList<int>{0, 1, 2}));
    // Turning a column off stores 0 rather than removing the value, so off by choice differs from
    // never chosen.
    QCOMPARE(StoredInteger(ModifiedColumnValue), std::optional<std::int32_t>(0));
}

// The list with its extra columns hidden draws exactly as a list of the designed two columns.
void TestHitColumns::hiddenColumnsDrawTheDesignedList() {
    TMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Append(window, {Row("/home/u/a.txt", 10, 0), Row("/home/u/bb/c.log", 2000, 1000)});
    auto* list = Widget<QTreeView>(window, "lvResults");
    // The reference is built from plain Qt items with the texts spelled out, so a wrong heading,
    // name or folder in the real list also shows as a difference.
    QStandardItemModel designed(0, 2);
    designed.setHorizontalHeaderLabels({QStringLiteral("File Name"), QStringLiteral("Directory")});
    designed.appendRow({new QStandardItem(QStringLiteral("a.txt")),
                        new QStandardItem(QStringLiteral("/home/u/"))});
    designed.appendRow({new QStandardItem(QStringLiteral("c.log")),
                        new QStandardItem(QStringLiteral("/home/u/bb/"))});
    QTreeView reference;
    reference.setModel(&designed);
    reference.setRootIsDecorated(false);
    reference.setUniformRowHeights(true);
    reference.setAllColumnsShowFocus(true);
    reference.header()->setStretchLastSection(false);
    reference.header()->resizeSection(0, 200);
    reference.header()->resizeSection(1, 280);
    // Font, style sheet and size are taken from the real list, which leaves the columns and their
    // contents as the things compared.
    reference.setFont(list->font());
    reference.setStyleSheet(list->styleSheet());
    reference.resize(list->size());
    reference.show();
    QVERIFY(QTest::qWaitForWindowExposed(&reference));
    // Both images are brought to one pixel format first, so that the comparison is about the
    // pixels drawn.
    QCOMPARE(list->grab().toImage().convertToFormat(QImage::Format_ARGB32),
             reference.grab().toImage().convertToFormat(QImage::Format_ARGB32));
}

// A column turned on after the hits were listed shows their values at once, and the list grows by
// the column's width, so that the designed columns keep theirs; turned off, the list gives it back.
void TestHitColumns::shownColumnIsFilledAndWidensTheList() {
    QTemporaryDir dir;
    WriteFile(dir.path() + QStringLiteral("/small.txt"), QByteArray(10, 'x'));
    WriteFile(dir.path() + QStringLiteral("/large.txt"), QByteArray(900, 'x'));
    TMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    PostResults(window, {QFile::encodeName(dir.path() + QStringLiteral("/small.txt")),
                         QFile::encodeName(dir.path() + QStringLiteral("/large.txt"))});
    auto* results = Widget<TResultsModel>(window, "Results");
    QTRY_COMPARE(results->rowCount(), 2);
    auto* splitter = Widget<QSplitter>(window, "Splitter1");
    auto* list = Widget<QTreeView>(window, "lvResults");
    // Both widths are taken before any column is shown; the later checks for growth and for giving
    // it back are measured from them.
    const int before = splitter->sizes().at(0);
    const int frameWidth = window.frameGeometry().width();
    Widget<QAction>(window, "aSizeColumn")->trigger();
    // Compared without waiting: the sizes must be there as soon as the action returns, although
    // the rows were listed while the column was hidden.
    QCOMPARE(results->index(0, TResultsModel::colSize).data(Qt::ToolTipRole).toString(),
             QStringLiteral("10 bytes"));
    QCOMPARE(results->index(1, TResultsModel::colSize).data(Qt::ToolTipRole).toString(),
             QStringLiteral("900 bytes"));
    // This one waits, since the splitter may get its new width only after further events have run.
    QTRY_COMPARE(splitter->sizes().at(0), before + list->header()->sectionSize(2));
    // The sections together fit the viewport, so showing the column does not make the list scroll
    // sideways.
    QVERIFY(list->header()->length() <= list->viewport()->width());
    Widget<QAction>(window, "aModifiedColumn")->trigger();
    const QDateTime modified = QFileInfo(dir.path() + QStringLiteral("/small.txt")).lastModified();
    QCOMPARE(results->index(0, TResultsModel::colModified).data().toString(),
             QLocale().toString(modified, QLocale::ShortFormat));
    // The window grows for the preview's buttons only as far as the screen lets it.
    const int room = window.screen()->availableGeometry().width();
    QVERIFY(window.frameGeometry().width() <= std::max(room, frameWidth));
    // A window already as wide as the screen, or wider, must keep its width exactly; the check
    // above alone would let a wider one shrink.
    if (frameWidth >= room) {
        QCOMPARE(window.frameGeometry().width(), frameWidth);
    }
    Widget<QAction>(window, "aSizeColumn")->trigger();
    Widget<QAction>(window, "aModifiedColumn")->trigger();
    QTRY_COMPARE(splitter->sizes().at(0), before);
}

void TestHitColumns::cellTexts_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");
    // An unknown size gives an empty cell and tip, unlike an empty file, which reads "0 bytes".
    QTest::newRow("unknown") << qint64(-1) << ""
                             << "";
    QTest::newRow("empty file") << qint64(0) << "0 bytes"
                                << "0 bytes";
    QTest::newRow("bytes") << qint64(999) << "999 bytes"
                           << "999 bytes";
    // Powers of 1024, as the Options page counts "MB".
    QTest::newRow("kilobytes") << qint64(12345) << "12.1 kB"
                               << "12,345 bytes";
    // 4,000,000 / 1,048,576 is 3.81, shown as 3.8; counting in thousands would give 4.0. The tip
    // keeps the exact count.
    QTest::newRow("megabytes") << qint64(4000000) << "3.8 MB"
                               << "4,000,000 bytes";
    // The value does not fit in 32 bits, so a narrowing on the way to the cell would show here.
    // 5,000,000,000 / 1,073,741,824 is 4.66, shown as 4.7.
    QTest::newRow("beyond 4 GiB") << qint64(5000000000) << "4.7 GB"
                                  << "5,000,000,000 bytes";
}

void TestHitColumns::cellTexts() {
    QFETCH(qint64, size);
    QFETCH(QString, text);
    QFETCH(QString, tip);
    TMain window;
    // The time is made as local time and also expected as local time, so the test holds in any
    // time zone.
    const std::int64_t when = QDateTime(QDate(2024, 5, 1), QTime(9, 30)).toMSecsSinceEpoch();
    // The "unknown" row leaves out the time as well as the size, so one data row checks both empty
    // cells.
    Append(window, {Row("/d/f", size, size < 0 ? TResultRow::UnknownTime : when)});
    auto* results = Widget<TResultsModel>(window, "Results");
    QCOMPARE(results->index(0, 2).data().toString(), text);
    QCOMPARE(results->index(0, 2).data(Qt::ToolTipRole).toString(), tip);
    QCOMPARE(results->index(0, 3).data().toString(),
             size < 0
                 ? QString()
                 : QLocale().toString(QDateTime::fromMSecsSinceEpoch(when), QLocale::ShortFormat));
    QCOMPARE(results->index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("/d/f"));
}

void TestHitColumns::valueSorts_data() {
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QStringList>("names");
    // Arrival: a (10 bytes, t=3), b (unknown, t=1), c (10 bytes, unknown), d (2 bytes, t=3).
    QTest::newRow("size ascends, ties in arrival order")
        << QList<int>{2} << QStringList{"b", "d", "a", "c"};
    // The ties a and c keep their arrival order when descending too; merely reversing the
    // ascending list would give c, a, d, b. The unknown size sorts below every known one and so
    // comes last.
    QTest::newRow("size descends") << QList<int>{2, 2} << QStringList{"a", "c", "d", "b"};
    // The unknown time of c comes before t=1, and a and d tie at t=3.
    QTest::newRow("modified ascends") << QList<int>{3} << QStringList{"c", "b", "a", "d"};
    QTest::newRow("modified descends") << QList<int>{3, 3} << QStringList{"a", "d", "b", "c"};
    // Coming from another column, the first click on the name column sorts ascending, whereas in
    // the next row a first click with no sort chosen before descends.
    QTest::newRow("size, then name keeps the designed rule")
        << QList<int>{2, 0} << QStringList{"a", "b", "c", "d"};
    QTest::newRow("name first click still descends")
        << QList<int>{0} << QStringList{"d", "c", "b", "a"};
}

void TestHitColumns::valueSorts() {
    QFETCH(QList<int>, clicks);
    QFETCH(QStringList, names);
    TMain window;
    // Both columns are shown before the clicks, since a hidden section has no width to click.
    Widget<QAction>(window, "aSizeColumn")->trigger();
    Widget<QAction>(window, "aModifiedColumn")->trigger();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Wide enough that every header section can be clicked.
    Widget<QTreeView>(window, "lvResults")->setMinimumWidth(720);
    Append(window, {Row("/x/a", 10, 3), Row("/x/b", -1, 1),
                    Row("/x/c", 10, TResultRow::UnknownTime), Row("/x/d", 2, 3)});
    for (const int column : clicks) {
        ClickHeader(window, column);
    }
    QCOMPARE(Names(window), names);
    // Rows arriving later take their place by the same rule.
    Append(window, {Row("/x/e", 10, 3)});
    // The new row e has the size and time of a, so it ties with a under either value column and
    // must come after it in both directions.
    const int e = static_cast<int>(Names(window).indexOf(QStringLiteral("e")));
    const int a = static_cast<int>(Names(window).indexOf(QStringLiteral("a")));
    // Sorted by name, the two do not tie: descending order puts e before a, so the check applies
    // only when the last click was on a value column.
    if (clicks.constLast() != 0) {
        QVERIFY2(e > a, "a later row that ties comes after the earlier one");
    }
}

void TestHitColumns::copyStaysPaths() {
    TMain window;
    Widget<QAction>(window, "aSizeColumn")->trigger();
    Widget<QAction>(window, "aModifiedColumn")->trigger();
    Append(window, {Row("/x/a", 10, 3), Row("/y/b", 20, 4)});
    // One row is selected, yet both paths are expected: the action copies the whole list. The
    // extra columns add nothing to the text, and the last path also ends with a line break.
    SelectRow(window, 1);
    Widget<QAction>(window, "aCopyResultsToClipboard")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("/x/a\r\n/y/b\r\n"));
}

// Names with a line break, a comma, quotes and bytes that are not UTF-8, written as CSV and read
// back by Python's csv module: every field comes back as the exact bytes.
void TestHitColumns::savedCsvReadsBackWithHostileNames() {
    TMain window;
    // With no rows there is nothing to save, so the action is off until the list gets some.
    QVERIFY(!Widget<QAction>(window, "aSaveResultsAs")->isEnabled());
    const std::vector<QByteArray> paths{"/d/plain.txt",       "/d/line\nbreak",   "/d,comma/a, b",
                                        "/d/\"quoted\" name", "/d/latin\xe9\xff", "/d/cr\rlf\r\n",
                                        "/d/lone\rcr"};
    std::vector<TResultRow> rows;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Row 0 has a known size of 0, which must be written as "0"; row 1 has no size and row 2
        // no time, which must come back as empty fields.
        rows.push_back(Row(paths[i], i == 1 ? -1 : static_cast<std::int64_t>(i) * 1000,
                           i == 2 ? TResultRow::UnknownTime : 1714555800000));
    }
    Append(window, std::move(rows));
    QVERIFY(Widget<QAction>(window, "aSaveResultsAs")->isEnabled());
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/hits.csv");
    SaveThroughDialog(window, dir.path(), QStringLiteral("hits.csv"), 1);
    // The script opens the file with newline='' so that line breaks inside quoted fields reach the
    // csv module unchanged, and surrogateescape carries bytes that are not UTF-8 through decoding
    // and back. Printing fields in hex keeps each record on one line, whatever its names hold.
    const QString script = QStringLiteral(
        "import csv, sys\n"
        "with open(sys.argv[1], newline='', encoding='utf-8', errors='surrogateescape') as f:\n"
        "    for row in csv.reader(f):\n"
        "        print('|'.join(field.encode('utf-8', 'surrogateescape').hex() for field in "
        "row))\n");
    // Through the shell rather than QProcess, whose clone() ThreadSanitizer's run-time cannot
    // follow.
    QFile scriptFile(dir.path() + QStringLiteral("/read.py"));
    QVERIFY(scriptFile.open(QIODevice::WriteOnly));
    scriptFile.write(script.toUtf8());
    scriptFile.close();
    const QString outPath = dir.path() + QStringLiteral("/rows.txt");
    const QString command =
        QStringLiteral("python3 %1 %2 >%3")
            .arg(ShellQuote(scriptFile.fileName()), ShellQuote(path), ShellQuote(outPath));
    // A status other than 0 means that Python did not start or the script failed, and is told
    // apart here from wrong contents.
    QCOMPARE(std::system(command.toLocal8Bit().constData()), 0);
    QFile readBack(outPath);
    QVERIFY(readBack.open(QIODevice::ReadOnly));
    QStringList expected{
        QString::fromLatin1(QByteArray("Name").toHex() + '|' + QByteArray("Folder").toHex() + '|' +
                            QByteArray("Size").toHex() + '|' + QByteArray("Modified").toHex())};
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // The folder keeps its closing slash: "/d,comma/a, b" splits into the folder "/d,comma/"
        // and the name "a, b".
        const qsizetype split = paths[i].lastIndexOf('/') + 1;
        const QByteArray size = i == 1 ? QByteArray() : QByteArray::number(qint64(i) * 1000);
        const QByteArray time = i == 2 ? QByteArray() : QByteArray("2024-05-01T09:30:00Z");
        expected << QString::fromLatin1(paths[i].mid(split).toHex() + '|' +
                                        paths[i].left(split).toHex() + '|' + size.toHex() + '|' +
                                        time.toHex());
    }
    QCOMPARE(QString::fromLatin1(readBack.readAll()).split(u'\n', Qt::SkipEmptyParts), expected);
}

// One path a line whatever the names hold: a path with a line break is written as sha256sum
// writes such names (a backslash first, then "\\" for a backslash, "\n" and "\r"); every other
// path, a backslash in it included, is written as it is.
void TestHitColumns::savedTextKeepsExactBytes() {
    TMain window;
    Append(window,
           {Row("/d/a b", 1, 1), Row("/d/latin\xe9", 1, 1), Row("/d/back\\slash", 1, 1),
            Row("/d/new\nline", 1, 1), Row("/d/lone\rcr", 1, 1), Row("/d\\x/both\\\n", 1, 1)});
    QTemporaryDir dir;
    // The name is given without a suffix, and the file is then looked for as hits.txt: the text
    // filter has to supply the ending.
    SaveThroughDialog(window, dir.path(), QStringLiteral("hits"), 0);
    // The last path holds two backslashes and a line feed. It gets a leading backslash, each
    // backslash in it is doubled and the line feed becomes "\n". "/d/back\slash" has no line break
    // and stays untouched.
    QCOMPARE(ReadAll(dir.path() + QStringLiteral("/hits.txt")),
             QByteArray("/d/a b\n/d/latin\xe9\n/d/back\\slash\n\\/d/new\\nline\n"
                        "\\/d/lone\\rcr\n\\/d\\\\x/both\\\\\\n\n"));
}

// A name of the longest length a folder takes is saved under that name; the target's set-user
// and set-group bits are dropped, its other bits kept; nothing else is left in the folder.
void TestHitColumns::savedOverLongNameAndPrivilegedFile() {
    TMain window;
    Append(window, {Row("/d/a", 1, 1)});
    QTemporaryDir dir;
    // 250 letters and ".txt" make 254 bytes, while a file name on Linux is commonly limited to
    // 255. A temporary file named by adding a longer suffix to this name could not be created.
    const QString name = QString(250, u'n') + QStringLiteral(".txt");
    QCOMPARE(QFile::encodeName(name).size(), 254);
    const QByteArray path = QFile::encodeName(dir.path() + u'/' + name);
    QFile old(QString::fromUtf8(path));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    // The mode is set after the file is closed and through chmod, which the umask does not affect,
    // so the file starts with exactly these bits.
    QCOMPARE(::chmod(path.constData(), 06754), 0);
    // The file exists, so a question about replacing it is answered with Yes and not listed; an
    // empty list means that no other box, such as an error, appeared.
    QCOMPARE(SaveThroughDialog(window, dir.path(), name, 0), QStringList());
    QCOMPARE(ReadAll(QString::fromUtf8(path)), QByteArray("/d/a\n"));
    struct stat info {};
    QCOMPARE(::stat(path.constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t{0754});
    // Hidden files are listed too, so a temporary file with a leading dot would be noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

// With the columns hidden, as they start, the search takes no file's status; the saved CSV still
// holds each file's size and time, as Python's os.stat reads them.
void TestHitColumns::savedCsvHasSizesWithColumnsHidden() {
    QTemporaryDir dir;
    const QString tree = dir.path() + QStringLiteral("/tree");
    WriteFile(tree + QStringLiteral("/one.txt"), QByteArray(1234, 'x'));
    WriteFile(tree + QStringLiteral("/two.txt"), QByteArray(7, 'y'));
    const QByteArray two = QFile::encodeName(tree + QStringLiteral("/two.txt"));
    // The quarter second checks that the CSV holds whole seconds with the fraction dropped. The
    // first entry is the access time; the second is the modification time that the CSV shows.
    const timespec times[2] = {{1714555800, 250000000}, {1714555800, 250000000}};
    QCOMPARE(::utimensat(AT_FDCWD, two.constData(), times, 0), 0);
    TMain window;
    QCOMPARE(VisibleSections(window), (QList<int>{0, 1}));
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(tree + u'/');
    Widget<QAction>(window, "aSearch")->trigger();
    // The search must have ended before the rows are counted and saved, or the list could still be
    // short.
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), 20000);
    QCOMPARE(Widget<TResultsModel>(window, "Results")->rowCount(), 2);
    const QString csv = dir.path() + QStringLiteral("/hits.csv");
    SaveThroughDialog(window, dir.path(), QStringLiteral("hits.csv"), 1);
    const QString out = dir.path() + QStringLiteral("/check.txt");
    // The header record is skipped. Sizes and times are compared as text, so their written form
    // counts and not only their value; the whole-number division drops the fraction of the second.
    const QString script =
        QStringLiteral("import csv, datetime, os, sys\n"
                       "rows = list(csv.reader(open(sys.argv[1], newline='')))\n"
                       "for name, folder, size, modified in rows[1:]:\n"
                       "    st = os.stat(os.path.join(folder, name))\n"
                       "    when = datetime.datetime.fromtimestamp(st.st_mtime_ns // 10**9, "
                       "datetime.timezone.utc)\n"
                       "    print(name, size == str(st.st_size), modified == "
                       "when.strftime('%Y-%m-%dT%H:%M:%SZ'))\n");
    QCOMPARE(RunProgram(QStringLiteral("sh"),
                        {QStringLiteral("-c"),
                         QStringLiteral("python3 -c %1 %2 >%3")
                             .arg(ShellQuote(script), ShellQuote(csv), ShellQuote(out))}),
             0);
    QStringList lines = QString::fromUtf8(ReadAll(out)).split(u'\n', Qt::SkipEmptyParts);
    // The order in which the search finds the files is not part of this test.
    lines.sort();
    QCOMPARE(lines, (QStringList{"one.txt True True", "two.txt True True"}));
}

void TestHitColumns::failedSaveSaysWhyAndKeepsTheOldFile_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    // The reasons are the system's own error texts, here for a missing folder and below for a file
    // that outgrows the process's limit.
    QTest::newRow("folder gone") << "gone/hits.txt"
                                 << "No such file or directory";
    QTest::newRow("disk full midway") << "hits.txt"
                                      << "File too large";
}

void TestHitColumns::failedSaveSaysWhyAndKeepsTheOldFile() {
    QFETCH(QString, target);
    QFETCH(QString, reason);
    TMain window;
    std::vector<TResultRow> rows;
    rows.reserve(2000);
    for (int i = 0; i < 2000; ++i) {
        // Each path has at least 25 bytes, so with line ends the list comes to over 50,000 bytes,
        // far past the limit of 1000 set below.
        rows.push_back(Row("/a/long/folder/name/file" + QByteArray::number(i), i, i));
    }
    Append(window, std::move(rows));
    QTemporaryDir dir;
    const QString path = dir.path() + u'/' + target;
    QFile old(dir.path() + QStringLiteral("/hits.txt"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("the earlier list\n");
    old.close();
    // A file size limit makes the write fail part of the way, as a full disk would.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the program can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered: a process without privileges could not raise the hard limit
    // again.
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    const QStringList texts = SaveThroughDialog(window, dir.path(), target, 0);
    // Limit and signal handling belong to the whole process, so they are put back before the first
    // check; a failing check returns at once and would leave them in force for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    // Exactly one box besides a question about replacing the file: the failure is reported, and
    // only once.
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts[0].startsWith(QStringLiteral("The results could not be saved to ") + path),
             qPrintable(texts[0]));
    QVERIFY2(texts[0].contains(reason), qPrintable(texts[0]));
    QCOMPARE(ReadAll(dir.path() + QStringLiteral("/hits.txt")), QByteArray("the earlier list\n"));
    // The part already written must not stay behind under another name, hidden or not.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"hits.txt"});
}

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included here,
// after the declaration.
QUINDLE_GUI_TEST_MAIN(TestHitColumns)
#include "tst_hit_columns.moc"
