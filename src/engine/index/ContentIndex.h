// An index of what the files of a tree contain, kept only to pass over files that cannot hold a
// search's text. It never decides that a file matches: a file it cannot rule out is read and
// tested exactly as without it, so a search with the index reports what a search without it does.
//
// For each file read whole it keeps the file's identity and state (device, inode, size,
// modification and change times to the nanosecond) and the trigrams of its text: the UTF-16
// units of every line, decoded as the search decodes them and with a-z upper-cased (so that one
// index serves both letter-case modes), hashed into a bit set. A trigram never spans a line
// break or the zero unit where the text ends. A text of three units or more can occur in a line
// only if each of its trigrams does, and a bit set has no false negatives; so a file whose state
// is what was recorded, and whose set lacks one of the text's trigrams, cannot hold the text.
//
// The state is trusted only for what it proves: any write to a file sets its change time to the
// present, and no user can set it back, so an entry whose change time was already in the past
// when the file was read stops matching the file as soon as the file changes, is replaced, or a
// different file system is mounted in its place (the device differs). "In the past" means older
// than the longest a page written through a shared mapping can stay dirty (WritebackBound): a
// write to a page already dirty sets no time, and only a page written back faults again on the
// next write. Files on kernel, network and memory file systems are never recorded.
//
// A file the index says may hold the text is read anyway: found by the path it was last met at,
// it takes no status call of its own, and the one its opening takes is compared instead.
//
// One index file per searched folder, under DefaultIndexFolder(): written whole to a temporary
// file and renamed over the old one, checked by version, owner and checksum when read, and
// dropped by least recent use when all of them together pass a budget. The index of the folder
// searched keeps what fits the budget on its own: a search records a file only while the
// largest record it can give still fits, and an index over a budget since lowered drops the
// records of its largest files first.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace engine {

class TTextPattern;

// The indexes' budget unless the user sets one: all indexes together.
constexpr std::int64_t kDefaultIndexBudget = std::int64_t{256} << 20;

// Where a search keeps its indexes. Folder empty stands for DefaultIndexFolder().
struct TIndexSettings {
    std::string Folder;
    std::int64_t Budget = kDefaultIndexBudget; // bytes, every index in Folder together
    // For tests: the writeback bound to assume instead of WritebackBound()'s, in nanoseconds
    // (whole programs under test take it from QUINDLE_TEST_WRITEBACK_NS).
    std::optional<std::int64_t> WritebackBoundNs;
};

// How long after its last change a file may be recorded: twice the longest the kernel's
// periodic writeback leaves a page dirty (vm.dirty_expire_centisecs plus one period of
// vm.dirty_writeback_centisecs), in nanoseconds. None, with why set, when that cannot be read or
// the periodic writeback is off: then no page is known to be written back, and nothing may be
// recorded.
std::optional<std::int64_t> WritebackBound(std::string& why);

// $XDG_CACHE_HOME/quindle/index ($HOME/.cache when XDG_CACHE_HOME is unset, empty or
// relative); empty when no home folder is known.
std::string DefaultIndexFolder();

// Deletes every index kept in folder (empty: DefaultIndexFolder()). False, with errno set, when
// one could not be deleted; a folder that does not exist holds none. deleted, when given, is set
// to how many files went.
bool DeleteIndexes(const std::string& folder = {}, int* deleted = nullptr);

// What an index did for one search.
struct TIndexStats {
    bool Used = false;   // the index was consulted
    std::string Problem; // why not, when the search would have used it
    // What kept the index from recording or keeping what the search learnt (a full disk, a
    // stray file where the index's should be), empty when nothing did; the index may still
    // have been used.
    std::string Trouble;
    std::int64_t Skipped = 0; // files passed over unread
    std::int64_t Read = 0;    // files read and tested
    // Files whose record the budget had no room for: not recorded, or dropped from the index.
    std::int64_t Unkept = 0;
};

// The hashes of the trigrams a line must hold to hold the search's text (a-z upper-cased):
// those of text, or, for a pattern, of the literal every matching line holds, or, for all of
// some words, those of every word not excluded. Nothing when the index cannot help: fewer than
// three units, a line break or zero in the text, or a pattern that promises no literal.
std::optional<std::vector<std::uint32_t>> IndexQuery(const std::u16string& text,
                                                     const TTextPattern* pattern);

