// The name and text fields' pattern modes in the real window: what each mode finds, a bad
// pattern's box, the stored modes, the wildcard hint and the preview's marks.
#include "GuiTestSupport.h"

#include "CommonConsts.h"
#include "gui/fMain.h"
#include "support/AllWordsCorpus.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

#include <cstdlib>
#include <utility>

namespace {

// Milliseconds a search may run before the wait for it fails. The waiting macro returns as soon as
// its condition holds, so a generous limit costs nothing in a run that passes.
constexpr int Deadline = 20000;

// Looks through the window's whole tree of children by object name and gives null when nothing
// matches. Callers use the result at once, so the names they build must match the window's
// exactly.
QAction* Action(const TMain& window, const QString& name) {
    return window.findChild<QAction*>(name);
}

// Reads the names from the results model rather than from the view. Sorting makes the outcome
// independent of the order in which files were found, so expected lists have to be written in
// sorted order too.
QStringList Names(const TMain& window) {
    QStringList names;
    for (int row = 0; row < Widget<TResultsModel>(window, "Results")->rowCount(); ++row) {
        names.append(Widget<TResultsModel>(window, "Results")->Row(row).Name);
    }
    names.sort();
    return names;
}

} // namespace

// QtTest runs the private slots as tests, apart from init and cleanup, which surround each run,
// and the _data slots, which it pairs with a test by name. A test with data runs once per row,
// with init and cleanup around each row.
class TestMainPatterns : public QObject {
    Q_OBJECT

private slots:
    // A new settings home for each run keeps modes and recent entries stored by one run out of the
    // next. It must be in place before a test builds its window. The three files are written again
    // with the same contents, since the directory outlives the single run.
    void init() {
        fHome = std::make_unique<TSettingsHome>();
        QVERIFY(fDir.isValid());
        WriteFile(fDir.filePath(QStringLiteral("notes.txt")),
                  "before\ncall fn_uart_init();\nafter\n");
        // This file tells close cases apart: its name contains .txt without ending in it, and its
        // text contains cat without holding it as a word.
        WriteFile(fDir.filePath(QStringLiteral("notes.txt.bak")), "concatenate\n");
        WriteFile(fDir.filePath(QStringLiteral("cat.md")), "the cat sat\n");
    }
    // Runs after the test function has returned, so the windows it held as locals are gone before
    // their settings home is.
    void cleanup() { fHome.reset(); }
    void modes_data();
    void modes();
    void badPatternChangesNothing();
    void modesAreStoredOnlyOnceChanged();
    void plainStarsThatFindNothingHint();
    void wildcardsWithoutAWildcardHint_data();
    void badgesReadInEitherStyle_data();
    void badgesReadInEitherStyle();
    void modeButtonsAreNamedAndReachedByKeys();
    void recalledEntryBringsItsMode();
    void wildcardsWithoutAWildcardHint();
    void previewMarksWhatThePatternMatched_data();
    void previewMarksWhatThePatternMatched();
    void allWordsFindWhatTheDecodedTextsHold();
    void allWordsPreviewMarksEveryWord();

private:
    void Search(TMain& window, int nameMode, const QString& name, int textMode,
                const QString& text);

    // Held by pointer so that init can build a new one for each run and cleanup can end it.
    std::unique_ptr<TSettingsHome> fHome;
    // Made once with the test object and shared by its runs; the tests search it but leave its
    // files alone.
    QTemporaryDir fDir;
};

// Drives a search as a user would: picks both modes through the actions whose names end in the
// mode's number, fills the three fields, starts the search and lets events run until the window is
// idle. A refused pattern leaves the window idle, so the wait ends for that case as well.
void TestMainPatterns::Search(TMain& window, int nameMode, const QString& name, int textMode,
                              const QString& text) {
    Action(window, QStringLiteral("aNameMode%1").arg(nameMode))->trigger();
    Action(window, QStringLiteral("aTextMode%1").arg(textMode))->trigger();
    Widget<QLineEdit>(window, "eTargetDirectory")->setText(fDir.path());
    Widget<QLineEdit>(window, "eFileName")->setText(name);
    Widget<QLineEdit>(window, "eText")->setText(text);
    Widget<QAction>(window, "aSearch")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), Deadline);
}

