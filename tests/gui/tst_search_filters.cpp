// The filters on the Options page: their checks on Apply, what is stored, and the notice that
// says a filter leaves files out.
#include "GuiTestSupport.h"

#include "CommonConsts.h"
#include "gui/fMain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

using namespace CommonConsts;

namespace {

// What a test asks of the Options page, one field per control. The defaults filter nothing:
// Modified index 0, both sizes empty, hidden files included. Fields must keep their order, since
// some tests fill them by position and the others use designated initializers, which must follow
// the declaration.
struct TChoice {
    int Modified = 0;
    // A null From means "leave both date fields as they are": Choose tests only From, so a To
    // given without it is ignored.
    QDate From{};
    QDate To{};
    QString Least{};
    // Units are indexes into the unit box; the rows of apply_data show 0 as bytes, 1 as kB, 2 as
    // MB and 3 as GB.
    int LeastUnit = 2;
    QString Most{};
    int MostUnit = 2;
    bool Hidden = true;
};

// Only sets the controls. Storing comes from triggering aApplyOptions or aSearch afterwards. Apart
// from the dates, each control is written on every call, so a second call on the same window
// replaces the earlier choice instead of adding to it.
void Choose(TMain& window, const TChoice& choice) {
    Widget<QComboBox>(window, "cbModified")->setCurrentIndex(choice.Modified);
    // Dates are skipped when not given, so an earlier range stays in its fields. The restart test
    // relies on this: after Choose with a default TChoice the stored dates are still 2024-01-02
    // and 2024-03-04.
    if (choice.From.isValid()) {
        Widget<QDateEdit>(window, "deModifiedFrom")->setDate(choice.From);
        Widget<QDateEdit>(window, "deModifiedTo")->setDate(choice.To);
    }
    Widget<QLineEdit>(window, "eMinimumSize")->setText(choice.Least);
    Widget<QComboBox>(window, "cbMinimumSizeUnit")->setCurrentIndex(choice.LeastUnit);
    Widget<QLineEdit>(window, "eMaximumSize")->setText(choice.Most);
    Widget<QComboBox>(window, "cbMaximumSizeUnit")->setCurrentIndex(choice.MostUnit);
    Widget<QCheckBox>(window, "cbIncludeHidden")->setChecked(choice.Hidden);
}

// Turns a stored setting of either kind into one comparable text: a number as its digits, a string
// as itself, "-" for a name not stored. An empty text therefore means that an empty string was
// stored, which is not the same as "-". A "?" marks a value that is stored but could be read
// neither as a number nor as a string.
QString Stored(const char* name) {
    if (const auto number = StoredInteger(name)) {
        return QString::number(*number);
    }
    if (!IsStored(name)) {
        return QStringLiteral("-");
    }
    return QString::fromStdString(StoredString(name).value_or("?"));
}

// The order of the names here fixes the positions in every expected list: modified, from, to,
// least, most, hidden. A name added or moved here has to be added or moved in those lists too.
QStringList StoredFilters() {
    QStringList values;
    for (const char* name : {ModifiedFilterValue, ModifiedFromValue, ModifiedToValue,
                             MinimumSizeValue, MaximumSizeValue, IncludeHiddenValue}) {
        values << Stored(name);
    }
    return values;
}

// Searches the folder through the window with the filters chosen and applied; the names listed,
// sorted.
QStringList SearchedNames(TMain& window, const QString& folder, const TChoice& choice) {
    Choose(window, choice);
    Widget<QAction>(window, "aApplyOptions")->trigger();
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(folder + u'/');
    Widget<QAction>(window, "aSearch")->trigger();
    // qWaitFor keeps the event loop running while it waits, up to 20 seconds. On a timeout the
    // text returned matches no file name, so the caller's comparison fails and prints the reason.
    if (!QTest::qWaitFor([&] { return Idle(window); }, 20000)) {
        return {QStringLiteral("the search did not end")};
    }
    QStringList names;
    auto* results = Widget<TResultsModel>(window, "Results");
    for (int row = 0; row < results->rowCount(); ++row) {
        names << results->Row(row).Name;
    }
    // Sorted as text, so the comparison does not depend on the order in which hits arrived.
    // Expected lists must be sorted the same way, since text order is not the numeric order of the
    // seconds in the names.
    names.sort();
    return names;
}

// An empty file named after its modification time in seconds, which the file system keeps
// (ext4 from 1901 to 2446); the name.
QString FileAt(const QString& folder, std::int64_t seconds) {
    QString name = u't' + QString::number(seconds);
    const QByteArray path = QFile::encodeName(folder + u'/' + name);
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::WriteOnly)) {
        return QStringLiteral("(not made)");
    }
    file.close();
    // The first entry is the access time and the second the modification time; only the second is
    // checked below.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    struct stat info {};
    // The time is read back because a file system may keep a different one than it was given while
    // the call still succeeds. The text returned then is not the file's name, so a later
    // comparison against the listed names fails instead of testing the wrong moment.
    if (::utimensat(AT_FDCWD, path.constData(), times, 0) != 0 ||
        ::stat(path.constData(), &info) != 0 || info.st_mtim.tv_sec != seconds) {
        return QStringLiteral("(time not kept)");
    }
    return name;
}

