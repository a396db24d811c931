#include "gui/PatternModes.h"

#include <QAction>
#include <QActionGroup>
#include <QFont>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace {

// The badge in the field's own text colour, small enough for the field's height.
QIcon BadgeIcon(const QLineEdit* edit, const QString& badge) {
    const qreal ratio = edit->devicePixelRatioF();
    QPixmap pixmap(QSize(18, 14) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font = edit->font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(edit->palette().color(QPalette::Text));
    painter.drawText(QRect(0, 0, 18, 14), Qt::AlignCenter, badge);
    return QIcon(pixmap);
}

} // namespace

TPatternModeButton::TPatternModeButton(QLineEdit* edit, const QString& objectName,
                                       std::vector<TMode> modes)
    : QObject(edit), fEdit(edit), fModes(std::move(modes)) {
    fButton = new QAction(edit);
    fButton->setObjectName(objectName);
    fMenu = new QMenu(edit);
    auto* group = new QActionGroup(fMenu);
    for (std::size_t i = 0; i < fModes.size(); ++i) {
        QAction* choice = fMenu->addAction(fModes[i].Name);
        choice->setObjectName(objectName + QString::number(i));
        choice->setCheckable(true);
        group->addAction(choice);
        connect(choice, &QAction::triggered, this, [this, i] {
            if (static_cast<int>(i) != fMode) {
                SetMode(static_cast<int>(i));
                emit ModeChanged(fMode);
            }
        });
        fChoices.push_back(choice);
    }
    connect(fButton, &QAction::triggered, this, [this] {
        fMenu->popup(fEdit->mapToGlobal(
            QPoint(fEdit->width() - fMenu->sizeHint().width(), fEdit->height())));
    });
    edit->addAction(fButton, QLineEdit::TrailingPosition);
    Show();
}

void TPatternModeButton::SetMode(int mode) {
    if (mode < 0 || mode >= static_cast<int>(fModes.size())) {
        return;
    }
    fMode = mode;
    Show();
}

void TPatternModeButton::Show() {
    fChoices[static_cast<std::size_t>(fMode)]->setChecked(true);
    const TMode& mode = fModes[static_cast<std::size_t>(fMode)];
    fButton->setIcon(BadgeIcon(fEdit, mode.Badge));
    fButton->setToolTip(tr("Matches as: %1. Click to choose.").arg(mode.Name));
}
