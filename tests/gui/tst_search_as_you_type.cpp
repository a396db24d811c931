// Search as you type: off unless chosen, and a search replaced by a newer one leaves nothing of
// itself in the list, the status or the preview.
#include "GuiTestSupport.h"

#include "CommonConsts.h"
#include "gui/fMain.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

using namespace CommonConsts;

namespace {

constexpr int Deadline = 60000;

// Enough files that a search reading all of them is still running when the next edit replaces
// it: every file holds "alpha", every third "alphabet", every 97th "alphabetic".
void MakeTree(const QString& root, int files) {
    const QByteArray filler(1024, 'x');
    for (int i = 0; i < files; ++i) {
        QByteArray text = "line one\n" + filler + "\nalpha";
        if (i % 3 == 0 || i % 97 == 0) {
            text += "bet";
        }
        if (i % 97 == 0) {
            text += "ic";
        }
        text += "\nlast line\n";
        WriteFile(root + QStringLiteral("/d%1/f%2.txt").arg(i % 50).arg(i), text);
    }
}

// The files whose bytes hold text, by a plain reading of the tree.
std::set<std::string> FilesHolding(const QString& root, const std::string& text) {
    std::set<std::string> found;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(QFile::encodeName(root).toStdString())) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string content{std::istreambuf_iterator<char>(in), {}};
        if (content.find(text) != std::string::npos) {
            found.insert(entry.path().string());
        }
    }
    return found;
}

std::set<std::string> ListedPaths(const TMain& window) {
    std::set<std::string> paths;
    const auto* results = Widget<TResultsModel>(window, "Results");
    for (int row = 0; row < results->rowCount(); ++row) {
        paths.insert(results->Row(row).PathBytes().toStdString());
    }
    return paths;
}

QCheckBox* Option(const TMain& window) {
    return Widget<QCheckBox>(window, "cbSearchAsYouType");
}

// A search started by the last edit runs and has listed some of its hits.
bool NewSearchListing(const TMain& window) {
    return !Widget<QTimer>(window, "tTypingPause")->isActive() && !Idle(window) &&
           Widget<TResultsModel>(window, "Results")->rowCount() > 0;
}

} // namespace

class TestSearchAsYouType : public QObject {
    Q_OBJECT

private slots:
    void init() { fHome = std::make_unique<TSettingsHome>(); }
    void cleanup() { fHome.reset(); }
    void offUntilChosenAndStoredOnce();
    void replacedSearchLeavesNothingStale();
    void inputsThatStartASearch_data();
    void inputsThatStartASearch();

private:
    std::unique_ptr<TSettingsHome> fHome;
};