// The numbers Python prints, one a line: the independent answer.
QList<qint64> PythonNumbers(const QString& program) {
    // The folder must outlive the reading of the output file, because its destructor deletes both.
    QTemporaryDir dir;
    const QString out = dir.path() + QStringLiteral("/out");
    // The programs span several lines and contain quotes and parentheses, so the program is quoted
    // to reach python3 as a single argument.
    const QString command =
        QStringLiteral("python3 -c %1 >%2").arg(ShellQuote(program), ShellQuote(out));
    QList<qint64> numbers;
    // A missing python3 or a program that raises gives a nonzero status and an empty list. Callers
    // must check the size before they index into the result.
    if (std::system(command.toLocal8Bit().constData()) != 0) {
        return numbers;
    }
    QFile file(out);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            // The output ends in a newline, so the split leaves an empty last piece; converted, it
            // would add a false 0 to the list.
            if (!line.isEmpty()) {
                numbers << line.toLongLong();
            }
        }
    }
    return numbers;
}

// The local time zone for the life of the object.
class TTimeZone {
public:
    // Both members are read before the body overwrites TZ. fHad is needed besides fOld because
    // qgetenv returns an empty array both for an unset variable and for one set to nothing, and
    // the destructor has to restore the right one of the two.
    explicit TTimeZone(const char* zone)
        : fOld(qgetenv("TZ")), fHad(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        // Changing the environment alone is not enough: tzset makes the C library take up the new
        // zone. The destructor calls it again for the same reason.
        tzset();
    }
    ~TTimeZone() {
        if (fHad) {
            qputenv("TZ", fOld);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }
    // A copy would restore the old zone when it dies, while the first object still counts on its
    // own zone being in force.
    TTimeZone(const TTimeZone&) = delete;
    TTimeZone& operator=(const TTimeZone&) = delete;

private:
    QByteArray fOld;
    bool fHad;
};

} // namespace

// Lets a TChoice travel through a test data column, which addColumn and QFETCH below depend on. It
// specializes a Qt template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(TChoice)

class TestSearchFilters : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so every one starts with its own settings
    // home. The locale is fixed because expected texts such as "5/1/24" and "5,000 bytes" are in
    // US form; it also undoes the locale set by datesFitTheirFields.
    void init() {
        fHome = std::make_unique<TSettingsHome>();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void cleanup() { fHome.reset(); }
    void apply_data();
    void apply();
    void choicesSurviveARestartAndDefaultsHideTheNotice();
    void searchThroughTheWindow();
    void searchTakesTheFiltersAsShown();
    void datesFitTheirFields_data();
    void datesFitTheirFields();
    void rangeReachesTheEndsOfItsFields();
    void rangeHoldsItsDaysWholeAcrossSummerTime();

private:
    std::unique_ptr<TSettingsHome> fHome;
};

