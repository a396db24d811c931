// Draws a file's preview into the preview pane, reading the file off the window's thread.
#pragma once

#include "engine/match/Pattern.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextCursor>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QTextEdit;

class TPreviewDrawer : public QObject {
    Q_OBJECT

public:
    // Draws into pane, and is destroyed with it (a child of the pane).
    explicit TPreviewDrawer(QTextEdit* pane);
    // Cancels a reading under way and waits for it, which takes at most one chunk.
    ~TPreviewDrawer() override;

    // Clears the pane and draws the path. readHitLimit is asked once, after the path is drawn,
    // also when there is no text: its failure leaves the pane holding the path and two empty
    // lines. With an empty text only those are drawn and the file is not read. Otherwise the file
    // is read on the drawer's own thread and the window goes on; once it is read, the matching
    // lines with their labels and the summary are drawn, unless another Draw has come since
    // (it cancels this one's reading) or the pane has been changed meanwhile (cleared by a new
    // search, say). onLimitExceeded runs (to warn the user, with the limit) when a match beyond
    // the hit limit was met, while the pane already holds the hits and before the summary is
    // inserted. A file that cannot be read shows the path, an empty line and the reason instead
    // of hits.
    // pattern: the text compiled in a mode other than Contains, or null; its matches are marked.
    // readContext, asked after readHitLimit when there is a text, gives the lines of context:
    // with more than 0 each shown line is numbered as grep numbers it, the lines around the hits
    // in a quieter colour, with a separator between runs that are apart.
    void Draw(const QByteArray& path, const QString& text, bool caseSensitive,
              const std::function<int()>& readHitLimit,
              std::function<void(int iHitLimit)> onLimitExceeded,
              const std::function<int()>& readContext = {},
              std::shared_ptr<const engine::TTextPattern> pattern = nullptr);

    // True while a reading runs whose result is still to be drawn.
    bool Busy() const { return fShown != 0; }

    // The hits drawn in the pane as it is now: how many, which is marked (1-based, 0 for none).
    int HitCount() const;
    int CurrentHit() const { return HitCount() > 0 ? fCurrentHit + 1 : 0; }
    // Marks the next (step 1) or previous (-1) hit, from the last one round to the first and
    // back, and scrolls it into view. Nothing happens without hits.
    void MoveToHit(int step);
    // The file's line shown in the pane's block (0 for a block that shows none), and the file.
    int LineAt(int blockNumber) const;
    const QByteArray& Path() const { return fPath; }

protected:
    void customEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TJob;
    struct TBuilt;

    void Run();
    void Finish(TBuilt& built);
    // Gives the marks and the lines around the hits the colours of the pane's palette of now.
    void Recolour();
    // Shades the current hit's line; the cursor at its start.
    QTextCursor MarkCurrentHit();

    QTextEdit* fPane;
    QByteArray fPath; // the file of the last Draw
    // Counts every change of the pane's text, so that a result that comes after the pane was
    // changed by someone else is left out.
    std::uint64_t fChanges = 0;
    // The job whose result is awaited (0 for none), and the pane's changes when it was asked.
    std::uint64_t fShown = 0;
    std::uint64_t fChangesAtDraw = 0;
    std::uint64_t fLastJob = 0;
    QString fText;
    bool fCaseSensitive = false;
    std::shared_ptr<const engine::TTextPattern> fPattern;
    int fHitLimit = 0;
    std::function<void(int)> fOnLimitExceeded;
    // What the last drawing put in the pane, valid while the pane has not changed since
    // (fChanges == fChangesDrawn): per block from the first after the summary's empty line, the
    // file's line it shows (0 for none), and which of them are hits.
    std::vector<int> fBlockLines;
    std::vector<int> fHitBlocks;
    std::uint64_t fChangesDrawn = 0;
    int fCurrentHit = -1;
    bool fRecolourDue = false; // a Recolour is queued
    bool fRecolouring = false; // the pane's changes are Recolour's own

    std::mutex fMutex;
    std::condition_variable fWake;
    std::shared_ptr<TJob> fNext;    // guarded by fMutex: written by the window, taken by Run
    std::shared_ptr<TJob> fRunning; // guarded by fMutex: written by Run, cancelled by the window
    std::unique_ptr<TBuilt> fBuilt; // guarded by fMutex: written by Run, taken by the window
    bool fQuit = false;             // guarded by fMutex
    std::thread fThread;            // started by the first reading
};
