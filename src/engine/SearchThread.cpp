#include "engine/SearchThread.h"

#include "CommonConsts.h"
#include "engine/ByteSearch.h"
#include "engine/ContentTests.h"
#include "engine/FolderReadAhead.h"
#include "engine/TextSearch.h"
#include "platform/DirEnum.h"
#include "platform/Fd.h"
#include "platform/Unicode.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <unistd.h>
#include <unordered_set>
#include <utility>
#include <vector>

namespace engine {

namespace {

// The most threads listing folders ahead of the walk. Measured on a 2-core machine with the page
// cache dropped, a name search of Linux's sources took 0.47 s with none, 0.20 s with 4, 0.16 s
// with 8 and 12, and no less with 16 (fd: 0.39 s); the synthetic tree 0.14 s with none and
// 0.06 s with 8. With a warm cache one thread suffices and no more are started. A text search
// reads no folder ahead: its readers keep the disk busy anyway (the same times cold with and
// without), and with a warm cache the listing twice only took the processor from them.
constexpr int kFolderReaders = 8;

// The name filter: the fragment, upper-cased in ASCII only, must occur in the name decoded as
// lenient UTF-8 and upper-cased the same way; "*.*" lets every name through.
//
// Decoding every name would cost more than the rest of a name-only walk, so a fragment is
// matched as UTF-8 bytes wherever that gives the same answer: folding touches ASCII bytes only,
// and a well-formed fragment's bytes start at a lead byte, where the lenient decoder, which
// replaces each maximal invalid subsequence, always begins a character of its own. Only a
// fragment holding U+FFFD, which stands for invalid bytes, needs the decoded name.
class TNameFilter {
public:
    explicit TNameFilter(const std::u16string& fragment) {
        if (fragment == CommonConsts::AllFilesFragment) {
            fMode = TMode::All;
            return;
        }
        std::optional<std::string> bytes = platform::unicode::Utf16ToUtf8Exact(fragment);
        if (fragment.empty() || !bytes) {
            // An empty text occurs nowhere; an unpaired surrogate never appears in a name
            // decoded from UTF-8.
            fMode = TMode::None;
        } else if (fragment.find(u'\uFFFD') != std::u16string::npos) {
            fMode = TMode::Decoded;
            fUpper = UpperCaseAscii(fragment);
        } else {
            fMode = TMode::Bytes;
            fBytes.emplace(std::move(*bytes), true);
        }
    }

    bool Matches(std::string_view name) const {
        switch (fMode) {
        case TMode::All:
            return true;
        case TMode::None:
            return false;
        case TMode::Bytes:
            return fBytes->Find(reinterpret_cast<const unsigned char*>(name.data()), name.size()) !=
                   TByteFinder::npos;
        case TMode::Decoded:
            break;
        }
        std::u16string decoded;
        platform::unicode::DecodeUtf8(name, decoded, false);
        return UpperCaseAscii(decoded).find(fUpper) != std::u16string::npos;
    }

private:
    enum class TMode { All, None, Bytes, Decoded };

