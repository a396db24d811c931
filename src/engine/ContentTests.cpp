#include "engine/ContentTests.h"

#include "platform/DirEnum.h"
#include "platform/FileOpen.h"
#include "platform/Thread.h"
#include "platform/WaitClock.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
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
// The most files a reader takes at once.
constexpr std::uint64_t kMostTaken = 16;
// A file read from memory runs all the time it takes; one that spent more than this off the
// processor waited for the disk, or for another program.
constexpr std::int64_t kWaitNsPerFile = 50'000;
// Batches in a row whose files waited before another reader may be awake: a wait now and then
// is the processor taken by another thread.
constexpr int kWaitsForReader = 3;

} // namespace

TContentTests::TContentTests(const std::u16string& text, bool caseSensitive, std::int64_t sizeLimit,
                             int readers, const std::atomic<bool>& stopRequested, TCommit commit)
    : fText(text), fCaseSensitive(caseSensitive), fSizeLimit(sizeLimit),
      fStopRequested(stopRequested), fCommit(std::move(commit)) {
    if (readers <= 1) {
        fOwnMatcher.emplace(fText, fCaseSensitive);
        fOwnMatcher->SetStopCheck([this] { return Stopped(); });
        return;
    }
    fSlots = std::vector<TSlot>(kWindowPerReader * static_cast<std::size_t>(readers));
    // While files come from memory the cores are the limit: one reader per core, beside which
    // the walk still finds room (measured warm on 2 cores: 3 awake took 10 % longer, 4 awake 30 %
    // longer); more would only take turns.
    const auto cores = static_cast<std::uint64_t>(platform::UsableCores());
    fAwakeLimit = std::clamp<std::uint64_t>(cores, 2, static_cast<std::uint64_t>(readers));
    // The walk keeps its own folders within the budget; the readers' duplicates take at most
    // half as many again, which leaves descriptors for the files being read.
    fShareLimit = std::max<std::size_t>(1, platform::FolderDescriptorBudget() / 2);
    // Every matcher exists before the first thread starts, so that running out of memory here
    // fails the search instead of leaving a reader without one.
    for (int i = 0; i < readers; ++i) {
        fMatchers.push_back(std::make_unique<TTextMatcher>(fText, fCaseSensitive));
        fMatchers.back()->SetStopCheck(
            [this] { return fCancel.load(std::memory_order_relaxed) || Stopped(); });
    }
    // Reserved first: a thread must never be started into a vector that may fail to grow.
    fReaders.reserve(fMatchers.size());
    try {
        for (const std::unique_ptr<TTextMatcher>& matcher : fMatchers) {
            fReaders.emplace_back(&TContentTests::ReaderLoop, this, std::ref(*matcher));
        }
    } catch (const std::system_error&) {
        // Fewer threads than asked for: those that started share the work.
    }
    if (fReaders.empty()) {
        fOwnMatcher.emplace(fText, fCaseSensitive);
        fOwnMatcher->SetStopCheck([this] { return Stopped(); });
    }
}

TContentTests::~TContentTests() {
    if (fReaders.empty()) {
        return;
    }
    CutShort();
    {
        std::lock_guard lock(fMutex);
        fQuit = true;
    }
    fWork.notify_all();
    for (std::thread& reader : fReaders) {
        reader.join();
    }
}

TContentTests::EVerdict TContentTests::Test(TTextMatcher& matcher, int folderFd, const char* name,
                                            bool listed, std::string& reason) const {
    try {
        return matcher.FileContainsAt(folderFd, name, fSizeLimit, listed) ? EVerdict::Match
                                                                          : EVerdict::NoMatch;
    } catch (const EFileError& error) {
        // A file that cannot be opened or read is passed over, and the user told.
        reason = error.Reason().empty() ? error.what() : error.Reason();
        return EVerdict::Unreadable;
    } catch (...) {
        // Any other failure with this one file passes it over too; the walk goes on.
        return EVerdict::NoMatch;
    }
}