// A file's identity and state, as recorded and as compared.
struct TFileState {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t ModifiedNs = 0;
    std::int64_t ChangedNs = 0;

    static TFileState Of(const struct stat& info);
    bool operator==(const TFileState&) const = default;
};

// The most a recorded set is filled: a text of k trigrams passes a file that lacks them with a
// chance below kMostSetFill^k, so that a text of three characters (one trigram) reads at most a
// fifth of the files that cannot hold it. A file whose different trigrams would fill even the
// largest set further is given none, and always read.
constexpr double kMostSetFill = 0.2;

// Collects the trigrams of one file as its bytes are read, from its first byte. One per reader
// thread; reused from file to file.
class TTrigramRecorder {
public:
    TTrigramRecorder();
    ~TTrigramRecorder();
    TTrigramRecorder(const TTrigramRecorder&) = delete;
    TTrigramRecorder& operator=(const TTrigramRecorder&) = delete;

    // How long before Arm() a file's change time must lie for its record to be trusted (no
    // record at all when none). Nothing by default.
    void SetSettleNs(std::optional<std::int64_t> settleNs) { fSettleNs = settleNs; }
    // The bytes the index still has room for, shared by every reader of a search: a file is
    // recorded only when the largest record it can give (its entry and its set before any fold)
    // fits, and that room is taken before it is read; Finish gives back what the record did not
    // use, and a record left unfinished all of it. None (the default): no bound.
    void SetRoom(std::atomic<std::int64_t>* room) { fRoom = room; }

    // Before a file is tested: it was recorded in state (null: it was not). A file still in
    // that state is read as without a recorder, and AsExpected() says so.
    void Expect(const TFileState* state);
    // Before the file is opened: the present, which the state taken at the open must lie behind.
    void Arm();
    // The file is open and info its status: recording starts, unless the record could not be
    // trusted, when the file is left unrecorded and unread past its answer (Ended()).
    void Begin(const struct stat& info);
    void Feed(const char* bytes, std::size_t size);
    // Nothing further in the file can change the record (the text ended at a zero).
    bool Ended() const;
    // The reading has ended with total bytes read. True when the record holds the whole file,
    // and its state may be trusted; Whole() then says so until the next Arm().
    bool Finish(std::int64_t total);
    bool Whole() const { return fWhole; }
    // The file was in the state Expect() gave.
    bool AsExpected() const { return fAsExpected; }
    // The file would have been recorded but for the room left (SetRoom), until the next Arm().
    bool Refused() const { return fRefused; }

    const TFileState& State() const { return fState; }

    // The folded bit set: 2^Log2Bits() bits in 64-bit words.
    const std::vector<std::uint64_t>& Bits() const { return fBits; }
    int Log2Bits() const { return fLog2Bits; }

private:
    struct TDecoding;
    void Units(const char16_t* units, std::size_t size);
    std::size_t Bytes(const unsigned char* bytes, std::size_t size);
    void Utf8(const char* bytes, std::size_t size);
    void Decode(const char* bytes, std::size_t size);
    bool TakeRoom(std::int64_t bytes);
    void GiveBackRoom(std::int64_t bytes);
    void Start();

    std::int64_t fArmedNs = 0;
    std::atomic<std::int64_t>* fRoom = nullptr;
    std::int64_t fReserved = 0; // taken from fRoom for the file being recorded
    bool fRefused = false;
    std::optional<std::int64_t> fSettleNs = 0;
    bool fTrusted = false;
    std::optional<TFileState> fExpected;
    bool fAsExpected = false;
    TFileState fState;
    std::unique_ptr<TDecoding> fDecoding;
    std::vector<std::uint8_t> fMarks; // the set while the file is read, a byte per bit
    std::vector<std::uint64_t> fBits;
    int fLog2Bits = 0;
    std::uint64_t fKey = 0; // the last three units, 16 bits each
    bool fEnded = false;
    bool fWhole = false;
};

