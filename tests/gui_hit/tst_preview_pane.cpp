// The preview drawer on a real QTextEdit: the lines, the warning's moment, the formats, unreadable
// files, and the reading off the window's thread.
#include "gui/hit/PreviewPane.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Drives a preview drawer over a real QTextEdit and reads back both the text and the character
// formats it leaves in the document. A test writes or picks a path, calls Draw, which spins the
// event loop until the drawer is idle, and then compares the pane line by line. The pane and
// drawer are shared by all tests, so a draw starts on whatever the previous one left, while init
// renews the file name and clears the warning record. Formats are compared as three flags: "-IU"
// is italic and underlined but not bold.
QString PlainFormat(const QTextCharFormat& format) {
    QString flags;
    flags += format.fontWeight() == QFont::Bold ? "B" : "-";
    flags += format.fontItalic() ? "I" : "-";
    flags += format.fontUnderline() ? "U" : "-";
    return flags;
}

// The line's text with each stretch drawn on a background in brackets, and the flags of every
// stretch; text colour must come from nowhere but the pane.
QString MarkedLine(const QTextEdit& pane, int line, QStringList& flags) {
    QString marked;
    const QTextBlock block = pane.document()->findBlockByNumber(line);
    // A block's iterator yields one fragment per run of equal format, so a match inside plain text
    // splits the line: "xAbcx" gives "x", "Abc" and "x", returned as "x[Abc]x".
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        const bool shaded = format.hasProperty(QTextFormat::BackgroundBrush);
        marked += shaded ? "[" + it.fragment().text() + "]" : it.fragment().text();
        flags << PlainFormat(format);
        // The extra entry makes a list of pure "BIU" flags compare unequal, which is how a caller
        // notices a text colour set on the line.
        if (format.hasProperty(QTextFormat::ForegroundBrush)) {
            flags << "foreground";
        }
    }
    return marked;
}

// Looks at the first fragment alone, so it speaks for the start of the line; callers pass lines
// that hold text.
QString FormatOfLine(const QTextEdit& pane, int line) {
    const QTextBlock block = pane.document()->findBlockByNumber(line);
    return PlainFormat(block.begin().fragment().charFormat());
}

} // namespace

class TestPreviewPane : public QObject {
    Q_OBJECT

private slots:
    void init();
    void lines_data();
    void lines();
    void warningComesWithTheHitsShown();
    void formats();
    void matchesStandOut_data();
    void matchesStandOut();
    void beyondSixtyFourKCharacters();
    void hugeLineIsCutAroundItsMatch();
    void unreadableFile_data();
    void unreadableFile();

private:
    QString Draw(const QByteArray& path, const QString& text, bool caseSensitive, int limit);

    QTemporaryDir fDir;
    // Path in the file system's encoding, the form Draw takes; it is decoded again for QFile and
    // for comparison with the pane's first line.
    QByteArray fFile;
    QTextEdit fPane;
    // The initializer takes the address of fPane, which is declared above it and so is already
    // constructed; keep that order.
    TPreviewDrawer* fDrawer = new TPreviewDrawer(&fPane);
    // Counts warning callbacks since init; Draw does not reset it, so several draws in one test
    // add up.
    int fWarnings = 0;
    // The pane's text as it stood inside the last warning callback, before the draw went on.
    QString fPaneAtWarning;
};

void TestPreviewPane::init() {
    QVERIFY(fDir.isValid());
    // One file per row, its name with a space.
    fFile = QFile::encodeName(fDir.filePath(QString("%1 sample.txt").arg(QTest::currentDataTag())));
    fWarnings = 0;
    fPaneAtWarning.clear();
}

// Runs one draw to its end and returns the pane's text. The limit is passed as a function and the
// warning callback records its count and a snapshot, so tests can check both afterwards.
QString TestPreviewPane::Draw(const QByteArray& path, const QString& text, bool caseSensitive,
                              int limit) {
    fDrawer->Draw(
        path, text, caseSensitive, [limit] { return limit; },
        [this](int) {
            ++fWarnings;
            fPaneAtWarning = fPane.toPlainText();
        });
    // The hits come through the event loop, never within Draw itself.
    if (!text.isEmpty()) {
        // QVERIFY leaves its function with a plain return, which a function returning QString
        // cannot compile; the void lambda takes that return. A failure is still recorded, but Draw
        // carries on.
        [&] { QVERIFY(fDrawer->Busy()); }();
    }
    // qWaitFor processes events while it waits, which is what lets the hits arrive; it gives up
    // after 20 seconds.
    [&] { QVERIFY(QTest::qWaitFor([this] { return !fDrawer->Busy(); }, 20000)); }();
    return fPane.toPlainText();
}

