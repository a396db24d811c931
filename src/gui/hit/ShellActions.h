// What the desktop does with one hit: open it, show it in the file manager, show its properties.
// Every function takes the hit's exact path bytes, never passes them through a shell, returns
// at once (nothing waits for the started program) and reports no failure to the user.
#pragma once

#include <QByteArray>

class QWidget;

namespace ShellActions {

// The default application for the file's content type; without one, our "Open With" chooser.
void OpenFile(QWidget* parent, const QByteArray& path);
// The file manager's ShowItems; without a file manager service, the folder with its default
// application.
void ShowInFileManager(QWidget* parent, const QByteArray& path);
// The file manager's ShowItemProperties; without it, our own Properties dialog.
void ShowProperties(QWidget* parent, const QByteArray& path);

} // namespace ShellActions
