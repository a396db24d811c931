/*
 * Lists the applications for a file and launches the chosen one when the dialog is accepted. The
 * constructor fills the list in the order given, under bold headings that cannot be chosen, and
 * stores each application's id in its item. The OK button and the activation of an item both lead
 * to accept, which reads the current item, launches, closes the dialog and reports a failure
 * through the callback.
 */
#include "gui/hit/OpenWithDialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kAppIdRole = Qt::UserRole;

// An icon file wins over theme names; of these the first that the theme has is taken, and a
// generic program icon stands in when none is found.
QIcon IconOf(const GioApps::TApplication& app) {
    if (!app.IconFile.empty()) {
        return QIcon(QString::fromStdString(app.IconFile));
    }
    for (const std::string& name : app.IconNames) {
        const QString themeName = QString::fromStdString(name);
        if (QIcon::hasThemeIcon(themeName)) {
            return QIcon::fromTheme(themeName);
        }
    }
    return QIcon::fromTheme(QStringLiteral("application-x-executable"));
}

} // namespace

OpenWithDialog::OpenWithDialog(QWidget* parent, const QByteArray& path,
                               const std::vector<GioApps::TApplication>& applications,
                               ShellActions::TOpenFailed onFailed)
    : QDialog(parent), fPath(path), fOnFailed(std::move(onFailed)),
      fApplications(new QListWidget(this)),
      fButtons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Open With"));
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole path; /tmp/a.txt gives
    // a.txt.
    const QString name = QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
    auto* prompt = new QLabel(tr("Choose an application to open \u201c%1\u201d:").arg(name), this);
    prompt->setBuddy(fApplications);
    fApplications->setIconSize(QSize(24, 24));

    bool othersStarted = false;
    // Only the first entry is looked at, so the recommended applications must come first, as
    // ApplicationsFor returns them.
    if (!applications.empty() && applications.front().Recommended) {
        AddSection(tr("Recommended Applications"));
    }
    for (const GioApps::TApplication& app : applications) {
        if (!app.Recommended && !othersStarted) {
            AddSection(tr("Other Applications"));
            othersStarted = true;
        }
        auto* item = new QListWidgetItem(IconOf(app), QString::fromStdString(app.Name));
        item->setData(kAppIdRole, QString::fromStdString(app.Id));
        fApplications->addItem(item);
        // Makes the first application current, not the heading above it, so that OK can be used at
        // once.
        if (!fApplications->currentItem()) {
            fApplications->setCurrentItem(item);
        }
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(fApplications);
    layout->addWidget(fButtons);
    resize(420, 460);

    connect(fButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(fButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(fApplications, &QListWidget::itemActivated, this, &QDialog::accept);
    connect(fApplications, &QListWidget::currentItemChanged, this, &OpenWithDialog::UpdateOk);
    // The first item became current before the signal was connected, so the button is set once by
    // hand.
    UpdateOk();
}

void OpenWithDialog::AddSection(const QString& title) {
    auto* header = new QListWidgetItem(title, fApplications);
    QFont font = header->font();
    font.setBold(true);
    header->setFont(font);
    // Having no flags is also how UpdateOk and accept tell a heading from an application.
    header->setFlags(Qt::NoItemFlags);
}

void OpenWithDialog::UpdateOk() {
    const QListWidgetItem* item = fApplications->currentItem();
    fButtons->button(QDialogButtonBox::Ok)->setEnabled(item && item->flags() != Qt::NoItemFlags);
}

void OpenWithDialog::accept() {
    const QListWidgetItem* item = fApplications->currentItem();
    // Activating an item does not pass through the OK button, so its disabled state is not enough
    // and the check is made again. Returning here leaves the dialog open.
    if (!item || item->flags() == Qt::NoItemFlags) {
        return;
    }
    std::string error;
    const bool launched = GioApps::Launch(item->data(kAppIdRole).toString().toStdString(),
                                          fPath.toStdString(), &error);
    // The chooser closes first, so that the error box stands alone over the window.
    QDialog::accept();
    // Closing only schedules the deletion for the event loop, so the members can still be used
    // here.
    if (!launched && fOnFailed) {
        fOnFailed(ShellActions::OpenFailedText(fPath, error));
    }
}
