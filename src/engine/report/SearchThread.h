// The search worker: walks a folder tree on its own thread and reports each matching file to a
// window through the message layer.
#pragma once

#include "engine/index/ContentIndex.h"
#include "engine/match/Pattern.h"
#include "engine/report/Reporter.h"
#include "engine/walk/WalkProgress.h"
#include "platform/Messages.h"
#include "platform/Thread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// What a search may do beyond the designed walk; left empty, the walk is exactly the designed
// one.
struct TSearchExtras {
    // Subfolders whose name (bytes) equals one of these are not entered. The start folder is
    // always searched: the user named it.
    std::vector<std::string> SkipFolders;
    // Patterns of files and folders left out, each a line of a .gitignore at the top of the
    // folder; and whether .ignore and .gitignore files are honoured (engine/walk/FolderRules.h).
    std::vector<std::string> ExcludePatterns;
    bool IgnoreFiles = false;
    // Called on the worker's thread for each file or folder the walk could not open or read,
    // with its path and the system's reason, in the order they were met.
    std::function<void(const TUnreadable&)> OnUnreadable;
    // How many readers test file contents at once: 1 tests each file on the worker's own
    // thread, and lists no folder ahead of the walk either, so that nothing runs beside the
    // worker; 0 or less takes DefaultReaderCount(). What is reported is the same for any count.
    int Readers = 0;
    // The name and the text in a mode other than Contains, compiled by the caller so that a bad
    // pattern is told before the search starts; null for Contains. A name pattern stands for the
    // name fragment, which is then not "*.*".
    std::shared_ptr<const TNamePattern> NamePattern;
    std::shared_ptr<const TTextPattern> TextPattern;
    // Files left out before any is read: by size, by time, or by a hidden name.
    TFileFilter Filter;
    // Whether each hit is preceded by SEARCH_RESULT_STATUS with its size and time.
    bool ReportStatus = false;
    // When set, a text search keeps an index of the folder's contents there and passes over the
    // files it proves cannot hold the text (engine/index/ContentIndex.h); what is reported is the
    // same.
    std::optional<TIndexSettings> Index;
};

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
    void SearchDirectory(std::int32_t iSearchTextFileLimit, const std::string& sPathName,
                         const std::u16string& sFileName, const std::u16string& sTextToSearch,
                         bool bInDir, bool bCaseSensitive);

    std::string fPathName;
    std::u16string fFileName;
    std::u16string fTextToSearch;
    bool fInDir;
    bool fCaseSensitive;
    std::int32_t fParentHandle;
    platform::UINT WM_SEARCH_COMPLETED;
    platform::UINT WM_SEARCH_ERROR;
    std::atomic<bool> fSearchCompleted{false}; // written by the GUI thread (stop) and the worker
    std::int32_t fSearchTextFileLimit;
    // Filled by the walk, read by the owner after the final message.
    TReporter fReporter;
    TSearchExtras fExtras;
    TIndexStats fIndexStats;
    TWalkProgress fProgress;
    bool fStopped = false; // written by the worker before its final message
};

} // namespace engine