// Each row gives a choice, the message that refuses it (empty when accepted), the stored values
// and the notice. Values left at their defaults are expected as "-", so a row also shows that
// Apply does not write what was not changed.
void TestSearchFilters::apply_data() {
    QTest::addColumn<TChoice>("choice");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("stored"); // modified, from, to, least, most, hidden
    QTest::addColumn<QString>("notice");
    const QStringList none{"-", "-", "-", "-", "-", "-"};
    QTest::newRow("nothing chosen stores nothing") << TChoice{} << "" << none << "";
    QTest::newRow("last week") << TChoice{.Modified = 2} << ""
                               << QStringList{"2", "-", "-", "-", "-", "-"}
                               << "Filtered: modified within the last week";
    QTest::newRow("between two dates")
        << TChoice{.Modified = 5, .From = QDate(2024, 5, 1), .To = QDate(2024, 5, 31)} << ""
        << QStringList{"5", "2024-05-01", "2024-05-31", "-", "-", "-"}
        << "Filtered: modified from 5/1/24 to 5/31/24";
    QTest::newRow("one day range")
        << TChoice{.Modified = 5, .From = QDate(2024, 5, 1), .To = QDate(2024, 5, 1)} << ""
        << QStringList{"5", "2024-05-01", "2024-05-01", "-", "-", "-"}
        << "Filtered: modified from 5/1/24 to 5/1/24";
    QTest::newRow("from after to")
        << TChoice{.Modified = 5, .From = QDate(2024, 5, 2), .To = QDate(2024, 5, 1)}
        << "The \"Modified\" range is empty: its first day, 5/2/24, is after its last, 5/1/24."
        << none << "";
    // Leading zeros are dropped: "0010" with unit 2 is stored and shown as 10 MB.
    QTest::newRow("sizes with units")
        << TChoice{.Least = "0010", .LeastUnit = 2, .Most = "1", .MostUnit = 3} << ""
        << QStringList{"-", "-", "-", "10 MB", "1 GB", "-"}
        << "Filtered: at least 10 MB, at most 1 GB";
    // Equal limits in different units are accepted: 1 kB is 1024 bytes, so the range still holds
    // files of exactly that size. One byte more, in the next row, makes it empty.
    QTest::newRow("equal sizes") << TChoice{.Least = "1024",
                                            .LeastUnit = 0,
                                            .Most = "1",
                                            .MostUnit = 1}
                                 << "" << QStringList{"-", "-", "-", "1024 bytes", "1 kB", "-"}
                                 << "Filtered: at least 1024 bytes, at most 1 kB";
    QTest::newRow("least above most")
        << TChoice{.Least = "1025", .LeastUnit = 0, .Most = "1", .MostUnit = 1}
        << "The \"Size\" range is empty: at least 1025 bytes is more than at most 1 kB." << none
        << "";
    // Nine digits of GB come to about 1.07e18 bytes, which still fits a signed 64-bit number
    // (about 9.22e18).
    QTest::newRow("largest size typed") << TChoice{.Least = "999999999", .LeastUnit = 3} << ""
                                        << QStringList{"-", "-", "-", "999999999 GB", "-", "-"}
                                        << "Filtered: at least 999999999 GB";
    QTest::newRow("hidden left out")
        << TChoice{.Hidden = false} << "" << QStringList{"-", "-", "-", "-", "-", "0"}
        << "Filtered: no hidden files or folders";
}

void TestSearchFilters::apply() {
    QFETCH(TChoice, choice);
    QFETCH(QString, error);
    QFETCH(QStringList, stored);
    QFETCH(QString, notice);
    TMain window;
    Choose(window, choice);
    // Has to exist before Apply is triggered, because a refusal arrives as a message during that
    // call. Comparing the whole list also checks that an accepted choice raises no message.
    TModalAnswerer answerer;
    Widget<QAction>(window, "aApplyOptions")->trigger();
    QCOMPARE(answerer.Texts, error.isEmpty() ? QStringList() : QStringList{error});
    QCOMPARE(StoredFilters(), stored);
    // A refused Apply stores none of the page, the designed limits included.
    QCOMPARE(IsStored(ResultCountLimitValue) || error.isEmpty(), true);
    // The window is not shown in this test, so isVisible would be false either way. isVisibleTo
    // tells whether the label would appear once the window does.
    QCOMPARE(Widget<QLabel>(window, "lFilters")->isVisibleTo(&window), !notice.isEmpty());
    if (!notice.isEmpty()) {
        QCOMPARE(Widget<QLabel>(window, "lFilters")->text(), notice);
    }
}

