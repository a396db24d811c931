/*
 * Runs a search from the press of the button to the final status line. aSearchExecute checks the
 * inputs, clears the last results, fills a request and hands it to a worker. The worker's messages
 * enter through ReceiveMessage into fQueue, an event starts the drain timer, and DrainMessages
 * passes them in short slices to SearchWindowProc, which gathers rows and ends in SearchCompleted
 * or SearchError. fQueue and fDrainPosted are shared between threads and may be touched only under
 * fQueueMutex. The worker object outlives its search, because the closing reports read their
 * figures from it.
 */
#include "gui/fMain.h"

#include "CommonConsts.h"
#include "engine/report/SearchMessages.h"
#include "engine/report/SearchThread.h"
#include "gui/ActionBinding.h"
#include "gui/Application.h"
#include "gui/IndexDialog.h"
#include "gui/MessageBoxes.h"
#include "gui/PatternModes.h"
#include "gui/SearchFilters.h"
#include "gui/TargetFolders.h"
#include "gui/WindowSettings.h"
#include "gui/hit/PluralCount.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <climits>

using namespace CommonConsts;

namespace {

// Registered at run time so that the number cannot clash with Qt's own events or another
// registered type.
const QEvent::Type SearchMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Bounds the work of one turn of the event loop so that input and painting get their turn while
// hits pour in; the queue is taken in small portions so that the bound holds.
constexpr qint64 SliceMs = 8;
// With 1000 messages waiting, the portions are 256, 256, 256 and 232, and the clock is looked at
// before each.
constexpr std::size_t MessagesPerTake = 256;

// The maximum must stay a multiple of the step, since the timer's handler starts over only when
// the bar stands exactly at the maximum.
constexpr int ProgressStep = 5;
constexpr int ProgressMax = 100;

} // namespace

// Copying all results is switched along with the actions for one hit, so it too needs a selection.
void TMain::EnableResultActions(bool value) {
    for (QAction* action : {aOpen, aOpenWith, aProperties, aCopyToClipboard,
                            aCopyResultsToClipboard, aOpenFileLocation}) {
        action->setEnabled(value);
    }
}

// Called with false when a search starts and with true when it ends. With search as you type on,
// false still leaves the name, the text and the two boxes open, while the target and the filter
// button are locked.
void TMain::EnableSearchControls(bool value) {
    aClearSearch->setEnabled(value);
    aSelectTarget->setEnabled(value);
    aAddTarget->setEnabled(value);
    aRecentFolders->setEnabled(value);
    eTargetDirectory->setEnabled(value);
    // Searching as the user types, the search follows the inputs, which stay open while it runs.
    const bool followsInputs = cbSearchAsYouType->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{eFileName, eText, cbCaseSensitive, cbSub}) {
        control->setEnabled(value || followsInputs);
    }
    aApplyOptions->setEnabled(value);
}

