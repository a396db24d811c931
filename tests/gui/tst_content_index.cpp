// The content index from the window: its dialog in the Info menu, what it stores, and searches
// that keep the index giving the rows a search without it gives.
#include "GuiTestSupport.h"

#include "CommonConsts.h"
#include "gui/fMain.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>

#include <linux/magic.h>
#include <memory>
#include <random>
#include <sys/vfs.h>

using namespace CommonConsts;

namespace {

constexpr int Deadline = 20000;

// Files without the text, passed over once the index holds them.
constexpr int PlainFiles = 10;

void MakeTree(const QString& root) {
    WriteFile(root + QStringLiteral("/hit.txt"), "a needle here\n");
    WriteFile(root + QStringLiteral("/sub/deep.txt"), "NEEDLE\n");
    for (int i = 0; i < PlainFiles; ++i) {
        WriteFile(root + QStringLiteral("/sub/plain%1.txt").arg(i), "nothing to see\n");
    }
}

// Searches the tree for "needle" and waits for the end; the rows' paths in their order.
std::vector<QByteArray> Search(TMain& window, const QString& root) {
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(root + u'/');
    Widget<QLineEdit>(window, "eText")->setText(QStringLiteral("needle"));
    Widget<QAction>(window, "aSearch")->trigger();
    if (!QTest::qWaitFor([&] { return Idle(window); }, Deadline)) {
        qFatal("The search did not end");
    }
    std::vector<QByteArray> paths;
    auto* results = Widget<TResultsModel>(window, "Results");
    for (int row = 0; row < results->rowCount(); ++row) {
        paths.push_back(results->Row(row).PathBytes());
    }
    return paths;
}

QString Status(const TMain& window) {
    return Widget<QLabel>(window, "StatusPanel1")->text();
}

// Opens the dialog from the Info menu, as the user does; the only one open.
QDialog* OpenIndexDialog(TMain& window) {
    Widget<QAction>(window, "aContentIndex")->trigger();
    const QList<QDialog*> open = window.findChildren<QDialog*>(QStringLiteral("IndexDialog"));
    if (open.size() != 1 || !open.front()->isVisible()) {
        qFatal("The index dialog did not open once");
    }
    return open.front();
}

// Closes the dialog with OK or Cancel and waits until it is gone.
void CloseDialog(QDialog* dialog, QDialogButtonBox::StandardButton button) {
    QPointer<QDialog> watched(dialog);
    dialog->findChild<QDialogButtonBox*>()->button(button)->click();
    QVERIFY(QTest::qWaitFor([&] { return watched.isNull(); }, Deadline));
}

template <class W> W* DialogWidget(QDialog* dialog, const char* name) {
    W* found = dialog->findChild<W*>(QLatin1String(name));
    if (found == nullptr) {
        qFatal("The index dialog has no %s", name);
    }
    return found;
}

// The index files kept in the folder (the lock file is not one).
QStringList IndexFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.idx")}, QDir::Files);
}

// A folder for the trees whose file system writes pages back (not tmpfs, where nothing is
// recorded): the temporary folder, or /var/tmp when that one is in memory.
QString WritebackTempFolder() {
    for (const QString& folder : {QDir::tempPath(), QStringLiteral("/var/tmp")}) {
        struct statfs info {};
        if (::statfs(QFile::encodeName(folder).constData(), &info) == 0 &&
            info.f_type != TMPFS_MAGIC && info.f_type != RAMFS_MAGIC) {
            return folder;
        }
    }
    return QDir::tempPath();
}

} // namespace

class TestContentIndex : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void indexIsOffUntilChosen();
    void repeatSearchGivesTheLiveRowsAndDeleteEmptiesTheIndex();
    void deleteFailureNamesTheReason();
    void strayLockFolderIsToldAndLeftAlone();
    void fullIndexIsToldInTheStatusBar();
    void choicesAreStoredOnceChanged_data();
    void choicesAreStoredOnceChanged();

private:
    QString IndexFolder() const { return fCache + QStringLiteral("/quindle/index"); }

    std::unique_ptr<TSettingsHome> fHome;
    std::unique_ptr<QTemporaryDir> fTree;
    QString fCache;
};

