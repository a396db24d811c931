#include "engine/walk/FolderReadAhead.h"

#include "platform/DirEnum.h"
#include "platform/WaitClock.h"

#include <algorithm>
#include <exception>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>

namespace engine {

namespace {

// How many folders the reading may be ahead of the walk. Enough that the walk does not catch up
// while the threads wait for the disk; few enough that a search stopped early has not read much
// more than it needed.
constexpr std::uint64_t kAhead = 1024;

// The most threads listing folders ahead of the walk: on a cold cache more listings in flight
// help up to about eight (bench/engine/README.md). With a warm cache one thread suffices and no
// more are woken.
constexpr int kFolderReaders = 8;

// While the reading waits for the walk to wait, one folder opening in this many is timed: a
// thread's clock costs a system call.
constexpr std::uint64_t kTimedEvery = 4;

} // namespace

void PlanReadAhead(TWalkOptions& options, int readers, bool readsFiles, bool indexed) {
    // A text search reads the files, which keeps the disk busy enough, unless the index passes
    // most of them over: then the folders are what the search waits for, once it does wait.
    // Until then its folders, in memory, would only be listed a second time.
    options.FolderReaders = readers == 1 || (readsFiles && !indexed) ? 0 : kFolderReaders;
    options.ReadAheadOnceWaiting = readsFiles;
    // The index takes every file's status.
    options.StatAhead = indexed;
}

TWalkReadAhead::TWalkReadAhead(const std::string& start, const TWalkOptions& options,
                               std::shared_ptr<const TFolderRules> rules)
    : fStart(start), fOptions(options), fRules(std::move(rules)),
      fWaitsForDisk(options.InDir && options.FolderReaders > 0 && options.ReadAheadOnceWaiting) {
    if (options.InDir && options.FolderReaders > 0 && !options.ReadAheadOnceWaiting) {
        // One thread keeps up with the walk while the folders are in memory, and more would
        // only take the processor from it; while listings wait for the disk, more threads keep
        // more reads in flight.
        Start(1);
    }
}

bool TWalkReadAhead::Timing() {
    return fWaitsForDisk && !fReading && ++fOpened % kTimedEvery == 0;
}

void TWalkReadAhead::Opened(const platform::TWaitClock& clock) {
    // Opening a folder and reading its listing wait for the disk. A reading started so starts
    // with half of its threads: the disk is known to be the limit.
    if (fStreak.Ended(TWakePolicy::Waited(clock, 1))) {
        Start(static_cast<std::uint64_t>(std::max(fOptions.FolderReaders / 2, 1)));
    }
}

void TWalkReadAhead::Entered() {
    ++fEntered;
    if (fReading) {
        fReading->Entered();
    }
}

void TWalkReadAhead::Start(std::uint64_t awake) {
    fReading.emplace(fStart, fOptions, fRules, awake, fEntered);
}

TFolderReadAhead::TFolderReadAhead(const std::string& start, const TWalkOptions& options,
                                   std::shared_ptr<const TFolderRules> rules, std::uint64_t awake,
                                   std::uint64_t entered)
    : fOptions(options),
      fStartLength(start.empty() || start.back() != '/' ? start.size() + 1 : start.size()),
      fPolicy(awake, static_cast<std::uint64_t>(std::max(options.FolderReaders, 0))),
      fEntered(entered) {
    fPending.push_back({start, std::move(rules)});
    fThreads.reserve(static_cast<std::size_t>(std::max(options.FolderReaders, 0)));
    std::lock_guard lock(fMutex);
    while (fThreads.size() < fPolicy.Awake() && fThreads.size() < fThreads.capacity()) {
        const std::size_t before = fThreads.size();
        AddThread();
        if (fThreads.size() == before) {
            break;
        }
    }
}

TFolderReadAhead::~TFolderReadAhead() {
    {
        std::lock_guard lock(fMutex);
        fQuit.store(true, std::memory_order_relaxed);
    }
    fChanged.notify_all();
    // No thread is added once fQuit is set.
    for (std::thread& thread : fThreads) {
        thread.join();
    }
}

// Called with the lock held.
void TFolderReadAhead::AddThread() {
    if (fThreads.size() >= fPolicy.Awake() || fQuit.load(std::memory_order_relaxed)) {
        return;
    }
    try {
        fThreads.emplace_back(&TFolderReadAhead::ReaderLoop, this);
    } catch (const std::exception&) {
        // No thread could start, for want of resources or memory: no more threads read ahead,
        // and the walk lists every folder itself anyway.
        fPolicy.Cap(fThreads.size());
    }
}

void TFolderReadAhead::Entered() {
    bool wake = false;
    {
        std::lock_guard lock(fMutex);
        ++fEntered;
        // Only a thread held back by the walk can go on now, and only one folder further.
        wake = fBehind > 0 && !fPending.empty() && fTaken < fEntered + kAhead;
    }
    if (wake) {
        fChanged.notify_one();
    }
}

void TFolderReadAhead::ReaderLoop() {
    platform::TDirEnum dir; // its listing buffer serves every folder this thread reads
    std::vector<TPending> subfolders;
    std::vector<TFile> files;
    std::string names;
    TWakePolicy::TStreak streak;
    std::unique_lock lock(fMutex);
    for (;;) {
        while (!fQuit.load(std::memory_order_relaxed) && (!fPending.empty() || fBusy > 0) &&
               (fPending.empty() || fTaken >= fEntered + kAhead)) {
            // Waits for the busy threads to find folders, or, with folders found, for the walk
            // to come nearer (Entered then wakes one thread).
            const int behind = fPending.empty() ? 0 : 1;
            fBehind += behind;
            fChanged.wait(lock);
            fBehind -= behind;
        }
        if (fQuit.load(std::memory_order_relaxed) || fPending.empty()) {
            // Nothing left to read, and no thread that could find more.
            fChanged.notify_all();
            return;
        }
        const TPending folder = std::move(fPending.back());
        fPending.pop_back();
        ++fTaken;
        ++fBusy;
        lock.unlock();
        subfolders.clear();
        bool waited = false;
        try {
            waited = List(folder, dir, subfolders, files, names);
        } catch (const std::bad_alloc&) {
            // The subfolders collected so far are read ahead.
        }
        lock.lock();
        --fBusy;
        try {
            // The walk enters a folder's subfolders in listing order: the first is read next.
            fPending.insert(fPending.end(), std::make_move_iterator(subfolders.rbegin()),
                            std::make_move_iterator(subfolders.rend()));
        } catch (const std::bad_alloc&) {
            // These folders are not read ahead; the walk lists them itself.
        }
        if (!fPending.empty() && fPolicy.TurnEnded(streak, waited)) {
            AddThread();
        }
        if (!subfolders.empty() || fBusy == 0) {
            fChanged.notify_all();
        }
    }
}

// Reads one folder to its end, as the walk will, and collects the subfolders to read next. What
// cannot be opened or read is left to the walk, which tells the user. Answers whether the
// listing waited (for the disk, mostly) instead of running.
bool TFolderReadAhead::List(const TPending& folder, platform::TDirEnum& dir,
                            std::vector<TPending>& subfolders, std::vector<TFile>& files,
                            std::string& names) {
    const std::string& path = folder.Path;
    const platform::TWaitClock clock;
    if (dir.Open(AT_FDCWD, path.c_str()) != 0) {
        return TWakePolicy::Waited(clock, 1);
    }
    bool first = false;
    {
        std::lock_guard lock(fMutex);
        first = fSeen.insert(dir.Id()).second;
    }
    // Every entry, as the walk's passes see them; a link is followed, as the walk follows it,
    // and its target is then in memory too.
    files.clear();
    names.clear();
    // The folder's own rules, as the walk reads them; its path from the start folder, as the
    // walk's rules take the paths of its entries.
    std::string entry = path.back() == '/' ? path : path + '/';
    const std::size_t prefixLength = entry.size();
    const std::shared_ptr<const TFolderRules> rules =
        first && prefixLength > fStartLength
            ? TFolderRules::ForSubfolder(folder.Rules, dir.Fd(),
                                         std::string_view(entry).substr(fStartLength))
            : folder.Rules;
    while (first && !fQuit.load(std::memory_order_relaxed) &&
           dir.FindNext(platform::faEveryEntry)) {
        entry.resize(prefixLength);
        entry.append(dir.Name());
        const std::string_view fromStart = std::string_view(entry).substr(fStartLength);
        if ((dir.Attr() & platform::faDirectory) != 0) {
            if (fOptions.Enters(dir, rules.get(), fromStart)) {
                subfolders.push_back({entry, rules});
            }
        } else if (fOptions.StatAhead &&
                   !fOptions.LeavesOut(dir.Name(), rules.get(), fromStart, false)) {
            files.push_back({dir.EntryInode(), names.size()});
            names.append(dir.Name());
            names.push_back('\0');
        }
    }
    // Inode order reads each block of the inode table once, and lets the file system read the
    // blocks after it ahead.
    std::sort(files.begin(), files.end(),
              [](const TFile& a, const TFile& b) { return a.Inode < b.Inode; });
    for (const TFile& file : files) {
        if (fQuit.load(std::memory_order_relaxed)) {
            break;
        }
        struct stat info {};
        ::fstatat(dir.Fd(), names.c_str() + file.Name, &info, 0);
    }
    dir.Close();
    return TWakePolicy::Waited(clock, 1);
}

} // namespace engine
