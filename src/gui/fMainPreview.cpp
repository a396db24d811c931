// The preview's own commands: F3 and Shift+F3 (Enter and Shift+Enter in the preview), also in
// the preview's menu, move from hit to hit, and a line of the preview opens in the user's editor at
// that line.
#include "gui/fMain.h"

#include "CommonConsts.h"
#include "gui/Application.h"
#include "gui/MessageBoxes.h"
#include "gui/hit/EditorCommand.h"
#include "gui/hit/PreviewPane.h"
#include "gui/hit/ShellActions.h"
#include "settings/RegistryUtils.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>
#include <QStatusBar>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace CommonConsts;

namespace {

// Hands a double-click on the preview to onDoubleClick, which says whether it took it; one that
// is not taken selects a word as usual.
class TDoubleClickFilter : public QObject {
public:
    TDoubleClickFilter(QObject* parent, std::function<bool(const QPoint&)> onDoubleClick)
        : QObject(parent), fOnDoubleClick(std::move(onDoubleClick)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && fOnDoubleClick(mouse->position().toPoint())) {
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(const QPoint&)> fOnDoubleClick;
};

} // namespace

void TMain::CreatePreviewCommands() {
    aOpenAtLine = CreateAction(QStringLiteral("aOpenAtLine"), tr("Open at This Line"), false,
                               &TMain::aOpenAtLineExecute);
    // The designed menu and double-click stay as they were until an editor command is set.
    // Connected before the menu's own handler, so the menu is ready before it shows.
    connect(rePreview, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        Guarded(rePreview, [this, pos] {
            const bool offered = EditorCommandSet();
            if (offered != PopupMenuDetails->actions().contains(aOpenAtLine)) {
                if (offered) {
                    PopupMenuDetails->insertAction(aProperties, aOpenAtLine);
                } else {
                    PopupMenuDetails->removeAction(aOpenAtLine);
                }
            }
            fMenuLine = PreviewDrawer->LineAt(rePreview->cursorForPosition(pos).blockNumber());
            aOpenAtLine->setEnabled(fMenuLine > 0);
        });
    });
    rePreview->viewport()->installEventFilter(
        new TDoubleClickFilter(this, [this](const QPoint& pos) {
            const int line = PreviewDrawer->LineAt(rePreview->cursorForPosition(pos).blockNumber());
            bool taken = false;
            Guarded(rePreview, [this, line, &taken] {
                taken = line > 0 && EditorCommandSet();
                if (taken) {
                    OpenAtLine(line);
                }
            });
            return taken;
        }));

    // Window-wide keys, named in the preview's menu below its designed items.
    const struct {
        const char* Name;
        QString Caption;
        QKeySequence Keys;
        int Step;
    } moves[] = {{"aNextHit", tr("Next Hit"), QKeySequence(Qt::Key_F3), 1},
                 {"aPreviousHit", tr("Previous Hit"), QKeySequence(Qt::SHIFT | Qt::Key_F3), -1}};
    PopupMenuDetails->addSeparator();
    for (const auto& move : moves) {
        auto* action = new QAction(move.Caption, this);
        action->setObjectName(QLatin1String(move.Name));
        action->setShortcut(move.Keys);
        connect(action, &QAction::triggered, this, [this, step = move.Step] { MoveToHit(step); });
        addAction(action);
        PopupMenuDetails->addAction(action);
    }
    // In the preview, which has no use of its own for Enter.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        for (const auto& [modifier, step] : {std::pair{0, 1}, std::pair{int(Qt::SHIFT), -1}}) {
            auto* shortcut = new QShortcut(QKeySequence(modifier | key), rePreview);
            shortcut->setContext(Qt::WidgetShortcut);
            connect(shortcut, &QShortcut::activated, this,
                    [this, step = step] { MoveToHit(step); });
        }
    }
    lHitPosition = new QLabel;
    lHitPosition->setObjectName(QStringLiteral("lHitPosition"));
    lHitPosition->hide();
    StatusBar->addWidget(lHitPosition);
    connect(rePreview->document(), &QTextDocument::contentsChanged, lHitPosition, &QWidget::hide);
}

void TMain::MoveToHit(int step) {
    PreviewDrawer->MoveToHit(step);
    if (PreviewDrawer->HitCount() == 0) {
        return;
    }
    lHitPosition->setText(
        tr("Hit %1 of %2").arg(PreviewDrawer->CurrentHit()).arg(PreviewDrawer->HitCount()));
    lHitPosition->show();
}

bool TMain::EditorCommandSet() const {
    const std::string command =
        ReadRegStringIfPresent(platform::HKEY_CURRENT_USER, SettingsKey, EditorCommandValue)
            .value_or(std::string());
    return !QString::fromStdString(command).trimmed().isEmpty();
}

void TMain::aOpenAtLineExecute() {
    OpenAtLine(fMenuLine);
}

void TMain::OpenAtLine(int line) {
    const QByteArray path = PreviewDrawer->Path();
    if (path.isEmpty() || line <= 0) {
        return;
    }
    const std::string command =
        ReadRegStringIfPresent(platform::HKEY_CURRENT_USER, SettingsKey, EditorCommandValue)
            .value_or(std::string());
    const std::string problem = EditorCommand::Problem(command);
    if (!problem.empty()) {
        ShowMessageBox(this, QMessageBox::Critical, QString::fromStdString(problem));
        return;
    }
    const std::vector<std::string> arguments =
        EditorCommand::Arguments(command, path.toStdString(), line);
    if (arguments.empty()) {
        ShellActions::OpenFile(this, path, [this](const QString& text) {
            ShowMessageBox(this, QMessageBox::Critical, text);
        });
        return;
    }
    if (const std::string failed = EditorCommand::Start(arguments); !failed.empty()) {
        ShowMessageBox(this, QMessageBox::Critical, QString::fromStdString(failed));
    }
}
