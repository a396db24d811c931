// Controls that stand for an action: they show its caption, follow its enabled state and run it.
#pragma once

class QAbstractButton;
class QAction;

// Binds the button to the action, replacing any earlier binding of that button.
void BindButtonToAction(QAbstractButton* button, QAction* action);
// Binds a menu item with a caption of its own to the action: it follows the action's enabled
// state and runs it.
void BindItemToAction(QAction* item, QAction* action);
