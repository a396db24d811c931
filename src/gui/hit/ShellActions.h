// What the desktop does with one hit: open it, show it in the file manager, show its properties.
// Every function takes the hit's exact path bytes, never passes them through a shell and returns
// at once (nothing waits for the started program). Only opening reports its failure.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace ShellActions {

// Shows the user why a file could not be opened; the text names the file.
using TOpenFailed = std::function<void(const QString& text)>;

// The default application for the file's content type; without one, our "Open With" chooser.
// A file that cannot be examined, an application that cannot start, or no application at all
// to choose from goes to onFailed.
void OpenFile(QWidget* parent, const QByteArray& path, const TOpenFailed& onFailed);
// Our "Open With" chooser of every application that may open the file; none to choose from goes
// to onFailed.
void ChooseApplication(QWidget* parent, const QByteArray& path, const TOpenFailed& onFailed);
// False for a file that is gone or a link that leads nowhere: no application can open it.
bool CanBeExamined(const QByteArray& path);
// The failure's text: the file's path, then the reason.
QString OpenFailedText(const QByteArray& path, const std::string& reason);
// The file manager's ShowItems; without a file manager service, the folder with its default
// application.
void ShowInFileManager(QWidget* parent, const QByteArray& path);
// The file manager's ShowItemProperties; without it, our own Properties dialog.
void ShowProperties(QWidget* parent, const QByteArray& path);

} // namespace ShellActions