// The index of one searched folder for the length of one search. Consulted by any number of
// reader threads at once; Save() once they are gone.
class TContentIndex {
public:
    // The index of start's tree for a search whose text gives query. Null, with problem set,
    // when none can be kept (the index folder cannot be made or is not the user's own, the
    // folder has no canonical path).
    static std::unique_ptr<TContentIndex> Open(const TIndexSettings& settings,
                                               const std::string& start,
                                               std::vector<std::uint32_t> query,
                                               std::string& problem);
    ~TContentIndex();
    TContentIndex(const TContentIndex&) = delete;
    TContentIndex& operator=(const TContentIndex&) = delete;

    enum class EAdvice {
        Skip,   // the file cannot hold the text
        Read,   // the file may hold it; its entry stands
        Record, // no entry stands for the file: read it whole and record it
        // The entry of the file last met at the path says it may hold the text: read it, and
        // record it unless it is still in that entry's state (Settle tells which).
        Check,
    };
    struct TAdvice {
        EAdvice Advice = EAdvice::Record;
        std::size_t Entry = 0; // for Check
    };
    // What one reader's advice came to, added to the index's counts when the reader is done,
    // so that readers on different cores do not share a counter per file.
    struct TTally {
        std::int64_t Skipped = 0;
        std::int64_t Read = 0;
        std::int64_t Unkept = 0;
    };
    // The key a path is known by: a hint to the entry of the file last met there, never trusted
    // without the file's state.
    static std::uint64_t PathKey(const std::string& path);
    // What to do with the file name in folderFd, met at the path whose key is pathKey. Takes
    // the file's status (links followed), unless the entry met at the path says the file may
    // hold the text: the status the reading takes is then compared instead, so that a text most
    // files hold costs no status call more than a search without the index.
    // Counts the advice in tally.
    TAdvice Advise(int folderFd, const char* name, std::uint64_t pathKey, TTally& tally);
    void Add(const TTally& tally);
    // The file Check advised for has been read; recorder.AsExpected() tells whether the entry
    // still stands.
    void Settle(std::size_t entry, const TTrigramRecorder& recorder);
    // Files read whole, gathered by one reader so that writing them takes the lock once for
    // many: their bit sets one after another, and per file its state, checksum and size.
    struct TBatch {
        std::vector<unsigned char> Bits;
        struct TFile {
            TFileState State;
            std::uint64_t PathKey;
            std::uint32_t BitsChecksum;
            std::uint8_t Log2Bits;
        };
        std::vector<TFile> Files;
        void Add(const TTrigramRecorder& recorder, std::uint64_t pathKey);
    };
    // Writes the batch's files to the new index and empties it.
    void Record(TBatch& batch);
    // Writes the index back when anything changed. wholeTree: the search met every file of the
    // tree, so that entries of files it did not meet are gone.
    void Save(bool wholeTree);

    // How long before a file's reading its change time must lie for it to be recorded; none:
    // nothing is recorded.
    std::optional<std::int64_t> SettleNs() const { return fSettleNs; }
    // What the budget leaves for this search's records, for every reader's recorder.
    std::atomic<std::int64_t>& Room() { return fRoom; }

    TIndexStats Stats() const;
    // The state old entry was recorded in.
    const TFileState& OldState(std::size_t entry) const;

    // The file that holds the index of the canonical folder path, in folder.
    static std::string FileName(const std::string& canonical);

private:
    struct TEntry;
    TContentIndex() = default;
    bool Load(int fd);
    void Survey();
    bool StartTemporary();
    void Discard();
    void WriteFailed(int error);
    void TrimToBudget();
    // Which standing old entries fit the budget beside the new ones: the records of the smallest
    // files are kept first. Under fWriting.
    std::vector<bool> OldEntriesThatFit(const std::vector<TEntry>& fresh, bool wholeTree);
    int OpenLock();
    // Notes what kept the index from being kept, with errno's text when error is not 0.
    void NoteTrouble(const std::string& what, int error = 0);

    std::string fFolder;
    std::string fPath; // canonical path of the searched folder
    std::string fName; // the index file's name in fFolder
    std::int64_t fBudget = 0;
    std::optional<std::int64_t> fSettleNs;
    int fFolderFd = -1;
    int fOldFd = -1;
    std::vector<std::uint32_t> fQuery;
    std::size_t ByPath(std::uint64_t pathKey) const;

