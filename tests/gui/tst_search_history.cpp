// What the window keeps of earlier searches: the recent entries of the search fields, the recent
// folders, a folder dropped on the window; and a settings file that stays as it was until then.
#include "GuiTestSupport.h"

#include "CommonConsts.h"
#include "gui/fMain.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QUrl>

using namespace CommonConsts;

namespace {

constexpr int Deadline = 20000;

void Search(TMain& window, const QString& folder, const QString& name, const QString& text) {
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(folder);
    Widget<QLineEdit>(window, "eFileName")->setText(name);
    Widget<QLineEdit>(window, "eText")->setText(text);
    Widget<QAction>(window, "aSearch")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), Deadline);
}

QStringList Offered(const TMain& window, const char* edit) {
    const QAbstractItemModel* model = Widget<QLineEdit>(window, edit)->completer()->model();
    QStringList entries;
    for (int row = 0; row < model->rowCount(); ++row) {
        entries << model->index(row, 0).data().toString();
    }
    return entries;
}

QStringList MenuItems(const TMain& window) {
    QStringList items;
    for (const QAction* item : Widget<QMenu>(window, "RecentFoldersMenu")->actions()) {
        items << item->text();
    }
    return items;
}

// Drags the URLs over the window, offering the actions, and drops them; the action the window
// answered the drop with, or IgnoreAction when it refused the drag or the drop.
Qt::DropAction DropAnswer(TMain& window, const QList<QUrl>& urls, Qt::DropActions offered) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = window.rect().center();
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    if (!enter.isAccepted()) {
        return Qt::IgnoreAction;
    }
    QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

// Drags the URLs over the window and drops them; true when the window took the drop.
bool Drop(TMain& window, const QList<QUrl>& urls) {
    return DropAnswer(window, urls, Qt::CopyAction) != Qt::IgnoreAction;
}

} // namespace

class TestSearchHistory : public QObject {
    Q_OBJECT

private slots:
    void init() { fHome = std::make_unique<TSettingsHome>(); }
    void cleanup() { fHome.reset(); }
    void settingsStayAsTheyWereUntilUsed();
    void recentEntriesSurviveARestart();
    void downOpensTheRecentEntries();
    void escClosesTheRecentEntriesFirst();
    void recentFoldersArrowOnlyWithFolders();
    void recentFoldersBecomeTheTarget();
    void droppedFolderBecomesTheTarget();
    void droppedFolderIsNeverMoved_data();
    void droppedFolderIsNeverMoved();
    void storedDuplicatesShowOnce();
    void longEntriesLeaveTheSettingsReadable();
    void fullSettingsLeaveRecentEntriesUnstored();

private:
    std::unique_ptr<TSettingsHome> fHome;
};

// A start and a close store the designed values only, and a second start, an Apply and a close
// leave the file byte for byte as it was: none of the new values is stored before the user uses
// what it keeps.
void TestSearchHistory::settingsStayAsTheyWereUntilUsed() {
    QTemporaryDir dir;
    const QString target = dir.path() + u'/';
    fHome->WriteHive({QStringLiteral("\"Target Directory\"=\"%1\"").arg(target)});
    const auto startAndClose = [] {
        TMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Widget<QAction>(window, "aApplyOptions")->trigger();
        window.close();
    };
    startAndClose();
    const QByteArray before = fHome->HiveBytes();
    for (const char* name : {"Recent", "Column", "Modified", "Size\"", "Hidden"}) {
        QVERIFY2(!before.contains(name), name);
    }
    startAndClose();
    QCOMPARE(fHome->HiveBytes(), before);
    TMain window;
    QVERIFY(!Widget<QAction>(window, "aRecentFolders")->isVisible());
    Search(window, target, QString(), QString());
    QCOMPARE(fHome->HiveBytes().count("Recent"), 1);
    QVERIFY(IsStored(RecentFoldersValue));
}

void TestSearchHistory::recentEntriesSurviveARestart() {
    QTemporaryDir dir;
    const QString target = dir.path() + u'/';
    {
        TMain window;
        for (int i = 0; i < 22; ++i) {
            Search(window, target, QStringLiteral("name%1").arg(i), QString());
        }
        Search(window, target, QStringLiteral("name5"), QStringLiteral("text"));
        Search(window, target, QString(), QStringLiteral("Text"));
        Search(window, target, QString(), QStringLiteral("text"));
    }
    QStringList names{QStringLiteral("name5")};
    for (int i = 21; names.size() < RecentEntryCount; --i) {
        if (i != 5) {
            names << QStringLiteral("name%1").arg(i);
        }
    }
    TMain window;
    QCOMPARE(Offered(window, "eFileName"), names);
    QCOMPARE(Offered(window, "eText"), (QStringList{"text", "Text"}));
    // The fields stay empty: the entries are offered, not filled in.
    QVERIFY(Widget<QLineEdit>(window, "eFileName")->text().isEmpty());
}

