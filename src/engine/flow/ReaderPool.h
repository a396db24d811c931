// Files read on a pool of threads, their verdicts taken back in the order they were handed over.
//
// The walk stays the one producer: it hands over each file in walk order, and the verdicts come
// back in that same order, so what is reported, and the file at which the result limit is
// reached, are exactly what one reader testing file after file gives. Only a bounded window of
// files is in flight, so memory stays bounded however uneven the files are.
//
// The window is a ring of slots. Each file handed over gets the next sequence number and the
// slot of that number; a reader that has tested a file marks its slot done, whatever the verdict
// (a file without a hit is marked as surely as one with a hit), and the walk commits slots from
// the oldest while they are done. A slot is written again only once committed, so a reader never
// shares a slot with the walk: the walk fills it, a reader owns it from its taking to its done
// mark, the walk owns it again from its commit.
#pragma once

#include "engine/flow/WakePolicy.h"
#include "engine/walk/FileFilter.h"
#include "platform/Fd.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

enum class EVerdict {
    NoMatch,
    Match,
    Unreadable,
    // The process ran out of what its readers share, descriptors (EMFILE, ENFILE) or memory:
    // the file is read again, with fewer files in flight.
    RanOut,
};

// Inside a catch block: why a file's test failed, for the record of unreadable files. Running out
// of memory is told without allocating.
void DescribeFailure(std::string& reason) noexcept;

// One file handed to the readers.
struct TJob {
    std::string Path;
    std::size_t NameOffset = 0;                  // where the name starts in Path
    int FolderFd = -1;                           // the folder to open the name in
    bool Listed = false;                         // opened at once (platform::OpenListedFile)
    std::shared_ptr<const platform::TFd> Folder; // keeps FolderFd open while the file waits
    TFileStatus Status;                          // what the walk took, reported with a hit
    bool Indexable = false;                      // its folder's files may be recorded
};

class TReaderPool {
public:
    // Tests one file on reader thread number reader (or, to read a file again after the
    // descriptors ran out, on the walk's thread as reader 0 while no reader runs); sets reason for
    // an unreadable file. Any exception makes the file unreadable, with the exception's text as
    // the reason.
    using TRead = std::function<EVerdict(std::size_t reader, const TJob& job, std::string& reason)>;
    // Takes each verdict on the walk's thread, in the order the files were handed over; answers
    // whether further verdicts are wanted (false once the result limit is reached).
    using TCommit = std::function<bool(const std::string& path, const TFileStatus& status,
                                       EVerdict verdict, const std::string& reason)>;

    // Starts up to readers threads; Readers() tells how many started. stopRequested is the
    // search's stop flag, which the window may set at any moment.
    TReaderPool(int readers, TRead read, const std::atomic<bool>& stopRequested, TCommit commit);
    // Drops what waits, ends what runs at its next chunk and lets the readers go.
    ~TReaderPool();
    TReaderPool(const TReaderPool&) = delete;
    TReaderPool& operator=(const TReaderPool&) = delete;

    std::size_t Readers() const { return fReaders.size(); }
    // Asked by a read between its chunks: once true, the read may end at once, its verdict
    // unwanted.
    bool Cancelled() const {
        return fCancel.load(std::memory_order_relaxed) ||
               fStopRequested.load(std::memory_order_relaxed);
    }
    // No verdict is wanted any more: the limit was reached or the search stopped.
    bool Cut() const { return fCut; }

    // Hands over a file, copied into its slot (whose path keeps its room from file to file, so
    // that handing over allocates nothing). May first wait for a place in the window, committing
    // the verdicts that free one. Nothing is handed over once the stop flag is set or no verdict
    // is wanted.
    void Submit(const TJob& job);
    // A verdict the walk knows without reading (a folder it could not open), told in its place
    // among the files' verdicts, as one reader would have met it. Told even after the limit's
    // cut: the walk goes on past the limit, and so does the telling of what it meets.
    void Decided(std::string path, EVerdict verdict, std::string reason);
    // Hands the files kept back so far to the readers. Files are handed over in batches, so
    // that readers are woken per batch instead of per file; a sleeping reader is woken only for
    // a full batch (TWakePolicy::ToWake) unless urgent, when the walk is about to wait for them.
    void Flush(bool urgent = false);
    // Commits the verdicts ready at the head of the window; a load and a compare when none is.
    // Wakes a reader for files left queued too long without one.
    void Poll();
    // Waits for every file handed over and commits its verdict (or drops it after a stop).
    void Finish();

private:
    struct TSlot {
        TJob Job;
        EVerdict Verdict = EVerdict::NoMatch;
        std::string Reason;   // why the file is unreadable
        bool Decided = false; // by the walk itself: no reader looks at it
        // Set by the reader once Verdict and Reason are written; read by the walk without the
        // lock, so that taking verdicts never waits for the readers.
        std::atomic<bool> Done{false};
    };

    // The most files a reader takes at once.
    static constexpr std::uint64_t kMostTaken = 16;

    bool Stopped() const { return fStopRequested.load(std::memory_order_relaxed); }
    void ReaderLoop(std::size_t reader);
    void Test(std::size_t reader, TSlot& slot);
    void WaitUntilDone(std::uint64_t end);
    std::uint64_t ReadersWanted(bool urgent) const;
    bool WaitForPlace();
    void CommitReady();
    void CutShort(bool tellDecided);
    void ReadAgain(TSlot& slot);

    const TRead fRead;
    const std::atomic<bool>& fStopRequested; // set by the window
    const TCommit fCommit;
    bool fCut = false;           // no verdict is wanted any more (walk only)
    std::uint64_t fHead = 0;     // the oldest file whose verdict is not committed (walk only)
    std::uint64_t fSeenDone = 0; // fDone when last looked at (walk only)
    std::uint64_t fDecided = 0;  // files decided by the walk and not yet committed (walk only)
    std::uint64_t fNext = 0;     // sequence number of the next file handed over (walk only)
    // When files were first left queued with every reader asleep (CLOCK_MONOTONIC_COARSE, ns),
    // or 0; and the polls since, of which only one in many reads the clock (walk only).
    std::int64_t fUnwokenSince = 0;
    std::uint32_t fPolls = 0;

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
    TWakePolicy fPolicy;               // guarded by fMutex
    // Guarded by fMutex: the file whose verdict the walk waits for, so that only that one
    // wakes it.
    std::uint64_t fWaitingFor = kNoFile;
    bool fQuit = false;                  // guarded by fMutex: the readers are to end
    bool fPaused = false;                // guarded by fMutex: the readers take no file
    std::atomic<bool> fCancel{false};    // set by the walk: running reads end at their next chunk
    std::atomic<std::uint64_t> fDone{0}; // written by the readers: verdicts given so far
    std::vector<std::thread> fReaders;
    // Held from the start and let go only to read a file again once descriptors ran out, so
    // that the walk can always open a file (two, for the careful open's location step).
    std::array<platform::TFd, 2> fReserve;
};

} // namespace engine
