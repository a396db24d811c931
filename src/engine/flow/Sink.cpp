#include "engine/flow/Sink.h"

#include "engine/flow/ReaderPool.h"
#include "engine/index/ContentIndex.h"
#include "engine/match/TextSearch.h"
#include "engine/text/StreamScan.h"
#include "platform/FileOpen.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/statfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace engine {

namespace {

// The file system type last asked for, and its device: the folders of one device are on one file
// system, so a walk asks once per device it enters instead of once per folder.
struct TFileSystemSeen {
    bool Known = false;
    std::uint64_t Device = 0;
    std::optional<unsigned long> Type;
};

// The folder whose files are being handed over.
class TFolder {
public:
    TFolder(const platform::TDirEnum& dir, TFileSystemSeen& seen)
        : fFd(dir.Fd()), fMode(dir.Mode()), fOwner(dir.Owner()), fDevice(dir.Device()),
          fSeen(seen) {}

    int Fd() const { return fFd; }

    // Whether the files its listing gives as regular may be opened at once
    // (platform::OpenListedFile): its listing is trusted, and it is not on a kernel file system.
    // Asked when its first file is handed over.
    bool Private() {
        if (!fPrivate) {
            fPrivate = platform::ListingIsTrusted(fMode, fOwner, ::geteuid()) &&
                       !(FileSystem() && platform::KernelFileSystemType(*FileSystem()));
        }
        return *fPrivate;
    }

    // Whether its files may be recorded in an index (FileSystemIndexable); asked only by a
    // search that keeps one.
    bool Indexable() {
        if (!fIndexable) {
            fIndexable = FileSystem() && FileSystemIndexable(*FileSystem());
        }
        return *fIndexable;
    }

    // A duplicate of the descriptor lent to the readers, kept while any of its files waits, so
    // that the walk may close the folder.
    std::shared_ptr<const platform::TFd> Shared;

private:
    // Its file system's type, taken once for both questions; none when it cannot be told.
    const std::optional<unsigned long>& FileSystem() {
        if (!fFileSystemTaken) {
            fFileSystemTaken = true;
            if (fSeen.Known && fSeen.Device == fDevice) {
                fFileSystem = fSeen.Type;
            } else {
                struct statfs info {};
                if (::fstatfs(fFd, &info) == 0) {
                    fFileSystem = static_cast<unsigned long>(info.f_type);
                }
                fSeen = {true, fDevice, fFileSystem};
            }
        }
        return fFileSystem;
    }

    int fFd;
    std::uint32_t fMode;
    std::uint32_t fOwner;
    std::uint64_t fDevice;
    TFileSystemSeen& fSeen;
    std::optional<bool> fPrivate;
    std::optional<bool> fIndexable;
    bool fFileSystemTaken = false;
    std::optional<unsigned long> fFileSystem;
};

// index: the reader's view of the search's index, or null; indexable: the folder's files may be
// recorded.
EVerdict TestFile(TTextMatcher& matcher, int folderFd, const std::string& path,
                  std::size_t nameOffset, std::int64_t sizeLimit, bool listed, TIndexReader* index,
                  bool indexable, std::string& reason) {
    const char* name = path.c_str() + nameOffset;
    try {
        TTrigramRecorder* recorder = nullptr;
        if (index != nullptr && indexable) {
            switch (index->Advise(folderFd, name, path)) {
            case TContentIndex::EAdvice::Skip:
                return EVerdict::NoMatch;
            case TContentIndex::EAdvice::Record:
            case TContentIndex::EAdvice::Check:
                recorder = &index->Recorder();
                break;
            case TContentIndex::EAdvice::Read:
                break;
            }
        }
        const bool found = matcher.FileContainsAt(folderFd, name, sizeLimit, listed, recorder);
        if (recorder != nullptr) {
            index->Done();
        }
        return found ? EVerdict::Match : EVerdict::NoMatch;
    } catch (const EFileError& error) {
        // A file that cannot be opened or read is passed over, and the user told.
        reason = error.Reason().empty() ? error.what() : error.Reason();
        return error.Error() == EMFILE || error.Error() == ENFILE ? EVerdict::RanOut
                                                                  : EVerdict::Unreadable;
    }
}

// Names alone: every file that reaches the sink is a hit.
class TNameSink final : public TSink {
public:
    using TSink::TSink;

