// What users of other search tools reach for beyond the designed window: folders to skip and a
// word on what could not be read.
#include "GuiTestSupport.h"

#include "CommonConsts.h"
#include "gui/fMain.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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

void WriteFile(const QString& path, const QByteArray& content = "needle\n") {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

bool Idle(const TMain& window) {
    return Child<QPushButton>(window, "bSearch")->text() == QStringLiteral("Search");
}

// Runs one search of the folder with the window's inputs and waits for its completion.
void Search(TMain& window, const QString& folder) {
    Child<QLineEdit>(window, "eTargetDirectory")->setText(folder);
    Child<QAction>(window, "aSearch")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), Deadline);
}

QStringList RowNames(const TMain& window, const QString& root) {
    QStringList names;
    for (int row = 0; row < window.Results->rowCount(); ++row) {
        names << QFile::decodeName(window.Results->Row(row).PathBytes()).mid(root.size() + 1);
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
    void skipListIsStoredOnlyOnceSetAndSkipsExactNames();
    void unreadableCountStandsBesideTheStatus();

private:
    std::unique_ptr<TSettingsHome> fHome;
};

void TestMainConveniences::skipListIsStoredOnlyOnceSetAndSkipsExactNames() {
    QTemporaryDir dir;
    for (const char* name : {"keep.txt", ".git/config", "src/node_modules/m.js", ".github/w.yml",
                             "src/Node_modules/n.js", "lib/.git"}) {
        WriteFile(dir.path() + u'/' + QLatin1String(name));
    }
    const QStringList everything{".git/config", ".github/w.yml",         "keep.txt",
                                 "lib/.git",    "src/Node_modules/n.js", "src/node_modules/m.js"};
    TModalAnswerer answerer;
    {
        TMain window;
        auto* skip = Child<QLineEdit>(window, "eSkipFolders");
        QVERIFY(skip->text().isEmpty());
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
    WriteFile(dir.path() + QStringLiteral("/readable.txt"));
    QStringList locked;
    for (int i = 0; i < 6; ++i) {
        const QString folder = dir.path() + QStringLiteral("/locked%1").arg(i);
        WriteFile(folder + QStringLiteral("/inside.txt"));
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
