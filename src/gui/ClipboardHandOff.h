// The clipboard's contents outlive the program when a clipboard manager runs, without the
// program lingering after its window has gone when the manager is slow or silent.
#pragma once

#include <chrono>

// Before the application object ends: when the program owns the clipboard or the primary
// selection under X11 and a clipboard manager runs, the manager is asked to save the contents
// and given at most bound to say it has. A manager that has not answered by then is not waited
// for again at exit: the program lets go of what it owns. Does nothing on other platforms.
void HandClipboardToManager(std::chrono::milliseconds bound);
