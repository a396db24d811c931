// Modal message boxes with one OK button, titled with the program's name.
#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

void ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text);
