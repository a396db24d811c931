/*
 * Divides the splitter's width anew at each resize, starting from the wished list width. Only a
 * drag or SetListWidth changes that wish, so a list squeezed by a narrow window widens again with
 * it.
 */
#include "gui/ListWidthKeeper.h"

#include <QEvent>
#include <QSplitter>

#include <algorithm>

TListWidthKeeper::TListWidthKeeper(QSplitter* splitter, int listWidth)
    : QObject(splitter), fSplitter(splitter), fListWidth(listWidth) {
    splitter->installEventFilter(this);
    connect(splitter, &QSplitter::splitterMoved, this,
            [this] { fListWidth = fSplitter->sizes().value(0, fListWidth); });
}

void TListWidthKeeper::SetListWidth(int width) {
    fListWidth = std::max(0, width);
    Apply();
}

int TListWidthKeeper::PreviewWidth() const {
    return fSplitter->width() - fSplitter->handleWidth() - fListWidth;
}

bool TListWidthKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fSplitter && event->type() == QEvent::Resize) {
        Apply();
    }
    return false;
}

void TListWidthKeeper::Apply() {
    const int room = fSplitter->width() - fSplitter->handleWidth();
    // With 300 pixels of room and a wish of 280, the list gets 260 and the preview 40.
    const int list = std::max(0, std::min(fListWidth, room - PreviewLeastWidth));
    fSplitter->setSizes({list, room - list});
}
