/*
 * Gives GUI tests a private settings folder, a way to answer message boxes, and helpers that drive
 * the main window and wait for it. Settings can be planted as hive text and read back either as
 * raw bytes or through the registry layer, so a test can check both the file and the values in it.
 * A settings home has to exist before anything reads HOME or XDG_CONFIG_HOME, since it works by
 * changing those variables.
 */
#include "GuiTestSupport.h"

#include "CommonConsts.h"
#include "engine/report/SearchMessages.h"
#include "gui/fMain.h"
#include "gui/hit/PreviewPane.h"
#include "platform/Messages.h"
#include "platform/registry/Registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTreeView>

#include <sys/wait.h>

#include <cstdlib>
#include <utility>

TSettingsHome::TSettingsHome() {
    QDir(fDir.path()).mkpath(QStringLiteral("home"));
    QDir(fDir.path()).mkpath(QStringLiteral("config"));
    // The environment belongs to the whole process, so programs started later through RunProgram
    // inherit this home too.
    qputenv("HOME", Home().toUtf8());
    qputenv("XDG_CONFIG_HOME", (fDir.path() + QStringLiteral("/config")).toUtf8());
    // Qt keeps its own settings (the file dialog's, in QtProject.conf) where XDG_CONFIG_HOME
    // pointed when they were first used: a later dialog would otherwise make a folder removed
    // with an earlier home again, and leave it behind.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       fDir.path() + QStringLiteral("/config"));
}

QString TSettingsHome::HiveFile() const {
    return fDir.path() + QStringLiteral("/config/quindle/registry.reg");
}

void TSettingsHome::WriteHive(const QStringList& valueLines) const {
    QDir().mkpath(QFileInfo(HiveFile()).path());
    QFile file(HiveFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QString text =
        QStringLiteral("Windows Registry Editor Version 5.00\n\n"
                       "[HKEY_CURRENT_USER\\Software\\Tarnwick Technologies\\Quindle]\n");
    text += valueLines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    file.write(text.toUtf8());
}

// A hive that cannot be opened and an empty one both give an empty array.
QByteArray TSettingsHome::HiveBytes() const {
    QFile file(HiveFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

namespace {

std::optional<platform::RegValue> StoredValue(const char* name) {
    platform::TRegistry registry(platform::KEY_READ);
    registry.SetRootKey(platform::HKEY_CURRENT_USER);
    if (!registry.OpenKey(CommonConsts::SettingsKey, false)) {
        return std::nullopt;
    }
    return registry.ReadValue(name);
}

} // namespace

// Gives nothing for a missing value, another type or a size other than four bytes, so a wrongly
// typed setting does not pass for a number.
std::optional<std::int32_t> StoredInteger(const char* name) {
    const std::optional<platform::RegValue> value = StoredValue(name);
    if (!value || value->Type != platform::REG_DWORD || value->Data.size() != 4) {
        return std::nullopt;
    }
    std::uint32_t bits = 0;
    // The data is little-endian, so the walk starts at the last byte: 05 01 00 00 gives 0, 0, 1,
    // then 1 * 256 + 5 = 261. FF FF FF FF becomes -1 in the cast.
    for (int i = 3; i >= 0; --i) {
        bits = (bits << 8) | value->Data[static_cast<std::size_t>(i)];
    }
    return static_cast<std::int32_t>(bits);
}

std::optional<std::string> StoredString(const char* name) {
    platform::TRegistry registry(platform::KEY_READ);
    registry.SetRootKey(platform::HKEY_CURRENT_USER);
    if (!registry.OpenKey(CommonConsts::SettingsKey, false) || !registry.ValueExists(name)) {
        return std::nullopt;
    }
    return registry.ReadString(name);
}

bool IsStored(const char* name) {
    return StoredValue(name).has_value();
}

// Polls by timer because a modal box blocks its caller in a nested event loop, where timers still
// fire.
TModalAnswerer::TModalAnswerer(TOnBox onBox, EAnswer answer)
    : fOnBox(std::move(onBox)), fAnswer(answer) {
    connect(&fTimer, &QTimer::timeout, this, &TModalAnswerer::Poll);
    fTimer.start(5);
}

void TModalAnswerer::Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) {
        return;
    }
    // A box that is answered is asked again while it stays open, as a click can be lost.
    if (fAnswer == EAnswer::Leave && box == fSeen) {
        return;
    }
    // With an answer other than Leave, a box still open at the next poll is recorded again, so
    // Texts and Icons can hold it twice.
    fSeen = box;
    Texts.append(box->text());
    Icons.append(box->icon());
    if (fOnBox) {
        fOnBox(*box);
    }
    if (fAnswer == EAnswer::Leave) {
        return;
    }
    QAbstractButton* button = box->button(QMessageBox::Ok);
    if (button == nullptr) {
        button = box->button(QMessageBox::Close);
    }
    button->click();
}

// Posting only queues the messages; the window handles them once events are processed.
void PostResults(const TMain& window, const std::vector<QByteArray>& paths) {
    const platform::UINT message = engine::SearchMessages().Result;
    for (const QByteArray& path : paths) {
        const platform::ATOM atom = platform::GlobalAddAtom(path.toStdString());
        platform::PostMessage(window.Handle(), message, atom, 0);
    }
}

void SelectRow(TMain& window, int row) {
    Widget<QTreeView>(window, "lvResults")
        ->selectionModel()
        ->select(Widget<TResultsModel>(window, "Results")->index(row, 0),
                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Waits up to 20 seconds for the preview to settle, so callers can inspect it straight away.
    QVERIFY(QTest::qWaitFor(
        [&window] { return !Widget<TPreviewDrawer>(window, "PreviewDrawer")->Busy(); }, 20000));
}

// Inside single quotes the shell treats only the quote itself specially, so it is closed, escaped
// and reopened: it's becomes 'it'\''s'.
QString ShellQuote(const QString& text) {
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

int RunProgram(const QString& program, const QStringList& arguments) {
    QString command = ShellQuote(program);
    for (const QString& argument : arguments) {
        command += u' ' + ShellQuote(argument);
    }
    const int status = std::system(command.toLocal8Bit().constData());
    // An exit code of 3 returns 3; a shell that could not be started or was ended by a signal
    // returns -1.
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void WriteFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

bool Idle(const TMain& window) {
    return Widget<QPushButton>(window, "bSearch")->text() == QStringLiteral("Search") &&
           Widget<QLineEdit>(window, "eFileName")->isEnabled();
}
