// The results list: the compare rule, header clicks, rows arriving while sorted, selection and
// copying. Rows are posted to the window as the worker posts them.
#include "GuiTestSupport.h"

#include "gui/fMain.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTreeView>

#include <algorithm>
#include <random>

namespace {

constexpr int Deadline = 20000;

// Reads the names in the order the model holds them, which is the order the list shows: the tests
// look for sorting in the model's rows themselves.
QStringList Names(const TMain& window) {
    QStringList names;
    for (int row = 0; row < Widget<TResultsModel>(window, "Results")->rowCount(); ++row) {
        names.append(Widget<TResultsModel>(window, "Results")->Row(row).Name);
    }
    return names;
}

void PostAndWait(TMain& window, const std::vector<QByteArray>& paths) {
    // Taken before posting, so the wait is for the old rows plus the new ones: 3 rows and 300
    // posted wait for 303.
    const int expected =
        Widget<TResultsModel>(window, "Results")->rowCount() + static_cast<int>(paths.size());
    PostResults(window, paths);
    QTRY_COMPARE_WITH_TIMEOUT(Widget<TResultsModel>(window, "Results")->rowCount(), expected,
                              Deadline);
}

// A real click on the header section, so the view's own handling runs too.
void ClickHeader(TMain& window, int column) {
    // Section positions and sizes are only meaningful once the header has been laid out, so the
    // window is shown on the first click and reused for later ones.
    if (!window.isVisible()) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    QHeaderView* header = Widget<QTreeView>(window, "lvResults")->header();
    const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    // The click goes to the viewport because the header is a scroll area, and
    // sectionViewportPosition() is given in the viewport's coordinates.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
}

// The order the list is expected in, by the test's own reading of the rule: a-z count as A-Z,
// everything else by code unit, a prefix first; ties keep the order they stood in.
std::u16string SortKey(const QString& text) {
    std::u16string key;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // Clearing bit 0x20 turns 0x61 into 0x41, a into A. The underscore, 0x5F, is left alone
        // and so sorts after Z, 0x5A, and with it after every letter of either case.
        key.push_back(unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit & ~0x20) : unit);
    }
    return key;
}

// Columns are 0 for the name, 1 for the directory, 2 for the size and 3 for the time. Descending
// swaps the operands and does not reverse the result, so equal rows keep their order in both
// directions. It sorts in place, which lets a caller repeat it to follow several clicks.
void ExpectedSort(std::vector<TResultRow>& rows, int column, bool descending) {
    std::stable_sort(rows.begin(), rows.end(), [&](const TResultRow& a, const TResultRow& b) {
        if (column >= 2) {
            // Sizes and times by value, an unknown one (the smallest number) first.
            const std::int64_t va = column == 2 ? a.Size : a.ModifiedMs;
            const std::int64_t vb = column == 2 ? b.Size : b.ModifiedMs;
            return descending ? vb < va : va < vb;
        }
        const std::u16string ka = SortKey(column == 0 ? a.Name : a.Directory);
        const std::u16string kb = SortKey(column == 0 ? b.Name : b.Directory);
        return descending ? kb < ka : ka < kb;
    });
}

// Compares hits by their exact bytes and not by their displayed text. The overload for plain rows
// returns the same type, so QCOMPARE can set the window's list against the expected one.
QList<QByteArray> Paths(const TMain& window) {
    QList<QByteArray> paths;
    for (int row = 0; row < Widget<TResultsModel>(window, "Results")->rowCount(); ++row) {
        paths.append(Widget<TResultsModel>(window, "Results")->Row(row).PathBytes());
    }
    return paths;
}

QList<QByteArray> Paths(const std::vector<TResultRow>& rows) {
    QList<QByteArray> paths;
    for (const TResultRow& row : rows) {
        paths.append(row.PathBytes());
    }
    return paths;
}

} // namespace