void TestSearchFilters::choicesSurviveARestartAndDefaultsHideTheNotice() {
    {
        TMain window;
        // Modified index 5 is the date range, with at least 5 kB, no upper limit and hidden files
        // left out. The block then ends the window, so the next one can know these choices only
        // from the store.
        Choose(window, TChoice{5, QDate(2024, 1, 2), QDate(2024, 3, 4), "5", 1, "", 2, false});
        Widget<QAction>(window, "aApplyOptions")->trigger();
    }
    {
        TMain window;
        QCOMPARE(Widget<QComboBox>(window, "cbModified")->currentIndex(), 5);
        QCOMPARE(Widget<QDateEdit>(window, "deModifiedFrom")->date(), QDate(2024, 1, 2));
        QCOMPARE(Widget<QDateEdit>(window, "deModifiedTo")->date(), QDate(2024, 3, 4));
        QVERIFY(Widget<QDateEdit>(window, "deModifiedTo")->isEnabled());
        QCOMPARE(Widget<QLineEdit>(window, "eMinimumSize")->text(), QStringLiteral("5"));
        QCOMPARE(Widget<QComboBox>(window, "cbMinimumSizeUnit")->currentText(),
                 QStringLiteral("kB"));
        QVERIFY(Widget<QLineEdit>(window, "eMaximumSize")->text().isEmpty());
        QVERIFY(!Widget<QCheckBox>(window, "cbIncludeHidden")->isChecked());
        QVERIFY(Widget<QLabel>(window, "lFilters")->isVisibleTo(&window));
        // Back to what filters nothing: stored over the earlier choices, and the notice goes.
        Choose(window, TChoice{});
        Widget<QAction>(window, "aApplyOptions")->trigger();
        QVERIFY(!Widget<QLabel>(window, "lFilters")->isVisibleTo(&window));
    }
    // Going back to defaults overwrites what was stored rather than removing it: 0 replaces 5, an
    // empty text replaces "5 kB" and 1 replaces 0. The upper size stays "-" because it was empty
    // both times.
    QCOMPARE(StoredFilters(), (QStringList{"0", "2024-01-02", "2024-03-04", "", "-", "1"}));
    TMain window;
    QVERIFY(!Widget<QLabel>(window, "lFilters")->isVisibleTo(&window));
    QVERIFY(!Widget<QDateEdit>(window, "deModifiedFrom")->isEnabled());
}

