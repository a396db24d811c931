// The visual styles compiled into the program, applied by name.
#pragma once

#include <QString>

class TStyleManager {
public:
    // Applies the named style to every widget of the program. An unknown name leaves the look
    // as it is, and with showErrorDialog set shows "Style '%s' not found" first.
    static bool TrySetStyle(const QString& styleName, bool showErrorDialog = true);

    // Draws every widget with the desktop's own style, palette and font instead of the look in
    // effect, or brings that look back exactly as it was. Widgets that set a font of their own
    // keep it.
    static void UseDesktopStyle(bool use);
};