void TestContentIndex::init() {
    fHome = std::make_unique<TSettingsHome>();
    fCache = fHome->Home() + QStringLiteral("/cache");
    qputenv("XDG_CACHE_HOME", fCache.toUtf8());
    // Files are recorded as soon as their change time is in the past, instead of after the
    // kernel's writeback time, which a test cannot wait for.
    qputenv("QUINDLE_TEST_WRITEBACK_NS", "0");
    fTree = std::make_unique<QTemporaryDir>(WritebackTempFolder() +
                                            QStringLiteral("/quindle-index-XXXXXX"));
    MakeTree(fTree->path());
}

void TestContentIndex::cleanup() {
    qunsetenv("XDG_CACHE_HOME");
    qunsetenv("QUINDLE_TEST_WRITEBACK_NS");
    fTree.reset();
    fHome.reset();
}

void TestContentIndex::indexIsOffUntilChosen() {
    {
        TModalAnswerer answerer;
        TMain window;
        // Last in the Info menu, after the style.
        const QList<QAction*> info =
            window.menuBar()->findChild<QMenu*>(QStringLiteral("InfoMenu"))->actions();
        QCOMPARE(info.back(), Widget<QAction>(window, "aContentIndex"));
        QCOMPARE(info.at(info.size() - 2), Widget<QAction>(window, "aDesktopStyle"));

        QDialog* dialog = OpenIndexDialog(window);
        auto* keep = DialogWidget<QCheckBox>(dialog, "cbKeepIndex");
        QCOMPARE(keep->text(),
                 QStringLiteral("Keep an index of searched folders (faster repeat searches)"));
        QVERIFY(!keep->isChecked());
        QCOMPARE(DialogWidget<QSpinBox>(dialog, "eIndexBudget")->value(), DefaultIndexBudgetMiB);
        CloseDialog(dialog, QDialogButtonBox::Ok);

        // The designed search: its own status text, and nothing written to the cache.
        QCOMPARE(Search(window, fTree->path()).size(), std::size_t{2});
        QCOMPARE(Status(window), QStringLiteral("Found 2 file(s)."));
        QVERIFY(!QFileInfo::exists(fCache));
    }
    QVERIFY(!IsStored(ContentIndexValue));
    QVERIFY(!IsStored(IndexBudgetValue));
    QVERIFY(!QFileInfo::exists(fHome->HiveFile()) ||
            !fHome->HiveBytes().contains(QByteArrayLiteral("Index")));
}

void TestContentIndex::repeatSearchGivesTheLiveRowsAndDeleteEmptiesTheIndex() {
    TModalAnswerer answerer;
    TMain window;
    const std::vector<QByteArray> live = Search(window, fTree->path());
    QCOMPARE(live.size(), std::size_t{2});

    QDialog* dialog = OpenIndexDialog(window);
    DialogWidget<QCheckBox>(dialog, "cbKeepIndex")->setChecked(true);
    CloseDialog(dialog, QDialogButtonBox::Ok);
    QCOMPARE(StoredInteger(ContentIndexValue), std::optional<std::int32_t>(1));

    // A file is recorded only once its change time lies a clock tick in the past, so searches
    // within the tick of the tree's writing leave it to a later one: search until the index
    // passes over every plain file, each time with the live rows.
    const QString passed =
        QStringLiteral("Found 2 file(s). %1 passed over unread through the index.").arg(PlainFiles);
    QDeadlineTimer bound(Deadline);
    do {
        QCOMPARE(Search(window, fTree->path()), live);
    } while (Status(window) != passed && !bound.hasExpired());
    QCOMPARE(Status(window), passed);
    QCOMPARE(IndexFiles(IndexFolder()).size(), 1);

    // A file that now holds the text is read, not passed over on its old record.
    WriteFile(fTree->path() + QStringLiteral("/sub/plain0.txt"), "a needle now\n");
    const std::vector<QByteArray> changed = Search(window, fTree->path());
    QCOMPARE(changed.size(), std::size_t{3});
    QVERIFY(std::find(changed.begin(), changed.end(),
                      QFile::encodeName(fTree->path() + QStringLiteral("/sub/plain0.txt"))) !=
            changed.end());

    dialog = OpenIndexDialog(window);
    DialogWidget<QPushButton>(dialog, "bDeleteIndex")->click();
    QCOMPARE(DialogWidget<QLabel>(dialog, "lIndexOutcome")->text(),
             QStringLiteral("The index has been deleted."));
    QVERIFY(IndexFiles(IndexFolder()).isEmpty());
    // A second time there is nothing left to delete, and the dialog says so.
    DialogWidget<QPushButton>(dialog, "bDeleteIndex")->click();
    QCOMPARE(DialogWidget<QLabel>(dialog, "lIndexOutcome")->text(),
             QStringLiteral("There was no index to delete."));
    CloseDialog(dialog, QDialogButtonBox::Cancel);
    // Deleting changes no choice: the next search keeps a new index.
    QCOMPARE(StoredInteger(ContentIndexValue), std::optional<std::int32_t>(1));
    Search(window, fTree->path());
    QCOMPARE(IndexFiles(IndexFolder()).size(), 1);
}