// The stored filters reach the search, and a shown column gets each hit's size and time; a link
// that leads nowhere is still listed, with empty cells.
void TestSearchFilters::searchThroughTheWindow() {
    QTemporaryDir dir;
    // Creates the parent folders too, which .hidden/big.txt needs. QVERIFY returns from the
    // function it stands in, so a failure here leaves only this lambda; the test is marked failed
    // but goes on.
    const auto write = [&dir](const QString& name, int size, const QDateTime& when) {
        QDir(dir.path()).mkpath(QFileInfo(dir.path() + u'/' + name).path());
        QFile file(dir.path() + u'/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        // Written out first, or the write at the close would set the time again.
        file.flush();
        file.setFileTime(when, QFileDevice::FileModificationTime);
    };
    const QDateTime old(QDate(2020, 1, 1), QTime(12, 0));
    const QDateTime recent = QDateTime::currentDateTime().addSecs(-3600);
    write(QStringLiteral("small.txt"), 10, recent);
    write(QStringLiteral("big.txt"), 5000, recent);
    write(QStringLiteral("old.txt"), 5000, old);
    write(QStringLiteral(".hidden/big.txt"), 5000, recent);
    QVERIFY(QFile::link(dir.path() + QStringLiteral("/nowhere"),
                        dir.path() + QStringLiteral("/dangling.txt")));
    TMain window;
    // The return type is spelled out because the braced list returned on a timeout has no type to
    // deduce. The search counts as ended once the button reads "Search" again.
    const auto search = [&]() -> QStringList {
        Widget<QLineEdit>(window, "eTargetDirectory")->setText(dir.path() + u'/');
        Widget<QAction>(window, "aSearch")->trigger();
        if (!QTest::qWaitFor(
                [&] {
                    return Widget<QPushButton>(window, "bSearch")->text() ==
                           QStringLiteral("Search");
                },
                20000)) {
            return {QStringLiteral("the search did not end")};
        }
        QStringList rows;
        auto* results = Widget<TResultsModel>(window, "Results");
        for (int row = 0; row < results->rowCount(); ++row) {
            // One text per hit: name, exact size from the tooltip of column 2, and time from
            // column 3. Cells without data leave their place between the bars empty.
            rows << results->index(row, 0).data().toString() + u'|' +
                        results->index(row, 2).data(Qt::ToolTipRole).toString() + u'|' +
                        results->index(row, 3).data().toString();
        }
        rows.sort();
        return rows;
    };
    const QString recentText = QLocale().toString(recent, QLocale::ShortFormat);
    // Before the size column is shown, the size and time cells are empty for ordinary files too.
    // The second big.txt is the one in the hidden folder.
    QCOMPARE(search(),
             (QStringList{"big.txt||", "big.txt||", "dangling.txt||", "old.txt||", "small.txt||"}));
    Widget<QAction>(window, "aSizeColumn")->trigger();
    // Last week, at least 1 kB, no hidden files. small.txt fails with 10 bytes against 1024,
    // old.txt by its date, the second big.txt by its folder, and the dangling link drops out too,
    // which leaves one hit.
    Choose(window, TChoice{2, {}, {}, "1", 1, {}, 2, false});
    Widget<QAction>(window, "aApplyOptions")->trigger();
    QCOMPARE(search(), (QStringList{"big.txt|5,000 bytes|" + recentText}));
    Choose(window, TChoice{});
    Widget<QAction>(window, "aApplyOptions")->trigger();
    QCOMPARE(search(),
             (QStringList{"big.txt|5,000 bytes|" + recentText, "big.txt|5,000 bytes|" + recentText,
                          "dangling.txt||",
                          "old.txt|5,000 bytes|" + QLocale().toString(old, QLocale::ShortFormat),
                          "small.txt|10 bytes|" + recentText}));
}

// A filter typed and never applied is the one the next search uses, and the notice says so before
// the search starts; the search keeps it for the next session.
void TestSearchFilters::searchTakesTheFiltersAsShown() {
    QTemporaryDir dir;
    WriteFile(dir.path() + QStringLiteral("/small.txt"), QByteArray(10, 'x'));
    WriteFile(dir.path() + QStringLiteral("/big.txt"), QByteArray(5000, 'x'));
    // Under 1 kB: the page counts in powers of 1024, as its text size limit does, and says so.
    WriteFile(dir.path() + QStringLiteral("/thousand.txt"), QByteArray(1000, 'x'));
    TMain window;
    for (const char* field : {"cbMinimumSizeUnit", "cbMaximumSizeUnit", "cbTextFileSizeLimit"}) {
        QVERIFY(
            Widget<QComboBox>(window, field)->toolTip().contains(QStringLiteral("1 MB = 1024 kB")));
    }
    auto* notice = Widget<QLabel>(window, "lFilters");
    QVERIFY(!notice->isVisibleTo(&window));
    // The unit goes first, so the one key typed afterwards completes "at least 1 kB". Typing is
    // simulated key by key because the notice must follow the field itself, without Apply.
    Widget<QComboBox>(window, "cbMinimumSizeUnit")->setCurrentIndex(1);
    QTest::keyClicks(Widget<QLineEdit>(window, "eMinimumSize"), QStringLiteral("1"));
    QVERIFY(notice->isVisibleTo(&window));
    QCOMPARE(notice->text(), QStringLiteral("Filtered: at least 1 kB"));
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(dir.path() + u'/');
    Widget<QAction>(window, "aSearch")->trigger();
    QVERIFY(QTest::qWaitFor([&] { return Idle(window); }, 20000));
    auto* results = Widget<TResultsModel>(window, "Results");
    // At least 1024 bytes: 5000 passes, 1000 and 10 do not. Were a kB counted as 1000,
    // thousand.txt would be listed as well.
    QCOMPARE(results->rowCount(), 1);
    QCOMPARE(results->index(0, 0).data().toString(), QStringLiteral("big.txt"));
    QCOMPARE(QString::fromStdString(StoredString(MinimumSizeValue).value_or("")),
             QStringLiteral("1 kB"));
    // An empty range stops the search before it starts, as Apply would, and lists nothing.
    Widget<QLineEdit>(window, "eMaximumSize")->setText(QStringLiteral("10"));
    Widget<QComboBox>(window, "cbMaximumSizeUnit")->setCurrentIndex(0);
    TModalAnswerer answerer;
    Widget<QAction>(window, "aSearch")->trigger();
    QCOMPARE(
        answerer.Texts,
        QStringList{"The \"Size\" range is empty: at least 1 kB is more than at most 10 bytes."});
    // Still the one row of the earlier search: the refused one neither cleared the list nor added
    // to it.
    QCOMPARE(results->rowCount(), 1);
}

// The second column says whether the locale's short date form is expected unchanged in the field;
// for the C locale a different format is expected.
void TestSearchFilters::datesFitTheirFields_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("keepsItsFormat");
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << true;
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << true;
    QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom) << true;
    QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France) << true;
    QTest::newRow("ja_JP") << QLocale(QLocale::Japanese, QLocale::Japan) << true;
    QTest::newRow("C") << QLocale::c() << false;
}

