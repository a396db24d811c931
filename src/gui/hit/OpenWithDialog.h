// "Open With": the user picks an application for a file whose type has no default one.
#pragma once

#include "gui/hit/GioApps.h"
#include "gui/hit/ShellActions.h"

#include <QByteArray>
#include <QDialog>

#include <vector>

class QDialogButtonBox;
class QListWidget;

class OpenWithDialog : public QDialog {
    Q_OBJECT
public:
    // Deletes itself when closed; on OK the chosen application is launched on the file, and
    // onFailed told when it cannot start.
    OpenWithDialog(QWidget* parent, const QByteArray& path,
                   const std::vector<GioApps::TApplication>& applications,
                   ShellActions::TOpenFailed onFailed);

    QListWidget* Applications() const { return fApplications; }

    void accept() override;

private:
    void AddSection(const QString& title);
    void UpdateOk();

    QByteArray fPath;
    ShellActions::TOpenFailed fOnFailed;
    QListWidget* fApplications;
    QDialogButtonBox* fButtons;
};
