/*
 * Serves the result list and the preview beside it: sorts rows, draws the selected hit, passes
 * paths to the clipboard, the shell or an export file, and shows or hides the Size and Modified
 * columns. Handlers that act on one hit ask SelectedRow for it and do nothing when no row is
 * selected. CreateColumnChoices must run before ShowColumn, which checks the actions made there.
 * Whether a column is shown is kept in the header alone, and StatusColumnShown reads it back when
 * a search has to decide whether to collect sizes and times.
 */
#include "gui/fMain.h"

#include "CommonConsts.h"
#include "gui/Application.h"
#include "gui/ListWidthKeeper.h"
#include "gui/MessageBoxes.h"
#include "gui/ResultsExport.h"
#include "gui/WindowSettings.h"
#include "gui/about/About.h"
#include "gui/hit/PreviewPane.h"
#include "gui/hit/ShellActions.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeView>

#include <algorithm>

using namespace CommonConsts;

// A click on the sorted column turns the order round, a click on another starts ascending. With
// column 1 ascending, clicking 1 gives descending, 1 again ascending, and 2 then sorts by 2
// ascending.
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

// Deselecting a row leaves the preview as it is. The text passed on is the one the search began
// with, so editing the field afterwards does not change what is marked in a hit.
void TMain::lvResultsSelectItem(int row, bool selected) {
    if (!selected) {
        return;
    }
    ShowPreview(Results->Row(row).PathBytes(), fTextToSearch, cbCaseSensitive->isChecked());
}

// The limits go to the drawer as functions, so a setting is read when the drawer asks for it and a
// change applies without a new search.
void TMain::ShowPreview(const QByteArray& path, const QString& text, bool caseSensitive) {
    PreviewDrawer->Draw(
        path, text, caseSensitive,
        [] { return ReadInteger(TextHitLimitValue, DefaultTextHitLimit); },
        [this](int limit) {
            ShowMessageBox(this, QMessageBox::Warning,
                           tr("The results returned more than %n text hits. Only the first %n "
                              "will be displayed.",
                              nullptr, limit));
        },
        [] {
            // A missing value counts as 0 and a stored one is forced into range: -5 becomes 0, and
            // anything above MaxContextLines becomes MaxContextLines.
            return std::clamp(
                ReadRegIntegerIfPresent(platform::HKEY_CURRENT_USER, SettingsKey, ContextLinesValue)
                    .value_or(0),
                0, MaxContextLines);
        },
        fTextPattern);
}

// Gives -1 when nothing is selected, so callers must test for that before they index Results. Of
// several selected rows the first in the selection's list counts.
int TMain::SelectedRow() const {
    const QModelIndexList rows = lvResults->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Takes every row, selected or not, in the order shown. The paths go along as raw bytes as well as
// text, since a file name on disk need not be valid in any text encoding. Each line of the text
// ends in a line break, the last one too.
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

// The page is brought to the front first, because a field on a hidden page cannot take the
// keyboard. With the text selected, typing replaces the old name.
void TMain::FocusFileName() {
    PageControl1->setCurrentWidget(tbQuick);
    eFileName->setFocus(Qt::ShortcutFocusReason);
    eFileName->selectAll();
}

void TMain::aOpenExecute() {
    if (const int row = SelectedRow(); row >= 0) {
        // The path is held by value in the callback rather than looked up again by row: by the
        // time a failure is reported, a sort or a new search may have put another hit in that row.
        const QByteArray path = Results->Row(row).PathBytes();
        ShellActions::OpenFile(this, path, [this, path](const QString& text) {
            // A file that is still there may open in another application than the one that
            // failed (one that needs a terminal, say): the box leads on to the choice.
            if (!ShellActions::CanBeExamined(path)) {
                ShowMessageBox(this, QMessageBox::Critical, text);
            } else if (ShowMessageBoxWithChoice(this, QMessageBox::Critical, text,
                                                tr("Open With\u2026"))) {
                OpenWith(path);
            }
        });
    }
}

void TMain::aOpenWithExecute() {
    if (const int row = SelectedRow(); row >= 0) {
        OpenWith(Results->Row(row).PathBytes());
    }
}

// Shared by the menu's action and by the box that aOpenExecute shows after a failed opening.
void TMain::OpenWith(const QByteArray& path) {
    ShellActions::ChooseApplication(this, path, [this](const QString& text) {
        ShowMessageBox(this, QMessageBox::Critical, text);
    });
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

// Builds the column menu once and offers it in two places, as a submenu of the list's menu and as
// the header's context menu, so both always show the same check marks.
void TMain::CreateColumnChoices() {
    QHeaderView* header = lvResults->header();
    // Set before the columns are hidden below; the header remembers a hidden section's width and
    // gives it back when the section is shown.
    header->resizeSection(TResultsModel::colSize, 80);
    header->resizeSection(TResultsModel::colModified, 130);
    PopupMenuColumns = new QMenu(tr("Columns"), this);
    PopupMenuColumns->setObjectName(QStringLiteral("PopupMenuColumns"));
    // Below the designed items of the list's menu, as in the header's.
    PopupMenuResults->addSeparator();
    PopupMenuResults->addAction(aSaveResultsAs);
    PopupMenuResults->addMenu(PopupMenuColumns);
    const struct {
        // A reference to the member pointer, so that the loop's assignment sets aSizeColumn and
        // aModifiedColumn themselves and not a copy in the table.
        QAction*& Action;
        const char* Name;
        QString Caption;
        int Column;
        const char* Value;
    } choices[] = {
        {aSizeColumn, "aSizeColumn", tr("Size"), TResultsModel::colSize, SizeColumnValue},
        {aModifiedColumn, "aModifiedColumn", tr("Modified"), TResultsModel::colModified,
         ModifiedColumnValue}};
    for (const auto& choice : choices) {
        QAction* action = PopupMenuColumns->addAction(choice.Caption);
        action->setObjectName(QLatin1String(choice.Name));
        action->setCheckable(true);
        choice.Action = action;
        // Hidden from the start, so that the list keeps its designed width.
        header->setSectionHidden(choice.Column, true);
        // Only the user's choice is stored; the start-up's restoring of it writes nothing.
        connect(action, &QAction::triggered, this,
                [this, action, column = choice.Column, value = choice.Value](bool shown) {
                    // Column and value are captured by copy, as the table they come from is gone
                    // by the time the user clicks.
                    Guarded(action, [this, column, value, shown] {
                        ShowColumn(column, shown);
                        WriteSettings({{value, shown ? 1 : 0}});
                    });
                });
    }
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& pos) {
        PopupMenuColumns->popup(header->mapToGlobal(pos));
    });
    // Saving needs rows, not a selection, so this action follows the model and is left out of
    // EnableResultActions.
    const auto updateSave = [this] { aSaveResultsAs->setEnabled(Results->rowCount() > 0); };
    connect(Results, &QAbstractItemModel::rowsInserted, this, updateSave);
    connect(Results, &QAbstractItemModel::modelReset, this, updateSave);
}