// Every row searches the three files that init writes. A field left empty sets no condition, so a
// row can try the name or the text on its own.
void TestMainPatterns::modes_data() {
    QTest::addColumn<int>("nameMode"); // 0 contains, 1 wildcards, 2 regular expression
    QTest::addColumn<QString>("name");
    // 0 contains, 1 whole word, 2 regular expression, 3 all of these words
    QTest::addColumn<int>("textMode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // names, sorted, joined by ","
    QTest::newRow("contains, as designed") << 0 << "txt" << 0 << ""
                                           << "notes.txt,notes.txt.bak";
    // None of the three names holds a literal star, so the list stays empty.
    QTest::newRow("contains: * is a character") << 0 << "*.txt" << 0 << ""
                                                << "";
    // Letter case is ignored, so *.TXT finds notes.txt. In notes.txt.bak more characters follow
    // .txt, and the pattern has to cover the whole name.
    QTest::newRow("wildcards: the whole name") << 1 << "*.TXT" << 0 << ""
                                               << "notes.txt";
    QTest::newRow("wildcards, empty: every file") << 1 << "" << 0 << ""
                                                  << "cat.md,notes.txt,notes.txt.bak";
    // Once read past the pattern's end; fnmatch lists only a file named "[!]".
    QTest::newRow("wildcards: a set never closed") << 1 << "[!]" << 0 << ""
                                                   << "";
    // The expression may match anywhere in the name, so the anchors do the work: ^c takes cat.md
    // by its start and bak$ takes notes.txt.bak by its end.
    QTest::newRow("name regular expression") << 2 << "^c|bak$" << 0 << ""
                                             << "cat.md,notes.txt.bak";
    QTest::newRow("text contains") << 0 << "" << 0 << "cat"
                                   << "cat.md,notes.txt.bak";
    // The cat inside concatenate has letters on both sides, so only the line "the cat sat" counts.
    QTest::newRow("whole word") << 0 << "" << 1 << "cat"
                                << "cat.md";
    QTest::newRow("text regular expression") << 0 << "" << 2 << "fn_[a-z]+_init"
                                             << "notes.txt";
    // Both conditions must hold: c.t also matches within concatenate, but *.md rules out
    // notes.txt.bak.
    QTest::newRow("both") << 1 << "*.md" << 2 << "c.t"
                          << "cat.md";
    QTest::newRow("all words, on different lines") << 0 << "" << 3 << "after BEFORE"
                                                   << "notes.txt";
    // Both cat.md and notes.txt.bak contain cat; the minus drops cat.md because it also contains
    // sat.
    QTest::newRow("all words, one excluded") << 0 << "" << 3 << "cat -sat"
                                             << "notes.txt.bak";
}

void TestMainPatterns::modes() {
    QFETCH(int, nameMode);
    QFETCH(QString, name);
    QFETCH(int, textMode);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Created ahead of the search so that a message box raised by it is collected in Texts. The
    // last check then shows that the pattern was accepted, which an empty result list alone would
    // not.
    TModalAnswerer answerer;
    TMain window;
    Search(window, nameMode, name, textMode, text);
    QCOMPARE(Names(window).join(u','), expected);
    QVERIFY(answerer.Texts.isEmpty());
}

// A box names the fault and its place; the results, the status and the inputs stay as they are.
void TestMainPatterns::badPatternChangesNothing() {
    TModalAnswerer answerer;
    TMain window;
    Search(window, 0, QStringLiteral("txt"), 0, QString());
    // The status of a good search is the baseline that both refused searches must leave untouched.
    const QString status = Widget<QLabel>(window, "StatusPanel1")->text();
    // Each of these two searches spoils one field only, so each box can be tied to its field.
    // Positions count from 1: fn_(init has 8 characters, so the missing parenthesis is reported at
    // 9, just past the end.
    Search(window, 0, QStringLiteral("txt"), 2, QStringLiteral("fn_(init"));
    Search(window, 1, QStringLiteral("a[z-a]"), 0, QString());
    QCOMPARE(answerer.Texts,
             QStringList({QStringLiteral("The text to find is not a valid regular expression: "
                                         "missing closing parenthesis at character 9."),
                          QStringLiteral("The file name is not a valid wildcard pattern: range "
                                         "out of order in character class at character 2.")}));
    // Still the two names from the first search, although two further searches have been asked for
    // since.
    QCOMPARE(Names(window).join(u','), QStringLiteral("notes.txt,notes.txt.bak"));
    QCOMPARE(Widget<QLabel>(window, "StatusPanel1")->text(), status);
    QVERIFY(Idle(window));
}

// The inner block destroys the first window before the stored values are read back, and the second
// window then starts from the same settings home, as a new session would.
void TestMainPatterns::modesAreStoredOnlyOnceChanged() {
    {
        TMain window;
        Search(window, 0, QStringLiteral("txt"), 0, QStringLiteral("cat"));
        // Search triggered both mode 0 actions and ran, yet nothing is stored: picking the mode
        // already in force is no change.
        QVERIFY(!IsStored(CommonConsts::NameModeValue));
        QVERIFY(!IsStored(CommonConsts::TextModeValue));
        Action(window, QStringLiteral("aNameMode1"))->trigger();
        Action(window, QStringLiteral("aTextMode2"))->trigger();
    }
    // Modes are stored as words, not as the numbers in the action names, so these strings must
    // stay readable to later sessions.
    QCOMPARE(StoredString(CommonConsts::NameModeValue), std::optional<std::string>("wildcards"));
    QCOMPARE(StoredString(CommonConsts::TextModeValue),
             std::optional<std::string>("regular expression"));
    TMain window;
    QVERIFY(Action(window, QStringLiteral("aNameMode1"))->isChecked());
    QVERIFY(Action(window, QStringLiteral("aTextMode2"))->isChecked());
}

void TestMainPatterns::plainStarsThatFindNothingHint() {
    TMain window;
    Search(window, 0, QStringLiteral("*.txt"), 0, QString());
    // Only the start of the status is compared, which leaves the rest of the hint free to be
    // reworded.
    QVERIFY(Widget<QLabel>(window, "StatusPanel1")
                ->text()
                .startsWith(QStringLiteral("Found 0 file(s). * and ? match only themselves")));
    // A pattern without * or ? that finds nothing gets the bare count, compared here in full.
    Search(window, 0, QStringLiteral("zzz"), 0, QString());
    QCOMPARE(Widget<QLabel>(window, "StatusPanel1")->text(), QStringLiteral("Found 0 file(s)."));
}

// The hint needs three things together: wildcard mode, no result, and no wildcard in the pattern.
// The first row meets all three; each later row breaks one of them and expects the plain count.
void TestMainPatterns::wildcardsWithoutAWildcardHint_data() {
    QTest::addColumn<int>("nameMode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("status");
    const QString hint =
        QStringLiteral("Found 0 file(s). Without * or ? a wildcard pattern matches "
                       "only the whole name: write *notes* to find names that "
                       "contain it.");
    QTest::newRow("plain word") << 1 << "notes" << hint;
    QTest::newRow("whole name") << 1 << "cat.md"
                                << "Found 1 file(s).";
    QTest::newRow("with a star") << 1 << "zz*"
                                 << "Found 0 file(s).";
    // A bracketed set counts as a wildcard as well, though the hint's text speaks only of * and ?.
    QTest::newRow("with a set") << 1 << "[z]"
                                << "Found 0 file(s).";
    QTest::newRow("regular expression") << 2 << "zzz"
                                        << "Found 0 file(s).";
}

// A wildcard pattern is matched against the whole name, so a plain word finds only a file of
// exactly that name: an empty result says so.
void TestMainPatterns::wildcardsWithoutAWildcardHint() {
    QFETCH(int, nameMode);
    QFETCH(QString, name);
    QFETCH(QString, status);
    TMain window;
    Search(window, nameMode, name, 0, QString());
    QCOMPARE(Widget<QLabel>(window, "StatusPanel1")->text(), status);
}

// A pixelSize of 0 leaves the field's own font as it is.
void TestMainPatterns::badgesReadInEitherStyle_data() {
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("designed style") << false << 0;
    QTest::newRow("desktop style") << true << 0;
    QTest::newRow("designed style, small font") << false << 8;
    QTest::newRow("desktop style, large font") << true << 24;
}

namespace {

// How many opaque pixels of a badge are in the tag's colour, and how many in the letters'.
std::pair<int, int> BadgePixels(const QImage& image, QColor tag, QColor letters) {
    // Adds up the differences in red, green and blue and accepts a sum below 60, which lets
    // slightly blended pixels count. Against white, (250, 250, 250) differs by 15 and counts,
    // while mid grey (128, 128, 128) differs by 381 and does not.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue()) <
               60;
    };
    int tagPixels = 0;
    int letterPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Nearly transparent pixels, such as those around the tag or on its smoothed edges,
            // belong to neither colour and are left out.
            if (pixel.alpha() >= 200) {
                tagPixels += near(pixel, tag) ? 1 : 0;
                letterPixels += near(pixel, letters) ? 1 : 0;
            }
        }
    }
    return {tagPixels, letterPixels};
}

} // namespace

