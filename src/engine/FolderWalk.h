// The folder walk: lists the start folder and, when asked, every folder below it, and hands each
// file whose name passes, and each folder it cannot open, to a sink, in walk order.
#pragma once

#include "engine/FileFilter.h"
#include "engine/Pattern.h"
#include "engine/Sink.h"
#include "engine/WalkProgress.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct TWalkOptions {
    // The name fragment (any file whose name holds it, ignoring the case of A-Z), or exactly
    // "*.*" for every name.
    std::u16string NameFragment;
    // The name in a mode other than Contains, which then stands for NameFragment; or null.
    std::shared_ptr<const TNamePattern> NamePattern;
    // Whether subfolders are entered.
    bool InDir = true;
    // Subfolders whose name (bytes) equals one of these are not entered. The start folder is
    // always walked: the user named it.
    std::vector<std::string> SkipFolders;
    // Threads listing folders ahead of the walk (see TFolderReadAhead); 0 for none.
    int FolderReaders = 0;
    // Whether those threads start only once the walk's own folders are seen to wait for the
    // disk: for a walk that reads little else, whose folders, in memory, the threads would
    // only list a second time.
    bool ReadAheadOnceWaiting = false;
    // Whether those threads also take the status of the files they list (in inode order, which
    // the file system's inode tables are read in), so that the inodes are in memory when a search
    // that takes every file's status comes to them.
    bool StatAhead = false;

    // Whether a subfolder of this name is passed over.
    bool Skips(std::string_view name) const {
        return !SkipFolders.empty() &&
               std::find(SkipFolders.begin(), SkipFolders.end(), name) != SkipFolders.end();
    }
    // Files (and, for hidden names, folders) left out before any is read. A size or time bound
    // costs one status per file whose name passed; a file that vanished before it is left out.
    TFileFilter Filter;
    // Whether each file handed over carries its status even when no filter needs it.
    bool WantStatus = false;
    // Told of each folder as it is entered, when given.
    TWalkProgress* Progress = nullptr;
};

// Walks start (bytes, with or without a trailing "/") until the walk ends or stopRequested is
// set, then finishes the sink.
void WalkFolders(const std::string& start, TSink& sink, const TWalkOptions& options,
                 const std::atomic<bool>& stopRequested);

} // namespace engine
