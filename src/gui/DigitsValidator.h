// Typing rules of a number field: only digits may be typed, and typing stops at a length.
#pragma once

#include <QValidator>

class QLineEdit;

// Text placed by the program is left whole whatever it holds; only what the user inserts is
// checked, so a longer or non-numeric text can still be shortened or replaced.
class TDigitsValidator : public QValidator {
    Q_OBJECT

public:
    TDigitsValidator(QLineEdit* edit, int maxTypedLength);
    State validate(QString& input, int& pos) const override;

private:
    QLineEdit* fEdit;
    int fMaxTypedLength;
};