// Each mode's badge is a tag in the field's text colour with its letters in the field's
// background: enough of both to read at a glance, drawn anew when the style or font changes.
void TestMainPatterns::badgesReadInEitherStyle() {
    QFETCH(bool, desktop);
    QFETCH(int, pixelSize);
    TMain window;
    // The style is switched, and further down the font is changed, on a window that already
    // exists, so badges drawn at construction would not do.
    if (desktop) {
        Widget<QAction>(window, "aDesktopStyle")->trigger();
    }
    for (const char* field : {"eFileName", "eText"}) {
        auto* edit = Widget<QLineEdit>(window, field);
        if (pixelSize > 0) {
            QFont font = edit->font();
            font.setPixelSize(pixelSize);
            edit->setFont(font);
        }
        // Read after the style switch, because the palette may change with the style and the badge
        // has to follow the colours now in force.
        const QColor tag = edit->palette().color(QPalette::Text);
        const QColor letters = edit->palette().color(QPalette::Base);
        const QString button = QLatin1String(field) == QLatin1String("eFileName")
                                   ? QStringLiteral("aNameMode")
                                   : QStringLiteral("aTextMode");
        for (int mode = 2; mode >= 0; --mode) {
            Action(window, button + QString::number(mode))->trigger();
            for (const int side : {16, 32}) {
                const QImage image = Action(window, button)
                                         ->icon()
                                         .pixmap(side)
                                         .toImage()
                                         .convertToFormat(QImage::Format_ARGB32);
                const auto [tagPixels, letterPixels] = BadgePixels(image, tag, letters);
                // The limits come from the image's real size, which may differ from the side asked
                // for. At 16 by 16 the area is 256, so at least 64 tag and 6 letter pixels are
                // needed; at 32 by 32 it is 1024, so 256 and 25.
                const int area = image.width() * image.height();
                QVERIFY2(tagPixels >= area / 4 && letterPixels >= area / 40,
                         qPrintable(QStringLiteral("%1 mode %2 at %3: %4 tag and %5 letter pixels")
                                        .arg(button)
                                        .arg(mode)
                                        .arg(side)
                                        .arg(tagPixels)
                                        .arg(letterPixels)));
            }
        }
    }
    // Triggering the action again turns the desktop style off, so the next row starts from the
    // designed one.
    if (desktop) {
        Widget<QAction>(window, "aDesktopStyle")->trigger();
    }
}