void TestPreviewPane::lines_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("expected"); // after the path line
    QTest::addColumn<int>("warnings");

    // Each hit takes three lines: heading, text and an empty one. The last empty string is what
    // split leaves after the final newline.
    const QStringList a12{"Line 1:", "a1", "", "Line 2:", "a2", ""};
    // No content: the file does not exist, which must not matter when there is no text.
    QTest::newRow("no text") << QByteArray() << "" << false << 250 << QStringList{"", ""} << 0;
    QTest::newRow("no matching line")
        << QByteArray("alpha\nbeta\n") << "gamma" << false << 250
        << QStringList{"", "0 line(s) found containing: gamma", ""} << 0;
    QTest::newRow("exactly the limit")
        << QByteArray("a1\na2\n") << "a" << false << 2
        << QStringList{"", "2 line(s) found containing: a", ""} + a12 << 0;
    // Four lines match but two are shown: the summary counts the lines listed, not those in the
    // file, and the warning comes once.
    QTest::newRow("over the limit")
        << QByteArray("a1\na2\na3\na4\n") << "a" << false << 2
        << QStringList{"", "2 line(s) found containing: a", ""} + a12 << 1;
    // Zero is a real limit: the one matching line already exceeds it, so nothing is listed and the
    // warning still comes.
    QTest::newRow("limit 0") << QByteArray("a1\n") << "a" << false << 0
                             << QStringList{"", "0 line(s) found containing: a", ""} << 1;
    // A negative limit means none: both lines are listed without a warning.
    QTest::newRow("negative limit")
        << QByteArray("a1\na2\n") << "a" << false << -1
        << QStringList{"", "2 line(s) found containing: a", ""} + a12 << 0;
    QTest::newRow("blank-only matching line")
        << QByteArray("x\n \t \ny\n") << " " << false << 250
        << QStringList{"", "1 line(s) found containing:  ", "", "Line 2:", "", ""} << 0;
    QTest::newRow("line numbers across empty lines")
        << QByteArray("\n\nfoo\n\r\n\nfoo") << "foo" << false << 250
        << QStringList{"",        "2 line(s) found containing: foo",
                       "",        "Line 3:",
                       "foo",     "",
                       "Line 6:", "foo",
                       ""}
        << 0;
    // Blanks, the tab and the trailing control character go from both ends, while the spaces
    // inside "key = 1" stay.
    QTest::newRow("trimmed line")
        << QByteArray("\t  key = 1 \x01\n") << "key" << false << 250
        << QStringList{"", "1 line(s) found containing: key", "", "Line 1:", "key = 1", ""} << 0;
    QTest::newRow("case ignored for ASCII only")
        << QByteArray("Foo \xC3\x89\nfoo \xC3\xA9\n") << u"FOO \u00E9"_qs << false << 250
        << QStringList{"",
                       u"1 line(s) found containing: FOO \u00E9"_qs,
                       "",
                       "Line 2:",
                       u"foo \u00E9"_qs,
                       ""}
        << 0;
    QTest::newRow("case sensitive")
        << QByteArray("Foo\nfoo\n") << "Foo" << true << 250
        << QStringList{"", "1 line(s) found containing: Foo", "", "Line 1:", "Foo", ""} << 0;
}

