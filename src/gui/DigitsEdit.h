// Typing rules of a number field: only digits may be typed, and typing stops at a length.
#pragma once

#include <QObject>

class QLineEdit;

// Only what the user types or pastes is checked: text placed by the program stays whole,
// whatever it holds, and can still be shortened or replaced.
class TDigitsEditFilter : public QObject {
    Q_OBJECT

public:
    TDigitsEditFilter(QLineEdit* edit, int maxTypedLength);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Accepts(const QString& inserted) const;

    QLineEdit* fEdit;
    int fMaxTypedLength;
};