void TestSearchHistory::downOpensTheRecentEntries() {
    QTemporaryDir dir;
    TMain window;
    Search(window, dir.path() + u'/', QStringLiteral("alpha"), QString());
    Search(window, dir.path() + u'/', QStringLiteral("beta"), QString());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* edit = Widget<QLineEdit>(window, "eFileName");
    edit->clear();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Down);
    QAbstractItemView* popup = edit->completer()->popup();
    QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), Deadline);
    QCOMPARE(popup->model()->rowCount(), 2);
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    QCOMPARE(edit->text(), QStringLiteral("alpha"));
}

// Esc closes the list of recent entries and leaves the field as it was; the window's own Esc is
// not taken by it, and comes back once the list is closed.
void TestSearchHistory::escClosesTheRecentEntriesFirst() {
    QTemporaryDir dir;
    TMain window;
    Search(window, dir.path() + u'/', QStringLiteral("alpha"), QString());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* edit = Widget<QLineEdit>(window, "eFileName");
    edit->setText(QStringLiteral("al"));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Down);
    QAbstractItemView* popup = edit->completer()->popup();
    QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), Deadline);
    QSignalSpy stops(Widget<QAction>(window, "aStopSearch"), &QAction::triggered);
    QTest::keyClick(popup, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!popup->isVisible(), Deadline);
    QCOMPARE(edit->text(), QStringLiteral("al"));
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(stops.size(), 0);
    QVERIFY(window.isVisible());
}

// The arrow that opens the recent folders shows only once there is a folder to offer.
void TestSearchHistory::recentFoldersArrowOnlyWithFolders() {
    QTemporaryDir dir;
    TMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* target = Widget<QLineEdit>(window, "eTargetDirectory");
    const auto arrowShown = [&] {
        for (QToolButton* button : target->findChildren<QToolButton*>()) {
            if (button->defaultAction() == Widget<QAction>(window, "aRecentFolders")) {
                return button->isVisibleTo(target);
            }
        }
        return false;
    };
    QVERIFY(!arrowShown());
    Search(window, dir.path() + u'/', QString(), QString());
    QTRY_VERIFY(arrowShown());
}

void TestSearchHistory::recentFoldersBecomeTheTarget() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("one")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("two & more")));
    const QString one = dir.path() + QStringLiteral("/one/");
    const QString two = dir.path() + QStringLiteral("/two & more/");
    {
        TMain window;
        Search(window, one, QString(), QString());
        Search(window, two, QString(), QString());
        Search(window, one, QString(), QString());
    }
    TMain window;
    QVERIFY(Widget<QAction>(window, "aRecentFolders")->isVisible());
    QCOMPARE(MenuItems(window),
             (QStringList{one, QString(two).replace(u'&', QStringLiteral("&&"))}));
    Widget<QMenu>(window, "RecentFoldersMenu")->actions().at(1)->trigger();
    QCOMPARE(Widget<QLineEdit>(window, "eTargetDirectory")->text(), two);
}

