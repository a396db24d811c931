// A search's use of the index: the old index opened and its bit sets surveyed for the search's
// text, and every file met advised on (passed over, read, or read and recorded).
#include "engine/index/ContentIndex.h"

#include "engine/index/IndexFormat.h"
#include "engine/index/IndexInternal.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace engine {

using namespace index_format;
using namespace index_internal;

std::unique_ptr<TContentIndex> TContentIndex::Open(const TIndexSettings& settings,
                                                   const std::string& start,
                                                   std::vector<std::uint32_t> query,
                                                   std::string& problem) {
    std::unique_ptr<TContentIndex> index(new TContentIndex());
    index->fFolder = settings.Folder.empty() ? DefaultIndexFolder() : settings.Folder;
    if (index->fFolder.empty()) {
        problem = "no home folder is known";
        return nullptr;
    }
    char* canonical = ::realpath(start.c_str(), nullptr);
    if (canonical == nullptr) {
        problem = "cannot resolve " + start + ": " + std::strerror(errno);
        return nullptr;
    }
    index->fPath = canonical;
    std::free(canonical);
    index->fFolderFd = OpenPrivateFolder(index->fFolder, problem);
    if (index->fFolderFd < 0) {
        return nullptr;
    }
    index->fBudget = settings.Budget;
    index->fQuery = std::move(query);
    // Tests of whole programs cannot wait for the kernel's writeback: they name the bound to
    // assume in QUINDLE_TEST_WRITEBACK_NS.
    std::string unbounded;
    const char* forced = std::getenv("QUINDLE_TEST_WRITEBACK_NS");
    index->fSettleNs = settings.WritebackBoundNs ? settings.WritebackBoundNs
                       : forced != nullptr       ? std::optional<std::int64_t>(std::atoll(forced))
                                                 : WritebackBound(unbounded);
    if (!index->fSettleNs) {
        index->NoteTrouble(unbounded);
    }
    // Something else under the index's name (a folder, a FIFO) is not the program's to use or
    // remove: the index is kept under the next name instead.
    const std::string first = FileName(index->fPath);
    for (int n = 0; n < kNames && index->fName.empty(); ++n) {
        const std::string name = n == 0 ? first : AlternativeName(first, n);
        struct stat info {};
        if (::fstatat(index->fFolderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) {
            index->fName = name;
        } else {
            index->NoteTrouble(index->fFolder + "/" + name + " is not an index file (" +
                               KindOf(info.st_mode) + "): left alone");
        }
    }
    if (index->fName.empty()) {
        problem = index->fTrouble;
        return nullptr;
    }
    const int fd = ::openat(index->fFolderFd, index->fName.c_str(),
                            O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 && !index->Load(fd)) {
        // Damaged, foreign or out of date: as if there were none; it is written anew.
        index->fOld.clear();
        ::close(fd);
    } else if (fd >= 0) {
        index->fOldFd = fd;
    }
    index->fFate = std::make_unique<std::atomic<std::uint8_t>[]>(index->fOld.size());
    index->fPaths = std::make_unique<std::atomic<std::uint64_t>[]>(index->fOld.size());
    // Twice as many places as entries keeps the runs short.
    index->fByPath.assign(index->fOld.empty() ? 0 : std::bit_ceil(2 * index->fOld.size()), 0);
    for (std::size_t i = 0; i < index->fOld.size(); ++i) {
        const std::uint64_t key = index->fOld[i].PathKey;
        index->fPaths[i].store(key, std::memory_order_relaxed);
        const std::size_t mask = index->fByPath.size() - 1;
        std::size_t place = key & mask;
        while (index->fByPath[place] != 0) {
            place = (place + 1) & mask;
        }
        index->fByPath[place] = (key & kPathKeyHigh) | (i + 1);
    }
    // An entry the survey leaves unanswered has its file read.
    index->fAnswer = std::make_unique<std::atomic<EAnswer>[]>(index->fOld.size());
    TContentIndex* surveyed = index.get();
    const auto ended = [surveyed] {
        surveyed->fSurveyEnded.store(true, std::memory_order_release);
        surveyed->fSurveyProgress.fetch_add(1, std::memory_order_release);
        surveyed->fSurveyProgress.notify_all();
    };
    if (index->fOld.empty()) {
        ended();
        return index;
    }
    try {
        index->fSurvey = std::thread([surveyed, ended] {
            try {
                surveyed->Survey();
            } catch (...) {
                // Out of memory: what is not answered is read.
            }
            ended();
        });
    } catch (...) {
        ended();
    }
    return index;
}

// A file's bit set is wanted only for the search's few trigrams, and only once: so every set is
// read here, where they lie one after another, and left behind as one answer per entry. A set
// that fails its checksum answers nothing, and its file is read as if it had no entry. Runs on
// a thread of its own while the walk goes; Advise waits only for the answer it needs. The sets
// lie mostly in the order their files were first met, so the answers come about as fast as the
// walk asks for them.
void TContentIndex::Survey() {
    ::posix_fadvise(fOldFd, 0, 0, POSIX_FADV_SEQUENTIAL);
    EachSet(
        fOldFd, fSetsEnd, fOld, [](std::size_t) { return true; },
        [this](std::size_t i, const unsigned char* bits) {
            const TEntry& entry = fOld[i];
            if (BitsChecksum(bits, entry.Bytes()) != entry.BitsChecksum) {
                fAnswer[i].store(EAnswer::None, std::memory_order_release);
                return;
            }
            const std::uint32_t mask = (std::uint32_t{1} << entry.Log2Bits) - 1;
            EAnswer answer = EAnswer::MayHold;
            for (const std::uint32_t hash : fQuery) {
                const std::uint32_t bit = hash & mask;
                if ((bits[bit >> 3] & (1U << (bit & 7))) == 0) {
                    answer = EAnswer::Lacks;
                    break;
                }
            }
            fAnswer[i].store(answer, std::memory_order_release);
        },
        [this] {
            // Called before each further read: the answers so far are given.
            fSurveyProgress.fetch_add(1, std::memory_order_release);
            fSurveyProgress.notify_all();
            return fQuit.load(std::memory_order_relaxed);
        });
}

TContentIndex::EAnswer TContentIndex::AnswerFor(std::size_t entry) {
    for (;;) {
        const std::uint32_t seen = fSurveyProgress.load(std::memory_order_acquire);
        const EAnswer answer = fAnswer[entry].load(std::memory_order_acquire);
        if (answer != EAnswer::Pending) {
            return answer;
        }
        if (fSurveyEnded.load(std::memory_order_acquire)) {
            // Ended after its last answer: one still missing is never given.
            const EAnswer last = fAnswer[entry].load(std::memory_order_acquire);
            return last == EAnswer::Pending ? EAnswer::None : last;
        }
        // Returns at once if the survey moved on since seen was read.
        fSurveyProgress.wait(seen, std::memory_order_acquire);
    }
}

TContentIndex::~TContentIndex() {
    fQuit.store(true, std::memory_order_relaxed);
    if (fSurvey.joinable()) {
        fSurvey.join();
    }
    Discard();
    if (fOldFd >= 0) {
        ::close(fOldFd);
    }
    if (fFolderFd >= 0) {
        ::close(fFolderFd);
    }
}

std::uint64_t TContentIndex::PathKey(const std::string& path) {
    return Hash(reinterpret_cast<const unsigned char*>(path.data()), path.size());
}

// The old entry whose path key is pathKey, or fOld.size(). A key only ever leads to an entry
// whose state is then compared with the file's, so the key is told by its place and its upper
// half alone, without reading the entry (a miss of the cache per file): two keys alike in both
// only make a file's state be compared with another file's entry.
std::size_t TContentIndex::ByPath(std::uint64_t pathKey) const {
    if (fByPath.empty()) {
        return fOld.size();
    }
    const std::size_t mask = fByPath.size() - 1;
    for (std::size_t place = pathKey & mask; fByPath[place] != 0; place = (place + 1) & mask) {
        const std::uint64_t slot = fByPath[place];
        if ((slot & kPathKeyHigh) == (pathKey & kPathKeyHigh)) {
            return (slot & ~kPathKeyHigh) - 1;
        }
    }
    return fOld.size();
}

const TFileState& TContentIndex::OldState(std::size_t entry) const {
    return fOld[entry].State;
}

TContentIndex::TAdvice TContentIndex::Advise(int folderFd, const char* name, std::uint64_t pathKey,
                                             TTally& tally) {
    // Without an index every file is recorded, and its opening takes the only status needed.
    if (fOld.empty()) {
        ++tally.Read;
        return {};
    }
    // A file that may hold the text is opened anyway, and the opening takes its status: the
    // entry at its path is then compared with that, instead of with a status taken first.
    const std::size_t hinted = ByPath(pathKey);
    if (hinted < fOld.size()) {
        // Its state is compared once the file's status is taken: fetched meanwhile.
        __builtin_prefetch(&fOld[hinted]);
        if (AnswerFor(hinted) == EAnswer::MayHold) {
            ++tally.Read;
            return {EAdvice::Check, hinted};
        }
    }
    struct stat info {};
    if (::fstatat(folderFd, name, &info, 0) != 0 || !S_ISREG(info.st_mode)) {
        ++tally.Read;
        return {};
    }
    TEntry wanted;
    wanted.State = TFileState::Of(info);
    // Mostly the file met at the path before; the search among all entries is for the others.
    const auto found =
        hinted < fOld.size() && fOld[hinted].State == wanted.State
            ? fOld.begin() + static_cast<std::ptrdiff_t>(hinted)
            : std::lower_bound(fOld.begin(), fOld.end(), wanted,
                               [](const TEntry& a, const TEntry& b) { return a.Before(b); });
    const bool known = found != fOld.end() && !wanted.Before(*found);
    const auto entry = static_cast<std::size_t>(found - fOld.begin());
    const auto stale = [&] {
        if (known) {
            fFate[entry].store(kStale, std::memory_order_relaxed);
            fChanged.store(true, std::memory_order_relaxed);
        }
        ++tally.Read;
        return TAdvice{};
    };
    if (!known || !(found->State == wanted.State)) {
        return stale();
    }
    const EAnswer answer = AnswerFor(entry);
    if (answer == EAnswer::None) {
        return stale();
    }
    fFate[entry].store(kConfirmed, std::memory_order_relaxed);
    // Where the file was met last, kept whenever the index is written for another reason.
    fPaths[entry].store(pathKey, std::memory_order_relaxed);
    if (answer == EAnswer::Lacks) {
        ++tally.Skipped;
        return {EAdvice::Skip, entry};
    }
    ++tally.Read;
    return {EAdvice::Read, entry};
}

void TContentIndex::Add(const TTally& tally) {
    fSkipped.fetch_add(tally.Skipped, std::memory_order_relaxed);
    fRead.fetch_add(tally.Read, std::memory_order_relaxed);
}

void TContentIndex::Settle(std::size_t entry, const TTrigramRecorder& recorder) {
    if (recorder.AsExpected()) {
        fFate[entry].store(kConfirmed, std::memory_order_relaxed);
    } else if (recorder.State().Device == fOld[entry].State.Device &&
               recorder.State().Inode == fOld[entry].State.Inode) {
        // The same file, changed; another file at the path leaves the entry to its own file.
        fFate[entry].store(kStale, std::memory_order_relaxed);
        fChanged.store(true, std::memory_order_relaxed);
    }
}

TIndexStats TContentIndex::Stats() const {
    TIndexStats stats;
    stats.Used = true;
    stats.Skipped = fSkipped.load();
    stats.Read = fRead.load();
    stats.Trouble = fTrouble;
    return stats;
}

} // namespace engine