// Every check that can refuse the search comes before the clearing, so a refused start by button
// leaves the earlier results in the list. After the clearing the order matters again: what the
// preview and the closing reports need is kept in members before the request is moved to the
// worker.
void TMain::aSearchExecute() {
    // A search asked for now makes a pending one from typing needless.
    fTypingPause->stop();
    const QString target = eTargetDirectory->text();
    const QStringList folders = TargetFolders(target);
    // Emptiness is tested on its own because all_of holds for an empty list. One missing folder
    // among several refuses the whole search.
    if (folders.isEmpty() ||
        !std::all_of(folders.begin(), folders.end(),
                     [](const QString& folder) { return QFileInfo(folder).isDir(); })) {
        Tell(QMessageBox::Critical, tr("Please select a valid target directory"));
        return;
    }
    engine::TSearchRequest request;
    if (!TakePatterns(request)) {
        return;
    }
    // Read from the controls once, so that the choices checked, stored and applied are the same.
    const TFilterChoices filters = ChosenFilters();
    if (!CheckFilters(filters)) {
        return;
    }
    aClearSearchExecute();
    // Must follow the clearing, which resets it. The preview uses it to mark hits long after the
    // request is gone.
    fTextPattern = request.Extras.TextPattern;
    const QString name = eFileName->text();
    // A bracket counts as a wildcard here but does not raise the first hint below, as brackets are
    // common in plain file names.
    const bool holdsWildcard = name.contains(u'*') || name.contains(u'?') || name.contains(u'[');
    // Decided now, from the mode the search really uses, and shown only if nothing is found.
    // "*.cpp" taken as plain text gives MeantAsWildcards; "main" in wildcard mode gives
    // NoWildcard.
    fNameHint = TNameHint::None;
    if (!request.Extras.NamePattern && (name.contains(u'*') || name.contains(u'?'))) {
        fNameHint = TNameHint::MeantAsWildcards;
    } else if (request.Extras.NamePattern &&
               fNameMode->Mode() == static_cast<int>(engine::ENameMode::Wildcards) &&
               !holdsWildcard) {
        fNameHint = TNameHint::NoWildcard;
    }
    tNotificationTimer->start();
    ProgressBar->setValue(0);
    EnableSearchControls(false);
    fTextToSearch = eText->text();
    for (const QString& folder : folders) {
        // Converted to the bytes the file system uses, which need not be the same as the text
        // shown in the field.
        request.Folders.push_back(QFile::encodeName(folder).toStdString());
    }
    request.InDir = cbSub->isChecked();
    request.SizeLimit =
        TextFileSizeLimitBytes(ReadInteger(TextFileSizeLimitValue, DefaultTextFileSizeLimit));
    request.ResultLimit = ReadInteger(ResultCountLimitValue, DefaultResultCountLimit);
    engine::TSearchExtras& extras = request.Extras;
    extras.SkipFolders = SkipFolderNames(
        QString::fromStdString(ReadStringIfPresent(SkipFoldersValue).value_or(std::string())));
    // Remembered once the settings the search needs have been read, so that a start that fails
    // on a damaged setting stores nothing. Typing passes through every prefix of a word, which
    // would push the user's real entries out of the lists.
    if (!fStartedByTyping) {
        RememberSearch(target);
        RememberPatternModes();
    }
    StoreFilters(filters);
    // The current time is taken once, so the filter is built against a single moment however long
    // the search runs.
    extras.Filter = filters.Filter(QDateTime::currentDateTime());
    extras.ReportStatus = StatusColumnShown();
    // What this search was told, kept because the user may show a column while it runs; FlushRows
    // then fills in what the hits lack.
    fStatusReported = extras.ReportStatus;
    // Kept for the closing report, since the choice can change before the search ends.
    fIndexInUse = TIndexDialog::IndexChosen();
    if (fIndexInUse) {
        extras.Index = engine::TIndexSettings{};
        extras.Index->Budget = TIndexDialog::StoredBudget();
    }
    // The last worker has reported completion and been told to end: release it now.
    StopAndReleaseWorker();
    // The request is moved away here and must not be read afterwards.
    fSearchThread = std::make_unique<engine::TSearchThread>(false, fHandle, std::move(request));
    // One button serves both actions: it stops the search from here on, until SearchCompleted or
    // DropRunningSearch turns it back.
    BindButtonToAction(bSearch, aStopSearch);
    ShowProgress();
    lProgress->show();
    fProgressTimer->start();
}

// Only asks the worker to end. The button, the controls and the timers are put back by
// SearchCompleted when the worker's last message arrives. The typing pause is stopped too, or a
// new search could start just after the user stopped this one.
void TMain::aStopSearchExecute() {
    fTypingPause->stop();
    if (fSearchThread) {
        fSearchThread->SetCompleted(true);
    }
}

