#include "engine/ContentTests.h"

#include "platform/DirEnum.h"

#include <algorithm>
#include <fcntl.h>
#include <system_error>
#include <utility>

namespace {

// Files in flight per reader: enough that while one large file holds the head of the window the
// other readers go on with the small files behind it.
constexpr std::size_t kWindowPerReader = 64;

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
    fSlots.resize(kWindowPerReader * static_cast<std::size_t>(readers));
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
                                            std::string& reason) const {
    try {
        return matcher.FileContainsAt(folderFd, name, fSizeLimit) ? EVerdict::Match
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
    std::unique_lock lock(fMutex);
    for (;;) {
        fWork.wait(lock, [this] { return fQuit || fTake < fNext; });
        if (fTake == fNext) {
            return;
        }
        TSlot& slot = fSlots[fTake++ % fSlots.size()];
        if (slot.Done) {
            continue; // decided by the walk itself
        }
        ++fRunning;
        lock.unlock();
        std::string reason;
        const EVerdict verdict =
            Test(matcher, slot.FolderFd, slot.Path.c_str() + slot.NameOffset, reason);
        lock.lock();
        slot.Verdict = verdict;
        slot.Reason = std::move(reason);
        slot.Done = true;
        --fRunning;
        fDone.fetch_add(1, std::memory_order_release);
        fProgress.notify_one();
    }
}

void TContentTests::Submit(TFolder& folder, std::string path, std::size_t nameOffset) {
    if (!fCut && Stopped()) {
        CutShort();
    }
    if (fCut) {
        return;
    }
    if (fReaders.empty()) {
        std::string reason;
        const EVerdict verdict = Test(*fOwnMatcher, folder.fFd, path.c_str() + nameOffset, reason);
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
    slot.Folder = folder.fShared;
    slot.Done = false;
    {
        std::lock_guard lock(fMutex);
        ++fNext;
    }
    fWork.notify_one();
    if (shared) {
        Poll();
    } else {
        // The walk's own descriptor is lent only while the walk waits for the file.
        Finish();
    }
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
    slot.Done = true;
    std::lock_guard lock(fMutex);
    ++fNext;
}

// Waits for a free place in the window, committing the verdicts that free one; false when no
// verdict is wanted any more.
bool TContentTests::WaitForPlace() {
    while (!fCut && fNext - fHead == fSlots.size()) {
        WaitForHead();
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
        WaitForHead();
    }
}

void TContentTests::WaitForHead() {
    {
        std::unique_lock lock(fMutex);
        const TSlot& head = fSlots[fHead % fSlots.size()];
        fProgress.wait(lock, [&head] { return head.Done; });
    }
    CommitReady();
}

void TContentTests::CommitReady() {
    while (!fCut && fHead < fNext) {
        TSlot& slot = fSlots[fHead % fSlots.size()];
        {
            std::lock_guard lock(fMutex);
            if (!slot.Done) {
                return;
            }
        }
        // After a stop a verdict may have been cut short, so none is taken any more: what was
        // reported stays exactly the beginning of what one reader would have reported.
        if (Stopped()) {
            CutShort();
            return;
        }
        const bool more = fCommit(slot.Path, slot.Verdict, slot.Reason);
        slot.Folder.reset();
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
        fTake = fNext;
        fProgress.wait(lock, [this] { return fRunning == 0; });
    }
    for (TSlot& slot : fSlots) {
        slot.Folder.reset();
    }
    fHead = fNext;
}
