// The walk's content tests on a pool of readers. The walk stays the one producer: it hands over
// each file whose name passed, in walk order, and takes the verdicts back in that same order, so
// what is reported, and the file at which the result limit is reached, are exactly what one
// reader testing file after file gives. Only a bounded window of files is in flight, so memory
// stays bounded however uneven the files are.
#pragma once

#include "engine/TextSearch.h"
#include "platform/Fd.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class TContentTests {
public:
    enum class EVerdict { NoMatch, Match, Unreadable };
    // Takes each verdict on the walk's thread, in walk order, with the system's reason for an
    // unreadable file; answers whether further verdicts are wanted (false once the result limit
    // is reached).
    using TCommit =
        std::function<bool(const std::string& path, EVerdict verdict, const std::string& reason)>;

    // A folder whose files are being handed over. Its descriptor is lent to the readers as a
    // duplicate, kept while any of its files waits, so that the walk may close the folder.
    class TFolder {
    public:
        // mode: the folder's st_mode.
        TFolder(int fd, std::uint32_t mode) : fFd(fd), fMode(mode) {}

    private:
        friend class TContentTests;
        // Whether the files its listing gives as regular may be opened at once
        // (platform::OpenListedFile): only its owner may change its entries, so that no one
        // else can swap a file for a FIFO between the listing and the open, and it is not on a
        // kernel file system. Asked when its first file is handed over.
        bool Private();

        int fFd;
        std::uint32_t fMode;
        std::optional<bool> fPrivate;
        std::shared_ptr<const platform::TFd> fShared;
    };

    // With readers of 1 or less every test runs on the walk's thread as it is handed over.
    // stopRequested is the search's stop flag, which the window may set at any moment.
    TContentTests(const std::u16string& text, bool caseSensitive, std::int64_t sizeLimit,
                  int readers, const std::atomic<bool>& stopRequested, TCommit commit);
    // Drops what waits, ends what runs at its next chunk and lets the readers go.
    ~TContentTests();
    TContentTests(const TContentTests&) = delete;
    TContentTests& operator=(const TContentTests&) = delete;

    // Tests the file at path, whose name starts at nameOffset, inside folder; listed: the
    // folder's listing gave it as a regular file. May first wait for a place in the window,
    // committing the verdicts that free one. Nothing is tested once the stop flag is set or no
    // verdict is wanted any more.
    void Submit(TFolder& folder, std::string path, std::size_t nameOffset, bool listed);
    // Something the walk itself could not open (a folder), told in its place among the files'
    // verdicts, as one reader would have met it.
    void AddUnreadable(std::string path, std::string reason);
    // Hands the files kept back so far to the readers. Files are handed over in batches, so
    // that readers are woken per batch instead of per file; the walk ends a batch with each
    // folder.
    void Flush();
    // Commits the verdicts ready at the head of the window; a load and a compare when none is.
    void Poll();
    // Waits for every file handed over and commits its verdict (or drops it after a stop).
    void Finish();

private:
    struct TSlot {
        std::string Path;
        std::size_t NameOffset = 0;
        int FolderFd = -1;
        bool Listed = false;                         // opened at once (platform::OpenListedFile)
        std::shared_ptr<const platform::TFd> Folder; // keeps FolderFd open while the file waits
        EVerdict Verdict = EVerdict::NoMatch;
        std::string Reason;   // why the file is unreadable
        bool Decided = false; // by the walk itself: no reader looks at it
        // Set by the reader once Verdict and Reason are written; read by the walk without the
        // lock, so that taking verdicts never waits for the readers.
        std::atomic<bool> Done{false};
    };

    EVerdict Test(TTextMatcher& matcher, int folderFd, const char* name, bool listed,
                  std::string& reason) const;
    bool Stopped() const { return fStopRequested.load(std::memory_order_relaxed); }
    void ReaderLoop(TTextMatcher& matcher);
    bool ShareFolder(TFolder& folder);
    void WaitUntilDone(std::uint64_t end);
    std::uint64_t ReadersWanted() const;
    bool WaitForPlace();
    void CommitReady();
    void CutShort();

    const std::u16string fText;
    const bool fCaseSensitive;
    const std::int64_t fSizeLimit;
    const std::atomic<bool>& fStopRequested; // set by the window
    const TCommit fCommit;
    std::optional<TTextMatcher> fOwnMatcher;              // when no reader thread runs
    std::vector<std::unique_ptr<TTextMatcher>> fMatchers; // one per reader thread
    bool fCut = false;       // no verdict is wanted any more (walk only)
    std::size_t fShares = 0; // duplicated folder descriptors alive (walk only)
    std::size_t fShareLimit = 0;
    std::uint64_t fHead = 0;     // the oldest file whose verdict is not committed (walk only)
    std::uint64_t fSeenDone = 0; // fDone when last looked at (walk only)
    std::uint64_t fDecided = 0;  // files decided by the walk and not yet committed (walk only)

    std::uint64_t fNext = 0; // sequence number of the next file handed over (walk only)

    static constexpr std::uint64_t kNoFile = UINT64_MAX;
    static constexpr std::uint64_t kAnyFile = UINT64_MAX - 1;
    std::mutex fMutex;
    std::condition_variable fWork;     // readers wait for files
    std::condition_variable fProgress; // the walk waits for verdicts
    std::vector<TSlot> fSlots;         // the window, indexed by sequence number modulo its size
    std::uint64_t fPublished = 0;      // guarded by fMutex: files up to here may be taken
    std::uint64_t fTake = 0;           // guarded by fMutex: the next file a reader takes
    int fRunning = 0;                  // guarded by fMutex: files being read
    int fSleepers = 0;                 // guarded by fMutex: readers waiting for files
    // Guarded by fMutex: readers that may be awake at once; grows while reads wait for the disk.
    std::uint64_t fAwakeLimit = 0;
    // Guarded by fMutex: the file whose verdict the walk waits for, so that only that one
    // wakes it.
    std::uint64_t fWaitingFor = kNoFile;
    bool fQuit = false;                  // guarded by fMutex: the readers are to end
    std::atomic<bool> fCancel{false};    // set by the walk: running reads end at their next chunk
    std::atomic<std::uint64_t> fDone{0}; // written by the readers: verdicts given so far
    std::vector<std::thread> fReaders;
};

} // namespace engine