// The range's dates in the locale's own order, whole in their fields, in the designed look and
// in the desktop's; where the locale's short form fits, it is kept as it stands.
void TestSearchFilters::datesFitTheirFields() {
    QFETCH(QLocale, locale);
    QFETCH(bool, keepsItsFormat);
    // Set before the window is built, so that its date fields are made under this locale.
    QLocale::setDefault(locale);
    TMain window;
    for (const bool desktop : {false, true}) {
        if (desktop) {
            Widget<QAction>(window, "aDesktopStyle")->trigger();
        }
        for (const char* name : {"deModifiedFrom", "deModifiedTo"}) {
            auto* edit = Widget<QDateEdit>(window, name);
            // Day and month both take two digits, so a format without leading zeros gets no
            // shorter text than it may need on other days.
            edit->setDate(QDate(2026, 12, 28));
            QVERIFY2(edit->sizeHint().width() <= edit->width(),
                     qPrintable(QStringLiteral("%1 needs %2 of %3")
                                    .arg(edit->text())
                                    .arg(edit->sizeHint().width())
                                    .arg(edit->width())));
            QVERIFY(edit->text().contains(QLatin1String("28")));
            if (!desktop) {
                // Compares two truth values, so the C row fails if its short form is kept, just as
                // the others fail if theirs is changed. Only the designed look is held to this.
                QCOMPARE(edit->displayFormat() == locale.dateFormat(QLocale::ShortFormat),
                         keepsItsFormat);
            }
        }
    }
    Widget<QAction>(window, "aDesktopStyle")->trigger();
}

