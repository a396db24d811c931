#include "engine/walk/FolderWalk.h"

#include "CommonConsts.h"
#include "engine/match/ByteSearch.h"
#include "engine/match/TextSearch.h"
#include "engine/walk/FolderReadAhead.h"
#include "platform/DirEnum.h"
#include "platform/Fd.h"
#include "platform/Unicode.h"
#include "platform/Utf8.h"
#include "platform/WaitClock.h"

#include <algorithm>
#include <cerrno>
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
    TNameFilter(const std::u16string& fragment, std::shared_ptr<const TNamePattern> pattern)
        : fPattern(std::move(pattern)) {
        if (fPattern) {
            fMode = TMode::Decoded;
            return;
        }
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
        if (fPattern) {
            return fPattern->Matches(decoded);
        }
        return UpperCaseAscii(decoded).find(fUpper) != std::u16string::npos;
    }

private:
    enum class TMode { All, None, Bytes, Decoded };

    TMode fMode = TMode::None;
    std::optional<TByteFinder> fBytes; // the fragment's UTF-8, ASCII letters folded
    std::u16string fUpper;             // the fragment upper-cased, for decoded names
    std::shared_ptr<const TNamePattern> fPattern;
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
    TFolderWalk(TSink& sink, const std::atomic<bool>& stopRequested, const TWalkOptions& options,
                const std::string& start)
        : fSink(sink), fStopRequested(stopRequested), fOptions(options),
          fFilter(options.NameFragment, options.NamePattern), fStart(start),
          fStartRules(TFolderRules::ForStart(options.ExcludePatterns, options.IgnoreFiles, start)),
          fReadAhead(start, options, fStartRules) {}

    void Run() {
        fPath = fStart;
        if (fPath.empty() || fPath.back() != '/') {
            fPath.push_back('/');
        }
        fStartLength = fPath.size();
        Visit(AT_FDCWD, fStart.c_str(), fStartRules);
        while (!fStack.empty()) {
            TFrame& top = fStack.back();
            // Each pass handles its first entry whatever the stop flag says; the flag is read
            // only after a further entry has been fetched.
            const bool more =
                top.Dir.FindNext(platform::faEveryEntry) && (!top.Started || !Stopped());
            top.Started = true;
            fSink.Poll();
            if (!more) {
                PopFrame();
                continue;
            }
            if ((top.Dir.Attr() & platform::faDirectory) == 0) {
                continue;
            }
            fPath.resize(top.PrefixLength);
            fPath.append(top.Dir.Name());
            if (!fOptions.Enters(top.Dir, top.Rules.get(), FromStart())) {
                continue;
            }
            fPath.push_back('/');
            Visit(top.Dir.Fd(), top.Dir.NameZ(), top.Rules);
        }
        fReadAhead.End();
        fSink.Finish();
    }

