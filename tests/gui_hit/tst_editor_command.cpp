// The editor command: its words, its checks, the arguments for a file and a line, and starting it
// without a shell.
#include "gui/hit/EditorCommand.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

// Checks how an editor command is split into words, judged, filled in with a path and a line
// number, and started as a process. Most slots run the rows of their _data partner through one
// function of EditorCommand and compare whole word lists or the start of a message. The last two
// go further and look for or launch real programs. The slots share no state, so each can run
// alone. The declaration here lets a vector of strings travel through addColumn and QFETCH.
Q_DECLARE_METATYPE(std::vector<std::string>)

namespace {

std::vector<std::string> Words(std::initializer_list<const char*> words) {
    return std::vector<std::string>(words.begin(), words.end());
}

} // namespace

class TestEditorCommand : public QObject {
    Q_OBJECT

private slots:
    void split_data();
    void split();
    void problem_data();
    void problem();
    void arguments_data();
    void arguments();
    void missingProgram();
    void startsWithoutAShell();
};

void TestEditorCommand::split_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<std::vector<std::string>>("words");
    QTest::newRow("plain") << "kate --line %l %f" << true << Words({"kate", "--line", "%l", "%f"});
    QTest::newRow("quoted program and argument")
        << "\"/opt/my editor/ed\"  +%l\t'%f'" << true << Words({"/opt/my editor/ed", "+%l", "%f"});
    // The four words cover the quoting rules: outside quotes a backslash keeps the blank, in
    // double quotes it escapes a quote or itself, in single quotes it stays as it is, and
    // adjoining pieces join, so g"h"'i' gives ghi.
    QTest::newRow("escapes") << R"(a\ b "c\"d\\" 'e\f' g"h"'i')" << true
                             << Words({"a b", "c\"d\\", "e\\f", "ghi"});
    QTest::newRow("blanks only") << " \t " << true << Words({});
    QTest::newRow("open single quote") << "kate '%f" << false << Words({"unchanged"});
    // The escaped quote at the end does not count as the closing one.
    QTest::newRow("open double quote") << "kate \"%f\\\"" << false << Words({"unchanged"});
}

void TestEditorCommand::split() {
    QFETCH(QString, command);
    QFETCH(bool, closed);
    QFETCH(std::vector<std::string>, words);
    // The preset word shows both outcomes: a failed split must leave it alone, and a successful
    // one must replace it, even with an empty list.
    std::vector<std::string> split{"unchanged"};
    QCOMPARE(EditorCommand::Split(command.toStdString(), split), closed);
    QCOMPARE(split, words);
}

void TestEditorCommand::problem_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("problem"); // the start of the message, empty for none
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("file and line") << "code -g %f:%l"
                                   << "";
    QTest::newRow("no file") << "kate --line %l"
                             << "The editor command needs %f";
    // %% stands for a plain percent sign, so this command holds no placeholder.
    QTest::newRow("escaped percent is no file") << "kate %%f"
                                                << "The editor command needs %f";
    QTest::newRow("the program is no file") << "%f"
                                            << "The editor command needs %f";
    QTest::newRow("open quote") << "kate '%f"
                                << "The editor command has a quote that is not";
}

void TestEditorCommand::problem() {
    QFETCH(QString, command);
    QFETCH(QString, problem);
    const QString found = QString::fromStdString(EditorCommand::Problem(command.toStdString()));
    // Every string starts with the empty one, so a row that expects no problem needs its own
    // check.
    QVERIFY2(problem.isEmpty() ? found.isEmpty() : found.startsWith(problem), qPrintable(found));
}

void TestEditorCommand::arguments_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<std::vector<std::string>>("arguments");
    QTest::newRow("name with spaces")
        << "vim +%l %f" << QByteArray("/d/a b.txt") << Words({"vim", "+7", "/d/a b.txt"});
    QTest::newRow("name with quotes, file and line in one word")
        << "code -g %f:%l" << QByteArray("/d/it's \"q\".txt")
        << Words({"code", "-g", "/d/it's \"q\".txt:7"});
    // The added ./ keeps the editor from reading the name as options.
    QTest::newRow("name starting with a dash")
        << "ed %f" << QByteArray("-rf") << Words({"ed", "./-rf"});
    // An unknown %z is kept, and the byte FF, which is not valid UTF-8, must come through
    // unchanged; hence the QByteArray column.
    QTest::newRow("percent signs")
        << "x 100%% %f%z" << QByteArray("/a\xFF") << Words({"x", "100%", "/a\xFF%z"});
}

void TestEditorCommand::arguments() {
    QFETCH(QString, command);
    QFETCH(QByteArray, path);
    QFETCH(std::vector<std::string>, arguments);
    QCOMPARE(EditorCommand::Arguments(command.toStdString(), path.toStdString(), 7), arguments);
}

void TestEditorCommand::missingProgram() {
    const std::string command = "quindle-no-such-editor --line %l %f";
    QCOMPARE(EditorCommand::ProgramMissing(command),
             std::string("The editor \"quindle-no-such-editor\" cannot be found."));
    // A name with a slash is taken as a path and not searched for, so it gets another message.
    QCOMPARE(EditorCommand::ProgramMissing("/nowhere/ed %f"),
             std::string("The editor \"/nowhere/ed\" is not a program."));
    QCOMPARE(EditorCommand::ProgramMissing("sh %f"), std::string());
    QCOMPARE(EditorCommand::Start(EditorCommand::Arguments(command, "/d/f", 1)),
             std::string("Cannot start the editor \"quindle-no-such-editor\". "
                         "No such file or directory"));
}

// The program gets the name as one argument, however it is spelt: a shell would split it.
void TestEditorCommand::startsWithoutAShell() {
    QTemporaryDir dir;
    const QString out = dir.filePath("arguments");
    // The word after the script becomes $0, the output file, and the rest become "$@". printf
    // repeats its format for each argument, so the bars show where each one ends.
    const std::string command =
        "/bin/sh -c 'printf \"%s|\" \"$@\" > \"$0\"' '" + out.toStdString() + "' %f +%l";
    const std::string name = "/d/a b; 'q' \"$HOME\" *.txt";
    QCOMPARE(EditorCommand::Start(EditorCommand::Arguments(command, name, 12)), std::string());
    // An empty result from Start tells only of the start, so the output is read again until it is
    // complete.
    QVERIFY(QTest::qWaitFor(
        [&] {
            QFile file(out);
            return file.open(QIODevice::ReadOnly) &&
                   file.readAll() == QByteArray::fromStdString(name + "|+12|");
        },
        20000));
}

QTEST_MAIN(TestEditorCommand)
#include "tst_editor_command.moc"