// Two kinds of test share the helpers above: some drive a TResultsModel directly, others go
// through a whole window with posted rows and real clicks. Expected orders come from fixed lists
// or from ExpectedSort, which shares no code with the model's own comparison.
class TestResults : public QObject {
    Q_OBJECT

private slots:
    // Each row gets settings of its own, put in place before its window exists.
    void init() { fHome = std::make_unique<TSettingsHome>(); }
    void cleanup() { fHome.reset(); }
    void compareText_data();
    void compareText();
    void batchMergeEqualsStableSort_data();
    void batchMergeEqualsStableSort();
    void headerClicks_data();
    void headerClicks();
    void headerClickSortsRowsAlreadyThere_data();
    void headerClickSortsRowsAlreadyThere();
    void sortedArrivalKeepsOrderAndSelection();
    void clearRestoresArrivalOrder();
    void copyResults();
    void selectionDrivesActionsAndPreview();
    void rowKeepsExactPathBytes();
    void hitLimitOfWrongTypeEndsPreviewAfterThePath();

private:
    std::unique_ptr<TSettingsHome> fHome;
};

void TestResults::compareText_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    QTest::newRow("both empty") << ""
                                << "" << 0;
    QTest::newRow("empty first") << ""
                                 << "a" << -1;
    QTest::newRow("ASCII case ties") << "ReadMe"
                                     << "rEADmE" << 0;
    // Only a-z are folded, so U+00C9 stays below U+00E9, where a rule that ignored the case of
    // accented letters would call them equal.
    QTest::newRow("accented case differs") << u"\u00C9"_qs << u"\u00E9"_qs << -1;
    // z counts as Z, 0x5A, which is below the underscore's 0x5F; folding to lower case would turn
    // this result round.
    QTest::newRow("underscore after letters") << "_a"
                                              << "z" << 1;
    QTest::newRow("underscore after capitals") << "_a"
                                               << "Z" << 1;
    QTest::newRow("prefix first") << "abc"
                                  << "abcd" << -1;
    QTest::newRow("code units, not locale") << u"\u00E4"_qs << "z" << 1;
}

void TestResults::compareText() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    // Only the sign of the comparison is promised to callers here; the size of the number is left
    // open.
    const auto signOf = [](int value) { return (value > 0) - (value < 0); };
    QCOMPARE(signOf(TResultsModel::CompareText(a, b)), sign);
    // The swapped call must give the opposite sign, without which a sort using the comparison
    // would have no consistent order.
    QCOMPARE(signOf(TResultsModel::CompareText(b, a)), -sign);
}

void TestResults::batchMergeEqualsStableSort_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::newRow("names ascending") << 0 << false;
    QTest::newRow("names descending") << 0 << true;
    QTest::newRow("directories ascending") << 1 << false;
    QTest::newRow("directories descending") << 1 << true;
    QTest::newRow("sizes ascending") << 2 << false;
    QTest::newRow("sizes descending") << 2 << true;
    QTest::newRow("times ascending") << 3 << false;
    QTest::newRow("times descending") << 3 << true;
}

// Batches of every size, with many ties, merged one after another: the rows must stand as one
// stable sort of everything in arrival order would put them, and rows held by the view must
// keep pointing at the same hits.
void TestResults::batchMergeEqualsStableSort() {
    QFETCH(int, column);
    QFETCH(bool, descending);
    TResultsModel model;
    // The order is set while the model is still empty, so each batch has to be merged into sorted
    // rows as it arrives.
    model.SetSortText(column, descending);
    // A fixed seed, with the remainder taken directly from the generator, gives the same rows on
    // each run and platform.
    std::mt19937 random(7);
    const QStringList parts{"a", "B", "b", "_", "ab", "", "\u00e9", "Z"};
    std::vector<TResultRow> arrived;
    std::vector<QPersistentModelIndex> held;
    std::vector<QByteArray> heldPaths;
    // The sizes include an empty batch and add up to 68 rows.
    for (const int size : {1, 5, 0, 17, 2, 40, 3}) {
        std::vector<TResultRow> batch;
        for (int i = 0; i < size; ++i) {
            const QString& dir = parts[static_cast<int>(random() % parts.size())];
            const QString& name = parts[static_cast<int>(random() % parts.size())];
            // The digit cycles through 0, 1 and 2 with the arrival count: directory "ab" and name
            // "_" for the fifth row, when 4 have arrived, give "/ab/_1". An empty directory part
            // gives a path that starts with two slashes.
            batch.push_back(TResultRow::FromPath(
                (u'/' + dir + u'/' + name + QString::number(arrived.size() % 3)).toUtf8()));
            // Few values, so that many rows tie; some unknown, as for a file gone meanwhile.
            const auto value = static_cast<std::int64_t>(random() % 5);
            batch.back().Size = value == 4 ? TResultRow::UnknownSize : value * 1000;
            batch.back().ModifiedMs = value == 0 ? TResultRow::UnknownTime : 3 - value;
            // Copied before the batch is moved into the model, since the batch's contents cannot
            // be relied on afterwards.
            arrived.push_back(batch.back());
        }
        model.AppendRows(std::move(batch));
        // Checked after each batch, so an index that slips is noticed at the merge that moved it.
        // Each batch then adds one more index, taken from a random row.
        for (std::size_t i = 0; i < held.size(); ++i) {
            QCOMPARE(model.Row(held[i].row()).PathBytes(), heldPaths[i]);
        }
        // Keeps the remainder below from dividing by zero while the model has no rows.
        if (model.rowCount() > 0) {
            const int row = static_cast<int>(random() % static_cast<unsigned>(model.rowCount()));
            held.emplace_back(model.index(row, 0));
            heldPaths.push_back(model.Row(row).PathBytes());
        }
    }
    ExpectedSort(arrived, column, descending);
    QCOMPARE(model.rowCount(), static_cast<int>(arrived.size()));
    for (int row = 0; row < model.rowCount(); ++row) {
        QCOMPARE(model.Row(row).PathBytes(), arrived[static_cast<std::size_t>(row)].PathBytes());
    }
}