// Brings the check mark, the header and the list's width into step. Checking the action from code
// emits no triggered signal, so the handler that stores the choice does not run.
void TMain::ShowColumn(int column, bool shown) {
    QHeaderView* header = lvResults->header();
    (column == TResultsModel::colSize ? aSizeColumn : aModifiedColumn)->setChecked(shown);
    // Equal values mean that the column has to change; a column already in the wanted state
    // returns here, so its width is not added a second time.
    if (header->isSectionHidden(column) != shown) {
        return;
    }
    // A hidden section reports a width of 0, so the width is read before hiding and, when showing,
    // after it. With Size at 80, showing widens the list by 80 and hiding narrows it by 80.
    const int hiddenWidth = header->sectionSize(column);
    header->setSectionHidden(column, !shown);
    WidenListBy(shown ? header->sectionSize(column) : -hiddenWidth);
    // Rows listed by a search that did not take the files' status show it at once.
    if (shown) {
        Results->TakeMissingStatus();
    }
}

// One visible column is enough, since a hit's status carries both size and time.
bool TMain::StatusColumnShown() const {
    return !lvResults->header()->isSectionHidden(TResultsModel::colSize) ||
           !lvResults->header()->isSectionHidden(TResultsModel::colModified);
}

void TMain::WidenListBy(int extra) {
    fListWidthKeeper->SetListWidth(fListWidthKeeper->ListWidth() + extra);
    // Before the window is shown its panes have no size yet, and it keeps its stored one.
    if (extra <= 0 || !isVisible() || windowState() != Qt::WindowNoState) {
        return;
    }
    // How much the preview falls short of what its buttons need, once the list has its new width.
    // Needing 400 with 340 left gives 60.
    const int lacking =
        pnlFileActions->minimumSizeHint().width() - fListWidthKeeper->PreviewWidth();
    // The window grows only as far as the screen allows: lacking 60 with 20 to spare, it grows by
    // 20, and with no room it keeps its width.
    const int room = screen()->availableGeometry().width() - frameGeometry().width();
    if (const int grow = std::min(lacking, room); grow > 0) {
        resize(width() + grow, height());
    }
}

void TMain::aSaveResultsAsExecute() {
    const QString textFilter = tr("Text files, one path per line (*.txt)");
    const QString csvFilter = tr("CSV files (*.csv)");
    QFileDialog dialog(this, tr("Save Results As"));
    dialog.setObjectName(QStringLiteral("SaveResultsDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({textFilter, csvFilter});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setDirectory(GetMyDocumentsFolder());
    dialog.selectFile(tr("results.txt"));
    // The suffix added to a bare name follows the filter, so "hits" becomes "hits.csv" once CSV is
    // chosen. The captured references stay valid because the dialog runs and ends within this
    // method.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        dialog.setDefaultSuffix(filter == csvFilter ? QStringLiteral("csv")
                                                    : QStringLiteral("txt"));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    // A name typed without an ending already has the default suffix here. "hits.CSV" is written as
    // CSV under either filter, while "hits.log" names no format and follows the filter.
    const QString path = dialog.selectedFiles().constFirst();
    // The name's ending decides where it names a format; the chosen filter otherwise.
    const bool csv = path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ||
                     (!path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) &&
                      dialog.selectedNameFilter() == csvFilter);
    const QString reason =
        SaveFileWhole(path, csv ? ResultsAsCsv(*Results) : ResultsAsText(*Results));
    if (!reason.isEmpty()) {
        // Both values go into one arg call, which replaces them in a single pass; with two calls,
        // a path that contains "%2" would swallow the reason.
        ShowMessageBox(this, QMessageBox::Critical,
                       tr("The results could not be saved to %1: %2").arg(path, reason));
    }
}
