/*
 * Keeps a button or menu item in step with an action through Qt's change signal, and turns clicks
 * into a trigger of that action.
 */
#include "gui/ActionBinding.h"

#include <QAbstractButton>
#include <QAction>
#include <QObject>

namespace {

// Owned by the button, so a new binding or the button's end drops the old connections.
class TButtonActionLink : public QObject {
public:
    TButtonActionLink(QAbstractButton* button, QAction* action) : QObject(button) {
        // BindButtonToAction finds the earlier link by this name, so both strings must stay equal.
        setObjectName(QStringLiteral("ActionLink"));
        const auto update = [button, action] {
            button->setText(action->text());
            button->setEnabled(action->isEnabled());
            button->setToolTip(action->toolTip() == action->text() ? QString() : action->toolTip());
        };
        // The signal reports only later changes, so the present state is copied once here.
        update();
        QObject::connect(action, &QAction::changed, this, update);
        QObject::connect(button, &QAbstractButton::clicked, this, [action] { action->trigger(); });
    }
};

} // namespace

void BindButtonToAction(QAbstractButton* button, QAction* action) {
    // On a first binding nothing is found, and deleting null does nothing.
    delete button->findChild<QObject*>(QStringLiteral("ActionLink"), Qt::FindDirectChildrenOnly);
    new TButtonActionLink(button, action);
}

void BindItemToAction(QAction* item, QAction* action) {
    item->setEnabled(action->isEnabled());
    // With item as context, the connection ends when the item is destroyed.
    QObject::connect(action, &QAction::changed, item,
                     [item, action] { item->setEnabled(action->isEnabled()); });
    QObject::connect(item, &QAction::triggered, action, [action] { action->trigger(); });
}