    void FolderStart(const platform::TDirEnum&) override {}
    void File(const platform::TDirEnum&, const std::string& path, std::size_t,
              const TFileStatus& status) override {
        fReporter.Hit(path, status);
    }
    void FolderDone() override {}
    void Unreadable(std::string path, std::string reason) override {
        fReporter.Unreadable(std::move(path), std::move(reason));
    }
    void Poll() override {}
    void Finish() override {}
};

// Each file's contents tested on the walk's own thread, as it is handed over.
class TTestSink final : public TSink {
public:
    TTestSink(TReporter& reporter, const std::atomic<bool>& stopRequested,
              const std::u16string& text, bool caseSensitive, std::int64_t sizeLimit,
              const std::shared_ptr<const TTextPattern>& pattern, TContentIndex* index,
              const documents::TExtractOptions* documents)
        : TSink(reporter), fStopRequested(stopRequested), fSizeLimit(sizeLimit),
          fMatcher(text, caseSensitive, TStreamScanner::kDefaultChunk, pattern) {
        fMatcher.SetStopCheck([this] { return Stopped(); });
        if (documents != nullptr) {
            fMatcher.SetDocuments(*documents);
        }
        if (index != nullptr) {
            fIndex = std::make_unique<TIndexReader>(*index);
        }
    }

    void FolderStart(const platform::TDirEnum& folder) override {
        fFolder.emplace(folder, fFileSystemSeen);
    }
    void File(const platform::TDirEnum& entry, const std::string& path, std::size_t nameOffset,
              const TFileStatus& status) override {
        if (fCut || !entry.IsRegularFile()) {
            return;
        }
        if (Stopped()) {
            fCut = true;
            return;
        }
        const bool listed = entry.ListedRegular() && fFolder->Private();
        std::string reason;
        EVerdict verdict = EVerdict::NoMatch;
        try {
            verdict = TestFile(fMatcher, fFolder->Fd(), path, nameOffset, fSizeLimit, listed,
                               fIndex.get(), fIndex && fFolder->Indexable(), reason);
        } catch (...) {
            verdict = EVerdict::Unreadable;
            DescribeFailure(reason);
        }
        // A stop during the test may have cut it short: its verdict is not taken.
        if (Stopped()) {
            fCut = true;
        } else if (verdict == EVerdict::Match) {
            fCut = !fReporter.Hit(path, status);
        } else if (verdict != EVerdict::NoMatch) {
            // Without readers nothing but the walk holds descriptors: none is to be had.
            fReporter.Unreadable(path, std::move(reason));
        }
    }
    void FolderDone() override { fFolder.reset(); }
    void Unreadable(std::string path, std::string reason) override {
        fReporter.Unreadable(std::move(path), std::move(reason));
    }
    void Poll() override {}
    void Finish() override {}

private:
    bool Stopped() const { return fStopRequested.load(std::memory_order_relaxed); }

    const std::atomic<bool>& fStopRequested;
    const std::int64_t fSizeLimit;
    TTextMatcher fMatcher;
    std::unique_ptr<TIndexReader> fIndex;
    TFileSystemSeen fFileSystemSeen;
    std::optional<TFolder> fFolder;
    bool fCut = false; // no verdict is wanted any more
};

// Each file's contents tested on a pool of readers; verdicts come back in walk order.
class TPoolSink final : public TSink {
public:
    TPoolSink(TReporter& reporter, const std::atomic<bool>& stopRequested,
              const std::u16string& text, bool caseSensitive, std::int64_t sizeLimit, int readers,
              const std::shared_ptr<const TTextPattern>& pattern, TContentIndex* index,
              const documents::TExtractOptions* documents)
        : TSink(reporter), fSizeLimit(sizeLimit),
          // The walk keeps its own folders within the budget; the readers' duplicates take at
          // most half as many again, which leaves descriptors for the files being read.
          fShareLimit(std::max<std::size_t>(1, platform::FolderDescriptorBudget() / 2)) {
        // Every matcher exists before the first thread starts, so that running out of memory
        // here fails the search instead of leaving a reader without one.
        for (int i = 0; i < readers; ++i) {
            fMatchers.push_back(std::make_unique<TTextMatcher>(
                text, caseSensitive, TStreamScanner::kDefaultChunk, pattern));
            fMatchers.back()->SetStopCheck([this] { return fPool->Cancelled(); });
            if (documents != nullptr) {
                fMatchers.back()->SetDocuments(*documents);
            }
            if (index != nullptr) {
                fIndexReaders.push_back(std::make_unique<TIndexReader>(*index));
            }
        }
        fPool = std::make_unique<TReaderPool>(
            readers,
            [this](std::size_t reader, const TJob& job, std::string& reason) {
                return TestFile(*fMatchers[reader], job.FolderFd, job.Path, job.NameOffset,
                                fSizeLimit, job.Listed,
                                fIndexReaders.empty() ? nullptr : fIndexReaders[reader].get(),
                                job.Indexable, reason);
            },
            stopRequested,
            [this](const std::string& path, const TFileStatus& status, EVerdict verdict,
                   const std::string& reason) {
                if (verdict == EVerdict::Match) {
                    return fReporter.Hit(path, status);
                }
                if (verdict == EVerdict::Unreadable) {
                    fReporter.Unreadable(path, reason);
                }
                return fReporter.Wanted();
            });
    }

