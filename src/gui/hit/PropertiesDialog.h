// A file's properties, shown when no file manager can show them.
#pragma once

#include <QByteArray>
#include <QDialog>

class QFormLayout;

class PropertiesDialog : public QDialog {
    Q_OBJECT
public:
    // Shows a modeless dialog that deletes itself when closed; nothing when the file is gone.
    static PropertiesDialog* ShowFor(QWidget* parent, const QByteArray& path);

    // The shown value of a row, by its label ("Size:"); empty when there is no such row.
    QString Value(const QString& label) const;

private:
    PropertiesDialog(QWidget* parent, const QByteArray& path);
    void AddRow(const QString& label, const QString& value);
    bool Fill(const QByteArray& path);

    QFormLayout* fForm;
};
