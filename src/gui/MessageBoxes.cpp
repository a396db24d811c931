/*
 * Both functions build their box on the stack and return once the user has answered it.
 */
#include "gui/MessageBoxes.h"

#include <QApplication>
#include <QPushButton>

void ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.exec();
}

bool ShowMessageBoxWithChoice(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                              const QString& choice) {
    QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    const QPushButton* chosen = box.addButton(choice, QMessageBox::ActionRole);
    // Enter therefore means OK, and the other choice has to be picked on purpose.
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    return box.clickedButton() == chosen;
}
