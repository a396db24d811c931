// The results list's width beside the preview, kept as the window changes its size.
#pragma once

#include <QObject>

class QSplitter;

// Keeps the results list at its width (the designed one, or the one the user dragged it to) when
// the window is narrower than that allows: the preview gives way instead, down to a sliver, and
// only then the list. A splitter alone would take the width from both panes alike.
class TListWidthKeeper : public QObject {
public:
    TListWidthKeeper(QSplitter* splitter, int listWidth);

    int ListWidth() const { return fListWidth; }
    // The list's new width, as if the user had dragged the splitter there.
    void SetListWidth(int width);
    // What the preview keeps beside the list's width in the splitter's present room.
    int PreviewWidth() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int PreviewLeastWidth = 40;
    void Apply();

    QSplitter* fSplitter;
    int fListWidth;
};
