#include "engine/report/SearchThread.h"

#include "engine/flow/Sink.h"
#include "engine/report/SearchMessages.h"
#include "engine/walk/FolderReadAhead.h"
#include "engine/walk/FolderWalk.h"
#include "platform/DirEnum.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace engine {

// The nine parameters every caller knows, and the extras bundled in one.
// NOLINTNEXTLINE(readability-function-size)
TSearchThread::TSearchThread(bool bCreateSuspended, std::int32_t iParentHandle,
                             std::int32_t iResultLimit, std::int32_t iSearchTextFileLimit,
                             std::string sPathName, std::u16string sFileName,
                             std::u16string sTextToSearch, bool bInDir, bool bCaseSensitive,
                             TSearchExtras extras)
    : TThread(bCreateSuspended),
      fReporter(iParentHandle, SearchMessages().Result, iResultLimit, extras.OnUnreadable,
                extras.ReportStatus ? SearchMessages().ResultStatus : 0),
      fExtras(std::move(extras)) {
    WM_SEARCH_COMPLETED = SearchMessages().Completed;
    WM_SEARCH_ERROR = SearchMessages().Error;
    FreeOnTerminate = false;
    fParentHandle = iParentHandle;
    fSearchTextFileLimit = iSearchTextFileLimit;
    fPathName = std::move(sPathName);
    fFileName = std::move(sFileName);
    fTextToSearch = std::move(sTextToSearch);
    fInDir = bInDir;
    fCaseSensitive = bCaseSensitive;
    fSearchCompleted.store(false);
    AfterConstruction();
}

// Reads in flight keep the disk busy: on a cold cache the search gets faster up to about 16
// readers whatever the cores (bench/README.md), so there are 16, and 2 per core on larger
// machines. With a warm cache the cores are the limit: one reader per core is awake at first,
// and more wake only while reads wait for the disk. Readers with nothing to do sleep until the
// walk has files for them.
int DefaultReaderCount() {
    const int cores = platform::UsableCores();
    return std::clamp(2 * cores, 16, 64);
}

TSearchThread::~TSearchThread() {
    // Nobody is left to want the rest of the results: end the walk instead of finishing it.
    fSearchCompleted.store(true);
    StopAndJoin();
}

void TSearchThread::Execute() {
    if (Terminated()) {
        return;
    }
    // One descriptor stays open per level of folders being walked.
    platform::RaiseOpenFileLimit();
    bool failed = false;
    try {
        SearchDirectory(fSearchTextFileLimit, fPathName, fFileName, fTextToSearch, fInDir,
                        fCaseSensitive);
        fStopped = fSearchCompleted.load();
    } catch (...) {
        failed = true;
    }
    // Posted outside the try, so that a failure while posting the completion cannot be
    // followed by a second, contradicting notification.
    if (failed) {
        platform::PostMessage(fParentHandle, WM_SEARCH_ERROR, 0, 0);
    } else {
        platform::PostMessage(fParentHandle, WM_SEARCH_COMPLETED, 0, 0);
        fSearchCompleted.store(true);
    }
    WaitForTerminateRequest();
}

void TSearchThread::SearchDirectory(std::int32_t iSearchTextFileLimit, const std::string& sPathName,
                                    const std::u16string& sFileName,
                                    const std::u16string& sTextToSearch, bool bInDir,
                                    bool bCaseSensitive) {
    const int readers = fExtras.Readers > 0 ? fExtras.Readers : DefaultReaderCount();
    fIndexStats = {};
    std::unique_ptr<TContentIndex> index;
    if (fExtras.Index && !sTextToSearch.empty()) {
        // A text the index cannot narrow is searched as without it.
        if (std::optional<std::vector<std::uint32_t>> query =
                IndexQuery(sTextToSearch, fExtras.TextPattern.get())) {
            index = TContentIndex::Open(*fExtras.Index, sPathName, std::move(*query),
                                        fIndexStats.Problem);
            if (!index) {
                // The index could have served, but cannot be kept: the user is told.
                fIndexStats.Trouble = fIndexStats.Problem;
            }
        } else {
            fIndexStats.Problem = "the text gives no three units that every match holds";
        }
    }
    // The size limit is widened with its sign: a negative limit lets no file be read.
    std::unique_ptr<TSink> sink = MakeSink(
        fReporter, fSearchCompleted, sTextToSearch, bCaseSensitive,
        static_cast<std::int64_t>(iSearchTextFileLimit), readers, fExtras.TextPattern, index.get());
    TWalkOptions options;
    options.NameFragment = sFileName;
    options.NamePattern = fExtras.NamePattern;
    options.InDir = bInDir;
    options.SkipFolders = fExtras.SkipFolders;
    options.ExcludePatterns = fExtras.ExcludePatterns;
    options.IgnoreFiles = fExtras.IgnoreFiles;
    options.Filter = fExtras.Filter;
    options.WantStatus = fExtras.ReportStatus;
    PlanReadAhead(options, readers, !sTextToSearch.empty(), index != nullptr);
    options.Progress = &fProgress;
    WalkFolders(sPathName, *sink, options, fSearchCompleted);
    if (index) {
        // The readers are gone before the index is written.
        sink.reset();
        // A stopped search keeps the stop prompt: what it learnt is let go.
        if (!fSearchCompleted.load()) {
            const bool wholeTree = sFileName == u"*.*" && !fExtras.NamePattern && bInDir &&
                                   fExtras.SkipFolders.empty() && fExtras.ExcludePatterns.empty() &&
                                   !fExtras.IgnoreFiles && !fExtras.Filter.Active() &&
                                   fReporter.Wanted();
            index->Save(wholeTree);
        }
        // After the saving, whose trouble it tells too.
        fIndexStats = index->Stats();
    }
}

} // namespace engine