// A folder named like the index's lock file is not the program's: the window says so in the
// status bar's tooltip, keeps the designed status text, leaves the folder alone, and still
// keeps the index (under another lock), which the next searches use.
void TestContentIndex::strayLockFolderIsToldAndLeftAlone() {
    TModalAnswerer answerer;
    TMain window;
    const std::vector<QByteArray> live = Search(window, fTree->path());
    QDialog* dialog = OpenIndexDialog(window);
    DialogWidget<QCheckBox>(dialog, "cbKeepIndex")->setChecked(true);
    CloseDialog(dialog, QDialogButtonBox::Ok);
    QVERIFY(QDir().mkpath(IndexFolder() + QStringLiteral("/lock")));

    // The search that records the tree meets the folder as it saves the index; the status text
    // is the designed one throughout.
    const QString told = QStringLiteral("The index: ") + IndexFolder() +
                         QStringLiteral("/lock is not the lock file (a folder): left alone");
    bool seen = false;
    const QString passed =
        QStringLiteral("Found 2 file(s). %1 passed over unread through the index.").arg(PlainFiles);
    QDeadlineTimer bound(Deadline);
    do {
        QCOMPARE(Search(window, fTree->path()), live);
        const QString tip = Widget<QLabel>(window, "StatusPanel1")->toolTip();
        QVERIFY2(tip.isEmpty() || tip == told, qPrintable(tip));
        seen = seen || tip == told;
        QVERIFY(Status(window).startsWith(QStringLiteral("Found 2 file(s). ")));
    } while (Status(window) != passed && !bound.hasExpired());
    QVERIFY(seen);
    QCOMPARE(Status(window), passed);
    QVERIFY(QFileInfo(IndexFolder() + QStringLiteral("/lock")).isDir());
    QCOMPARE(IndexFiles(IndexFolder()).size(), 1);
}

// Under the smallest budget the dialog offers, a tree whose records need more: the index keeps
// what fits, the rows stay the live ones, and the status bar says how many files were not kept,
// its tooltip why.
void TestContentIndex::fullIndexIsToldInTheStatusBar() {
    // Random text of some fifty characters without an e: about 150 000 different trigrams, which
    // fill the largest set, 128 KiB, within its bound but would overfill a set folded to half of
    // it, so that nine of them pass 1 MiB; and none holds the text.
    constexpr int LargeFiles = 9;
    std::mt19937 random(3);
    for (int i = 0; i < LargeFiles; ++i) {
        QByteArray text;
        while (text.size() < (1 << 20)) {
            const char c = static_cast<char>(' ' + random() % 55);
            text += c == 'e' || c == 'E' ? '\n' : c;
        }
        WriteFile(fTree->path() + QStringLiteral("/large%1.txt").arg(i), text);
    }
    TModalAnswerer answerer;
    TMain window;
    const std::vector<QByteArray> live = Search(window, fTree->path());
    QDialog* dialog = OpenIndexDialog(window);
    DialogWidget<QCheckBox>(dialog, "cbKeepIndex")->setChecked(true);
    DialogWidget<QSpinBox>(dialog, "eIndexBudget")->setValue(MinIndexBudgetMiB);
    CloseDialog(dialog, QDialogButtonBox::Ok);

    const QRegularExpression told(QStringLiteral(
        "^Found 2 file\\(s\\)\\. (\\d+) passed over unread through the index\\. The index is full: "
        "(\\d+) not kept\\.$"));
    QRegularExpressionMatch counts;
    QDeadlineTimer bound(Deadline);
    do {
        QCOMPARE(Search(window, fTree->path()), live);
        counts = told.match(Status(window));
    } while (!(counts.hasMatch() && counts.captured(1).toInt() > 0) && !bound.hasExpired());
    QVERIFY2(counts.hasMatch(), qPrintable(Status(window)));
    QVERIFY(counts.captured(1).toInt() > 0);
    QVERIFY(counts.captured(2).toInt() > 0);
    QVERIFY2(
        Widget<QLabel>(window, "StatusPanel1")
            ->toolTip()
            .contains(QStringLiteral("The index's size budget has no room for the records of %1 "
                                     "file(s)")
                          .arg(counts.captured(2))),
        qPrintable(Widget<QLabel>(window, "StatusPanel1")->toolTip()));
    const QStringList kept = IndexFiles(IndexFolder());
    QCOMPARE(kept.size(), 1);
    QVERIFY(QFileInfo(IndexFolder() + u'/' + kept.front()).size() <= qint64{MinIndexBudgetMiB}
                                                                         << 20);
}

