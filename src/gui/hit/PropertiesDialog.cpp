/*
 * Shows one file's details as rows of label and value in a modeless dialog. ShowFor builds the
 * dialog empty, then Fill examines the file with a single stat call and adds the rows from that
 * one result. If stat fails, no row has been added and the dialog is deleted unshown. The helpers
 * before the class turn raw stat fields into text, and Value later reads that text back from the
 * form's own labels, so no second copy is kept.
 */
#include "gui/hit/PropertiesDialog.h"

#include "gui/hit/GioApps.h"
#include "gui/hit/PluralCount.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <vector>

namespace {

QString Time(const timespec& time) {
    // The cast comes before the multiplication, so the product is computed in 64 bits. Nanoseconds
    // are cut down to milliseconds: 1 s and 500000000 ns give 1500.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(time.tv_sec) * 1000 +
                                                          time.tv_nsec / 1000000);
    return QLocale().toString(when, QLocale::LongFormat);
}

// The exact count, and beside it the rounded size once that says something else (from 1 KiB).
QString Size(qint64 bytes) {
    const QLocale locale;
    constexpr qint64 kibibyte = 1024;
    if (bytes < kibibyte) {
        return QObject::tr("%1 bytes", nullptr, PluralCount(bytes)).arg(locale.toString(bytes));
    }
    // The number passed to tr only chooses the plural form; the digits come from arg. In an
    // English locale 1536 gives "1,536 bytes (1.50 KiB)".
    return QObject::tr("%1 bytes (%2)", nullptr, PluralCount(bytes))
        .arg(locale.toString(bytes), locale.formattedDataSize(bytes));
}

// Builds the ten characters of ls and the octal mode. A regular file with mode 04755 starts as
// "-rwxr-xr-x"; its set-user-ID bit then turns position 3 into 's', which gives "-rwsr-xr-x
// (4755)".
QString Permissions(mode_t mode) {
    QString text = S_ISDIR(mode) ? "d" : S_ISLNK(mode) ? "l" : S_ISREG(mode) ? "-" : "?";
    const std::array<mode_t, 9> bits{S_IRUSR, S_IWUSR, S_IXUSR, S_IRGRP, S_IWGRP,
                                     S_IXGRP, S_IROTH, S_IWOTH, S_IXOTH};
    for (std::size_t i = 0; i < bits.size(); ++i) {
        text += (mode & bits[i]) ? "rwx"[i % 3] : '-';
    }
    // The special bits have no column of their own and replace an execute letter, so they come
    // after the loop has filled all ten positions. A capital letter tells that the execute bit
    // beneath is not set.
    if (mode & S_ISUID) {
        text[3] = (mode & S_IXUSR) ? 's' : 'S';
    }
    if (mode & S_ISGID) {
        text[6] = (mode & S_IXGRP) ? 's' : 'S';
    }
    if (mode & S_ISVTX) {
        text[9] = (mode & S_IXOTH) ? 't' : 'T';
    }
    return QStringLiteral("%1 (%2)").arg(text).arg(mode & 07777, 4, 8, QChar('0'));
}

// The account's name, or its number when the account database does not know it.
QString Owner(uid_t uid) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // An unknown id is no error: the call returns 0 and leaves found null, so both are checked.
    // The name lies in buffer and must be copied before returning.
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        return QString::fromLocal8Bit(found->pw_name);
    }
    return QString::number(uid);
}

QString Group(gid_t gid) {
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        return QString::fromLocal8Bit(found->gr_name);
    }
    return QString::number(gid);
}

} // namespace

PropertiesDialog* PropertiesDialog::ShowFor(QWidget* parent, const QByteArray& path) {
    auto* dialog = new PropertiesDialog(parent, path);
    // A dialog that was never shown gets no close to delete it, so it is deleted here.
    if (!dialog->Fill(path)) {
        delete dialog;
        return nullptr;
    }
    dialog->show();
    return dialog;
}

PropertiesDialog::PropertiesDialog(QWidget* parent, const QByteArray& path)
    : QDialog(parent), fForm(new QFormLayout) {
    setAttribute(Qt::WA_DeleteOnClose);
    const QString name = QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
    setWindowTitle(tr("%1 Properties").arg(name));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fForm);
    layout->addWidget(buttons);
}

bool PropertiesDialog::Fill(const QByteArray& path) {
    struct stat info {};
    if (stat(path.constData(), &info) != 0) {
        return false;
    }
    const qsizetype slash = path.lastIndexOf('/');
    AddRow(tr("Name:"), QFile::decodeName(path.mid(slash + 1)));
    // For "/a.txt" the slash is at 0 and left(0) would be empty, so the root is named outright;
    // "/home/u/a.txt" gives "/home/u".
    AddRow(tr("Folder:"), QFile::decodeName(slash <= 0 ? QByteArray("/") : path.left(slash)));
    AddRow(tr("Type:"), QString::fromStdString(GioApps::TypeDescription(path.toStdString())));
    AddRow(tr("Size:"), Size(info.st_size));
    AddRow(tr("Modified:"), Time(info.st_mtim));
    AddRow(tr("Accessed:"), Time(info.st_atim));
    AddRow(tr("Changed:"), Time(info.st_ctim));
    AddRow(tr("Permissions:"), Permissions(info.st_mode));
    AddRow(tr("Owner:"), Owner(info.st_uid));
    AddRow(tr("Group:"), Group(info.st_gid));
    return true;
}

void PropertiesDialog::AddRow(const QString& label, const QString& value) {
    auto* field = new QLabel(value, this);
    field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // File names may contain anything; without this, a name that looks like HTML would be rendered
    // as rich text.
    field->setTextFormat(Qt::PlainText);
    fForm->addRow(label, field);
}

// Labels are compared as shown, so the caller must pass the translated text, colon included.
QString PropertiesDialog::Value(const QString& label) const {
    for (int row = 0; row < fForm->rowCount(); ++row) {
        auto* name = qobject_cast<QLabel*>(fForm->itemAt(row, QFormLayout::LabelRole)->widget());
        auto* value = qobject_cast<QLabel*>(fForm->itemAt(row, QFormLayout::FieldRole)->widget());
        if (name && value && name->text() == label) {
            return value->text();
        }
    }
    return {};
}
