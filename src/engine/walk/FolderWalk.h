// The folder walk: lists the start folder and, when asked, every folder below it, and hands each
// file whose name passes, and each folder it cannot open, to a sink, in walk order.
#pragma once

#include "engine/flow/Sink.h"
#include "engine/match/Pattern.h"
#include "engine/walk/FileFilter.h"
#include "engine/walk/FolderRules.h"
#include "engine/walk/WalkProgress.h"
#include "platform/DirEnum.h"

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

    // Files (and, for hidden names, folders) left out before any is read. A size or time bound
    // costs one status per file whose name passed; a file that vanished before it is left out.
    TFileFilter Filter;

    // Patterns of files and folders to leave out, each read as a line of a .gitignore at the top
    // of the start folder; and whether .ignore and .gitignore files are honoured
    // (engine/walk/FolderRules.h).
    std::vector<std::string> ExcludePatterns;
    bool IgnoreFiles = false;

    // Whether a file or folder of this name is left out for being hidden.
    bool LeavesOut(std::string_view name) const {
        return !Filter.IncludeHidden && platform::HiddenName(name);
    }
    // Whether the file or folder at path (from the start folder) is left out, for being hidden
    // or by the rules in effect in its folder (null: none).
    bool LeavesOut(std::string_view name, const TFolderRules* rules, std::string_view path,
                   bool isFolder) const {
        return LeavesOut(name) || (rules != nullptr && rules->LeavesOut(path, isFolder));
    }
    // Whether the folder (after links) that dir's current entry is gets entered, by the walk and
    // by the reading ahead alike: not when skipped by name, hidden and left out or left out by
    // the rules of the folder listed (at path from the start folder), nor when it is reached by
    // a link on a file system the kernel makes up, whose links lead out of it (/proc/PID/root
    // and /proc/PID/cwd to the whole tree, once for every process).
    bool Enters(const platform::TDirEnum& dir, const TFolderRules* rules,
                std::string_view path) const {
        const std::string_view name = dir.Name();
        return !LeavesOut(name, rules, path, true) &&
               (SkipFolders.empty() ||
                std::find(SkipFolders.begin(), SkipFolders.end(), name) == SkipFolders.end()) &&
               !(dir.ListedLink() && dir.OnKernelFileSystem());
    }
    // Whether each file handed over carries its status even when no filter needs it.
    bool WantStatus = false;
    // Told of each folder as it is entered, when given.
    TWalkProgress* Progress = nullptr;
    // When given, the folders entered by the earlier walks of the same search, which this walk
    // adds to: a folder named twice, or inside a folder walked before, is then walked once.
    platform::TFolderSet* Entered = nullptr;
};

// Walks start (bytes, with or without a trailing "/") until the walk ends or stopRequested is
// set, then finishes the sink.
void WalkFolders(const std::string& start, TSink& sink, const TWalkOptions& options,
                 const std::atomic<bool>& stopRequested);

} // namespace engine