void TestPreviewPane::lines() {
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    QFETCH(bool, caseSensitive);
    QFETCH(int, limit);
    QFETCH(QStringList, expected);
    QFETCH(int, warnings);

    // A null array, unlike an empty one, means that no file is created. The QFile closes at the
    // end of this block, so the content is written out before the drawer reads it.
    if (!content.isNull()) {
        QFile file(QFile::decodeName(fFile));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    const QString shown = Draw(fFile, text, caseSensitive, limit);
    QCOMPARE(shown.split('\n'), QStringList{QFile::decodeName(fFile)} + expected);
    QCOMPARE(fWarnings, warnings);
}

void TestPreviewPane::warningComesWithTheHitsShown() {
    QFile file(QFile::decodeName(fFile));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("a1\na2\na3\n");
    file.close();

    // Three lines match against a limit of 2, so the warning is due once two hits are in the pane.
    Draw(fFile, "a", false, 2);
    QCOMPARE(fWarnings, 1);
    // Summary not yet inserted: path, two empty lines, then the hits.
    QCOMPARE(fPaneAtWarning.split('\n'), (QStringList{QFile::decodeName(fFile), "", "",
                                                      "Line 1:", "a1", "", "Line 2:", "a2", ""}));
}

void TestPreviewPane::formats() {
    QFile file(QFile::decodeName(fFile));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("a1\na2\n");
    file.close();

    // Twice: a preview after one with hits starts plain again.
    for (int round = 0; round < 2; ++round) {
        Draw(fFile, "a", false, 250);
        const QStringList formats{FormatOfLine(fPane, 0), FormatOfLine(fPane, 2),
                                  FormatOfLine(fPane, 4), FormatOfLine(fPane, 5),
                                  FormatOfLine(fPane, 7), FormatOfLine(fPane, 8)};
        QCOMPARE(formats, (QStringList{"---", "---", "-IU", "BIU", "BIU", "BIU"}));
        // The hit text has no brush of its own: it is drawn in the pane's text colour.
        const QTextCharFormat hitText =
            fPane.document()->findBlockByNumber(5).begin().fragment().charFormat();
        QVERIFY(!hitText.hasProperty(QTextFormat::ForegroundBrush));
    }
}

void TestPreviewPane::matchesStandOut_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QString>("marked");
    QTest::newRow("every occurrence, any case")
        << QByteArray("abc ABC xAbcx") << "abc" << false << "[abc] [ABC] x[Abc]x";
    QTest::newRow("case-sensitive")
        << QByteArray("abc ABC xabcx") << "abc" << true << "[abc] ABC x[abc]x";
    // "aa" occurs at offsets 1 and 2 of "baaab"; the two ranges merge into one stretch over
    // offsets 1 to 3.
    QTest::newRow("overlapping occurrences join")
        << QByteArray("baaab") << "aa" << false << "b[aaa]b";
    QTest::newRow("only a to z fold")
        << QByteArray("\xC3\xA9 \xC3\x89") << "\u00E9" << false << "[\u00E9] \u00C9";
    QTest::newRow("within the trimmed line")
        << QByteArray("  hit, hit  ") << "hit" << false << "[hit], [hit]";
}

void TestPreviewPane::matchesStandOut() {
    QFETCH(QByteArray, line);
    QFETCH(QString, text);
    QFETCH(bool, caseSensitive);
    QFETCH(QString, marked);
    QFile file(QFile::decodeName(fFile));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(line + "\n");
    file.close();

    const QString plain = Draw(fFile, text, caseSensitive, 250);
    QStringList flags;
    QCOMPARE(MarkedLine(fPane, 5, flags), marked);
    // On top of the line's own flags, in the pane's text colour; the text itself is untouched.
    QCOMPARE(flags, QStringList(flags.size(), "BIU"));
    // Removing the brackets gives back the plain line, which works because no sample line contains
    // brackets itself.
    QCOMPARE(plain.split('\n').value(5), QString(marked).remove('[').remove(']'));
    // The comparison above has already proved that a shaded stretch exists, so the loop finds one.
    QTextCharFormat shaded;
    const QTextBlock block = fPane.document()->findBlockByNumber(5);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().hasProperty(QTextFormat::BackgroundBrush)) {
            shaded = it.fragment().charFormat();
            break;
        }
    }
    // The shade is the palette's highlight colour at alpha 110 of 255, taken from the pane itself
    // so that the check holds under any colour scheme.
    QColor accent = fPane.palette().color(QPalette::Highlight);
    accent.setAlpha(110);
    QCOMPARE(shaded.background().color(), accent);
}