// A screen reader hears the mode in the button's name; Alt+Down in the field opens its menu with
// the mode in force active, and the keys choose another.
void TestMainPatterns::modeButtonsAreNamedAndReachedByKeys() {
    TMain window;
    window.show();
    // Keyboard focus and the menu need an active window, so nothing is typed before it is one.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* edit = Widget<QLineEdit>(window, "eFileName");
    // Starting from mode 2 leaves an entry above the active one for the Up key to reach later.
    Action(window, QStringLiteral("aNameMode2"))->trigger();
    QToolButton* button = nullptr;
    // The field may hold several tool buttons; the mode button is the one whose default action is
    // aNameMode.
    for (QToolButton* child : edit->findChildren<QToolButton*>()) {
        if (child->defaultAction() == Action(window, QStringLiteral("aNameMode"))) {
            button = child;
        }
    }
    QVERIFY(button != nullptr);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Matches as: Regular expression"));

    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    auto* menu = Widget<QMenu>(window, "aNameModeMenu");
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->activeAction(), Action(window, QStringLiteral("aNameMode2")));
    // The open menu takes the keys from here on: Up moves from mode 2 to mode 1 and Return chooses
    // it.
    QTest::keyClick(menu, Qt::Key_Up);
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY(Action(window, QStringLiteral("aNameMode1"))->isChecked());
}