// A click on the column already sorted by turns its direction; a click on the other one starts
// ascending. Since the list begins as ascending by name, {0} descends at once, and {0, 1} sorts c,
// b, a first and then by directory into b, a, c.
void TestResults::headerClicks_data() {
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QStringList>("names");
    // By name: a, b, c; by directory: b (/d1/), a (/d2/), c (/d3/).
    QTest::newRow("File Name first click descends") << QList<int>{0} << QStringList{"c", "b", "a"};
    QTest::newRow("File Name twice ascends") << QList<int>{0, 0} << QStringList{"a", "b", "c"};
    QTest::newRow("Directory first click ascends") << QList<int>{1} << QStringList{"b", "a", "c"};
    QTest::newRow("Directory twice descends") << QList<int>{1, 1} << QStringList{"c", "a", "b"};
    QTest::newRow("Directory then File Name") << QList<int>{1, 0} << QStringList{"a", "b", "c"};
    QTest::newRow("Directory descending then File Name")
        << QList<int>{1, 1, 0} << QStringList{"a", "b", "c"};
    QTest::newRow("File Name descending then Directory")
        << QList<int>{0, 1} << QStringList{"b", "a", "c"};
    QTest::newRow("Directory three times") << QList<int>{1, 1, 1} << QStringList{"b", "a", "c"};
}

void TestResults::headerClicks() {
    QFETCH(QList<int>, clicks);
    QFETCH(QStringList, names);
    TMain window;
    PostAndWait(window, {"/d1/b", "/d2/a", "/d3/c"});
    // Before any click the rows stand as they arrived, which is neither of the two name orders.
    QCOMPARE(Names(window), (QStringList{"b", "a", "c"}));
    for (const int column : clicks) {
        ClickHeader(window, column);
    }
    QCOMPARE(Names(window), names);
}

void TestResults::headerClickSortsRowsAlreadyThere_data() {
    QTest::addColumn<QList<int>>("clicks");
    QTest::newRow("File Name") << QList<int>{0};
    QTest::newRow("File Name twice") << QList<int>{0, 0};
    QTest::newRow("Directory") << QList<int>{1};
    QTest::newRow("Directory twice") << QList<int>{1, 1};
    QTest::newRow("Directory then File Name") << QList<int>{1, 0};
    QTest::newRow("File Name then Directory twice") << QList<int>{0, 1, 1};
}

