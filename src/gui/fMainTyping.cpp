// Search as you type: an option on the Options page, off unless the user turns it on. A short
// pause after the name or the text is edited, a mode is chosen or a box is clicked starts the
// search anew, in place of the one running.
#include "gui/fMain.h"

#include "CommonConsts.h"
#include "engine/report/SearchMessages.h"
#include "gui/ActionBinding.h"
#include "gui/Application.h"
#include "gui/MessageBoxes.h"
#include "gui/PatternModes.h"
#include "gui/WindowSettings.h"

#include <QCheckBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

using namespace CommonConsts;

namespace {

// Long enough that a word typed at an even pace starts one search rather than one per letter,
// short enough to feel immediate.
constexpr int TypingPauseMs = 300;
// Room between the hidden-files box and this one, and the right end of the controls' room.
constexpr int Gap = 16;
constexpr int ControlsRight = 757;

} // namespace

void TMain::CreateSearchAsYouType() {
    cbSearchAsYouType = new QCheckBox(tr("Search as &you type"), tbOptions);
    cbSearchAsYouType->setObjectName(QStringLiteral("cbSearchAsYouType"));
    cbSearchAsYouType->setToolTip(tr("Searches a moment after you stop typing in the name or "
                                     "text field, choose a mode or click a box"));
    // Beside the hidden-files box, which is as wide as its caption.
    cbIncludeHidden->resize(cbIncludeHidden->sizeHint().width(), cbIncludeHidden->height());
    const int left = cbIncludeHidden->geometry().right() + Gap;
    cbSearchAsYouType->setGeometry(
        left, cbIncludeHidden->y(),
        std::max(cbSearchAsYouType->sizeHint().width(), ControlsRight - left),
        cbIncludeHidden->height());
    setTabOrder(cbIncludeHidden, cbSearchAsYouType);
    connect(cbSearchAsYouType, &QCheckBox::clicked, this, [this](bool on) {
        Guarded(cbSearchAsYouType, [on] { WriteSettings({{SearchAsYouTypeValue, on ? 1 : 0}}); });
    });

    fTypingPause = new QTimer(this);
    fTypingPause->setObjectName(QStringLiteral("tTypingPause"));
    fTypingPause->setSingleShot(true);
    fTypingPause->setInterval(TypingPauseMs);
    connect(fTypingPause, &QTimer::timeout, this,
            [this] { Guarded(this, [this] { SearchAfterTyping(); }); });
    // Only the user's own changes: a field or box set by the program starts nothing.
    const auto changed = [this] {
        if (cbSearchAsYouType->isChecked()) {
            fTypingPause->start();
        }
    };
    for (QLineEdit* edit : {eFileName, eText}) {
        connect(edit, &QLineEdit::textEdited, this, changed);
        connect(edit->completer(), qOverload<const QString&>(&QCompleter::activated), this,
                changed);
    }
    for (TPatternModeButton* mode : {fNameMode, fTextMode}) {
        connect(mode, &TPatternModeButton::ModeChanged, this, changed);
    }
    for (QCheckBox* box : {cbCaseSensitive, cbSub}) {
        connect(box, &QCheckBox::clicked, this, changed);
    }
}

void TMain::SearchAfterTyping() {
    if (!cbSearchAsYouType->isChecked()) {
        return;
    }
    DropRunningSearch();
    // Whatever the new search makes of the inputs, nothing of the last one stays in view.
    aClearSearchExecute();
    fStartedByTyping = true;
    aSearchExecute();
    if (!fSearchThread) {
        fStartedByTyping = false;
    }
}

// The worker is stopped and joined, so that it posts nothing more; what it posted that the window
// has not taken yet is dropped, each hit's atom released as its receiver must.
void TMain::DropRunningSearch() {
    if (!fSearchThread) {
        return;
    }
    StopAndReleaseWorker();
    std::deque<TQueuedMessage> stale;
    {
        const std::lock_guard lock(fQueueMutex);
        stale.swap(fQueue);
    }
    for (const TQueuedMessage& message : stale) {
        if (message.Msg == WM_SEARCH_RESULT) {
            static_cast<void>(engine::TakeResultPath(message.WParam));
        }
    }
    tNotificationTimer->stop();
    fProgressTimer->stop();
    lProgress->hide();
    BindButtonToAction(bSearch, aSearch);
    EnableSearchControls(true);
}

void TMain::Tell(QMessageBox::Icon icon, const QString& text) {
    if (fStartedByTyping) {
        // After what the status already says (the count of a finished search), on its one line.
        const QString said = StatusPanel1->text();
        const QString line = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        StatusPanel1->setText(said.isEmpty() ? line : said + QLatin1Char(' ') + line);
    } else {
        ShowMessageBox(this, icon, text);
    }
}