    // Whether any reader thread started.
    bool Started() const { return fPool->Readers() > 0; }

    void FolderStart(const platform::TDirEnum& folder) override {
        fFolder.emplace(folder, fFileSystemSeen);
    }
    void File(const platform::TDirEnum& entry, const std::string& path, std::size_t nameOffset,
              const TFileStatus& status) override {
        if (fPool->Cut() || !entry.IsRegularFile()) {
            return;
        }
        const bool listed = entry.ListedRegular() && fFolder->Private();
        const bool shared = ShareFolder();
        if (fPool->Cut()) {
            return;
        }
        fJob.Path.assign(path);
        fJob.NameOffset = nameOffset;
        fJob.FolderFd = shared ? fFolder->Shared->Get() : fFolder->Fd();
        fJob.Listed = listed;
        if (fJob.Folder != fFolder->Shared) {
            fJob.Folder = fFolder->Shared;
        }
        fJob.Status = status;
        fJob.Indexable = !fIndexReaders.empty() && fFolder->Indexable();
        fPool->Submit(fJob);
        if (!shared) {
            // The walk's own descriptor is lent only while the walk waits for the file.
            fPool->Finish();
        }
    }
    void FolderDone() override {
        fPool->Flush();
        fJob.Folder.reset();
        fFolder.reset();
    }
    void Unreadable(std::string path, std::string reason) override {
        fPool->Decided(std::move(path), EVerdict::Unreadable, std::move(reason));
    }
    void Poll() override { fPool->Poll(); }
    void Finish() override { fPool->Finish(); }

private:
    // Lends the folder's descriptor to the readers as a duplicate. When too many are out, or
    // none can be made, the window is emptied first, which gives back all but this folder's;
    // false when still none can be made.
    bool ShareFolder() {
        for (int attempt = 0; attempt < 2 && !fFolder->Shared; ++attempt) {
            if (fShares < fShareLimit) {
                const int fd = ::fcntl(fFolder->Fd(), F_DUPFD_CLOEXEC, 0);
                if (fd >= 0) {
                    auto owned = std::make_unique<platform::TFd>(fd);
                    ++fShares;
                    fFolder->Shared = std::shared_ptr<const platform::TFd>(
                        owned.release(), [this](const platform::TFd* duplicate) {
                            --fShares;
                            delete duplicate;
                        });
                    break;
                }
            }
            fPool->Finish();
            if (fPool->Cut()) {
                return false;
            }
        }
        return fFolder->Shared != nullptr;
    }

    const std::int64_t fSizeLimit;
    std::size_t fShares = 0; // duplicated folder descriptors alive
    const std::size_t fShareLimit;
    std::vector<std::unique_ptr<TTextMatcher>> fMatchers;     // one per reader thread
    std::vector<std::unique_ptr<TIndexReader>> fIndexReaders; // one per reader, or none
    TFileSystemSeen fFileSystemSeen;
    std::optional<TFolder> fFolder;
    // The file being handed over, kept from file to file so that its path keeps its room.
    TJob fJob;
    // Last, so that its readers are let go, and its slots' duplicates given back, before
    // anything they use goes.
    std::unique_ptr<TReaderPool> fPool;
};

} // namespace

std::unique_ptr<TSink> MakeSink(TReporter& reporter, const std::atomic<bool>& stopRequested,
                                const std::u16string& text, bool caseSensitive,
                                std::int64_t sizeLimit, int readers,
                                const std::shared_ptr<const TTextPattern>& pattern,
                                TContentIndex* index, const documents::TExtractOptions* documents) {
    if (text.empty()) {
        return std::make_unique<TNameSink>(reporter);
    }
    if (readers > 1) {
        auto pool = std::make_unique<TPoolSink>(reporter, stopRequested, text, caseSensitive,
                                                sizeLimit, readers, pattern, index, documents);
        if (pool->Started()) {
            return pool;
        }
    }
    return std::make_unique<TTestSink>(reporter, stopRequested, text, caseSensitive, sizeLimit,
                                       pattern, index, documents);
}

} // namespace engine