void TestSearchHistory::droppedFolderBecomesTheTarget() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("dropped")));
    QFile file(dir.path() + QStringLiteral("/file.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    TMain window;
    auto* target = Widget<QLineEdit>(window, "eTargetDirectory");
    target->setText(QStringLiteral("/before/"));
    const QUrl folder = QUrl::fromLocalFile(dir.path() + QStringLiteral("/dropped"));
    QVERIFY(!Drop(window, {QUrl::fromLocalFile(file.fileName())}));
    QVERIFY(!Drop(window, {folder, folder}));
    QVERIFY(!Drop(window, {QUrl(QStringLiteral("https://example.org/dropped"))}));
    QCOMPARE(target->text(), QStringLiteral("/before/"));
    QVERIFY(Drop(window, {folder}));
    QCOMPARE(target->text(), dir.path() + QStringLiteral("/dropped/"));
}

void TestSearchHistory::droppedFolderIsNeverMoved_data() {
    QTest::addColumn<Qt::DropActions>("offered");
    QTest::addColumn<Qt::DropAction>("answer");
    // A file manager proposes a move when every action is possible.
    QTest::newRow("every action") << (Qt::CopyAction | Qt::MoveAction | Qt::LinkAction)
                                  << Qt::CopyAction;
    QTest::newRow("move or link") << (Qt::MoveAction | Qt::LinkAction) << Qt::LinkAction;
    QTest::newRow("move only") << Qt::DropActions(Qt::MoveAction) << Qt::IgnoreAction;
}

// The window takes only the folder's name: a source told of a move would remove the folder.
void TestSearchHistory::droppedFolderIsNeverMoved() {
    QFETCH(Qt::DropActions, offered);
    QFETCH(Qt::DropAction, answer);
    QTemporaryDir dir;
    TMain window;
    auto* target = Widget<QLineEdit>(window, "eTargetDirectory");
    target->setText(QStringLiteral("/before/"));
    QCOMPARE(DropAnswer(window, {QUrl::fromLocalFile(dir.path())}, offered), answer);
    QCOMPARE(target->text(),
             answer == Qt::IgnoreAction ? QStringLiteral("/before/") : dir.path() + u'/');
}

// A file edited by hand may repeat an entry: it is offered once, where it stands first.
void TestSearchHistory::storedDuplicatesShowOnce() {
    // REG_MULTI_SZ as hex: each entry in UTF-16LE ended by a NUL, the list by one more.
    QByteArray data;
    for (const char* entry : {"beta", "alpha", "beta", "gamma", "alpha"}) {
        for (const char* c = entry; *c != 0; ++c) {
            data += *c;
            data += '\0';
        }
        data += QByteArray(2, '\0');
    }
    data += QByteArray(2, '\0');
    fHome->WriteHive(
        {QStringLiteral("\"Recent Texts\"=hex(7):") + QString::fromLatin1(data.toHex(','))});
    TMain window;
    QCOMPARE(Offered(window, "eText"), (QStringList{"beta", "alpha", "gamma"}));
}

namespace {

// Distinct texts of one length: the number first, then letters.
QString LongText(int number, int length) {
    const QString head = QString::number(number) + u' ';
    return head + QString(length - head.size(), u'q');
}

constexpr qsizetype MostSettingsBytes = qsizetype{4} << 20;

} // namespace

// Texts as long as a field takes are searched but not remembered; texts of the longest length
// an entry may have are remembered as far as the list's total allows, the latest first. The
// window starts again on the file it left.
void TestSearchHistory::longEntriesLeaveTheSettingsReadable() {
    QTemporaryDir dir;
    const QString target = dir.path() + u'/';
    {
        TMain window;
        const int fieldMost = Widget<QLineEdit>(window, "eText")->maxLength();
        for (int i = 0; i < 20; ++i) {
            Search(window, target, QString(), LongText(i, fieldMost));
        }
        for (int i = 0; i < 20; ++i) {
            Search(window, target, QString(), LongText(i, RecentEntryMostLength));
        }
    }
    QVERIFY(fHome->HiveBytes().size() < MostSettingsBytes / 8);
    QStringList expected;
    for (int i = 19; i >= 20 - RecentEntriesMostTotal / RecentEntryMostLength; --i) {
        expected << LongText(i, RecentEntryMostLength);
    }
    TMain window;
    QCOMPARE(Offered(window, "eText"), expected);
}

// A settings file with little room left: a search whose recent texts no longer fit still runs
// and offers them for the session; the rest is stored and the file stays readable. (Each call
// reads the whole file, so the window is started before the file is filled.)
void TestSearchHistory::fullSettingsLeaveRecentEntriesUnstored() {
    QTemporaryDir dir;
    const QString target = dir.path() + u'/';
    fHome->WriteHive({QStringLiteral("\"Filler\"=\"\"")});
    const QString text = LongText(1, RecentEntryMostLength);
    const TModalAnswerer answerer;
    {
        TMain window;
        // Filled up to 2 000 bytes short of the most a settings file may be.
        QByteArray bytes = fHome->HiveBytes();
        bytes.replace("\"Filler\"=\"\"",
                      "\"Filler\"=\"" + QByteArray(MostSettingsBytes - 2000 - bytes.size(), 'f') +
                          '"');
        QFile file(fHome->HiveFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        Search(window, target, QString(), text);
        QCOMPARE(Offered(window, "eText"), QStringList{text});
    }
    QVERIFY(fHome->HiveBytes().size() <= MostSettingsBytes);
    QCOMPARE(answerer.Texts, QStringList());
    QVERIFY(!IsStored(RecentTextsValue));
    QVERIFY(IsStored(RecentFoldersValue));
}

QUINDLE_GUI_TEST_MAIN(TestSearchHistory)
#include "tst_search_history.moc"
