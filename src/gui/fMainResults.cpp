#include "gui/fMain.h"

#include "CommonConsts.h"
#include "engine/Preview.h"
#include "gui/MessageBoxes.h"
#include "gui/about/About.h"
#include "gui/hit/PreviewPane.h"
#include "gui/hit/ShellActions.h"
#include "settings/RegistryUtils.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeView>

using namespace CommonConsts;

void TMain::lvResultsColumnClick(int column) {
    Results->SetSortNone();
    if (column == fSortedColumn) {
        fDescending = !fDescending;
    } else {
        fSortedColumn = column;
        fDescending = false;
    }
    Results->SetSortText(fSortedColumn, fDescending);
    lvResults->header()->setSortIndicatorShown(true);
    lvResults->header()->setSortIndicator(fSortedColumn,
                                          fDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TMain::lvResultsChange() {
    EnableResultActions(lvResults->selectionModel()->hasSelection());
}

void TMain::lvResultsSelectItem(int row, bool selected) {
    if (!selected) {
        return;
    }
    ShowPreview(Results->Row(row).PathBytes(), fTextToSearch, cbCaseSensitive->isChecked());
}

void TMain::ShowPreview(const QByteArray& path, const QString& text, bool caseSensitive) {
    PreviewDrawer->Draw(
        path, text, caseSensitive,
        [] {
            return ReadRegInteger(platform::HKEY_CURRENT_USER, SettingsKey, TextHitLimitValue,
                                  DefaultTextHitLimit);
        },
        [this](int limit) {
            ShowMessageBox(this, QMessageBox::Warning,
                           QString::fromStdU16String(engine::PreviewLimitWarning(limit)));
        });
}

int TMain::SelectedRow() const {
    const QModelIndexList rows = lvResults->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TMain::aCopyResultsToClipboardExecute() {
    QString text;
    std::vector<QByteArray> paths;
    for (int row = 0; row < Results->rowCount(); ++row) {
        text += Results->Row(row).Path() + QLatin1String("\r\n");
        paths.push_back(Results->Row(row).PathBytes());
    }
    QGuiApplication::clipboard()->setMimeData(FilesMimeData(paths, text));
}

void TMain::CopySelectedPath() {
    if (const int row = SelectedRow(); row >= 0) {
        const TResultRow& hit = Results->Row(row);
        QGuiApplication::clipboard()->setMimeData(FilesMimeData({hit.PathBytes()}, hit.Path()));
    }
}

void TMain::FocusFileName() {
    PageControl1->setCurrentWidget(tbQuick);
    eFileName->setFocus(Qt::ShortcutFocusReason);
    eFileName->selectAll();
}

void TMain::aOpenExecute() {
    if (const int row = SelectedRow(); row >= 0) {
        ShellActions::OpenFile(this, Results->Row(row).PathBytes(), [this](const QString& text) {
            ShowMessageBox(this, QMessageBox::Critical, text);
        });
    }
}

void TMain::aPropertiesExecute() {
    if (const int row = SelectedRow(); row >= 0) {
        ShellActions::ShowProperties(this, Results->Row(row).PathBytes());
    }
}

void TMain::aOpenFileLocationExecute() {
    if (const int row = SelectedRow(); row >= 0) {
        ShellActions::ShowInFileManager(this, Results->Row(row).PathBytes());
    }
}

void TMain::aCopyToClipboardExecute() {
    QGuiApplication::clipboard()->setText(rePreview->toPlainText());
}

void TMain::aAboutExecute() {
    ShowAboutBox();
}