// Resets what is on view but neither the worker nor fQueue: hits of a search still running would
// be added to the emptied list. That is why the action is disabled during a search and why
// SearchAfterTyping drops the running one first.
void TMain::aClearSearchExecute() {
    fDescending = false;
    fSortedColumn = 0;
    Results->SetSortNone();
    lvResults->header()->setSortIndicatorShown(false);
    fTextToSearch.clear();
    // A status still waiting for its hit would otherwise be given to the first hit of the next
    // search.
    fNextStatus.reset();
    fTextPattern.reset();
    Results->Clear();
    rePreview->clear();
    EnableResultActions(false);
    ProgressBar->setValue(0);
    StatusPanel1->clear();
    StatusPanel1->setToolTip(QString());
    lUnreadable->hide();
    lUnreadable->clear();
    lStopped->hide();
}

// The dots go round in four steps. After the clearing the first tick shows one dot, then two, then
// three, and the fourth shows the bare phrase.
void TMain::tNotificationTimerTimer() {
    const QString phrase = tr("Searching, please wait");
    QString text = StatusPanel1->text();
    if (!text.contains(phrase)) {
        text = phrase;
    }
    text = text.size() == phrase.size() + 3 ? phrase : text + QLatin1Char('.');
    StatusPanel1->setText(text);
    // The bar shows only that work goes on, not how much is done: from 0 it reaches 100 in 20
    // ticks, and the next tick sets it back to 0.
    ProgressBar->setValue(
        ProgressBar->value() == ProgressMax ? 0 : ProgressBar->value() + ProgressStep);
}

// Beside the designed text, which says only that the search goes on: read from the worker a few
// times a second rather than told by it for every folder.
void TMain::ShowProgress() {
    if (!fSearchThread) {
        return;
    }
    // Asked of the worker and not of the list, as hits may still be waiting in the queue.
    const int found = fSearchThread->ResultCount();
    lProgress->setText(tr("%n found", nullptr, found));
    const QString folder =
        QFile::decodeName(QByteArray::fromStdString(fSearchThread->CurrentFolder()));
    lProgress->setToolTip(folder.isEmpty() ? QString() : tr("Searching in %1").arg(folder));
}

// May be called from the worker's thread: the lock guards the queue, and postEvent is thread-safe
// and takes ownership of the event. One event stands for any number of messages, so a flood of
// hits does not flood the event loop.
void TMain::ReceiveMessage(platform::UINT Msg, platform::WPARAM WParam, platform::LPARAM LParam) {
    const std::lock_guard lock(fQueueMutex);
    fQueue.push_back({Msg, WParam, LParam});
    if (!fDrainPosted) {
        fDrainPosted = true;
        QCoreApplication::postEvent(this, new QEvent(SearchMessageEvent));
    }
}

bool TMain::event(QEvent* e) {
    if (e->type() == SearchMessageEvent) {
        // Nothing is drained here, only the timer started. One that is already running is left
        // alone, since starting it again would put off its timeout.
        if (!fDrainTimer->isActive()) {
            fDrainTimer->start();
        }
        return true;
    }
    switch (e->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
    case QEvent::WindowStateChange:
        CenterFrameWhenKnown();
        break;
    default:
        break;
    }
    return QMainWindow::event(e);
}

// Takes messages until the queue is empty or the slice is used up. Rows from all portions collect
// in one batch, so the list is normally extended once per turn rather than once per hit.
void TMain::DrainMessages() {
    QElapsedTimer slice;
    slice.start();
    std::vector<TResultRow> batch;
    bool more = true;
    while (more && slice.elapsed() < SliceMs) {
        std::vector<TQueuedMessage> messages;
        {
            // Held only while a portion is copied out, so the worker can go on posting while the
            // rows are built.
            const std::lock_guard lock(fQueueMutex);
            const std::size_t count = std::min(fQueue.size(), MessagesPerTake);
            messages.assign(fQueue.begin(), fQueue.begin() + static_cast<std::ptrdiff_t>(count));
            fQueue.erase(fQueue.begin(), fQueue.begin() + static_cast<std::ptrdiff_t>(count));
            more = !fQueue.empty();
            if (!more) {
                // Cleared under the same lock that found the queue empty: a message added later
                // sees false and posts a new event, so none is left lying. While messages remain
                // the flag stays true, and the timer started at the end carries on.
                fDrainPosted = false;
            }
        }
        for (const TQueuedMessage& message : messages) {
            SearchWindowProc(message, batch);
        }
    }
    FlushRows(batch);
    if (more) {
        fDrainTimer->start();
    }
}

