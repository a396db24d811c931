// Lists folders ahead of the walk on threads of its own. The walk lists one folder at a time, so
// on a cold cache it waits for the disk once per folder; listing the folders it is about to enter
// on several threads keeps several reads in flight, and the walk then finds them in memory.
//
// Only the kernel's caches carry anything from here to the walk: the walk still opens and lists
// every folder itself, so what a search reports, and in which order, cannot depend on what was
// read ahead, nor on how far the reading got.
#pragma once

#include "platform/DirEnum.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

namespace engine {

// A folder as the file system knows it, whatever name or link leads to it.
struct TFolderId {
    std::uint64_t Device;
    std::uint64_t Inode;
    bool operator==(const TFolderId&) const = default;
};

// noexcept, so that a set keeps no copy of each hash: 32 bytes a folder instead of 48.
struct TFolderIdHash {
    std::size_t operator()(const TFolderId& id) const noexcept {
        // Inodes are spread by the table's prime bucket count; devices are few and only need
        // to move inodes of different devices apart.
        return static_cast<std::size_t>(id.Inode ^ (id.Device * 0x9E3779B97F4A7C15ULL));
    }
};

class TFolderReadAhead {
public:
    // Starts reading at start (the walk's start folder, as the walk opens it), entering
    // subfolders, and links to folders, as the walk does, except those named in skip. One
    // thread reads at first; another joins, up to threads, whenever one finds its listings
    // waiting for the disk.
    TFolderReadAhead(const std::string& start, const std::vector<std::string>& skip, int threads);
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
    bool List(const std::string& path, platform::TDirEnum& dir,
              std::vector<std::string>& subfolders);
    bool Skipped(std::string_view name) const;

    const std::vector<std::string> fSkip;

    std::mutex fMutex;
    std::condition_variable fChanged;
    std::size_t fMostThreads;          // guarded
    std::vector<std::thread> fThreads; // guarded until fQuit is set
    std::vector<std::string> fPending; // guarded: folders to read, the next one last
    std::unordered_set<TFolderId, TFolderIdHash> fSeen; // guarded: folders read or being read
    std::uint64_t fTaken = 0;                           // guarded: folders taken for reading
    std::uint64_t fEntered = 0;                         // guarded: folders the walk has entered
    int fBusy = 0;                                      // guarded: threads reading a folder
    int fBehind = 0;                // guarded: threads waiting for the walk to catch up
    std::atomic<bool> fQuit{false}; // set under the lock, read between listing calls
};

} // namespace engine
