// How the text of a search field is matched, chosen from a menu behind a small button at the
// field's end, whose icon shows the mode in force. The field keeps its size and place.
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

signals:
    // The user chose another mode.
    void ModeChanged(int mode);

private:
    void Show();

    QLineEdit* fEdit;
    std::vector<TMode> fModes;
    QAction* fButton;
    QMenu* fMenu;
    std::vector<QAction*> fChoices;
    int fMode = 0;
};
