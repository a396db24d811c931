#include "gui/PatternModes.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// The badge as a small tag in the field's own colours turned round: its text colour as the tag,
// its background as the letters, so that it reads as well as the field's text in any style.
// Drawn at each size the field may show it at, the letters as large as the tag holds.
QIcon BadgeIcon(const QLineEdit* edit, const QString& badge) {
    const qreal ratio = edit->devicePixelRatioF();
    QIcon icon;
    for (const int side : {16, 32}) {
        QPixmap pixmap(QSize(side, side) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF tag(0.5, side * 0.125, side - 1.0, side * 0.75);
        QPainterPath outline;
        outline.addRoundedRect(tag, side / 8.0, side / 8.0);
        painter.fillPath(outline, edit->palette().color(QPalette::Text));
        QFont font = edit->font();
        font.setBold(true);
        int pixels = static_cast<int>(tag.height());
        const qreal room = tag.width() - side / 8.0;
        for (; pixels > 4; --pixels) {
            font.setPixelSize(pixels);
            if (QFontMetricsF(font).boundingRect(badge).width() <= room) {
                break;
            }
        }
        font.setPixelSize(pixels);
        painter.setFont(font);
        painter.setPen(edit->palette().color(QPalette::Base));
        painter.drawText(tag, Qt::AlignCenter, badge);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

TPatternModeButton::TPatternModeButton(QLineEdit* edit, const QString& objectName,
                                       std::vector<TMode> modes)
    : QObject(edit), fEdit(edit), fModes(std::move(modes)) {
    fButton = new QAction(edit);
    fButton->setObjectName(objectName);
    fMenu = new QMenu(edit);
    fMenu->setObjectName(objectName + QStringLiteral("Menu"));
    auto* group = new QActionGroup(fMenu);
    for (std::size_t i = 0; i < fModes.size(); ++i) {
        QAction* choice = fMenu->addAction(fModes[i].Name);
        choice->setObjectName(objectName + QString::number(i));
        choice->setCheckable(true);
        group->addAction(choice);
        connect(choice, &QAction::triggered, this, [this, i] { Choose(static_cast<int>(i)); });
        fChoices.push_back(choice);
    }
    connect(fButton, &QAction::triggered, this, &TPatternModeButton::OpenMenu);
    edit->addAction(fButton, QLineEdit::TrailingPosition);
    // The colours and the size of the badge follow the field's.
    edit->installEventFilter(this);
    Show();
}

void TPatternModeButton::SetMode(int mode) {
    if (mode < 0 || mode >= static_cast<int>(fModes.size())) {
        return;
    }
    fMode = mode;
    Show();
}

void TPatternModeButton::Choose(int mode) {
    if (mode != fMode && mode >= 0 && mode < static_cast<int>(fModes.size())) {
        SetMode(mode);
        emit ModeChanged(fMode);
    }
}

void TPatternModeButton::OpenMenu() {
    fMenu->setActiveAction(fChoices[static_cast<std::size_t>(fMode)]);
    fMenu->popup(
        fEdit->mapToGlobal(QPoint(fEdit->width() - fMenu->sizeHint().width(), fEdit->height())));
}

bool TPatternModeButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched != fEdit) {
        return false;
    }
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::FontChange:
        Show();
        break;
    case QEvent::KeyPress: {
        // As a drop-down field opens its list: Alt+Down.
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier) {
            OpenMenu();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}

void TPatternModeButton::Show() {
    fChoices[static_cast<std::size_t>(fMode)]->setChecked(true);
    const TMode& mode = fModes[static_cast<std::size_t>(fMode)];
    fButton->setIcon(BadgeIcon(fEdit, mode.Badge));
    // The button's name for screen readers, which its icon alone would leave without one.
    fButton->setText(tr("Matches as: %1").arg(mode.Name));
    fButton->setToolTip(tr("Matches as: %1. Click or press Alt+Down to choose.").arg(mode.Name));
}