// An entry recalled from the field's recent entries comes back with the mode it was searched
// with; one searched in Contains brings Contains back.
void TestMainPatterns::recalledEntryBringsItsMode() {
    {
        // Two searches in different modes leave two recent entries. Closing this window and
        // opening another shows that the entries and their modes survive a session.
        TMain window;
        Search(window, 1, QStringLiteral("*.md"), 0, QString());
        Search(window, 0, QStringLiteral("notes"), 0, QString());
    }
    TMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* edit = Widget<QLineEdit>(window, "eFileName");
    QAbstractItemView* popup = edit->completer()->popup();
    // Recalls an entry by keyboard alone. Down in the empty field opens the list with no row
    // chosen, so reaching a row takes one press more than its number: row 0 needs one, row 1 needs
    // two.
    const auto recall = [&](int row) {
        // Emptied first so that text left by the previous recall plays no part in what the list
        // offers.
        edit->clear();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Down);
        QTRY_VERIFY(popup->isVisible());
        for (int i = 0; i <= row; ++i) {
            QTest::keyClick(popup, Qt::Key_Down);
        }
        QTest::keyClick(popup, Qt::Key_Return);
    };
    // The newest entry is row 0, so *.md is row 1. Recalling it first moves the window to
    // wildcards; the second recall can then show Contains only if the entry brought it back.
    recall(1);
    QCOMPARE(edit->text(), QStringLiteral("*.md"));
    QVERIFY(Action(window, QStringLiteral("aNameMode1"))->isChecked());
    recall(0);
    QCOMPARE(edit->text(), QStringLiteral("notes"));
    QVERIFY(Action(window, QStringLiteral("aNameMode0"))->isChecked());
}

// With lines of context or without, only the hit's match is marked.
void TestMainPatterns::previewMarksWhatThePatternMatched_data() {
    QTest::addColumn<int>("context");
    QTest::addColumn<QStringList>("shown"); // the pane's lines after the summary's empty line
    // Without context a hit gets a heading with its line number. With context the number goes in
    // front of the line, followed by a colon on the hit and a hyphen on its neighbours.
    QTest::newRow("designed") << 0 << QStringList{"Line 2:", "call fn_uart_init();", ""};
    QTest::newRow("lines of context")
        << 1 << QStringList{"1-before", "2:call fn_uart_init();", "3-after"};
}