// A hit's status comes in a message of its own just before the hit, and is held in fNextStatus
// until then.
void TMain::SearchWindowProc(const TQueuedMessage& Message, std::vector<TResultRow>& batch) {
    if (Message.Msg == WM_SEARCH_COMPLETED) {
        // The last rows must be in the list first, because SearchCompleted takes its count from
        // there.
        FlushRows(batch);
        SearchCompleted();
    } else if (Message.Msg == WM_SEARCH_RESULT) {
        // Taking the path also releases the atom that carries it, so this has to be done once for
        // every result message, even one that yields no row.
        const std::optional<std::string> path = engine::TakeResultPath(Message.WParam);
        // A result without a readable path yields no row.
        if (path) {
            batch.push_back(TResultRow::FromPath(QByteArray::fromStdString(*path)));
            if (fNextStatus) {
                const auto size = static_cast<std::int64_t>(fNextStatus->WParam);
                const std::int64_t ms = fNextStatus->LParam;
                // Read back as a signed number, in which any negative value, such as -1, means
                // that the size is not known.
                batch.back().Size = size < 0 ? TResultRow::UnknownSize : size;
                batch.back().ModifiedMs =
                    ms == engine::TFileStatus::UnknownTime ? TResultRow::UnknownTime : ms;
            }
        }
        // Done even when the hit gave no row, so that its status does not pass to the next one.
        fNextStatus.reset();
    } else if (Message.Msg == WM_SEARCH_RESULT_STATUS) {
        fNextStatus = Message;
    } else if (Message.Msg == WM_SEARCH_ERROR) {
        FlushRows(batch);
        SearchError();
    }
}

void TMain::FlushRows(std::vector<TResultRow>& batch) {
    // A column shown after the search began: its hits arrive without their status.
    if (!fStatusReported && StatusColumnShown()) {
        for (TResultRow& row : batch) {
            // Only rows with neither size nor time are looked up; what the worker did report is
            // kept.
            if (row.Size == TResultRow::UnknownSize && row.ModifiedMs == TResultRow::UnknownTime) {
                row.TakeStatus();
            }
        }
    }
    Results->AppendRows(std::move(batch));
    // A moved-from vector has no guaranteed content, and the caller goes on filling this one.
    batch.clear();
}

// The count is written to the status line first, since the index report, and Tell after a typed
// search, append to what stands there.
void TMain::SearchCompleted() {
    tNotificationTimer->stop();
    fProgressTimer->stop();
    lProgress->hide();
    ShowActiveFilters();
    // A stopped search may have missed files: its bar is left where it stood, not full.
    const bool stopped = fSearchThread && fSearchThread->Stopped();
    if (!stopped) {
        ProgressBar->setValue(ProgressMax);
    }
    lStopped->setText(tr("Stopped before the end"));
    lStopped->setToolTip(tr("The search was stopped: files it had not reached yet are not "
                            "listed."));
    lStopped->setVisible(stopped);
    const int count = Results->rowCount();
    StatusPanel1->setText(tr("Found %n file(s).", nullptr, count));
    if (count == 0 && fNameHint == TNameHint::MeantAsWildcards) {
        StatusPanel1->setText(tr("Found 0 file(s). * and ? match only themselves here: choose "
                                 "Wildcards in the name field's menu to use them as wildcards."));
    } else if (count == 0 && fNameHint == TNameHint::NoWildcard) {
        StatusPanel1->setText(tr("Found 0 file(s). Without * or ? a wildcard pattern matches only "
                                 "the whole name: write *%1* to find names that contain it.")
                                  .arg(eFileName->text()));
    }
    ShowIndexOutcome();
    ShowUnreadable();
    const std::int32_t limit = ReadInteger(ResultCountLimitValue, DefaultResultCountLimit);
    if (limit == count) {
        Tell(QMessageBox::Warning,
             tr("The search returned more than %n results. Only the first %n will be "
                "displayed.",
                nullptr, limit) +
                 QLatin1Char('\n') +
                 tr("Use the file name/extension or text to find fields to narrow "
                    "results."));
    }
    if (fSearchThread) {
        // The object is kept after this, so its figures stay readable until the next start
        // releases it.
        fSearchThread->Terminate();
    }
    BindButtonToAction(bSearch, aSearch);
    EnableSearchControls(true);
    // Comes last, because Tell above reads it to choose between the status line and a box.
    fStartedByTyping = false;
}

