// How the text of a search field is matched, chosen from a menu behind a small button at the
// field's end (or Alt+Down in the field), whose icon shows the mode in force. The field keeps its
// size and place.
#pragma once

#include <QObject>
#include <QString>

#include <vector>

class QAction;
class QLineEdit;
class QMenu;

class TPatternModeButton : public QObject {
    Q_OBJECT

public:
    struct TMode {
        QString Name;  // the menu's text
        QString Badge; // a few characters drawn as the button's icon
    };
    // objectName names the button's action; its menu's actions add the mode's index to it.
    TPatternModeButton(QLineEdit* edit, const QString& objectName, std::vector<TMode> modes);

    int Mode() const { return fMode; }
    // Shows another mode without telling anyone: for restoring a stored one.
    void SetMode(int mode);
    // Shows another mode as the user's choice, which is told.
    void Choose(int mode);

protected:
    // Redraws the badge when the field's colours, style or font change; Alt+Down opens the menu.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The user chose another mode.
    void ModeChanged(int mode);

private:
    void Show();
    void OpenMenu();

    QLineEdit* fEdit;
    std::vector<TMode> fModes;
    QAction* fButton;
    QMenu* fMenu;
    std::vector<QAction*> fChoices;
    int fMode = 0;
};