void TestContentIndex::deleteFailureNamesTheReason() {
    // Where the folder should be, a file: root could delete through any permission.
    WriteFile(IndexFolder(), "not a folder\n");
    TMain window;
    QDialog* dialog = OpenIndexDialog(window);
    DialogWidget<QPushButton>(dialog, "bDeleteIndex")->click();
    QCOMPARE(
        DialogWidget<QLabel>(dialog, "lIndexOutcome")->text(),
        QStringLiteral("The index in %1 could not be deleted: Not a directory").arg(IndexFolder()));
    CloseDialog(dialog, QDialogButtonBox::Cancel);
}

void TestContentIndex::choicesAreStoredOnceChanged_data() {
    QTest::addColumn<bool>("keep");
    QTest::addColumn<int>("budget");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("keepStored");
    QTest::addColumn<bool>("budgetStored");
    QTest::newRow("index chosen, budget left")
        << true << DefaultIndexBudgetMiB << true << true << false;
    QTest::newRow("budget changed only") << false << 64 << true << false << true;
    QTest::newRow("both, cancelled") << true << 64 << false << false << false;
}

void TestContentIndex::choicesAreStoredOnceChanged() {
    QFETCH(bool, keep);
    QFETCH(int, budget);
    QFETCH(bool, accepted);
    QFETCH(bool, keepStored);
    QFETCH(bool, budgetStored);
    {
        TMain window;
        QDialog* dialog = OpenIndexDialog(window);
        DialogWidget<QCheckBox>(dialog, "cbKeepIndex")->setChecked(keep);
        DialogWidget<QSpinBox>(dialog, "eIndexBudget")->setValue(budget);
        CloseDialog(dialog, accepted ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
    }
    QCOMPARE(IsStored(ContentIndexValue), keepStored);
    QCOMPARE(IsStored(IndexBudgetValue), budgetStored);
    if (!accepted) {
        return;
    }
    // The next start shows them, and going back to the defaults is stored over them.
    TMain window;
    QDialog* dialog = OpenIndexDialog(window);
    auto* keepBox = DialogWidget<QCheckBox>(dialog, "cbKeepIndex");
    auto* budgetBox = DialogWidget<QSpinBox>(dialog, "eIndexBudget");
    QCOMPARE(keepBox->isChecked(), keep);
    QCOMPARE(budgetBox->value(), budget);
    keepBox->setChecked(false);
    budgetBox->setValue(DefaultIndexBudgetMiB);
    CloseDialog(dialog, QDialogButtonBox::Ok);
    QCOMPARE(StoredInteger(ContentIndexValue),
             keepStored ? std::optional<std::int32_t>(0) : std::nullopt);
    QCOMPARE(StoredInteger(IndexBudgetValue),
             budgetStored ? std::optional<std::int32_t>(DefaultIndexBudgetMiB) : std::nullopt);
}

QUINDLE_GUI_TEST_MAIN(TestContentIndex)
#include "tst_content_index.moc"