// Only when the user keeps an index: a search without it ends with the designed text.
void TMain::ShowIndexOutcome() {
    if (!fIndexInUse || !fSearchThread) {
        return;
    }
    const engine::TIndexStats& stats = fSearchThread->IndexStats();
    // The status text stays as designed; what went wrong with the index is one hover away.
    QStringList tips;
    // Trouble is reported whether or not the index was used, so it goes to the tooltip and leaves
    // the choice below alone.
    if (!stats.Trouble.empty()) {
        tips << tr("The index: %1").arg(QString::fromStdString(stats.Trouble));
    }
    // tr takes an int as its count, so the 64-bit figures are capped: 3,000,000,000 would be shown
    // as 2,147,483,647.
    if (stats.Used) {
        QString text = StatusPanel1->text() + QLatin1Char(' ') +
                       tr("%n passed over unread through the index.", nullptr,
                          static_cast<int>(std::min<std::int64_t>(stats.Skipped, INT_MAX)));
        // Files the budget has no room for are read by every search: the user may want a larger
        // one.
        if (stats.Unkept > 0) {
            const int unkept = static_cast<int>(std::min<std::int64_t>(stats.Unkept, INT_MAX));
            text += QLatin1Char(' ') + tr("The index is full: %n not kept.", nullptr, unkept);
            tips << tr("The index's size budget has no room for the records of %n file(s), so "
                       "every search reads them. A larger budget (Info > Content Index…) keeps "
                       "them.",
                       nullptr, unkept);
        }
        StatusPanel1->setText(text);
    } else if (!stats.Problem.empty()) {
        StatusPanel1->setText(
            StatusPanel1->text() + QLatin1Char(' ') +
            tr("The index was not used: %1").arg(QString::fromStdString(stats.Problem)));
    }
    if (!tips.isEmpty()) {
        StatusPanel1->setToolTip(tips.join(QLatin1Char('\n')));
    }
}

// With nothing unreadable the label stays hidden, as the clearing at the start left it.
void TMain::ShowUnreadable() {
    if (!fSearchThread || fSearchThread->Unreadable().Count() == 0) {
        return;
    }
    const engine::TUnreadableLog& log = fSearchThread->Unreadable();
    const std::int64_t count = log.Count();
    lUnreadable->setText(tr("%n could not be read", nullptr, PluralCount(count)));
    QStringList lines;
    for (const engine::TUnreadable& entry : log.First()) {
        lines << QStringLiteral("%1: %2").arg(
            QFile::decodeName(QByteArray::fromStdString(entry.Path)),
            QString::fromStdString(entry.Reason));
    }
    // The log may list fewer entries than it counted. With 120 counted and 20 listed, the last
    // line says that there are 100 more.
    if (const auto shown = static_cast<std::int64_t>(lines.size()); count > shown) {
        lines << tr("and %n more", nullptr, PluralCount(count - shown));
    }
    lUnreadable->setToolTip(lines.join(QLatin1Char('\n')));
    lUnreadable->show();
}

// Uses a box directly and not Tell, so that the user sees the reason even when typing started the
// search. Terminate follows once the box has been shown.
void TMain::SearchError() {
    if (!BeginFatalEnd()) {
        return;
    }
    ShowMessageBox(this, QMessageBox::Critical,
                   tr("The application encountered an error during execution and will now "
                      "close."));
    TApplication::Instance()->Terminate();
}
