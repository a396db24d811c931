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

namespace {

TSearchRequest DesignedRequest(std::int32_t iResultLimit, std::int32_t iSearchTextFileLimit,
                               std::string sPathName, std::u16string sFileName,
                               std::u16string sTextToSearch, bool bInDir, bool bCaseSensitive,
                               TSearchExtras extras) {
    TSearchRequest request;
    request.Folders.push_back(std::move(sPathName));
    request.Name = std::move(sFileName);
    request.Text = std::move(sTextToSearch);
    request.InDir = bInDir;
    request.CaseSensitive = bCaseSensitive;
    request.ResultLimit = iResultLimit;
    request.SizeLimit = iSearchTextFileLimit;
    request.Extras = std::move(extras);
    return request;
}

} // namespace

// The nine parameters every caller knows, and the extras bundled in one.
// NOLINTNEXTLINE(readability-function-size)
TSearchThread::TSearchThread(bool bCreateSuspended, std::int32_t iParentHandle,
                             std::int32_t iResultLimit, std::int32_t iSearchTextFileLimit,
                             std::string sPathName, std::u16string sFileName,
                             std::u16string sTextToSearch, bool bInDir, bool bCaseSensitive,
                             TSearchExtras extras)
    : TSearchThread(bCreateSuspended, iParentHandle,
                    DesignedRequest(iResultLimit, iSearchTextFileLimit, std::move(sPathName),
                                    std::move(sFileName), std::move(sTextToSearch), bInDir,
                                    bCaseSensitive, std::move(extras))) {}

TSearchThread::TSearchThread(bool bCreateSuspended, std::int32_t iParentHandle,
                             TSearchRequest request)
    : TThread(bCreateSuspended), fRequest(std::move(request)), fParentHandle(iParentHandle),
      fReporter(iParentHandle, SearchMessages().Result, fRequest.ResultLimit,
                fRequest.Extras.OnUnreadable,
                fRequest.Extras.ReportStatus ? SearchMessages().ResultStatus : 0) {
    WM_SEARCH_COMPLETED = SearchMessages().Completed;
    WM_SEARCH_ERROR = SearchMessages().Error;
    FreeOnTerminate = false;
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
        // Shared by the folders' walks, so that a folder inside another named one (or named
        // twice) is searched once, where it is first met.
        platform::TFolderSet entered;
        fIndexStats = {};
        // A stop ends the search, not only the folder it came in.
        for (std::size_t i = 0; i < fRequest.Folders.size() && (i == 0 || !fSearchCompleted.load());
             ++i) {
            SearchDirectory(fRequest.Folders[i], entered);
        }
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

namespace {

// What the index did across the folders of one search.
void AddIndexStats(TIndexStats& total, const TIndexStats& folder) {
    total.Used = total.Used || folder.Used;
    total.Skipped += folder.Skipped;
    total.Read += folder.Read;
    total.Unkept += folder.Unkept;
    for (auto [sum, part] :
         {std::pair{&total.Problem, &folder.Problem}, std::pair{&total.Trouble, &folder.Trouble}}) {
        if (sum->empty()) {
            *sum = *part;
        }
    }
}

} // namespace

void TSearchThread::SearchDirectory(const std::string& sPathName, platform::TFolderSet& entered) {
    const std::u16string& sFileName = fRequest.Name;
    const std::u16string& sTextToSearch = fRequest.Text;
    const bool bInDir = fRequest.InDir;
    const TSearchExtras& extras = fRequest.Extras;
    const int readers = extras.Readers > 0 ? extras.Readers : DefaultReaderCount();
    TIndexStats indexStats;
    std::unique_ptr<TContentIndex> index;
    if (extras.Index && !sTextToSearch.empty() && !extras.Documents) {
        // A text the index cannot narrow is searched as without it.
        if (std::optional<std::vector<std::uint32_t>> query =
                IndexQuery(sTextToSearch, extras.TextPattern.get())) {
            index = TContentIndex::Open(*extras.Index, sPathName, std::move(*query),
                                        indexStats.Problem);
            if (!index) {
                // The index could have served, but cannot be kept: the user is told.
                indexStats.Trouble = indexStats.Problem;
            }
        } else {
            indexStats.Problem = "the text gives no three units that every match holds";
        }
    }
    // The size limit is widened with its sign: a negative limit lets no file be read.
    std::unique_ptr<TSink> sink =
        MakeSink(fReporter, fSearchCompleted, sTextToSearch, fRequest.CaseSensitive,
                 static_cast<std::int64_t>(fRequest.SizeLimit), readers, extras.TextPattern,
                 index.get(), extras.Documents ? &*extras.Documents : nullptr);
    TWalkOptions options;
    options.NameFragment = sFileName;
    options.NamePattern = extras.NamePattern;
    options.InDir = bInDir;
    options.SkipFolders = extras.SkipFolders;
    options.ExcludePatterns = extras.ExcludePatterns;
    options.IgnoreFiles = extras.IgnoreFiles;
    options.Filter = extras.Filter;
    options.WantStatus = extras.ReportStatus;
    PlanReadAhead(options, readers, !sTextToSearch.empty(), index != nullptr);
    options.Progress = &fProgress;
    options.Entered = &entered;
    WalkFolders(sPathName, *sink, options, fSearchCompleted);
    if (index) {
        // The readers are gone before the index is written.
        sink.reset();
        // A stopped search keeps the stop prompt: what it learnt is let go.
        if (!fSearchCompleted.load()) {
            // Another named folder may have taken some of this one's subfolders.
            const bool wholeTree = fRequest.Folders.size() == 1 && sFileName == u"*.*" &&
                                   !extras.NamePattern && bInDir && extras.SkipFolders.empty() &&
                                   extras.ExcludePatterns.empty() && !extras.IgnoreFiles &&
                                   !extras.Filter.Active() && fReporter.Wanted();
            index->Save(wholeTree);
        }
        // After the saving, whose trouble it tells too.
        indexStats = index->Stats();
    }
    AddIndexStats(fIndexStats, indexStats);
}

} // namespace engine