// Enough rows, each tied with several others in both columns, for an unstable sort to move
// ties: each click sorts the rows as they stand, and ties keep that order.
void TestResults::headerClickSortsRowsAlreadyThere() {
    QFETCH(QList<int>, clicks);
    const QStringList parts{"a", "A", "b", "B", "_", u"\u00e9"_qs, u"\u00c9"_qs, "Z"};
    std::vector<QByteArray> paths;
    paths.reserve(static_cast<std::size_t>(parts.size() * parts.size()));
    for (const QString& dir : parts) {
        for (const QString& name : parts) {
            paths.push_back((u'/' + dir + u'/' + name).toUtf8());
        }
    }
    // The expected rows are built from the shuffled list itself, so the test does not depend on
    // which order a given library's shuffle produces from the seed. There are 8 by 8, so 64 paths.
    std::shuffle(paths.begin(), paths.end(), std::mt19937(11));
    std::vector<TResultRow> expected;
    expected.reserve(paths.size());
    for (const QByteArray& path : paths) {
        expected.push_back(TResultRow::FromPath(path));
    }
    TMain window;
    PostAndWait(window, paths);
    QCOMPARE(Paths(window), Paths(expected));
    // Before any click the list counts as ascending by File Name.
    int column = 0;
    bool descending = false;
    for (const int click : clicks) {
        // Needs the previous column, so it comes before column is updated. For the clicks 0, 1, 1
        // it gives descending, ascending, descending.
        descending = click == column && !descending;
        column = click;
        ClickHeader(window, click);
        // Sorts the outcome of the previous click again, so ties carry over from one click to the
        // next as they must in the window.
        ExpectedSort(expected, column, descending);
        QCOMPARE(Paths(window), Paths(expected));
    }
}

void TestResults::sortedArrivalKeepsOrderAndSelection() {
    TMain window;
    PostAndWait(window, {"/d5/x", "/d2/a", "/d8/q"});
    ClickHeader(window, 1);
    // The second click makes the order descending by directory: /d8/q, /d5/x, /d2/a. That puts
    // /d5/x in row 1.
    ClickHeader(window, 1);
    SelectRow(window, 1); // /d5/x
    QCOMPARE(Widget<TResultsModel>(window, "Results")->Row(1).Name, QStringLiteral("x"));
    std::vector<QByteArray> more;
    more.reserve(300);
    for (int i = 0; i < 300; ++i) {
        // The multiplier scatters the directories, so the rows do not arrive in order: i = 1 gives
        // /e919/n1 and i = 2 gives /e838/n2.
        more.push_back(QStringLiteral("/e%1/n%2").arg(i * 7919 % 1000).arg(i).toUtf8());
    }
    PostAndWait(window, more);
    // One row that belongs above the three first ones and one that belongs below them, posted
    // after the large batch.
    PostAndWait(window, {"/d9/z", "/d0/y"});
    QStringList directories;
    for (int row = 0; row < Widget<TResultsModel>(window, "Results")->rowCount(); ++row) {
        directories.append(Widget<TResultsModel>(window, "Results")->Row(row).Directory);
    }
    // Sorting a copy of what the list shows must change nothing if the list is in order.
    QStringList expected = directories;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const QString& a, const QString& b) { return SortKey(b) < SortKey(a); });
    QCOMPARE(directories, expected);
    const QModelIndexList selected =
        Widget<QTreeView>(window, "lvResults")->selectionModel()->selectedRows();
    // The selected row has moved from 1 to 302, behind the 300 e directories, /d9/z and /d8/q; the
    // selection has to move with its hit and stay a single row.
    QCOMPARE(selected.size(), 1);
    QCOMPARE(Widget<TResultsModel>(window, "Results")->Row(selected[0].row()).Path(),
             QStringLiteral("/d5/x"));
}

void TestResults::clearRestoresArrivalOrder() {
    TMain window;
    PostAndWait(window, {"/d1/b", "/d2/a"});
    ClickHeader(window, 1);
    Widget<QAction>(window, "aClearSearch")->trigger();
    QCOMPARE(Widget<TResultsModel>(window, "Results")->rowCount(), 0);
    PostAndWait(window, {"/d3/c", "/d1/b", "/d2/a"});
    // Were the list still sorted by directory, this would read b, a, c.
    QCOMPARE(Names(window), (QStringList{"c", "b", "a"}));
    // The sort state was reset too: the next click on File Name descends.
    ClickHeader(window, 0);
    // The arrival order is already the descending one, so the first click leaves it as it is. With
    // the old sort state this click would have started ascending and given a, b, c.
    QCOMPARE(Names(window), (QStringList{"c", "b", "a"}));
    ClickHeader(window, 0);
    QCOMPARE(Names(window), (QStringList{"a", "b", "c"}));
}

