#include "gui/fMain.h"

#include "CommonConsts.h"
#include "gui/Application.h"
#include "gui/IndexDialog.h"
#include "gui/MessageBoxes.h"
#include "gui/SearchFilters.h"
#include "gui/StyleManager.h"
#include "gui/TargetFolders.h"
#include "gui/WindowSettings.h"
#include "gui/hit/EditorCommand.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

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

// The designed pixel layout, kept on each widget the first time it is grown, so that the designed
// look comes back exactly.
constexpr const char* DesignedGeometry = "quindleDesignedGeometry";
constexpr const char* DesignedMinimum = "quindleDesignedMinimum";
constexpr const char* DesignedMaximum = "quindleDesignedMaximum";
// The window's place and size in the look the desktop's style stands in for.
constexpr const char* PlaceBeforeGrowth = "quindlePlaceBeforeGrowth";
constexpr const char* SizeBeforeGrowth = "quindleSizeBeforeGrowth";

int Grown(int extent, qreal factor) {
    return extent >= QWIDGETSIZE_MAX ? extent : qRound(extent * factor);
}

QSize Grown(const QSize& size, qreal factor) {
    return {Grown(size.width(), factor), Grown(size.height(), factor)};
}

// The widgets placed by hand on a page or in a group box on it.
QList<QWidget*> PlacedWidgets(QWidget* container) {
    QList<QWidget*> placed;
    for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        placed.append(child);
        if (qobject_cast<QGroupBox*>(child) != nullptr && child->layout() == nullptr) {
            placed.append(PlacedWidgets(child));
        }
    }
    return placed;
}

// How much wider or taller the captions become in the new font than in the old.
qreal FontGrowth(const QList<QWidget*>& placed, const QFont& from, const QFont& to) {
    const QFontMetricsF before(from);
    const QFontMetricsF after(to);
    qreal growth = after.height() / before.height();
    for (const QWidget* widget : placed) {
        QString caption;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            caption = label->text();
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            caption = button->text();
        }
        if (!caption.isEmpty()) {
            growth = std::max(growth,
                              after.horizontalAdvance(caption) / before.horizontalAdvance(caption));
        }
    }
    return std::max<qreal>(growth, 1.0);
}

void PlaceGrown(QWidget* widget, qreal factor) {
    if (!widget->property(DesignedGeometry).isValid()) {
        widget->setProperty(DesignedGeometry, widget->geometry());
    }
    const QRect designed = widget->property(DesignedGeometry).toRect();
    widget->setGeometry(qRound(designed.x() * factor), qRound(designed.y() * factor),
                        Grown(designed.width(), factor), Grown(designed.height(), factor));
}

void SizeGrown(QWidget* widget, qreal factor) {
    if (!widget->property(DesignedMinimum).isValid()) {
        widget->setProperty(DesignedMinimum, widget->minimumSize());
        widget->setProperty(DesignedMaximum, widget->maximumSize());
    }
    widget->setMinimumSize(Grown(widget->property(DesignedMinimum).toSize(), factor));
    widget->setMaximumSize(Grown(widget->property(DesignedMaximum).toSize(), factor));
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
// of the designed controls. It takes effect at once and is stored only once chosen. Called at the
// window's designed size, which a larger font grows.
void TMain::CreateStyleChoice() {
    setProperty(DesignedGeometry, QRect(QPoint(), size()));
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

// Beside the style, for the same reason: its dialog moves none of the designed controls. The
// dialog stores its choices when it is accepted; a search reads them when it starts.
void TMain::CreateIndexChoice() {
    aContentIndex = new QAction(tr("Content Index…"), this);
    aContentIndex->setObjectName(QStringLiteral("aContentIndex"));
    menuBar()->findChild<QMenu*>(QStringLiteral("InfoMenu"))->addAction(aContentIndex);
    connect(aContentIndex, &QAction::triggered, this, [this] {
        Guarded(aContentIndex, [this] {
            auto* dialog = new TIndexDialog(this);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
        });
    });
}

void TMain::UseDesktopStyle(bool use) {
    aDesktopStyle->setChecked(use);
    const QFont before = QApplication::font();
    if (use) {
        setProperty(PlaceBeforeGrowth, pos());
        setProperty(SizeBeforeGrowth, size());
    }
    TStyleManager::UseDesktopStyle(use);
    // The preview's designed face is its own; with the desktop's style it takes the desktop's.
    rePreview->setFont(use ? QFont() : DesignedFont(QStringLiteral("Arial")));
    // The tab bar may keep the font the style sheet stamped on it while the fonts were changing
    // (the captions then stay large after a switch back): it is given the pages' font outright.
    PageControl1->tabBar()->setFont(PageControl1->font());
    // The pages are laid out in pixels for the designed font: a wider or larger one grows the
    // layout with it, so that no caption is cut, and the window grows to show it whole.
    const QList<QWidget*> placed = PlacedWidgets(tbQuick) + PlacedWidgets(tbOptions);
    // Never wider or taller than the screen's room, frame included, so that every control stays
    // on the screen; a caption may then be cut, a button is never out of reach.
    const QRect room = screen()->availableGeometry();
    const QSize frame = frameGeometry().size() - size();
    const QSize designed = property(DesignedGeometry).toRect().size();
    const qreal factor =
        use ? std::min(
                  {FontGrowth(placed, before, QApplication::font()),
                   std::max<qreal>(1.0, qreal(room.width() - frame.width()) / designed.width()),
                   std::max<qreal>(1.0, qreal(room.height() - frame.height()) / designed.height())})
            : 1.0;
    for (QWidget* widget : placed) {
        PlaceGrown(widget, factor);
    }
    QList<QWidget*> sized{PageControl1, pnlFileActions, StatusBar, StatusPanel0};
    for (QPushButton* button : pnlFileActions->findChildren<QPushButton*>()) {
        sized.append(button);
    }
    for (QWidget* widget : sized) {
        SizeGrown(widget, factor);
    }
    FitDateFormats();
    KeepPagesWhole();
    if (const int least = Grown(designed.width(), factor); factor > 1.0 && width() < least) {
        resize(least, height());
        // Grown to the right, it may have left the screen's edge behind.
        if (const int over = frameGeometry().right() - room.right(); over > 0) {
            move(std::max(room.left(), x() - over), y());
        }
    } else if (!use && property(SizeBeforeGrowth).isValid()) {
        // The look comes back whole: the size it was grown from, once the layout no longer asks
        // for the grown one. The style's own changes reach some widgets as posted events, whose
        // grown size hints may still hold the window wide: the size is given again after them.
        const auto restore = [this] {
            layout()->activate();
            resize(property(SizeBeforeGrowth).toSize());
            move(property(PlaceBeforeGrowth).toPoint());
        };
        restore();
        QTimer::singleShot(0, this, restore);
    }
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

void TMain::aAddTargetExecute() {
    const QString folder = BrowseForDirectory();
    if (!folder.isEmpty()) {
        eTargetDirectory->setText(AddTargetFolder(eTargetDirectory->text(), folder));
    }
}
