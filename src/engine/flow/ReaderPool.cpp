#include "engine/flow/ReaderPool.h"

#include "platform/Thread.h"
#include "platform/WaitClock.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <new>
#include <utility>

namespace engine {

namespace {

// Files in flight per reader: enough that while one large file holds the head of the window the
// other readers go on with the small files behind it.
constexpr std::size_t kWindowPerReader = 64;
// Files kept back before they are handed over at once, and files queued per reader woken: a
// reader woken for each small file would spend more on waking than on reading it.
constexpr std::uint64_t kBatch = 32;
constexpr std::uint64_t kFilesPerWake = 32;
// Fewer files than kFilesPerWake wake no sleeping reader until the walk waits for them or they
// have waited this long, so that a search whose names rarely pass still shows its first hits
// at once.
constexpr std::int64_t kMostUnwokenNs = 2'000'000;
constexpr std::uint32_t kPollsPerClock = 64;

std::int64_t CoarseNow() {
    return platform::NowNs(CLOCK_MONOTONIC_COARSE);
}

} // namespace

void DescribeFailure(std::string& reason) noexcept {
    // Short enough to be kept in the string itself, without allocating.
    constexpr const char* kOutOfMemory = "Out of memory";
    try {
        throw;
    } catch (const std::bad_alloc&) {
        reason = kOutOfMemory;
    } catch (const std::exception& error) {
        try {
            reason = error.what();
        } catch (...) {
            reason = kOutOfMemory;
        }
    } catch (...) {
        reason = "Unknown failure";
    }
}

TReaderPool::TReaderPool(int readers, TRead read, const std::atomic<bool>& stopRequested,
                         TCommit commit)
    : fRead(std::move(read)), fStopRequested(stopRequested), fCommit(std::move(commit)),
      // While files come from memory the cores are the limit: one reader per core, beside which
      // the walk still finds room; more would only take turns (bench/README.md).
      fPolicy(std::clamp<std::uint64_t>(static_cast<std::uint64_t>(platform::UsableCores()), 2,
                                        static_cast<std::uint64_t>(std::max(readers, 2))),
              static_cast<std::uint64_t>(std::max(readers, 0))) {
    if (readers <= 1) {
        return;
    }
    fSlots = std::vector<TSlot>(kWindowPerReader * static_cast<std::size_t>(readers));
    for (platform::TFd& fd : fReserve) {
        fd.Reset(::open("/", O_PATH | O_CLOEXEC));
    }
    // Reserved first: a thread must never be started into a vector that may fail to grow.
    fReaders.reserve(static_cast<std::size_t>(readers));
    try {
        for (std::size_t i = 0; i < static_cast<std::size_t>(readers); ++i) {
            fReaders.emplace_back(&TReaderPool::ReaderLoop, this, i);
        }
    } catch (const std::exception&) {
        // Fewer threads than asked for, for want of resources or memory: those that started
        // share the work.
    }
    std::lock_guard lock(fMutex);
    fPolicy.Cap(fReaders.size());
}

TReaderPool::~TReaderPool() {
    if (fReaders.empty()) {
        return;
    }
    CutShort(false);
    {
        std::lock_guard lock(fMutex);
        fQuit = true;
    }
    fWork.notify_all();
    for (std::thread& reader : fReaders) {
        reader.join();
    }
}

// A reader thread never lets an exception out: it would end the process.
void TReaderPool::Test(std::size_t reader, TSlot& slot) {
    try {
        slot.Verdict = fRead(reader, slot.Job, slot.Reason);
    } catch (const std::bad_alloc&) {
        slot.Verdict = EVerdict::RanOut;
        DescribeFailure(slot.Reason);
    } catch (...) {
        slot.Verdict = EVerdict::Unreadable;
        DescribeFailure(slot.Reason);
    }
}

void TReaderPool::ReaderLoop(std::size_t reader) {
    // Fixed, so that the loop itself allocates nothing and cannot fail for want of memory.
    std::array<std::uint64_t, kMostTaken> taken{};
    std::size_t takenCount = 0;
    TWakePolicy::TStreak streak;
    std::unique_lock lock(fMutex);
    for (;;) {
        if (fTake == fPublished || fPaused) {
            if (fQuit) {
                return;
            }
            ++fSleepers;
            fWork.wait(lock);
            --fSleepers;
            continue;
        }
        // Several files at once while many wait, so that the readers do not take turns at the
        // lock for every small file; few while few wait, so that one reader does not hold up
        // the window while the others sleep.
        const std::uint64_t awake = fReaders.size() - static_cast<std::uint64_t>(fSleepers);
        const std::uint64_t share = (fPublished - fTake) / (2 * awake);
        const std::uint64_t first = fTake;
        fTake += std::clamp<std::uint64_t>(share, 1, kMostTaken);
        takenCount = 0;
        for (std::uint64_t seq = first; seq < fTake; ++seq) {
            // The walk's own verdicts are not read; their places may be filled again once they
            // are committed, so they are left alone from here on.
            if (!fSlots[seq % fSlots.size()].Decided) {
                taken[takenCount++] = seq;
            }
        }
        if (takenCount == 0) {
            continue;
        }
        ++fRunning;
        const bool busy = ReadersWanted(true) > 0;
        lock.unlock();
        if (busy) {
            fWork.notify_one();
        }
        const platform::TWaitClock clock;
        bool ranOut = false;
        for (std::size_t i = 0; i < takenCount; ++i) {
            TSlot& slot = fSlots[taken[i] % fSlots.size()];
            slot.Reason.clear();
            Test(reader, slot);
            // Told before the done mark: from then on the walk may commit the slot and fill it
            // with another file.
            ranOut = ranOut || slot.Verdict == EVerdict::RanOut;
            slot.Done.store(true, std::memory_order_release);
        }
        const bool waited = TWakePolicy::Waited(clock, takenCount);
        lock.lock();
        --fRunning;
        if (ranOut) {
            fPolicy.Fewer();
        }
        fDone.fetch_add(takenCount, std::memory_order_release);
        fPolicy.TurnEnded(streak, waited);
        if (fWaitingFor == kAnyFile ||
            (fWaitingFor >= taken[0] && fWaitingFor <= taken[takenCount - 1])) {
            fProgress.notify_one();
        }
    }
}

// Called with the lock held.
std::uint64_t TReaderPool::ReadersWanted(bool urgent) const {
    const auto sleepers = static_cast<std::uint64_t>(fSleepers);
    return fPolicy.ToWake(fPublished - fTake, fReaders.size() - sleepers, sleepers, kFilesPerWake,
                          urgent);
}

void TReaderPool::Flush(bool urgent) {
    if (fReaders.empty()) {
        return;
    }
    std::uint64_t wake = 0;
    {
        std::lock_guard lock(fMutex);
        // Files published earlier may still wait for a reader to be woken: the walk is about
        // to wait for them.
        if (fPublished == fNext && !urgent) {
            return;
        }
        fPublished = fNext;
        wake = ReadersWanted(urgent);
        const bool stranded = wake == 0 && fPublished > fTake &&
                              static_cast<std::size_t>(fSleepers) == fReaders.size();
        if (!stranded) {
            fUnwokenSince = 0;
        } else if (fUnwokenSince == 0) {
            fUnwokenSince = CoarseNow();
        }
    }
    for (std::uint64_t i = 0; i < wake; ++i) {
        fWork.notify_one();
    }
}

void TReaderPool::Submit(const TJob& job) {
    if (!fCut && Stopped()) {
        CutShort(false);
    }
    if (fCut || !WaitForPlace()) {
        return;
    }
    TSlot& slot = fSlots[fNext % fSlots.size()];
    slot.Job = job;
    slot.Decided = false;
    slot.Done.store(false, std::memory_order_relaxed);
    ++fNext;
    if (fNext - fPublished >= kBatch) {
        Flush();
    }
    Poll();
}

void TReaderPool::Decided(std::string path, EVerdict verdict, std::string reason) {
    // Told at once when nothing waits before it, or when nothing before it will be told any
    // more.
    if (fCut || fHead == fNext || !WaitForPlace()) {
        fCommit(path, TFileStatus{}, verdict, reason);
        return;
    }
    TSlot& slot = fSlots[fNext % fSlots.size()];
    slot.Job.Path = std::move(path);
    slot.Job.Folder.reset();
    slot.Job.Status = TFileStatus{};
    slot.Verdict = verdict;
    slot.Reason = std::move(reason);
    slot.Decided = true;
    slot.Done.store(true, std::memory_order_relaxed);
    ++fNext;
    ++fDecided;
}

// Waits for a free place in the window, committing the verdicts that free one; false when no
// verdict is wanted any more.
bool TReaderPool::WaitForPlace() {
    if (!fCut && fNext - fHead == fSlots.size()) {
        // A few places at once: waking the walk for each verdict would cost more than the
        // verdicts.
        WaitUntilDone(fHead + std::max<std::size_t>(1, fSlots.size() / 8));
    }
    return !fCut;
}

void TReaderPool::Poll() {
    if (fUnwokenSince != 0 && ++fPolls % kPollsPerClock == 0 &&
        CoarseNow() - fUnwokenSince > kMostUnwokenNs) {
        Flush(true);
    }
    const std::uint64_t done = fDone.load(std::memory_order_acquire);
    if (done != fSeenDone) {
        fSeenDone = done;
        CommitReady();
    }
}

void TReaderPool::Finish() {
    while (!fCut && fHead < fNext) {
        WaitUntilDone(fNext);
    }
}

// Waits until every file before end has its verdict, then commits what is ready.
void TReaderPool::WaitUntilDone(std::uint64_t end) {
    Flush(true);
    {
        std::unique_lock lock(fMutex);
        for (std::uint64_t seq = fHead; seq < end; ++seq) {
            const TSlot& slot = fSlots[seq % fSlots.size()];
            fWaitingFor = seq;
            fProgress.wait(lock, [&slot] { return slot.Done.load(std::memory_order_acquire); });
        }
        fWaitingFor = kNoFile;
    }
    CommitReady();
}

void TReaderPool::CommitReady() {
    std::uint64_t ready = fHead;
    while (ready < fNext && fSlots[ready % fSlots.size()].Done.load(std::memory_order_acquire)) {
        ++ready;
    }
    if (fDecided > 0) {
        // A file is done only once taken, so whatever lies untaken before a ready one was
        // decided by the walk itself: no reader is to look at it, now that its place may be
        // filled again.
        std::lock_guard lock(fMutex);
        if (fTake < ready) {
            fTake = ready;
            fPublished = std::max(fPublished, ready);
        }
    }
    while (!fCut && fHead < ready) {
        TSlot& slot = fSlots[fHead % fSlots.size()];
        // After a stop a verdict may have been cut short, so none is taken any more: what was
        // reported stays exactly the beginning of what one reader would have reported.
        if (Stopped()) {
            CutShort(false);
            return;
        }
        if (slot.Verdict == EVerdict::RanOut) {
            ReadAgain(slot);
        }
        const bool more = fCommit(slot.Job.Path, slot.Job.Status, slot.Verdict, slot.Reason);
        slot.Job.Folder.reset();
        fDecided -= slot.Decided ? 1 : 0;
        ++fHead;
        if (!more) {
            CutShort(true);
        }
    }
}

// Reads a file again whose reader found no descriptor or memory free, on the walk's thread with
// every reader held and the reserve of descriptors let go, so that what the readers held is free
// for it. Only a file that still fails is unreadable.
void TReaderPool::ReadAgain(TSlot& slot) {
    {
        std::unique_lock lock(fMutex);
        fPaused = true;
        fWaitingFor = kAnyFile;
        fProgress.wait(lock, [this] { return fRunning == 0; });
        fWaitingFor = kNoFile;
    }
    for (platform::TFd& fd : fReserve) {
        fd.Close();
    }
    slot.Reason.clear();
    Test(0, slot);
    if (slot.Verdict == EVerdict::RanOut) {
        slot.Verdict = EVerdict::Unreadable;
    }
    for (platform::TFd& fd : fReserve) {
        fd.Reset(::open("/", O_PATH | O_CLOEXEC));
    }
    std::uint64_t wake = 0;
    {
        std::lock_guard lock(fMutex);
        fPaused = false;
        wake = ReadersWanted(true);
    }
    for (std::uint64_t i = 0; i < wake; ++i) {
        fWork.notify_one();
    }
}

// Nothing more is tested: the files waiting are dropped unread, those being read end at their
// next chunk, and once this returns no reader touches a file again. At the limit the walk's own
// entries still waiting are told, in their order: one reader would have met them past the limit
// too. After a stop they are dropped with the rest.
void TReaderPool::CutShort(bool tellDecided) {
    fCut = true;
    if (fReaders.empty()) {
        return;
    }
    fCancel.store(true, std::memory_order_relaxed);
    {
        std::unique_lock lock(fMutex);
        fTake = fPublished = fNext;
        fWaitingFor = kAnyFile;
        fProgress.wait(lock, [this] { return fRunning == 0; });
        fWaitingFor = kNoFile;
    }
    for (; fHead < fNext; ++fHead) {
        TSlot& slot = fSlots[fHead % fSlots.size()];
        if (tellDecided && slot.Decided && !Stopped()) {
            fCommit(slot.Job.Path, slot.Job.Status, slot.Verdict, slot.Reason);
        }
    }
    for (TSlot& slot : fSlots) {
        slot.Job.Folder.reset();
    }
    fDecided = 0;
}

} // namespace engine