void TestResults::copyResults() {
    TMain window;
    PostAndWait(window, {"/d1/b", "/d2/a", "/d 3/c"});
    ClickHeader(window, 0);
    SelectRow(window, 2);
    QVERIFY(Widget<QAction>(window, "aCopyResultsToClipboard")->isEnabled());
    Widget<QAction>(window, "aCopyResultsToClipboard")->trigger();
    // All rows are copied in the order shown and not just the selected one, each path ending in CR
    // LF, the last included, and the space in a path left unquoted.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("/d 3/c\r\n/d1/b\r\n/d2/a\r\n"));
}

void TestResults::selectionDrivesActionsAndPreview() {
    QTemporaryDir dir;
    // No file is created under this name; the preview is still expected to open with the path.
    const QByteArray path = QFile::encodeName(dir.path()) + "/hit.txt";
    TMain window;
    PostAndWait(window, {path, "/elsewhere/other.txt"});
    const QList<QAction*> actions{Widget<QAction>(window, "aOpen"),
                                  Widget<QAction>(window, "aProperties"),
                                  Widget<QAction>(window, "aCopyToClipboard"),
                                  Widget<QAction>(window, "aCopyResultsToClipboard"),
                                  Widget<QAction>(window, "aOpenFileLocation")};
    // Rows alone do not enable the actions; it takes a selection.
    for (QAction* action : actions) {
        QVERIFY(!action->isEnabled());
    }
    SelectRow(window, 0);
    for (QAction* action : actions) {
        QVERIFY(action->isEnabled());
    }
    QCOMPARE(Widget<QTextEdit>(window, "rePreview")->toPlainText().split(u'\n').value(0),
             QString::fromUtf8(path));
    Widget<QTreeView>(window, "lvResults")->selectionModel()->clearSelection();
    for (QAction* action : actions) {
        QVERIFY(!action->isEnabled());
    }
    // Clearing the selection disables the actions but leaves the last preview standing.
    QCOMPARE(Widget<QTextEdit>(window, "rePreview")->toPlainText().split(u'\n').value(0),
             QString::fromUtf8(path));
}

void TestResults::rowKeepsExactPathBytes() {
    TMain window;
    // The A is written as \x41 because a hex escape takes in each hex digit that follows: \xfeA
    // would be read as one number. The bytes 0xff and 0xfe never occur in valid UTF-8.
    const QByteArray path("/tmp/odd\xff/name\xfe\x41.txt");
    PostAndWait(window, {path});
    const TResultRow& row = Widget<TResultsModel>(window, "Results")->Row(0);
    QCOMPARE(row.PathBytes(), path);
    QCOMPARE(row.DirectoryBytes, QByteArray("/tmp/odd\xff/"));
    // The displayed name has U+FFFD in place of the bad byte, so the path cannot be rebuilt from
    // it; PathBytes() has to give the bytes as they came.
    QCOMPARE(row.Name, u"name\uFFFDA.txt"_qs);
}

// The hit limit is read once the path is drawn; its failure reaches AppException with the pane
// holding the path and two empty lines, not the previous file.
void TestResults::hitLimitOfWrongTypeEndsPreviewAfterThePath() {
    TSettingsHome home;
    TMain window;
    PostAndWait(window, {"/first/one.txt", "/second/two.txt"});
    SelectRow(window, 0);
    // Written after the window exists and after a first preview, so the text value is met only
    // when the next row is drawn.
    home.WriteHive({QStringLiteral("\"Text Hit Limit\"=\"many\"")});
    QSignalSpy terminate(TApplication::Instance(), &TApplication::terminateRequested);
    QString paneAtBox;
    // The callback runs while the message box is up, which is when the pane must already show the
    // second file's path.
    TModalAnswerer answerer(
        [&](QMessageBox&) { paneAtBox = Widget<QTextEdit>(window, "rePreview")->toPlainText(); });
    SelectRow(window, 1);
    QCOMPARE(answerer.Texts,
             QStringList{QStringLiteral("The application has encountered an error and will now "
                                        "close. Error message - Invalid data type for 'Text Hit "
                                        "Limit'")});
    // The first file's path must be gone: the pane was emptied and the new path drawn before the
    // limit was read.
    QCOMPARE(paneAtBox, QStringLiteral("/second/two.txt\n\n"));
    QCOMPARE(terminate.size(), 1);
    // Lets events still waiting after the error run while the window and its settings exist.
    QCoreApplication::processEvents();
}

QUINDLE_GUI_TEST_MAIN(TestResults)
#include "tst_results.moc"
