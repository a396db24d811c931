/*
 * Holds a line edit to the digits 0-9 and a length limit by checking typed, pasted and dropped
 * text before the edit sees it. Each route asks Accepts about the text to be inserted; a true
 * result from the filter swallows the event, and false leaves it to the edit. Text set by code
 * raises none of these events and is not checked.
 */
#include "gui/DigitsEdit.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

#include <algorithm>

TDigitsEditFilter::TDigitsEditFilter(QLineEdit* edit, int maxTypedLength)
    : QObject(edit), fEdit(edit), fMaxTypedLength(maxTypedLength) {
    edit->installEventFilter(this);
}

bool TDigitsEditFilter::Accepts(const QString& inserted) const {
    const bool digitsOnly = std::all_of(inserted.begin(), inserted.end(),
                                        [](QChar c) { return c >= u'0' && c <= u'9'; });
    // Selected text will be replaced, so it does not count: with a limit of 4, "1234" with "23"
    // selected takes two digits (4 - 2 + 2 = 4) but not three.
    const qsizetype length = fEdit->text().size() - fEdit->selectedText().size() + inserted.size();
    return digitsOnly && length <= fMaxTypedLength;
}

void TDigitsEditFilter::ShowContextMenu(const QPoint& globalPos) const {
    QMenu* menu = fEdit->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString pasteCaption = QLineEdit::tr("&Paste");
    for (QAction* action : menu->actions()) {
        // The action's text may carry its shortcut after a tab, so only the part before it is
        // compared with the caption in QLineEdit's own translation.
        if (action->text().section(u'\t', 0, 0) == pasteCaption &&
            !Accepts(QGuiApplication::clipboard()->text())) {
            action->setEnabled(false);
        }
    }
    menu->popup(globalPos);
}

bool TDigitsEditFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != fEdit) {
        return false;
    }
    // Pasting from the context menu and dropping insert text as the paste shortcut does.
    if (event->type() == QEvent::ContextMenu) {
        ShowContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!Accepts(drop->mimeData()->text())) {
            drop->ignore();
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Tested before the text, because Ctrl+V yields a control character that the check below would
    // let through.
    if (key->matches(QKeySequence::Paste)) {
        return !Accepts(QGuiApplication::clipboard()->text());
    }
    const QString text = key->text();
    // Keys such as Backspace and the arrows insert nothing printable and must still reach the
    // edit.
    if (text.isEmpty() || !text.at(0).isPrint()) {
        return false;
    }
    return !Accepts(text);
}
