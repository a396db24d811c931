// The search worker: walks a folder tree on its own thread and reports each matching file to a
// window through the message layer.
#pragma once

#include "engine/index/ContentIndex.h"
#include "engine/report/Reporter.h"
#include "engine/report/SearchRequest.h"
#include "engine/walk/WalkProgress.h"
#include "platform/DirEnum.h"
#include "platform/Messages.h"
#include "platform/Thread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The readers a search uses unless told otherwise.
int DefaultReaderCount();

class TSearchThread final : public platform::TThread {
public:
    // sPathName is the folder as bytes (with or without a trailing "/"); sFileName is the name
    // fragment, or exactly "*.*" for every name; sTextToSearch may be empty.
    TSearchThread(bool bCreateSuspended, std::int32_t iParentHandle, std::int32_t iResultLimit,
                  std::int32_t iSearchTextFileLimit, std::string sPathName,
                  std::u16string sFileName, std::u16string sTextToSearch, bool bInDir,
                  bool bCaseSensitive, TSearchExtras extras = {});
    // The request's patterns are compiled already (CompilePatterns): its modes are not read here.
    TSearchThread(bool bCreateSuspended, std::int32_t iParentHandle, TSearchRequest request);
    ~TSearchThread() override;

    // Set by the window to stop the walk, and by the worker when its walk has ended.
    bool Completed() const { return fSearchCompleted.load(); }
    void SetCompleted(bool value) { fSearchCompleted.store(value); }

    // Results reported by the current run so far; all of them once it has posted its final
    // message.
    std::int32_t ResultCount() const { return fReporter.Count(); }
    // The folder the walk entered last (bytes), to show while the search runs.
    std::string CurrentFolder() const { return fProgress.Folder(); }
    // Whether the walk was stopped before it ended; meaningful once the run has posted its final
    // message. A stop that came once the walk was over stopped nothing.
    bool Stopped() const { return fStopped; }
    // What the current run could not open or read; complete once the run has posted its final
    // message.
    const TUnreadableLog& Unreadable() const { return fReporter.Log(); }
    // What the index did in the current run; complete once the run has posted its final message.
    const TIndexStats& IndexStats() const { return fIndexStats; }

protected:
    void Execute() override;

private:
    void SearchDirectory(const std::string& sPathName, platform::TFolderSet& entered);

    // Written before the worker starts, read by it.
    TSearchRequest fRequest;
    std::int32_t fParentHandle;
    platform::UINT WM_SEARCH_COMPLETED;
    platform::UINT WM_SEARCH_ERROR;
    std::atomic<bool> fSearchCompleted{false}; // written by the GUI thread (stop) and the worker
    // Filled by the walk, read by the owner after the final message.
    TReporter fReporter;
    TIndexStats fIndexStats;
    TWalkProgress fProgress;
    bool fStopped = false; // written by the worker before its final message
};

} // namespace engine
