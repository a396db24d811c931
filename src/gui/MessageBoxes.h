// Modal message boxes with one OK button, titled with the program's name.
#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

void ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text);
// The same box with a second button beside OK; true when that button was pressed.
bool ShowMessageBoxWithChoice(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                              const QString& choice);
