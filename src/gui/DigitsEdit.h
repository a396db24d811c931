// Typing rules of a number field: only digits may be typed, and typing stops at a length.
#pragma once

#include <QObject>

class QPoint;

class QLineEdit;

// Only what the user types, pastes (by shortcut or context menu) or drops is checked: text placed
// by the program stays whole, whatever it holds, and can still be shortened or replaced.
class TDigitsEditFilter : public QObject {
    Q_OBJECT

public:
    TDigitsEditFilter(QLineEdit* edit, int maxTypedLength);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Accepts(const QString& inserted) const;
    // The edit's own menu, its Paste disabled while the clipboard holds what may not be typed.
    void ShowContextMenu(const QPoint& globalPos) const;

    QLineEdit* fEdit;
    int fMaxTypedLength;
};