    TMode fMode = TMode::None;
    std::optional<TByteFinder> fBytes; // the fragment's UTF-8, ASCII letters folded
    std::u16string fUpper;             // the fragment upper-cased, for decoded names
};

// What the walk needs of its worker; the walk's own state lives here.
struct TWalkTarget {
    std::atomic<std::int32_t>& ResultCount;
    const std::atomic<bool>& SearchCompleted; // set by the window to stop
    platform::HWND ParentHandle;
    platform::UINT ResultMessage;
    const TSearchExtras& Extras;
    TUnreadableLog& Unreadable;
};

// The folder walk, kept on the heap instead of the call stack: one frame per folder whose
// subfolders are being walked, each holding that folder's open listing. A tree of any depth
// therefore costs heap, not stack.
//
// Each folder is entered once per search, by the first path that reaches it, however many links
// lead to it: links that branch and meet again would otherwise have the walk repeat a folder once
// per chain of links, exponentially many times, and a link back up the tree would never end.
class TFolderWalk {
public:
    TFolderWalk(const TWalkTarget& target, std::int32_t iResultLimit,
                std::int32_t iSearchTextFileLimit, const std::u16string& sFileName,
                const std::u16string& sTextToSearch, bool bInDir, bool bCaseSensitive, int readers)
        : fTarget(target), fResultLimit(iResultLimit), fFilter(sFileName), fInDir(bInDir),
          fFolderReaders(readers == 1 || !sTextToSearch.empty() ? 0 : kFolderReaders) {
        if (!sTextToSearch.empty()) {
            // The size limit is widened with its sign: a negative limit lets no file be read.
            fTests.emplace(
                sTextToSearch, bCaseSensitive, static_cast<std::int64_t>(iSearchTextFileLimit),
                readers, fTarget.SearchCompleted,
                [this](const std::string& path, TContentTests::EVerdict verdict,
                       const std::string& reason) {
                    if (verdict == TContentTests::EVerdict::Match) {
                        Report(path);
                    } else if (verdict == TContentTests::EVerdict::Unreadable) {
                        CouldNotRead(path, reason);
                    }
                    return fTarget.ResultCount.load(std::memory_order_relaxed) < fResultLimit;
                });
        }
    }

    void Run(const std::string& sPathName) {
        fPath = sPathName;
        if (fPath.empty() || fPath.back() != '/') {
            fPath.push_back('/');
        }
        if (fInDir && fFolderReaders > 0) {
            fReadAhead.emplace(sPathName, fTarget.Extras.SkipFolders, fFolderReaders);
        }
        Visit(AT_FDCWD, sPathName.c_str());
        while (!fStack.empty()) {
            TFrame& top = fStack.back();
            // Each pass handles its first entry whatever the stop flag says; the flag is read
            // only after a further entry has been fetched.
            const bool more =
                top.Dir.FindNext(platform::faEveryEntry) && (!top.Started || !Stopped());
            top.Started = true;
            if (fTests) {
                fTests->Poll();
            }
            if (!more) {
                PopFrame();
                continue;
            }
            if ((top.Dir.Attr() & platform::faDirectory) == 0 || Skipped(top.Dir.Name())) {
                continue;
            }
            fPath.resize(top.PrefixLength);
            fPath.append(top.Dir.Name());
            fPath.push_back('/');
            Visit(top.Dir.Fd(), top.Dir.NameZ());
        }
        fReadAhead.reset();
        if (fTests) {
            fTests->Finish();
        }
    }

private:
    struct TFrame {
        platform::TDirEnum Dir;
        std::size_t PrefixLength;
        bool Started = false;
    };

    // A tree deeper than the descriptors allow keeps its start folder and its deepest folders
    // open; those between are parked with the rest of their listings in memory.
    void PushFrame(platform::TDirEnum dir, std::size_t prefixLength) {
        fStack.push_back(TFrame{std::move(dir), prefixLength});
        while (1 + fStack.size() - fLowestOpen > fOpenBudget && fLowestOpen + 1 < fStack.size()) {
            fStack[fLowestOpen].Dir.Park();
            ++fLowestOpen;
        }
    }

    void PopFrame() {
        const std::size_t top = fStack.size() - 1;
        if (top >= 2 && top - 1 < fLowestOpen) {
            ResumeFrame(top - 1);
            fLowestOpen = top - 1;
        }
        fStack.pop_back();
    }

    // The name under which fStack[index] was entered from its parent.
    std::string FrameName(std::size_t index) const {
        const std::size_t start = fStack[index - 1].PrefixLength;
        return fPath.substr(start, fStack[index].PrefixLength - start - 1);
    }