// Off, typing starts nothing and nothing is stored; the option's mnemonic turns it on, which is
// stored at once and read back by the next window.
void TestSearchAsYouType::offUntilChosenAndStoredOnce() {
    {
        TMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(!Option(window)->isChecked());
        QTest::keyClicks(Widget<QLineEdit>(window, "eText"), QStringLiteral("abc"));
        QVERIFY(!Widget<QTimer>(window, "tTypingPause")->isActive());
        QVERIFY(Idle(window));
        QVERIFY(!IsStored(SearchAsYouTypeValue));
        Widget<QTabWidget>(window, "PageControl1")->setCurrentIndex(1);
        // A mnemonic clicks its box after the pressed look has been seen.
        QTest::keyClick(&window, Qt::Key_Y, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(Option(window)->isChecked(), Deadline);
        QCOMPARE(StoredInteger(SearchAsYouTypeValue), std::optional<std::int32_t>(1));
    }
    TMain window;
    QVERIFY(Option(window)->isChecked());
}

// Each edit replaces a search that is still running, some of whose hits are listed and more
// queued; after the last one the list holds exactly the files with the last text, the status
// counts them, and the preview shows nothing of an earlier search.
void TestSearchAsYouType::replacedSearchLeavesNothingStale() {
    QTemporaryDir dir;
    MakeTree(dir.path(), 20000);
    fHome->WriteHive({QStringLiteral("\"Search As You Type\"=dword:00000001")});
    TModalAnswerer answerer;
    TMain window;
    window.show();
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(dir.path());
    auto* text = Widget<QLineEdit>(window, "eText");
    auto* preview = Widget<QTextEdit>(window, "rePreview");
    text->setFocus();
    // Each edit then starts its search at once, while the one before is surely still running,
    // rather than after a pause a fast machine might finish that search in.
    Widget<QTimer>(window, "tTypingPause")->setInterval(1);

    QTest::keyClicks(text, QStringLiteral("alp"));
    QTRY_VERIFY_WITH_TIMEOUT(NewSearchListing(window), Deadline);
    // A preview of a hit of the search about to be replaced.
    SelectRow(window, 0);
    QVERIFY(preview->toPlainText().contains(QStringLiteral("alp")));
    QTest::keyClicks(text, QStringLiteral("hab"));
    QTRY_VERIFY_WITH_TIMEOUT(NewSearchListing(window), Deadline);
    QTest::keyClick(text, Qt::Key_X);
    QTest::keyClick(text, Qt::Key_Backspace);
    QTest::keyClicks(text, QStringLiteral("e"));
    QTRY_VERIFY_WITH_TIMEOUT(NewSearchListing(window), Deadline);
    QTest::keyClicks(text, QStringLiteral("tic"));
    QTRY_VERIFY_WITH_TIMEOUT(!Widget<QTimer>(window, "tTypingPause")->isActive() && Idle(window),
                             Deadline);

    const std::set<std::string> expected = FilesHolding(dir.path(), "alphabetic");
    QVERIFY(expected.size() > 100);
    QCOMPARE(ListedPaths(window), expected);
    QCOMPARE(Widget<QLabel>(window, "StatusPanel1")->text(),
             QStringLiteral("Found %1 file(s).").arg(expected.size()));
    QVERIFY(!Widget<QLabel>(window, "lStopped")->isVisible());
    QVERIFY(preview->toPlainText().isEmpty());
    SelectRow(window, 0);
    QVERIFY(preview->toPlainText().contains(QStringLiteral("found containing: alphabetic")));
    QVERIFY(answerer.Texts.isEmpty());
}

void TestSearchAsYouType::inputsThatStartASearch_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expectedStatus");
    QTest::addColumn<int>("expectedRows");
    // Top folder only: the one file in it.
    QTest::newRow("subfolders box") << "cbSub"
                                    << "Found 1 file(s)." << 1;
    // Every file has it in small letters only.
    QTest::newRow("case box") << "cbCaseSensitive"
                              << "Found 0 file(s)." << 0;
    // A regular expression still open where the typing paused: said in the status, not a box.
    QTest::newRow("unfinished pattern")
        << "("
        << "The text to find is not a valid regular expression" << 0;
}

// A box clicked or a pattern typed starts a search after the pause, as an edit does; one that
// cannot start says why in the status text and lists nothing of the search before it.
void TestSearchAsYouType::inputsThatStartASearch() {
    QFETCH(QString, input);
    QFETCH(QString, expectedStatus);
    QFETCH(int, expectedRows);
    QTemporaryDir dir;
    MakeTree(dir.path() + QStringLiteral("/nested"), 60);
    WriteFile(dir.path() + QStringLiteral("/top.txt"), "alphabetic\n");
    fHome->WriteHive({QStringLiteral("\"Search As You Type\"=dword:00000001"),
                      QStringLiteral("\"Text Mode\"=\"regular expression\"")});
    TModalAnswerer answerer;
    TMain window;
    window.show();
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(dir.path());
    auto* text = Widget<QLineEdit>(window, "eText");
    QTest::keyClicks(text, QStringLiteral("ALPHABETIC"));
    QTRY_VERIFY_WITH_TIMEOUT(!Widget<QTimer>(window, "tTypingPause")->isActive() && Idle(window) &&
                                 Widget<TResultsModel>(window, "Results")->rowCount() > 1,
                             Deadline);
    if (input.startsWith(QLatin1String("cb"))) {
        Widget<QCheckBox>(window, input.toLatin1().constData())->click();
    } else {
        QTest::keyClicks(text, input);
    }
    QVERIFY(Widget<QTimer>(window, "tTypingPause")->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!Widget<QTimer>(window, "tTypingPause")->isActive() && Idle(window),
                             Deadline);
    QVERIFY(Widget<QLabel>(window, "StatusPanel1")->text().startsWith(expectedStatus));
    QCOMPARE(Widget<TResultsModel>(window, "Results")->rowCount(), expectedRows);
    QVERIFY(answerer.Texts.isEmpty());
}

QUINDLE_GUI_TEST_MAIN(TestSearchAsYouType)
#include "tst_search_as_you_type.moc"
