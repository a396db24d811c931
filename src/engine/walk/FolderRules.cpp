/*
 * Decides whether an entry is left out of a search, from the search's own patterns and from the
 * ignore files on disk. Rules form a chain from the innermost folder outwards: ForStart builds it
 * for the start folder and the folders above it, ForSubfolder puts a link in front when a folder
 * brings rules of its own, and LeavesOut climbs it through Decide. The links share one set of
 * patterns and settings, and each holds the lists read from its own folder.
 */
#include "engine/walk/FolderRules.h"

#include "platform/Fd.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// An ignore file larger than this is read no further: its lines are patterns a person wrote.
constexpr std::size_t kMostIgnoreBytes = std::size_t{16} << 20;

// The contents of the regular file name in the folder fd; empty when there is none. Never waits
// on a FIFO or a device that happens to bear the name.
std::string ReadSmallFile(int fd, const char* name) {
    const int file = ::openat(fd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file < 0) {
        return {};
    }
    const platform::TFd owned(file);
    struct stat info {};
    // Checked on the open descriptor, so the file tested is the one then read, even if the name is
    // replaced meanwhile.
    if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
        return {};
    }
    std::string text;
    char buffer[8192];
    while (text.size() < kMostIgnoreBytes) {
        const ssize_t got = ::read(file, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A read error ends the text like the end of the file: what was read so far still counts.
        if (got <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

std::string_view NameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

bool TFolderRules::ReadFolder(int fd, bool ignoreFiles) {
    if (!ignoreFiles) {
        return false;
    }
    fIgnore = TIgnoreList(ReadSmallFile(fd, ".ignore"));
    fGitIgnore = TIgnoreList(ReadSmallFile(fd, ".gitignore"));
    struct stat info {};
    // A work tree's top holds ".git": its store, or a file naming it elsewhere (a linked work
    // tree or a submodule), where no info/exclude of this tree's own is kept.
    fWorkTreeTop = ::fstatat(fd, ".git", &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (fWorkTreeTop && S_ISDIR(info.st_mode)) {
        fGitExclude = TIgnoreList(ReadSmallFile(fd, ".git/info/exclude"));
    }
    // Tells whether the folder needs a link in the chain. A work tree's top does even without
    // patterns, since it ends the climb for .gitignore; the exclude list needs no test, being read
    // only there.
    return fWorkTreeTop || !fIgnore.Empty() || !fGitIgnore.Empty();
}

std::shared_ptr<const TFolderRules> TFolderRules::ForStart(const std::vector<std::string>& patterns,
                                                           bool ignoreFiles,
                                                           const std::string& start) {
    if (patterns.empty() && !ignoreFiles) {
        return nullptr;
    }
    auto shared = std::make_shared<TShared>();
    for (const std::string& pattern : patterns) {
        shared->Patterns.Add(pattern);
    }
    shared->IgnoreFiles = ignoreFiles;

    std::shared_ptr<const TFolderRules> above;
    if (ignoreFiles) {
        // The folders above the start, outermost first, each with the path down to the start.
        std::vector<std::pair<std::string, std::string>> ancestors;
        if (char* real = ::realpath(start.c_str(), nullptr)) {
            std::string folder(real);
            std::free(real);
            std::string down;
            // For /home/a/src this collects /home/a with "src/", /home with "a/src/" and / with
            // "home/a/src/". A start of / has nothing above it.
            while (folder.size() > 1) {
                const std::size_t slash = folder.rfind('/');
                down.insert(0, folder.substr(slash + 1) + "/");
                folder.resize(slash == 0 ? 1 : slash);
                ancestors.emplace_back(folder, down);
            }
        }
        for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
            const int fd = ::open(it->first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            const platform::TFd owned(fd);
            auto rules = std::make_shared<TFolderRules>();
            if (!rules->ReadFolder(fd, true)) {
                continue;
            }
            rules->fShared = shared;
            rules->fAbove = it->second;
            // Has to come before the move below, which empties above.
            rules->fInWorkTree = rules->fWorkTreeTop || (above && above->fInWorkTree);
            rules->fParent = std::move(above);
            above = std::move(rules);
        }
    }
    // The start folder gets a link even when it has no ignore files or cannot be opened, because
    // the patterns are reached through it.
    auto rules = std::make_shared<TFolderRules>();
    rules->fShared = shared;
    const int fd = ::open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        const platform::TFd owned(fd);
        rules->ReadFolder(fd, ignoreFiles);
    }
    rules->fInWorkTree = rules->fWorkTreeTop || (above && above->fInWorkTree);
    rules->fParent = std::move(above);
    return rules;
}

std::shared_ptr<const TFolderRules>
TFolderRules::ForSubfolder(const std::shared_ptr<const TFolderRules>& parent, int fd,
                           std::string_view path) {
    // Without ignore files, no folder can add to the patterns, so the whole walk shares the
    // start's link.
    if (!parent || !parent->fShared->IgnoreFiles) {
        return parent;
    }
    auto rules = std::make_shared<TFolderRules>();
    if (!rules->ReadFolder(fd, true)) {
        return parent;
    }
    rules->fShared = parent->fShared;
    rules->fBelow = path;
    rules->fInWorkTree = rules->fWorkTreeTop || parent->fInWorkTree;
    rules->fParent = parent;
    return rules;
}

TIgnoreVerdict TFolderRules::Decide(const TIgnoreList TFolderRules::*list, std::string_view path,
                                    bool isFolder, bool toWorkTreeTop) const {
    std::string joined; // a path from a folder above the start
    for (const TFolderRules* rules = this; rules != nullptr; rules = rules->fParent.get()) {
        // path has to begin with fBelow: with fBelow "src/", "src/lib/a.o" becomes "lib/a.o".
        // Links above the start have an empty fBelow and put fAbove in front instead.
        std::string_view from = path.substr(rules->fBelow.size());
        if (!rules->fAbove.empty()) {
            joined = rules->fAbove;
            joined.append(path);
            from = joined;
        }
        // The nearest folder with a verdict wins, so a subfolder's list overrides those further
        // out.
        if (const TIgnoreVerdict verdict = (rules->*list).Decide(from, isFolder);
            verdict != TIgnoreVerdict::None) {
            return verdict;
        }
        // .gitignore files above the top belong to no part of this work tree, so the climb stops
        // here, with the exclude list asked last.
        if (toWorkTreeTop && rules->fWorkTreeTop) {
            return rules->fGitExclude.Decide(from, isFolder);
        }
    }
    return TIgnoreVerdict::None;
}

bool TFolderRules::LeavesOut(std::string_view path, bool isFolder) const {
    const TShared& shared = *fShared;
    // Comes before the patterns, so none of them can bring .git back.
    if (shared.IgnoreFiles && NameOf(path) == ".git") {
        return true;
    }
    // A verdict from the patterns is final either way: it can also keep an entry that an ignore
    // file would leave out.
    if (const TIgnoreVerdict verdict = shared.Patterns.Decide(path, isFolder);
        verdict != TIgnoreVerdict::None) {
        return verdict == TIgnoreVerdict::Ignore;
    }
    if (!shared.IgnoreFiles) {
        return false;
    }
    // .ignore files count in or out of a work tree and up past its top. Any verdict from them,
    // even one that keeps the entry, means .gitignore is not asked.
    TIgnoreVerdict verdict = Decide(&TFolderRules::fIgnore, path, isFolder, false);
    if (verdict == TIgnoreVerdict::None && fInWorkTree) {
        verdict = Decide(&TFolderRules::fGitIgnore, path, isFolder, true);
    }
    return verdict == TIgnoreVerdict::Ignore;
}

} // namespace engine