void TContentTests::ReaderLoop(TTextMatcher& matcher) {
    std::vector<std::uint64_t> taken;
    taken.reserve(kMostTaken);
    int waits = 0; // batches in a row whose files waited
    std::unique_lock lock(fMutex);
    for (;;) {
        if (fTake == fPublished) {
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
        taken.clear();
        for (std::uint64_t seq = first; seq < fTake; ++seq) {
            // The walk's own verdicts are not read; their places may be filled again once they
            // are committed, so they are left alone from here on.
            if (!fSlots[seq % fSlots.size()].Decided) {
                taken.push_back(seq);
            }
        }
        if (taken.empty()) {
            continue;
        }
        ++fRunning;
        const bool busy = ReadersWanted() > 0;
        lock.unlock();
        if (busy) {
            fWork.notify_one();
        }
        const platform::TWaitClock clock;
        for (const std::uint64_t seq : taken) {
            TSlot& slot = fSlots[seq % fSlots.size()];
            std::string reason;
            const EVerdict verdict = Test(matcher, slot.FolderFd,
                                          slot.Path.c_str() + slot.NameOffset, slot.Listed, reason);
            slot.Verdict = verdict;
            slot.Reason = std::move(reason);
            slot.Done.store(true, std::memory_order_release);
        }
        waits =
            clock.Waited(kWaitNsPerFile * static_cast<std::int64_t>(taken.size())) ? waits + 1 : 0;
        lock.lock();
        --fRunning;
        fDone.fetch_add(taken.size(), std::memory_order_release);
        // Reads that wait for the disk leave the cores idle: more readers keep more reads in
        // flight.
        if (waits >= kWaitsForReader && fAwakeLimit < fReaders.size()) {
            ++fAwakeLimit;
            waits = 0;
        }
        if (fWaitingFor == kAnyFile ||
            (fWaitingFor >= taken.front() && fWaitingFor <= taken.back())) {
            fProgress.notify_one();
        }
    }
}

// Sleeping readers to wake for the files queued: one for every few files beyond what the readers
// awake are expected to take, and no more than the readers allowed awake. Readers waiting on the
// disk leave the queue growing, which wakes more of them; small files read from memory leave it
// short, and few readers are woken in vain.
std::uint64_t TContentTests::ReadersWanted() const {
    const auto sleepers = static_cast<std::uint64_t>(fSleepers);
    const std::uint64_t awake = fReaders.size() - sleepers;
    const std::uint64_t queued = fPublished - fTake;
    const std::uint64_t wanted = (queued + kFilesPerWake - 1) / kFilesPerWake;
    const std::uint64_t room = fAwakeLimit > awake ? fAwakeLimit - awake : 0;
    return wanted > awake ? std::min({wanted - awake, sleepers, room}) : 0;
}

void TContentTests::Flush() {
    if (fReaders.empty()) {
        return;
    }
    std::uint64_t wake = 0;
    {
        std::lock_guard lock(fMutex);
        if (fPublished == fNext) {
            return;
        }
        fPublished = fNext;
        wake = ReadersWanted();
    }
    for (std::uint64_t i = 0; i < wake; ++i) {
        fWork.notify_one();
    }
}

bool TContentTests::TFolder::Private() {
    if (!fPrivate) {
        fPrivate = (fMode & (S_IWGRP | S_IWOTH)) == 0 && !platform::OnKernelFileSystem(fFd);
    }
    return *fPrivate;
}

void TContentTests::Submit(TFolder& folder, std::string path, std::size_t nameOffset, bool listed) {
    listed = listed && folder.Private();
    if (!fCut && Stopped()) {
        CutShort();
    }
    if (fCut) {
        return;
    }
    if (fReaders.empty()) {
        std::string reason;
        const EVerdict verdict =
            Test(*fOwnMatcher, folder.fFd, path.c_str() + nameOffset, listed, reason);
        // A stop during the test may have cut it short: like a reader's, its verdict is not
        // taken.
        if (Stopped() || !fCommit(path, verdict, reason)) {
            fCut = true;
        }
        return;
    }
    if (!WaitForPlace()) {
        return;
    }
    const bool shared = ShareFolder(folder);
    if (fCut) {
        return;
    }
    TSlot& slot = fSlots[fNext % fSlots.size()];
    slot.Path = std::move(path);
    slot.NameOffset = nameOffset;
    slot.FolderFd = shared ? folder.fShared->Get() : folder.fFd;
    slot.Listed = listed;
    slot.Folder = folder.fShared;
    slot.Decided = false;
    slot.Done.store(false, std::memory_order_relaxed);
    ++fNext;
    if (!shared) {
        // The walk's own descriptor is lent only while the walk waits for the file.
        Finish();
        return;
    }
    if (fNext - fPublished >= kBatch) {
        Flush();
    }
    Poll();
}

void TContentTests::AddUnreadable(std::string path, std::string reason) {
    // Told at once when nothing waits before it, or when nothing before it will be told any
    // more: the walk goes on past the result limit, and so does the telling of what it meets.
    if (fReaders.empty() || fCut || fHead == fNext || !WaitForPlace()) {
        fCommit(path, EVerdict::Unreadable, reason);
        return;
    }
    TSlot& slot = fSlots[fNext % fSlots.size()];
    slot.Path = std::move(path);
    slot.Verdict = EVerdict::Unreadable;
    slot.Reason = std::move(reason);
    slot.Folder.reset();
    slot.Decided = true;
    slot.Done.store(true, std::memory_order_relaxed);
    ++fNext;
    ++fDecided;
}

// Waits for a free place in the window, committing the verdicts that free one; false when no
// verdict is wanted any more.
bool TContentTests::WaitForPlace() {
    if (!fCut && fNext - fHead == fSlots.size()) {
        // A few places at once: waking the walk for each verdict would cost more than the
        // verdicts.
        WaitUntilDone(fHead + std::max<std::size_t>(1, fSlots.size() / 8));
    }
    return !fCut;
}

// Lends the folder's descriptor to the readers as a duplicate. When too many are out, or none
// can be made, the window is emptied first, which gives back all but this folder's; false when
// still none can be made.
bool TContentTests::ShareFolder(TFolder& folder) {
    for (int attempt = 0; attempt < 2 && !folder.fShared; ++attempt) {
        if (fShares < fShareLimit) {
            const int fd = ::fcntl(folder.fFd, F_DUPFD_CLOEXEC, 0);
            if (fd >= 0) {
                auto owned = std::make_unique<platform::TFd>(fd);
                ++fShares;
                folder.fShared = std::shared_ptr<const platform::TFd>(
                    owned.release(), [this](const platform::TFd* duplicate) {
                        --fShares;
                        delete duplicate;
                    });
                break;
            }
        }
        Finish();
        if (fCut) {
            return false;
        }
    }
    return folder.fShared != nullptr;
}

void TContentTests::Poll() {
    const std::uint64_t done = fDone.load(std::memory_order_acquire);
    if (done != fSeenDone) {
        fSeenDone = done;
        CommitReady();
    }
}

void TContentTests::Finish() {
    while (!fCut && fHead < fNext) {
        WaitUntilDone(fNext);
    }
}

// Waits until every file before end has its verdict, then commits what is ready.
void TContentTests::WaitUntilDone(std::uint64_t end) {
    Flush();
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

void TContentTests::CommitReady() {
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
            CutShort();
            return;
        }
        const bool more = fCommit(slot.Path, slot.Verdict, slot.Reason);
        slot.Folder.reset();
        fDecided -= slot.Decided ? 1 : 0;
        ++fHead;
        if (!more) {
            CutShort();
        }
    }
}

// Nothing more is tested: the files waiting are dropped unread, those being read end at their
// next chunk, and once this returns no reader touches a file again.
void TContentTests::CutShort() {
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
    for (TSlot& slot : fSlots) {
        slot.Folder.reset();
    }
    fHead = fNext;
    fDecided = 0;
}

} // namespace engine