private:
    struct TFrame {
        platform::TDirEnum Dir;
        std::size_t PrefixLength;
        std::shared_ptr<const TFolderRules> Rules; // in effect inside the folder
        bool Started = false;
    };

    // The path in fPath from the start folder.
    std::string_view FromStart() const { return std::string_view(fPath).substr(fStartLength); }

    // A tree deeper than the descriptors allow keeps its start folder and its deepest folders
    // open; those between are parked with the rest of their listings in memory.
    void PushFrame(platform::TDirEnum dir, std::size_t prefixLength,
                   std::shared_ptr<const TFolderRules> rules) {
        fStack.push_back(TFrame{std::move(dir), prefixLength, std::move(rules)});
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

    bool Stopped() const { return fStopRequested.load(std::memory_order_relaxed); }

    // Lists one folder, whose prefix fPath holds: its files pass now, its subfolders pass
    // later from the stack. A folder that cannot be listed contributes nothing. rules: those in
    // effect in the folder it is listed in (for the start folder, its own).
    void Visit(int parentFd, const char* name, const std::shared_ptr<const TFolderRules>& rules) {
        platform::TDirEnum dir;
        bool more = false;
        // Where the disk is the limit, the opening and the first read of the listing are what
        // the walk waits for.
        if (fReadAhead.Timing()) {
            const platform::TWaitClock clock;
            if (!Enter(dir, parentFd, name, more)) {
                return;
            }
            fReadAhead.Opened(clock);
        } else if (!Enter(dir, parentFd, name, more)) {
            return;
        }
        if (fOptions.Progress != nullptr) {
            fOptions.Progress->Entered(fPath);
        }
        const std::size_t prefixLength = fPath.size();
        std::shared_ptr<const TFolderRules> own =
            fStack.empty() ? rules : TFolderRules::ForSubfolder(rules, dir.Fd(), FromStart());
        // The pass always handles its first file, and after a stop ends at the next file
        // fetched; only then does it matter at once whether a link is a folder.
        bool seenFile = false;
        for (; more; more = dir.FindNext(platform::faEveryEntry)) {
            fSink.Poll();
            if (!seenFile || Stopped()) {
                if ((dir.Attr() & platform::faDirectory) != 0) {
                    continue;
                }
                if (seenFile) {
                    break;
                }
                seenFile = true;
            }
            HandleFile(dir, prefixLength, own.get());
        }
        fSink.FolderDone();
        if (fOptions.InDir) {
            dir.Restart();
            PushFrame(std::move(dir), prefixLength, std::move(own));
        }
    }

    // Opens the folder and, when it is entered for the first time, starts its pass: the sink is
    // told, and more says whether the listing has a first entry (every entry: the pass passes
    // over folders itself, after the name filter, so that a link is looked at only when its
    // name could be reported). False when the folder is not to be listed.
    bool Enter(platform::TDirEnum& dir, int parentFd, const char* name, bool& more) {
        int error = dir.Open(parentFd, name);
        if (error == EMFILE || error == ENFILE) {
            // The readers hold what the process may open: once they are done it is free again.
            fSink.Finish();
            error = dir.Open(parentFd, name);
        }
        if (error != 0) {
            // The start folder as the user gave it; a subfolder without its trailing "/".
            std::string path =
                fStack.empty() ? std::string(name) : fPath.substr(0, fPath.size() - 1);
            fSink.Unreadable(std::move(path), std::strerror(error));
            return false;
        }
        if (!fEntered.insert(dir.Id()).second) {
            return false;
        }
        fReadAhead.Entered();
        fSink.FolderStart(dir);
        more = dir.FindNext(platform::faEveryEntry);
        return true;
    }

    void HandleFile(const platform::TDirEnum& dir, std::size_t prefixLength,
                    const TFolderRules* rules) {
        // Once the limit is reached no name is tested and no file is read.
        if (!fSink.Wanted() || fOptions.LeavesOut(dir.Name())) {
            return;
        }
        bool named = false;
        try {
            named = fFilter.Matches(dir.Name());
        } catch (const EFileError&) {
            // A name the pattern cannot decide on is told, as a file whose lines it cannot
            // decide on is, instead of being left out in silence.
            if ((dir.Attr() & platform::faDirectory) == 0) {
                fPath.resize(prefixLength);
                fPath.append(dir.Name());
                if (rules == nullptr || !rules->LeavesOut(FromStart(), false)) {
                    fSink.Unreadable(fPath, "the name pattern needs too much work on this name");
                }
            }
            return;
        }
        if (!named || (dir.Attr() & platform::faDirectory) != 0) {
            return;
        }
        fPath.resize(prefixLength);
        fPath.append(dir.Name());
        if (rules != nullptr && rules->LeavesOut(FromStart(), false)) {
            return;
        }
        // Taken only when a filter or the caller asks for it, so that a plain name search looks
        // at nothing beyond the listing.
        TFileStatus status;
        if (fTakeStatus) {
            status = StatusAt(dir.Fd(), dir.NameZ());
            if (!fOptions.Filter.Passes(status)) {
                return;
            }
        }
        fSink.File(dir, fPath, prefixLength, status);
    }

    TSink& fSink;
    const std::atomic<bool>& fStopRequested; // set by the window to stop
    const TWalkOptions& fOptions;
    const TNameFilter fFilter;
    const bool fTakeStatus = fOptions.WantStatus || fOptions.Filter.NeedsStatus();
    std::string fPath; // the current folder's prefix, and the file being handed over
    std::vector<TFrame> fStack;
    platform::TFolderSet fOwnEntered; // when the search keeps no set across its walks
    // Every folder listed so far.
    platform::TFolderSet& fEntered = fOptions.Entered != nullptr ? *fOptions.Entered : fOwnEntered;
    const std::size_t fOpenBudget = platform::FolderDescriptorBudget();
    std::size_t fLowestOpen = 1;  // fStack[1] up to here are parked; the start folder never is
    const std::string& fStart;    // as the caller gave it
    std::size_t fStartLength = 0; // of the start folder's prefix in fPath
    const std::shared_ptr<const TFolderRules> fStartRules; // null when no pattern applies
    // While the walk runs; last, so that its threads are gone before anything else goes.
    TWalkReadAhead fReadAhead;
};

} // namespace

void WalkFolders(const std::string& start, TSink& sink, const TWalkOptions& options,
                 const std::atomic<bool>& stopRequested) {
    TFolderWalk(sink, stopRequested, options, start).Run();
}

} // namespace engine