// The range's fields take 1752 to 9999; files from 1901 to 2446 (as far as ext4 keeps them) are
// compared exactly at either end, beyond the years 1677 to 2262 that nanoseconds in 64 bits reach.
void TestSearchFilters::rangeReachesTheEndsOfItsFields() {
    // Declared before the window, so the zone is in force while the window lives and is restored
    // after it is gone. In UTC the local midnights of the range equal those Python computes below.
    const TTimeZone utc("UTC0");
    const QList<qint64> times = PythonNumbers(QStringLiteral(
        "import datetime\n"
        "for y, m, d in ((1901, 12, 14), (1970, 2, 1), (2026, 2, 1), (2300, 2, 1), (2446, 2, 1)):\n"
        "    print(int(datetime.datetime(y, m, d, tzinfo=datetime.timezone.utc).timestamp()))\n"));
    QCOMPARE(times.size(), 5);
    QTemporaryDir dir;
    QStringList names;
    for (const qint64 seconds : times) {
        names << FileAt(dir.path(), seconds);
    }
    TMain window;
    const QDate least = Widget<QDateEdit>(window, "deModifiedFrom")->minimumDate();
    const QDate most = Widget<QDateEdit>(window, "deModifiedTo")->maximumDate();
    QCOMPARE(least, QDate(1752, 9, 14));
    QCOMPARE(most, QDate(9999, 12, 31));
    const auto between = [&](const QDate& from, const QDate& to) {
        return SearchedNames(window, dir.path(), TChoice{.Modified = 5, .From = from, .To = to});
    };
    const auto sorted = [](QStringList list) {
        list.sort();
        return list;
    };
    QCOMPARE(between(least, most), sorted(names));
    // The file is stamped 1901-12-14 00:00:00, the very moment at which a range ending on the 13th
    // stops, so the end is exclusive. Moving the last day by one, as the next check does, lets it
    // in.
    QCOMPARE(between(least, QDate(1901, 12, 13)), QStringList());
    QCOMPARE(between(least, QDate(1901, 12, 14)), QStringList{names[0]});
    // 64-bit nanoseconds run out on 2262-04-11, so this range ends just past them. A bound that
    // wrapped round would lose the 1901, 1970 and 2026 files or let in the later two.
    QCOMPARE(between(least, QDate(2262, 4, 12)), sorted(names.mid(0, 3)));
    QCOMPARE(between(QDate(2300, 2, 1), most), sorted(names.mid(3)));
    // The file of 2300-02-01 lies one day before this start and drops out, while the check above,
    // starting on its own midnight, includes it.
    QCOMPARE(between(QDate(2300, 2, 2), most), QStringList{names[4]});
    // The end of this range is the midnight that begins the year 10000, past what the field can
    // show; it must still give a proper, here fileless, range.
    QCOMPARE(between(most, most), QStringList());
}

// The range's first day starts at its local midnight and its last day ends at the next, on the
// days summer time begins and ends too (Berlin: 23 and 25 hours long); a range of one day finds
// that day's files, its first and last second.
void TestSearchFilters::rangeHoldsItsDaysWholeAcrossSummerTime() {
    const TTimeZone berlin("Europe/Berlin");
    // Local midnights in Berlin, by index: 0 is March 29, 1 March 30, 2 October 24, 3 October 25
    // and 4 October 26. The first two lie 82800 seconds apart, the last two 90000, not the usual
    // 86400.
    const QList<qint64> midnights = PythonNumbers(QStringLiteral(
        "import datetime, zoneinfo\n"
        "berlin = zoneinfo.ZoneInfo('Europe/Berlin')\n"
        "for m, d in ((3, 29), (3, 30), (10, 24), (10, 25), (10, 26)):\n"
        "    print(int(datetime.datetime(2026, m, d, tzinfo=berlin).timestamp()))\n"));
    QCOMPARE(midnights.size(), 5);
    QTemporaryDir dir;
    // Each day's last second and first.
    QStringList before;
    QStringList at;
    for (const qint64 midnight : midnights) {
        // With the same index, before holds the last second of the previous day and at the first
        // second of the day itself. So the files of day i are at[i] and before[i + 1], where both
        // days are in the list.
        before << FileAt(dir.path(), midnight - 1);
        at << FileAt(dir.path(), midnight);
    }
    TMain window;
    const auto between = [&](const QDate& from, const QDate& to) {
        return SearchedNames(window, dir.path(), TChoice{.Modified = 5, .From = from, .To = to});
    };
    const auto sorted = [](QStringList list) {
        list.sort();
        return list;
    };
    // An end reckoned as start plus 24 hours would fall at 01:00 on March 30 and wrongly include
    // at[1].
    QCOMPARE(between(QDate(2026, 3, 29), QDate(2026, 3, 29)), sorted({at[0], before[1]}));
    // Here 24 hours would stop at 23:00 local time and lose before[4], the last second of the
    // 25-hour day.
    QCOMPARE(between(QDate(2026, 10, 25), QDate(2026, 10, 25)), sorted({at[3], before[4]}));
    QCOMPARE(between(QDate(2026, 10, 24), QDate(2026, 10, 25)),
             sorted({at[2], before[3], at[3], before[4]}));
}

QUINDLE_GUI_TEST_MAIN(TestSearchFilters)
#include "tst_search_filters.moc"
