// The application object: routes every error that leaves an event handler to one handler.
#pragma once

#include "gui/Translations.h"

#include <QApplication>
#include <QFont>

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// The designed font family at 8 points, or the closest installed one.
QFont DesignedFont(const QString& family);

// The program's windows and dialogs all use the designed window font.
class TApplication : public QApplication {
    Q_OBJECT

public:
    using TExceptionEvent = std::function<void(QObject* Sender, const std::exception& E)>;

    TApplication(int& argc, char** argv);

    static TApplication* Instance();

    // Shows the texts in the first of languages that has a catalogue in folders, in place of any
    // chosen before, and fits the window font to the translated captions as to the designed
    // ones; English when none has one. Gives the language chosen, empty for English.
    QString UseLanguages(const std::vector<std::string>& languages,
                         const QStringList& folders = TranslationFolders());
    // The language the texts are shown in; empty for English, the designed texts.
    QString Language() const { return fTranslations.Language; }

    // Errors are caught here, at the edge of Qt's dispatch, so that none unwinds through Qt.
    bool notify(QObject* receiver, QEvent* event) override;

    // The handler of every error that escapes an event handler; unset, errors only go to the log.
    TExceptionEvent OnException;
    void HandleException(QObject* Sender, const std::exception& E);

    // Ends the message loop once control returns to it; a request made before the loop runs is
    // kept and ends the loop as soon as it starts.
    void Terminate();

    // From here on SIGTERM, SIGHUP and SIGINT no longer kill the program: each arrives as
    // endRequested on this thread, where the window can save as a close does.
    void HandleEndSignals();

signals:
    void terminateRequested();
    // The system or the session asks the program to end: a termination signal, or the session
    // manager's request to save before the user logs off. Receivers run before the request
    // returns, so the session manager waits for their saving.
    void endRequested();

private:
    TTranslations fTranslations;
};

// Runs an event handler reached through a signal, so that its error reaches HandleException
// without unwinding through the signal's emitter.
template <typename F> void Guarded(QObject* Sender, F&& handler) {
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& e) {
        TApplication::Instance()->HandleException(Sender, e);
    } catch (...) {
        TApplication::Instance()->HandleException(Sender, std::runtime_error("Unknown error"));
    }
}