    std::vector<TEntry> fOld;                           // sorted by device and inode
    std::unique_ptr<std::atomic<std::uint8_t>[]> fFate; // per old entry: unseen, confirmed, stale
    // Old entries by path key (open addressing; 0 is a free place).
    std::vector<std::uint64_t> fByPath;
    // Per old entry, the key of the path its file was last met at, kept when the entry is
    // carried over.
    std::unique_ptr<std::atomic<std::uint64_t>[]> fPaths;
    // Per old entry, what its bit set says of the search's text, written by the survey's
    // thread as it goes (Pending until then), so that a file whose set has been read is decided
    // at once while the survey reads on.
    enum class EAnswer : std::uint8_t { Pending, None, Lacks, MayHold };
    EAnswer AnswerFor(std::size_t entry);
    std::unique_ptr<std::atomic<EAnswer>[]> fAnswer;
    std::uint64_t fSetsEnd = 0; // where the old index's bit sets end
    std::thread fSurvey;
    // Bumped by the survey after each read's answers are given, and once more when it ends;
    // what a reader waiting for an answer waits on.
    std::atomic<std::uint32_t> fSurveyProgress{0};
    std::atomic<bool> fSurveyEnded{false};
    std::atomic<bool> fQuit{false}; // the survey may end early
    std::atomic<std::int64_t> fSkipped{0};
    std::atomic<std::int64_t> fRead{0};
    std::atomic<std::int64_t> fUnkept{0};
    // The budget less what the old index takes (it may all stand), taken by the recorders as
    // they record; never raised by entries found stale meanwhile, so that what a search records
    // always fits beside whatever of the old index it keeps.
    std::atomic<std::int64_t> fRoom{0};
    std::atomic<bool> fChanged{false};

    std::mutex fWriting; // guards everything below
    int fTempFd = -1;
    std::string fTempName;
    std::uint64_t fTempEnd = 0;
    bool fTempFailed = false;
    std::vector<TEntry> fNew;
    std::string fTrouble;
};

// A reader's view of the index: its recorder and buffer. TestFile's companion.
class TIndexReader {
public:
    explicit TIndexReader(TContentIndex& index) : fIndex(index) {
        fRecorder.SetSettleNs(index.SettleNs());
        fRecorder.SetRoom(&index.Room());
    }
    ~TIndexReader() {
        fIndex.Record(fBatch);
        fIndex.Add(fTally);
    }
    TIndexReader(const TIndexReader&) = delete;
    TIndexReader& operator=(const TIndexReader&) = delete;

    // What to do with the file name in folderFd, met at path. Unless it is Skip or Read, the
    // file is read with Recorder() and Done() follows.
    TContentIndex::EAdvice Advise(int folderFd, const char* name, const std::string& path) {
        fPathKey = TContentIndex::PathKey(path);
        fAdvice = fIndex.Advise(folderFd, name, fPathKey, fTally);
        fRecorder.Expect(fAdvice.Advice == TContentIndex::EAdvice::Check
                             ? &fIndex.OldState(fAdvice.Entry)
                             : nullptr);
        return fAdvice.Advice;
    }
    TTrigramRecorder& Recorder() { return fRecorder; }
    // The file has been read: its record, when whole, goes to the index.
    void Done() {
        if (fAdvice.Advice == TContentIndex::EAdvice::Check) {
            fIndex.Settle(fAdvice.Entry, fRecorder);
        }
        if (fRecorder.Refused()) {
            ++fTally.Unkept;
        }
        if (fRecorder.Whole()) {
            fBatch.Add(fRecorder, fPathKey);
            if (fBatch.Bits.size() >= kBatchBytes) {
                fIndex.Record(fBatch);
            }
        }
    }

private:
    static constexpr std::size_t kBatchBytes = std::size_t{256} << 10;
    TContentIndex& fIndex;
    TTrigramRecorder fRecorder;
    TContentIndex::TBatch fBatch;
    TContentIndex::TAdvice fAdvice;
    std::uint64_t fPathKey = 0;
    TContentIndex::TTally fTally;
};

// Whether the files of a file system of type (statfs's f_type) may be recorded: not one whose
// files the kernel makes up, nor one whose times another machine keeps, nor one that keeps its
// files in memory, whose pages are never written back (a write through a mapping to a page
// already dirty would change the file for good without a time of its own).
bool FileSystemIndexable(unsigned long type);

} // namespace engine
