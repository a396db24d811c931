#include "gui/DigitsEdit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

TDigitsEditFilter::TDigitsEditFilter(QLineEdit* edit, int maxTypedLength)
    : QObject(edit), fEdit(edit), fMaxTypedLength(maxTypedLength) {
    edit->installEventFilter(this);
}

bool TDigitsEditFilter::Accepts(const QString& inserted) const {
    const bool digitsOnly = std::all_of(inserted.begin(), inserted.end(),
                                        [](QChar c) { return c >= u'0' && c <= u'9'; });
    const qsizetype length = fEdit->text().size() - fEdit->selectedText().size() + inserted.size();
    return digitsOnly && length <= fMaxTypedLength;
}

bool TDigitsEditFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != fEdit || event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Paste)) {
        return !Accepts(QGuiApplication::clipboard()->text());
    }
    const QString text = key->text();
    if (text.isEmpty() || !text.at(0).isPrint()) {
        return false;
    }
    return !Accepts(text);
}
