#include "ApplicationConsts.h"
#include "gui/Application.h"
#include "gui/ClipboardHandOff.h"
#include "gui/CommandLine.h"
#include "gui/StyleManager.h"
#include "gui/fMain.h"
#include "platform/Languages.h"

#include <chrono>
#include <cstdio>

// What may escape is std::get, past the check that rules its throw out, or exhausted memory,
// which should end the program.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char** argv) {
    // Answered before the application object exists, so that they need no display.
    if (const std::optional<int> status = AnswerInformationRequest(argc, argv)) {
        return *status;
    }
    TApplication Application(argc, argv);
    Application.UseLanguages(platform::MessageLanguages());
    const std::variant<TCommandLine, QString> commandLine =
        ParseCommandLine(TApplication::arguments());
    if (const QString* error = std::get_if<QString>(&commandLine)) {
        std::fprintf(stderr, "quindle: %s\n", error->toLocal8Bit().constData());
        return 2;
    }
    // Every top-level window has its own taskbar entry here, so there is nothing to ask for.
    TApplication::setApplicationName(QString::fromLatin1(ApplicationConsts::ApplicationName));
    TStyleManager::TrySetStyle(QString::fromLatin1(ApplicationConsts::StyleName), true);
    TMain Main;
    if (const QString& folder = std::get<TCommandLine>(commandLine).TargetFolder;
        !folder.isEmpty()) {
        Main.SetTargetDirectory(folder);
    }
    // Only once the window exists to save: a signal before this ends the program as it always did.
    Application.HandleEndSignals();
    Main.CenterOnScreen();
    Main.show();
    const int status = TApplication::exec();
    // A healthy clipboard manager takes the contents in milliseconds.
    HandClipboardToManager(std::chrono::milliseconds(1000));
    return status;
}
