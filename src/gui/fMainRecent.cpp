// What the window remembers of earlier searches: the recent entries of the search fields and the
// recent folders, and a folder dropped on the window as the next target.
#include "gui/fMain.h"

#include "CommonConsts.h"
#include "gui/Application.h"
#include "gui/RecentEntries.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QUrl>

using namespace CommonConsts;

namespace {

// The folder a drag carries, with one trailing "/"; empty unless it is exactly one local folder.
QString DroppedFolder(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) {
        return QString();
    }
    const QUrl url = data->urls().constFirst();
    if (!url.isLocalFile()) {
        return QString();
    }
    QString folder = url.toLocalFile();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        return QString();
    }
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    return folder;
}

// Only the folder's name is taken, so the drag is answered as a copy or a link, never as the
// move a file manager proposes by default: a source that honours a move would remove the folder.
bool AcceptAsCopyOrLink(QDropEvent* e) {
    for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
        if ((e->possibleActions() & action) != 0) {
            e->setDropAction(action);
            e->accept();
            return true;
        }
    }
    return false;
}

} // namespace

void TMain::CreateRecentEntries() {
    fRecentFileNames = new TRecentEntries(this, RecentFileNamesValue);
    fRecentTexts = new TRecentEntries(this, RecentTextsValue);
    fRecentFolders = new TRecentEntries(this, RecentFoldersValue);
    new TRecentCompleter(eFileName, fRecentFileNames);
    new TRecentCompleter(eText, fRecentTexts);

    RecentFoldersMenu = new QMenu(this);
    RecentFoldersMenu->setObjectName(QStringLiteral("RecentFoldersMenu"));
    aRecentFolders =
        new QAction(QIcon::fromTheme(QStringLiteral("go-down"),
                                     qApp->style()->standardIcon(QStyle::SP_ArrowDown)),
                    tr("Recent folders"), this);
    aRecentFolders->setObjectName(QStringLiteral("aRecentFolders"));
    eTargetDirectory->addAction(aRecentFolders, QLineEdit::TrailingPosition);
    // Hidden once the field has made its button: the field shows the button of an action added
    // hidden all the same, and follows only later changes.
    aRecentFolders->setVisible(false);
    connect(aRecentFolders, &QAction::triggered, this, [this] {
        RecentFoldersMenu->popup(
            eTargetDirectory->mapToGlobal(eTargetDirectory->rect().bottomRight()) -
            QPoint(RecentFoldersMenu->sizeHint().width(), 0));
    });
    connect(fRecentFolders, &TRecentEntries::Changed, this, [this] { FillRecentFoldersMenu(); });
    setAcceptDrops(true);
}

void TMain::FillRecentFoldersMenu() {
    RecentFoldersMenu->clear();
    for (const QString& folder : fRecentFolders->Entries()) {
        // A folder's name may hold "&", which a menu would take for a mnemonic.
        QAction* item = RecentFoldersMenu->addAction(
            QString(folder).replace(QLatin1Char('&'), QLatin1String("&&")));
        connect(item, &QAction::triggered, this,
                [this, folder] { eTargetDirectory->setText(folder); });
    }
    aRecentFolders->setVisible(!fRecentFolders->Entries().isEmpty());
}

void TMain::RememberSearch(const QString& target) {
    fRecentFileNames->Add(eFileName->text());
    fRecentTexts->Add(eText->text());
    fRecentFolders->Add(target);
}

void TMain::dragEnterEvent(QDragEnterEvent* e) {
    if (aSelectTarget->isEnabled() && !DroppedFolder(e->mimeData()).isEmpty()) {
        AcceptAsCopyOrLink(e);
    }
}

void TMain::dropEvent(QDropEvent* e) {
    const QString folder = DroppedFolder(e->mimeData());
    if (aSelectTarget->isEnabled() && !folder.isEmpty() && AcceptAsCopyOrLink(e)) {
        eTargetDirectory->setText(folder);
    }
}