    // Reopens a parked folder from its child's "..", or, when that leads elsewhere (the child
    // was reached through a link), by its names from the start folder. A folder that cannot be
    // found again yields nothing more.
    void ResumeFrame(std::size_t index) {
        platform::TDirEnum& dir = fStack[index].Dir;
        const platform::TDirEnum& child = fStack[index + 1].Dir;
        if (child.IsOpen() && dir.Resume(child.Fd(), "..")) {
            return;
        }
        std::optional<platform::TFd> parent;
        int parentFd = fStack[0].Dir.Fd();
        for (std::size_t i = 1; i < index; ++i) {
            const int fd = openat(parentFd, FrameName(i).c_str(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0) {
                return;
            }
            parent.emplace(fd);
            parentFd = fd;
        }
        dir.Resume(parentFd, FrameName(index).c_str());
    }

    bool Stopped() const { return fTarget.SearchCompleted.load(std::memory_order_relaxed); }

    bool Skipped(std::string_view name) const {
        const std::vector<std::string>& skip = fTarget.Extras.SkipFolders;
        return !skip.empty() && std::find(skip.begin(), skip.end(), name) != skip.end();
    }

    void CouldNotRead(std::string path, std::string reason) {
        const TUnreadable entry{std::move(path), std::move(reason)};
        fTarget.Unreadable.Add(entry.Path, entry.Reason);
        if (fTarget.Extras.OnUnreadable) {
            fTarget.Extras.OnUnreadable(entry);
        }
    }

    // Lists one folder, whose prefix fPath holds: its files pass now, its subfolders pass
    // later from the stack. A folder that cannot be listed contributes nothing.
    void Visit(int parentFd, const char* name) {
        platform::TDirEnum dir;
        if (const int error = dir.Open(parentFd, name); error != 0) {
            // The start folder as the user gave it; a subfolder without its trailing "/".
            std::string path =
                fStack.empty() ? std::string(name) : fPath.substr(0, fPath.size() - 1);
            if (fTests) {
                fTests->AddUnreadable(std::move(path), std::strerror(error));
            } else {
                CouldNotRead(std::move(path), std::strerror(error));
            }
            return;
        }
        if (!fEntered.insert(TFolderId{dir.Device(), dir.Inode()}).second) {
            return;
        }
        if (fReadAhead) {
            fReadAhead->Entered();
        }
        const std::size_t prefixLength = fPath.size();
        // The pass always handles its first file, and after a stop ends at the next file
        // fetched; only then does it matter at once whether a link is a folder.
        bool seenFile = false;
        TContentTests::TFolder folder(dir.Fd(), dir.Mode());
        // Every entry: this pass passes over folders itself, after the name filter, so that a
        // link is looked at only when its name could be reported.
        while (dir.FindNext(platform::faEveryEntry)) {
            if (fTests) {
                fTests->Poll();
            }
            if (!seenFile || Stopped()) {
                if ((dir.Attr() & platform::faDirectory) != 0) {
                    continue;
                }
                if (seenFile) {
                    break;
                }
                seenFile = true;
            }
            HandleFile(dir, folder, prefixLength);
        }
        if (fTests) {
            fTests->Flush();
        }
        if (fInDir) {
            dir.Restart();
            PushFrame(std::move(dir), prefixLength);
        }
    }

    void HandleFile(const platform::TDirEnum& dir, TContentTests::TFolder& folder,
                    std::size_t prefixLength) {
        // Once the limit is reached no name is tested and no file is read.
        if (fTarget.ResultCount.load(std::memory_order_relaxed) >= fResultLimit ||
            !fFilter.Matches(dir.Name()) || (dir.Attr() & platform::faDirectory) != 0) {
            return;
        }
        fPath.resize(prefixLength);
        fPath.append(dir.Name());
        if (!fTests) {
            Report(fPath);
        } else if (dir.IsRegularFile()) {
            // Reported, if it holds the text, once the files handed over before it are done.
            fTests->Submit(folder, fPath, prefixLength, dir.ListedRegular());
        }
    }

    // The count grows whether or not the window got the message. An atom whose message was
    // not delivered has no receiver to delete it, so it is deleted here instead of leaking.
    void Report(const std::string& path) {
        const platform::ATOM atom = platform::GlobalAddAtom(path);
        bool posted = false;
        try {
            posted = platform::PostMessage(fTarget.ParentHandle, fTarget.ResultMessage, atom, 0);
        } catch (...) {
            platform::GlobalDeleteAtom(atom);
            throw;
        }
        if (!posted) {
            platform::GlobalDeleteAtom(atom);
        }
        fTarget.ResultCount.fetch_add(1, std::memory_order_relaxed);
    }

    const TWalkTarget& fTarget;
    const std::int32_t fResultLimit;
    const TNameFilter fFilter;
    const bool fInDir;
    std::string fPath; // the current folder's prefix, and the hit being reported
    std::vector<TFrame> fStack;
    std::unordered_set<TFolderId, TFolderIdHash> fEntered; // every folder listed so far
    const std::size_t fOpenBudget = platform::FolderDescriptorBudget();
    std::size_t fLowestOpen = 1; // fStack[1] up to here are parked; the start folder never is
    const int fFolderReaders;
    std::optional<TFolderReadAhead> fReadAhead; // while the walk runs, when it enters subfolders
    // When a text is given. Last, so that its readers are let go before anything else goes.
    std::optional<TContentTests> fTests;
};

} // namespace

// The nine parameters every caller knows, and the extras bundled in one.
// NOLINTNEXTLINE(readability-function-size)
TSearchThread::TSearchThread(bool bCreateSuspended, std::int32_t iParentHandle,
                             std::int32_t iResultLimit, std::int32_t iSearchTextFileLimit,
                             std::string sPathName, std::u16string sFileName,
                             std::u16string sTextToSearch, bool bInDir, bool bCaseSensitive,
                             TSearchExtras extras)
    : TThread(bCreateSuspended), fExtras(std::move(extras)) {
    WM_SEARCH_COMPLETED = platform::RegisterWindowMessage(CommonConsts::SEARCH_COMPLETED);
    WM_SEARCH_ERROR = platform::RegisterWindowMessage(CommonConsts::SEARCH_ERROR);
    WM_SEARCH_RESULT = platform::RegisterWindowMessage(CommonConsts::SEARCH_RESULT);
    FreeOnTerminate = false;
    fParentHandle = iParentHandle;
    fResultLimit = iResultLimit;
    fSearchTextFileLimit = iSearchTextFileLimit;
    fPathName = std::move(sPathName);
    fFileName = std::move(sFileName);
    fTextToSearch = std::move(sTextToSearch);
    fInDir = bInDir;
    fCaseSensitive = bCaseSensitive;
    fSearchCompleted.store(false);
    AfterConstruction();
}

// Measured on a 2-core machine with the page cache dropped before each run, Linux's sources and
// the synthetic tree: 4 readers took 5.7 s on Linux's, 8 took 1.9 to 3.6 s on either tree, 12
// and 16 1.5 to 3.0 s, 24 and 32 no less (ripgrep on 8 threads: 2.1 to 3.3 s). Reads in flight
// keep the disk busy, so there are 16 whatever the cores, and 2 per core on larger machines.
// With a warm cache the cores are the limit: one reader per core is awake at first, and more
// wake only while reads wait for the disk. Readers with nothing to do sleep until the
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
    fResultCount.store(0);
    // One descriptor stays open per level of folders being walked.
    platform::RaiseOpenFileLimit();
    bool failed = false;
    try {
        SearchDirectory(fResultLimit, fSearchTextFileLimit, fPathName, fFileName, fTextToSearch,
                        fInDir, fCaseSensitive);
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

void TSearchThread::SearchDirectory(std::int32_t iResultLimit, std::int32_t iSearchTextFileLimit,
                                    const std::string& sPathName, const std::u16string& sFileName,
                                    const std::u16string& sTextToSearch, bool bInDir,
                                    bool bCaseSensitive) {
    const TWalkTarget target{fResultCount,     fSearchCompleted, fParentHandle,
                             WM_SEARCH_RESULT, fExtras,          fUnreadable};
    TFolderWalk walk(target, iResultLimit, iSearchTextFileLimit, sFileName, sTextToSearch, bInDir,
                     bCaseSensitive, fExtras.Readers > 0 ? fExtras.Readers : DefaultReaderCount());
    walk.Run(sPathName);
}

} // namespace engine
