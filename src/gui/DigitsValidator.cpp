#include "gui/DigitsValidator.h"

#include <QLineEdit>

#include <algorithm>

TDigitsValidator::TDigitsValidator(QLineEdit* edit, int maxTypedLength)
    : QValidator(edit), fEdit(edit), fMaxTypedLength(maxTypedLength) {}

QValidator::State TDigitsValidator::validate(QString& input, int&) const {
    // The edit still holds the text before the change: what lies between the common prefix and
    // the common suffix of the two texts is what the user inserted.
    const QString old = fEdit->text();
    const qsizetype limit = std::min(old.size(), input.size());
    qsizetype prefix = 0;
    while (prefix < limit && old[prefix] == input[prefix]) {
        ++prefix;
    }
    qsizetype suffix = 0;
    while (suffix < limit - prefix &&
           old[old.size() - 1 - suffix] == input[input.size() - 1 - suffix]) {
        ++suffix;
    }
    const QStringView inserted = QStringView(input).mid(prefix, input.size() - prefix - suffix);
    if (inserted.isEmpty()) {
        return Acceptable;
    }
    const bool digitsOnly = std::all_of(inserted.begin(), inserted.end(),
                                        [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!digitsOnly || input.size() > std::max<qsizetype>(fMaxTypedLength, old.size())) {
        return Invalid;
    }
    return Acceptable;
}
