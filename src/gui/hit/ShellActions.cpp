/*
 * Hands a file to the desktop in two ways. Showing it or its properties sends an asynchronous
 * D-Bus call to the file manager, and a fallback runs only when the bus is not connected or nobody
 * there offers the method. Opening goes through GioApps instead, and moves on to the chooser when
 * the type has no default application. The D-Bus answer arrives after the calling function has
 * returned, so the fallbacks hold their own copies of what they need.
 */
#include "gui/hit/ShellActions.h"

#include "gui/hit/FileManagerBus.h"
#include "gui/hit/GioApps.h"
#include "gui/hit/OpenWithDialog.h"
#include "gui/hit/PropertiesDialog.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <sys/stat.h>
#include <vector>

namespace ShellActions {

namespace {

constexpr const char* kFileManagerService = "org.freedesktop.FileManager1";
constexpr const char* kFileManagerPath = "/org/freedesktop/FileManager1";

// Errors that mean nobody on the bus can do it, as opposed to a file manager that tried.
bool NoFileManager(const QDBusError& error) {
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
        return true;
    // Other errors, such as a missing reply, may come from a file manager that has already acted;
    // a fallback could then open a second window.
    default:
        return false;
    }
}

// Asynchronous: a file manager started on demand may take seconds, and one served by this very
// thread would never answer a blocking call.
void CallFileManager(const QDBusConnection& bus, const char* method, const QByteArray& path,
                     const std::function<void()>& fallback) {
    if (!bus.isConnected()) {
        fallback();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kFileManagerService, kFileManagerPath,
                                                       kFileManagerService, method);
    // The interface expects a list of URIs and then a startup id, so the types and their order
    // must stay.
    call << QStringList{FileUri(path)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The fallback is captured by value, because the caller's object is gone when the answer
    // comes.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, fallback] {
        if (watcher->isError() && NoFileManager(watcher->error())) {
            fallback();
        }
        // The watcher has no parent and is still emitting its signal here, so its deletion waits
        // for the event loop.
        watcher->deleteLater();
    });
}

QByteArray ContainingFolder(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

} // namespace

QString FileUri(const QByteArray& path) {
    return QString::fromLatin1("file://" + path.toPercentEncoding("/"));
}

void ShowInFileManagerOn(const QDBusConnection& bus, QWidget*, const QByteArray& path) {
    CallFileManager(bus, "ShowItems", path, [path] {
        GioApps::OpenFolder(ContainingFolder(path).toStdString(),
                            QGuiApplication::desktopFileName().toStdString() + ".desktop");
    });
}

void ShowPropertiesOn(const QDBusConnection& bus, QWidget* parent, const QByteArray& path) {
    // The parent may be destroyed before the answer comes; the pointer is then null and the dialog
    // opens without a parent.
    const QPointer<QWidget> owner(parent);
    CallFileManager(bus, "ShowItemProperties", path,
                    [owner, path] { PropertiesDialog::ShowFor(owner.data(), path); });
}

QString OpenFailedText(const QByteArray& path, const std::string& reason) {
    // Both values go into one arg call, so a "%2" within the path is not taken for the place of
    // the reason.
    return QObject::tr("\"%1\" could not be opened.\n%2")
        .arg(QFile::decodeName(path), QString::fromStdString(reason));
}

void OpenFile(QWidget* parent, const QByteArray& path, const TOpenFailed& onFailed) {
    const std::string file = path.toStdString();
    std::string error;
    switch (GioApps::OpenWithDefault(file, &error)) {
    case GioApps::TOpenResult::Launched:
        return;
    case GioApps::TOpenResult::Failed:
        onFailed(OpenFailedText(path, error));
        return;
    // The one result that leaves the switch; the other two have returned, so the chooser never
    // follows a failed start.
    case GioApps::TOpenResult::NoApplication:
        break;
    }
    ChooseApplication(parent, path, onFailed);
}

bool CanBeExamined(const QByteArray& path) {
    // stat follows links, so a link is judged by its target.
    struct stat info {};
    return stat(path.constData(), &info) == 0;
}

void ChooseApplication(QWidget* parent, const QByteArray& path, const TOpenFailed& onFailed) {
    std::vector<GioApps::TApplication> applications = GioApps::ApplicationsFor(path.toStdString());
    if (applications.empty()) {
        onFailed(OpenFailedText(path, QObject::tr("No application is installed that can open "
                                                  "files of this type.")
                                          .toStdString()));
        return;
    }
    auto* dialog = new OpenWithDialog(parent, path, applications, onFailed);
    // Returns at once, unlike exec, so the caller goes on while the user chooses.
    dialog->open();
}

void ShowInFileManager(QWidget* parent, const QByteArray& path) {
    // File managers register on the user's session bus; the On variant does the work with
    // whichever connection it is given.
    ShowInFileManagerOn(QDBusConnection::sessionBus(), parent, path);
}

void ShowProperties(QWidget* parent, const QByteArray& path) {
    ShowPropertiesOn(QDBusConnection::sessionBus(), parent, path);
}

} // namespace ShellActions
