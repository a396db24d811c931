// What is left out of a walk by pattern: the patterns the user gives for the whole search, and,
// when asked, those of the .ignore and .gitignore files met on the way, as ripgrep honours them.
//
// - The user's patterns are read as the lines of a .gitignore at the top of the searched folder,
//   and come before every ignore file: a path they leave out stays out, and one they take back
//   with "!" stays in (git's --exclude on its command line behaves so).
// - .ignore files apply anywhere; .gitignore files only inside a git work tree (a folder holding
//   ".git", or below one), and only up to the top of the nearest one, whose .git/info/exclude
//   comes last. Of these, a deeper file's lines come before a shallower one's, and the .ignore
//   files before the .gitignore files. The folders above the searched one count too, so that a
//   folder inside a work tree is searched as git sees it.
// - git's own store, ".git", is never entered while ignore files are honoured.
// A folder left out is never entered, so nothing inside it can be taken back (git's rule).
#pragma once

#include "engine/walk/IgnoreGlob.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The rules in effect inside one folder of a walk; shared by its subfolders until one of them
// brings rules of its own.
class TFolderRules {
public:
    // For the start folder of a walk, as the walk names it. Null when nothing is ever left out
    // by pattern.
    static std::shared_ptr<const TFolderRules> ForStart(const std::vector<std::string>& patterns,
                                                        bool ignoreFiles, const std::string& start);
    // For the subfolder open as fd, at path (from the start folder, with a trailing "/"), below
    // the folder whose rules parent are. Null stays null.
    static std::shared_ptr<const TFolderRules>
    ForSubfolder(const std::shared_ptr<const TFolderRules>& parent, int fd, std::string_view path);

    // Whether the file or folder at path (from the start folder, no trailing "/") is left out.
    bool LeavesOut(std::string_view path, bool isFolder) const;

private:
    struct TShared {
        TIgnoreList Patterns; // the user's
        bool IgnoreFiles = false;
    };
    // Reads fd's ignore files; false when it has none and is no work tree's top.
    bool ReadFolder(int fd, bool ignoreFiles);
    TIgnoreVerdict Decide(const TIgnoreList TFolderRules::*list, std::string_view path,
                          bool isFolder, bool toWorkTreeTop) const;

    std::shared_ptr<const TShared> fShared;
    std::shared_ptr<const TFolderRules> fParent;
    // Where this folder lies: below the start folder, its path from there ("a/b/"); above it,
    // the path from this folder down to the start folder, which the start folder's paths follow.
    std::string fBelow;
    std::string fAbove;
    TIgnoreList fIgnore;     // .ignore
    TIgnoreList fGitIgnore;  // .gitignore
    TIgnoreList fGitExclude; // .git/info/exclude, at a work tree's top
    bool fWorkTreeTop = false;
    bool fInWorkTree = false; // here or below a work tree's top
};

} // namespace engine
