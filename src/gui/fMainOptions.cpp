#include "gui/fMain.h"

#include "CommonConsts.h"
#include "gui/Application.h"
#include "gui/MessageBoxes.h"
#include "gui/SearchFilters.h"
#include "gui/StyleManager.h"
#include "gui/WindowSettings.h"
#include "gui/hit/EditorCommand.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QTextEdit>

#include <algorithm>
#include <optional>

using namespace CommonConsts;

namespace {

// The number in the field, or nothing when the field holds no number greater than 0. The text
// must be a decimal integer and nothing else: Qt's own conversion would also take blanks around
// the digits, which the user never typed into a digits-only field.
std::optional<std::int32_t> PositiveNumber(const QLineEdit* edit) {
    const QString text = edit->text();
    const qsizetype digitsFrom = text.startsWith(u'+') || text.startsWith(u'-') ? 1 : 0;
    const bool digitsOnly =
        text.size() > digitsFrom && std::all_of(text.begin() + digitsFrom, text.end(),
                                                [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool ok = false;
    const int value = digitsOnly ? text.toInt(&ok, 10) : 0;
    if (!ok || value <= 0) {
        return std::nullopt;
    }
    return value;
}

} // namespace

void TMain::aApplyOptionsExecute() {
    const std::optional<std::int32_t> resultCountLimit = PositiveNumber(eResultCountLimit);
    const std::optional<std::int32_t> textHitLimit =
        resultCountLimit ? PositiveNumber(eTextHitLimit) : std::nullopt;
    if (!resultCountLimit || !textHitLimit) {
        ShowMessageBox(this, QMessageBox::Critical, tr("Please enter a value greater than 0"));
        return;
    }
    const TFilterChoices filters = ChosenFilters();
    if (!CheckFilters(filters)) {
        return;
    }
    const std::string editor = eEditorCommand->text().trimmed().toStdString();
    std::string problem = EditorCommand::Problem(editor);
    if (problem.empty()) {
        problem = EditorCommand::ProgramMissing(editor);
    }
    if (!problem.empty()) {
        ShowMessageBox(this, QMessageBox::Critical, QString::fromStdString(problem));
        return;
    }
    std::vector<TRegWrite> values{{TextFileSizeLimitValue, cbTextFileSizeLimit->currentIndex()},
                                  {TextHitLimitValue, *textHitLimit},
                                  {ResultCountLimitValue, *resultCountLimit}};
    // An empty list is stored only over an earlier one, so that a file of a user who never set
    // it stays as it was.
    const std::string skip = eSkipFolders->text().toStdString();
    if (!skip.empty() || ReadStringIfPresent(SkipFoldersValue)) {
        values.push_back({SkipFoldersValue, skip});
    }
    // The same for the preview's settings.
    if (eContextLines->value() != 0 || ReadIntegerIfPresent(ContextLinesValue)) {
        values.push_back({ContextLinesValue, eContextLines->value()});
    }
    if (!editor.empty() || ReadStringIfPresent(EditorCommandValue)) {
        values.push_back({EditorCommandValue, editor});
    }
    WriteSettings(values);
    StoreFilters(filters);
    ShowActiveFilters();
}

// In the Info menu, below About: the Options page has no room left, and an item there moves none
// of the designed controls. It takes effect at once and is stored only once chosen.
void TMain::CreateStyleChoice() {
    aDesktopStyle = new QAction(tr("Use the desktop's style"), this);
    aDesktopStyle->setObjectName(QStringLiteral("aDesktopStyle"));
    aDesktopStyle->setCheckable(true);
    QMenu* info = menuBar()->findChild<QMenu*>(QStringLiteral("InfoMenu"));
    info->addSeparator();
    info->addAction(aDesktopStyle);
    connect(aDesktopStyle, &QAction::triggered, this, [this](bool use) {
        Guarded(aDesktopStyle, [this, use] {
            UseDesktopStyle(use);
            WriteSettings({{DesktopStyleValue, use ? 1 : 0}});
        });
    });
}

void TMain::UseDesktopStyle(bool use) {
    aDesktopStyle->setChecked(use);
    TStyleManager::UseDesktopStyle(use);
    // The preview's designed face is its own; with the desktop's style it takes the desktop's.
    rePreview->setFont(use ? QFont() : DesignedFont(QStringLiteral("Arial")));
}

std::vector<std::string> SkipFolderNames(const QString& list) {
    std::vector<std::string> names;
    for (const QString& entry : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (const QString name = entry.trimmed(); !name.isEmpty()) {
            names.push_back(QFile::encodeName(name).toStdString());
        }
    }
    return names;
}

QString TMain::BrowseForDirectory() {
    QFileDialog dialog(this, tr("Select Directory"));
    dialog.setFileMode(QFileDialog::Directory);
    // The same dialog on every desktop, with its new-folder button and no files listed.
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // A start folder that does not exist would open elsewhere with its name typed in.
    const QString start = eTargetDirectory->text();
    if (!start.isEmpty() && QFileInfo(start).isDir()) {
        dialog.setDirectory(start);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    QString folder = dialog.selectedFiles().constFirst();
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    return folder;
}

void TMain::aSelectTargetExecute() {
    const QString folder = BrowseForDirectory();
    if (!folder.isEmpty()) {
        eTargetDirectory->setText(folder);
    }
}
