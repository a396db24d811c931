// Shared pieces of the window tests: a private settings home, the stored values, an answerer
// for modal boxes and hits posted straight to the window.
#pragma once

#include "gui/Application.h"
#include "gui/fMain.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Points HOME and XDG_CONFIG_HOME at fresh temporary folders for the life of the object.
class TSettingsHome {
public:
    TSettingsHome();
    QString Home() const { return fDir.path() + QStringLiteral("/home"); }
    QString HiveFile() const;
    // Writes the settings key with the given lines ("\"Name\"=dword:0000000a").
    void WriteHive(const QStringList& valueLines) const;
    QByteArray HiveBytes() const;

private:
    QTemporaryDir fDir;
};

std::optional<std::int32_t> StoredInteger(const char* name);
std::optional<std::string> StoredString(const char* name);
bool IsStored(const char* name);

// Answers every modal message box that opens while it lives, recording its text and icon.
// onBox, when given, runs first with the box, while the window is as the box found it. With
// EAnswer::Leave the box is not answered but left to onBox, once per box.
class TModalAnswerer : public QObject {
public:
    using TOnBox = std::function<void(QMessageBox& box)>;
    enum class EAnswer { Ok, Leave };
    explicit TModalAnswerer(TOnBox onBox = {}, EAnswer answer = EAnswer::Ok);
    QStringList Texts;
    QList<QMessageBox::Icon> Icons;

private:
    void Poll();
    TOnBox fOnBox;
    EAnswer fAnswer;
    QPointer<QMessageBox> fSeen;
    QTimer fTimer;
};

// The window's one component of that class and object name (its member's name). A missing or
// renamed one ends the test run at once with its name, rather than as a null pointer later.
template <class W> W* Widget(const TMain& window, const char* name) {
    const QList<W*> found = window.findChildren<W*>(QLatin1String(name));
    if (found.size() != 1) {
        qFatal("The window has %d components of the expected class named %s",
               static_cast<int>(found.size()), name);
    }
    return found.front();
}

// Posts one result notification per path to the window, as the worker does.
void PostResults(const TMain& window, const std::vector<QByteArray>& paths);

// Makes the row the whole selection of the results list, as a click on it would, and waits until
// the preview it starts has been drawn.
void SelectRow(TMain& window, int row);

// Writes content to path, making its folders first.
void WriteFile(const QString& path, const QByteArray& content);

// No search runs: the button offers Search again and the fields take input.
bool Idle(const TMain& window);

// Quotes text as one word of a shell command, whatever it holds.
QString ShellQuote(const QString& text);

// Runs program with arguments through the shell rather than QProcess, whose clone()
// ThreadSanitizer's run-time cannot follow. The exit status, or -1 if it did not end by itself.
int RunProgram(const QString& program, const QStringList& arguments);

// How the box of an error that ends the program begins; the error's own message follows.
inline const QString AppExceptionPrefix =
    QStringLiteral("The application has encountered an error and will now close. Error message - ");

#define QUINDLE_GUI_TEST_MAIN(TestClass)                                                           \
    int main(int argc, char** argv) {                                                              \
        TApplication app(argc, argv);                                                              \
        TApplication::setApplicationName(QStringLiteral("Quindle"));                               \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