void TestMainPatterns::previewMarksWhatThePatternMatched() {
    QFETCH(int, context);
    QFETCH(QStringList, shown);
    TMain window;
    Widget<QSpinBox>(window, "eContextLines")->setValue(context);
    // The spin box only holds the new value; applying the options puts it in force, so this comes
    // before the search.
    Widget<QAction>(window, "aApplyOptions")->trigger();
    Search(window, 0, QStringLiteral("notes.txt"), 2, QStringLiteral("fn_[a-z]+_init"));
    QCOMPARE(Names(window).join(u','), QStringLiteral("notes.txt"));
    SelectRow(window, 0);
    QTextEdit* pane = Widget<QTextEdit>(window, "rePreview");
    // The third line of the pane is the summary and the fourth is empty, so the file's lines start
    // at index 4. Asking with value gives an empty string if the pane is shorter, which fails the
    // comparison instead of reading past the end.
    QCOMPARE(pane->toPlainText().split(u'\n').value(2),
             QStringLiteral("1 line(s) found containing: fn_[a-z]+_init"));
    QCOMPARE(pane->toPlainText().split(u'\n').mid(4), shown);
    QString marked;
    for (QTextBlock block = pane->document()->begin(); block.isValid(); block = block.next()) {
        // Iterating a block yields runs of text that share one format, so a mark is a fragment
        // with a background brush. Gathering them over the whole document also catches a mark on a
        // context line or on the rest of the hit's line.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().background().style() != Qt::NoBrush) {
                marked += it.fragment().text();
            }
        }
    }
    QCOMPARE(marked, QStringLiteral("fn_uart_init"));
}

// The cases that Python answered from the decoded texts, through the window, with its case box.
void TestMainPatterns::allWordsFindWhatTheDecodedTextsHold() {
    // The corpus has its own directory, so the files written by init cannot turn up in its
    // results.
    QTemporaryDir corpus;
    QVERIFY(corpus.isValid());
    const std::vector<testing_support::TAllWordsCase> cases =
        testing_support::MakeAllWordsCorpus(corpus.path().toStdString());
    TMain window;
    int searched = 0;
    for (const testing_support::TAllWordsCase& c : cases) {
        // Whole words are the tool's alone.
        if (c.WholeWords) {
            continue;
        }
        // The steps of Search are repeated here because each case also sets the case box and
        // searches the corpus directory. One window serves all cases, so every input that differs
        // is set again each time.
        Widget<QCheckBox>(window, "cbCaseSensitive")->setChecked(c.CaseSensitive);
        Action(window, QStringLiteral("aTextMode3"))->trigger();
        Widget<QLineEdit>(window, "eTargetDirectory")->setText(corpus.filePath("files"));
        Widget<QLineEdit>(window, "eFileName")->clear();
        Widget<QLineEdit>(window, "eText")->setText(QString::fromStdString(c.Query));
        Widget<QAction>(window, "aSearch")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(Idle(window), Deadline);
        QStringList expected;
        for (const std::string& name : c.Matching) {
            expected.append(QString::fromStdString(name));
        }
        // Names returns a sorted list while expected keeps the order of Matching, so the corpus
        // must list its names sorted.
        QCOMPARE(Names(window), expected);
        ++searched;
    }
    // Guards against a corpus in which every case was skipped, which would otherwise pass without
    // one search.
    QVERIFY(searched > 0);
    // The mode is kept for the next session.
    QCOMPARE(StoredString(CommonConsts::TextModeValue), std::optional<std::string>("all words"));
}

// Each word's lines are shown and each word is marked; the excluded word is in none of them.
void TestMainPatterns::allWordsPreviewMarksEveryWord() {
    TMain window;
    // notes.txt does not contain absent, so the exclusion leaves it in the results and only the
    // two wanted words can be marked.
    Search(window, 0, QStringLiteral("notes.txt"), 3, QStringLiteral("before after -absent"));
    QCOMPARE(Names(window).join(u','), QStringLiteral("notes.txt"));
    SelectRow(window, 0);
    QTextEdit* pane = Widget<QTextEdit>(window, "rePreview");
    QCOMPARE(pane->toPlainText().split(u'\n').mid(4),
             (QStringList{"Line 1:", "before", "", "Line 3:", "after", ""}));
    QString marked;
    for (QTextBlock block = pane->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().background().style() != Qt::NoBrush) {
                // The bar after each fragment keeps the marks apart: two separate marks give
                // before|after|, while a single mark running over both would give one bar.
                marked += it.fragment().text() + u'|';
            }
        }
    }
    QCOMPARE(marked, QStringLiteral("before|after|"));
}

// The include after this line brings in the code moc generates; it is needed here because a class
// with Q_OBJECT is defined in a source file rather than a header.
QUINDLE_GUI_TEST_MAIN(TestMainPatterns)
#include "tst_fmain_patterns.moc"