void TestPreviewPane::beyondSixtyFourKCharacters() {
    QFile file(QFile::decodeName(fFile));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 4 + 996 characters and a newline; 200 such lines give 200,200 bytes, well past 65,536.
    const QByteArray line = "hit " + QByteArray(996, 'x') + "\n";
    for (int i = 0; i < 200; ++i) {
        file.write(line);
    }
    file.close();

    const QString shown = Draw(fFile, "hit", false, 250);
    QVERIFY(shown.size() > 200000);
    // Four blocks for path, empty line, summary and empty line, then three per hit: 604.
    QCOMPARE(fPane.document()->blockCount(), 4 + 3 * 200);
    QVERIFY(shown.endsWith("Line 200:\n" + QString::fromLatin1(line)));
}

// A hit that is one line of megabytes: the pane gets a window around the match, cut marks on
// both sides, and the match still stands out.
void TestPreviewPane::hugeLineIsCutAroundItsMatch() {
    QFile file(QFile::decodeName(fFile));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(3'000'000, 'x') + "Hit" + QByteArray(3'000'000, 'y'));
    file.close();

    const QStringList shown = Draw(fFile, "hit", false, 250).split('\n');
    // Four leading lines and three for the one hit, so the huge line is not split into several.
    QCOMPARE(shown.size(), 7);
    QCOMPARE(shown[2], QString("1 line(s) found containing: hit"));
    const QString &line = shown[5];
    // The bound covers the window together with its cut marks, out of a line of 6,000,003
    // characters.
    QVERIFY2(line.size() <= 70000, qPrintable(QString::number(line.size())));
    QVERIFY(line.startsWith(u"[\u2026]x"_qs));
    QVERIFY(line.endsWith(u"y[\u2026]"_qs));
    QStringList shaded;
    const QTextBlock block = fPane.document()->findBlockByNumber(5);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().hasProperty(QTextFormat::BackgroundBrush)) {
            shaded << it.fragment().text();
        }
    }
    // Only the match is shaded, in the file's own spelling; the bracketed cut marks are not.
    QCOMPARE(shaded, QStringList{"Hit"});
}

void TestPreviewPane::unreadableFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("deleted") << "deleted"
                             << "No such file or directory";
    QTest::newRow("dangling link") << "link"
                                   << "No such file or directory";
    QTest::newRow("fifo") << "fifo"
                          << "Not a regular file";
    QTest::newRow("directory") << "directory"
                               << "Is a directory";
    QTest::newRow("link to a device") << "device"
                                      << "Not a regular file";
    QTest::newRow("link to a kernel file") << "kernel"
                                           << "Kernel file without a size, not read";
}

void TestPreviewPane::unreadableFile() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QByteArray path = QFile::encodeName(fDir.filePath(kind));
    if (kind == "link") {
        // The target is relative to the temporary folder, where nothing has that name. The
        // "deleted" kind has no branch: its path is simply never created.
        QVERIFY(symlink("nowhere", path.constData()) == 0);
    } else if (kind == "fifo") {
        // Opening a pipe for reading normally blocks until a writer comes, and none does here; the
        // draw has to finish all the same.
        QVERIFY(mkfifo(path.constData(), 0600) == 0);
    } else if (kind == "directory") {
        QVERIFY(mkdir(path.constData(), 0700) == 0);
    } else if (kind == "device") {
        // This device delivers zero bytes without end, so reading to the end of the file would
        // never finish.
        QVERIFY(symlink("/dev/zero", path.constData()) == 0);
    } else if (kind == "kernel") {
        // The kernel reports a size of 0 for this file although it has content, and it counts as a
        // regular file, so the type alone does not tell it apart.
        QVERIFY(symlink("/proc/self/status", path.constData()) == 0);
    }

    const QString name = QFile::decodeName(path);
    // The message stands in the summary's place and nothing follows it, not even an empty line.
    QCOMPARE(Draw(path, "a", false, 250).split('\n'),
             (QStringList{name, "", QString("Cannot open file \"%1\". %2").arg(name, reason)}));
    QCOMPARE(fWarnings, 0);
}

// Creates the QApplication before the test object, whose QTextEdit member cannot be constructed
// without one.
QTEST_MAIN(TestPreviewPane)
#include "tst_preview_pane.moc"
