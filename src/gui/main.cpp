#include "ApplicationConsts.h"
#include "gui/Application.h"
#include "gui/StyleManager.h"
#include "gui/fMain.h"

int main(int argc, char** argv) {
    TApplication Application(argc, argv);
    // Every top-level window has its own taskbar entry here, so there is nothing to ask for.
    TApplication::setApplicationName(QString::fromLatin1(ApplicationConsts::ApplicationName));
    TStyleManager::TrySetStyle(QString::fromLatin1(ApplicationConsts::StyleName), true);
    TMain Main;
    // Only once the window exists to save: a signal before this ends the program as it always did.
    Application.HandleEndSignals();
    Main.CenterOnScreen();
    Main.show();
    return TApplication::exec();
}
