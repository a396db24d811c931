// The file manager requests over a given bus connection; ShellActions uses the session bus.
#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QString>

class QWidget;

namespace ShellActions {

// file:// followed by the path's bytes percent-encoded as they are, so that a name that is not
// valid UTF-8 still names the same file.
QString FileUri(const QByteArray& path);

// ShowItems([uri], ""); when the bus is not connected or nothing serves the file manager
// interface there, the containing folder is opened with its default application instead.
void ShowInFileManagerOn(const QDBusConnection& bus, QWidget* parent, const QByteArray& path);
// ShowItemProperties([uri], ""); the fallback is our Properties dialog.
void ShowPropertiesOn(const QDBusConnection& bus, QWidget* parent, const QByteArray& path);

} // namespace ShellActions
