// Lists folders ahead of the walk on threads of its own. The walk lists one folder at a time, so
// on a cold cache it waits for the disk once per folder; listing the folders it is about to enter
// on several threads keeps several reads in flight, and the walk then finds them in memory.
//
// Only the kernel's caches carry anything from here to the walk: the walk still opens and lists
// every folder itself, so what a search reports, and in which order, cannot depend on what was
// read ahead, nor on how far the reading got.
#pragma once

#include "engine/flow/WakePolicy.h"
#include "engine/walk/FolderWalk.h"
#include "platform/DirEnum.h"
#include "platform/WaitClock.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace engine {

// Sets how a search's walk reads folders ahead (options' FolderReaders, ReadAheadOnceWaiting and
// StatAhead): readers, the search's reader threads; readsFiles, whether it reads the files'
// contents; indexed, whether a content index passes most of them over.
void PlanReadAhead(TWalkOptions& options, int readers, bool readsFiles, bool indexed);

class TFolderReadAhead {
public:
    // Starts reading at start (the walk's start folder, as the walk opens it), entering the
    // folders the walk enters (TWalkOptions::Enters), with the start folder's rules as the walk
    // has them. awake threads read at first; more join, up to options.FolderReaders, as
    // TWakePolicy allows. options must outlive the reading. entered: folders the walk has
    // entered already, which the reading may list again to catch up with it.
    TFolderReadAhead(const std::string& start, const TWalkOptions& options,
                     std::shared_ptr<const TFolderRules> rules, std::uint64_t awake,
                     std::uint64_t entered);
    // Ends the reading at the next listing call and waits for the threads: nothing is read
    // once the walk has gone.
    ~TFolderReadAhead();
    TFolderReadAhead(const TFolderReadAhead&) = delete;
    TFolderReadAhead& operator=(const TFolderReadAhead&) = delete;

    // The walk has entered one more folder, so the reading may go one folder further.
    void Entered();

private:
    void ReaderLoop();
    void AddThread();
    // A file to take the status of: its inode, and its name in the folder's names.
    struct TFile {
        std::uint64_t Inode;
        std::size_t Name;
    };
    // A folder to read, with the rules in effect in the folder it is listed in (for the start
    // folder, its own).
    struct TPending {
        std::string Path;
        std::shared_ptr<const TFolderRules> Rules;
    };
    bool List(const TPending& folder, platform::TDirEnum& dir, std::vector<TPending>& subfolders,
              std::vector<TFile>& files, std::string& names);

    const TWalkOptions& fOptions;
    const std::size_t fStartLength; // of the start folder's prefix in the paths read

    std::mutex fMutex;
    std::condition_variable fChanged;
    TWakePolicy fPolicy;               // guarded: how many threads may read
    std::vector<std::thread> fThreads; // guarded until fQuit is set
    std::vector<TPending> fPending;    // guarded: folders to read, the next one last
    platform::TFolderSet fSeen;        // guarded: folders read or being read
    std::uint64_t fTaken = 0;          // guarded: folders taken for reading
    std::uint64_t fEntered = 0;        // guarded: folders the walk has entered
    int fBusy = 0;                     // guarded: threads reading a folder
    int fBehind = 0;                   // guarded: threads waiting for the walk to catch up
    std::atomic<bool> fQuit{false};    // set under the lock, read between listing calls
};

// The reading ahead as one walk drives it: started with the walk, or, when options ask, once the
// walk's own folders are seen to wait for the disk.
class TWalkReadAhead {
public:
    // start: the walk's start folder, rules: its rules. options must outlive the walk.
    TWalkReadAhead(const std::string& start, const TWalkOptions& options,
                   std::shared_ptr<const TFolderRules> rules);

    // Whether the walk is to time the opening of the folder it is about to open, and then tell
    // Opened. Asked once for every folder the walk opens.
    bool Timing();
    // The timed opening is done; clock was started before it.
    void Opened(const platform::TWaitClock& clock);
    // The walk has entered one more folder.
    void Entered();
    // The walk has ended: so has the reading, whose threads are gone.
    void End() { fReading.reset(); }

private:
    void Start(std::uint64_t awake);

    const std::string fStart;
    const TWalkOptions& fOptions;
    const std::shared_ptr<const TFolderRules> fRules;
    const bool fWaitsForDisk; // starts only once the walk waits
    std::optional<TFolderReadAhead> fReading;
    std::uint64_t fOpened = 0;  // folders the walk opened, while the reading waits to start
    std::uint64_t fEntered = 0; // folders the walk entered
    TWakePolicy::TStreak fStreak;
};

} // namespace engine
