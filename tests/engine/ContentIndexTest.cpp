// A search that keeps an index reports exactly what a search without it reports, whatever
// happens to the tree between searches, and never trusts an index file it cannot vouch for.
#include "engine/index/ContentIndex.h"
#include "engine/index/IndexFormat.h"
#include "engine/match/Pattern.h"
#include "engine/report/SearchThread.h"

#include "platform/Utf8.h"
#include "support/SearchRecorder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <linux/magic.h>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <random>
#include <regex>
#include <sched.h>
#include <set>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace header = engine::index_format::header;
namespace entry = engine::index_format::entry;

struct TOutcome {
    std::vector<std::string> Paths;
    std::vector<std::string> Unreadable; // path and reason, in the order the walk told them
    bool operator==(const TOutcome& other) const {
        return Paths == other.Paths && Unreadable == other.Unreadable;
    }
    engine::TIndexStats Index;
};

void PrintTo(const TOutcome& outcome, std::ostream* out) {
    for (const std::string& path : outcome.Paths) {
        *out << "\n  " << path;
    }
    for (const std::string& path : outcome.Unreadable) {
        *out << "\n  unreadable " << path;
    }
}

struct TQuery {
    std::u16string Text;
    bool CaseSensitive = false;
    engine::ETextMode Mode = engine::ETextMode::Contains;
};

struct TRequest {
    std::string Folder;
    TQuery Query;
    std::int32_t ResultLimit = 1 << 20;
    int Readers = 1;
    std::optional<engine::TIndexSettings> Index;
};

TOutcome Search(const TRequest& request) {
    testing_support::TSearchRecorder recorder;
    TOutcome outcome;
    std::mutex m;
    engine::TSearchExtras extras;
    extras.Readers = request.Readers;
    extras.Index = request.Index;
    if (request.Query.Mode != engine::ETextMode::Contains) {
        extras.TextPattern = std::make_shared<const engine::TTextPattern>(
            request.Query.Text, request.Query.Mode, request.Query.CaseSensitive);
    }
    extras.OnUnreadable = [&](const engine::TUnreadable& entry) {
        const std::lock_guard lock(m);
        outcome.Unreadable.push_back(entry.Path + ": " + entry.Reason);
    };
    engine::TSearchThread thread(true, recorder.Handle(), request.ResultLimit, 31457280,
                                 request.Folder, u"*.*", request.Query.Text, true,
                                 request.Query.CaseSensitive, extras);
    thread.Start();
    EXPECT_TRUE(recorder.WaitForFinal(120s));
    thread.Terminate();
    thread.WaitFor();
    outcome.Paths = recorder.Paths();
    outcome.Index = thread.IndexStats();
    return outcome;
}

// A tree of small files in every encoding the search reads, with the texts looked for, near
// misses, texts cut by line breaks and hidden behind zeros, and the changes a tree goes through.
class TTree {
public:
    TTree(std::string root, unsigned seed) : fRoot(std::move(root)), fRandom(seed) {
        for (const char* folder : {"a", "a/c", "b", "d"}) {
            fs::create_directories(fRoot + "/" + folder);
        }
        for (int i = 0; i < 40; ++i) {
            Add();
        }
    }
    ~TTree() {
        for (auto mount = fMounts.rbegin(); mount != fMounts.rend(); ++mount) {
            ::umount2(mount->c_str(), MNT_DETACH);
        }
    }
    TTree(const TTree&) = delete;
    TTree& operator=(const TTree&) = delete;

    // One change picked at random; what it was, for the failure's message.
    std::string Change() {
        const std::vector<std::string> files = Files();
        if (files.empty()) {
            Add();
            return "add";
        }
        const std::string& file = files[Pick(files.size())];
        const std::string& other = files[Pick(files.size())];
        const bool regular = fs::is_regular_file(fs::symlink_status(file));
        const std::size_t change = Pick(11);
        if (!regular && change >= 3 && change <= 8 && change != 6 && change != 7) {
            return "add " + Add();
        }
        switch (change) {
        case 0:
            return "add " + Add();
        case 1:
            fs::remove(file);
            return "delete " + file;
        case 2:
            // Across a mount it cannot be done, as mv would not do it in one step either.
            return (::rename(file.c_str(), other.c_str()) == 0 ? "rename " : "no rename ") + file +
                   " over " + other;
        case 3: {
            // The same size and modification time, other bytes: only the change time tells.
            const struct stat before = Status(file);
            std::string bytes = Content();
            bytes.resize(static_cast<std::size_t>(before.st_size), 'e');
            Write(file, bytes);
            SetModified(file, before.st_mtim);
            return "rewrite with the same size and time " + file;
        }
        case 4:
            SetModified(file, {946684800, 0}); // touch -d 2000-01-01
            return "touch back " + file;
        case 5:
            fs::resize_file(file, Pick(static_cast<std::size_t>(Status(file).st_size) + 1));
            return "truncate " + file;
        case 6:
            fs::remove(file);
            fs::create_symlink(Pick(2) == 0 ? other : fRoot + "/nowhere", file);
            return "replace by a link " + file;
        case 7:
            fs::remove(file);
            ::mkfifo(file.c_str(), 0600);
            return "replace by a FIFO " + file;
        case 8: {
            // A few bytes in place, the size and modification time kept.
            const struct stat before = Status(file);
            const auto size = static_cast<std::size_t>(before.st_size);
            const std::size_t at = Pick(size + 1);
            const int fd = ::open(file.c_str(), O_WRONLY);
            const std::size_t count = std::min<std::size_t>(6, size - at);
            EXPECT_EQ(::pwrite(fd, "needle", count, static_cast<off_t>(at)),
                      static_cast<ssize_t>(count));
            ::close(fd);
            SetModified(file, before.st_mtim);
            return "overwrite in place " + file;
        }
        case 9:
            return MoveFolder();
        default:
            return MountOver();
        }
    }

    std::size_t Pick(std::size_t below) {
        return std::uniform_int_distribution<std::size_t>(0, below - 1)(fRandom);
    }

private:
    static struct stat Status(const std::string& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info;
    }
    static void SetModified(const std::string& path, const timespec& time) {
        const timespec times[2] = {{0, UTIME_OMIT}, time};
        EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // Regular files and links, not FIFOs, under the root (a mounted folder included).
    std::vector<std::string> Files() const {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(fRoot)) {
            if (entry.is_symlink() || entry.is_regular_file()) {
                files.push_back(entry.path().string());
            }
        }
        std::sort(files.begin(), files.end());
        return files;
    }
    std::vector<std::string> Folders() const {
        std::vector<std::string> folders;
        for (const auto& entry : fs::recursive_directory_iterator(fRoot)) {
            if (entry.is_directory() && !entry.is_symlink()) {
                folders.push_back(entry.path().string());
            }
        }
        std::sort(folders.begin(), folders.end());
        return folders;
    }

    std::string Content() {
        static const std::vector<std::string> kWords = {"needle",
                                                        "NEEDLE",
                                                        "Needle",
                                                        "nee",
                                                        "dle",
                                                        "needl",
                                                        "haystack",
                                                        "gamma",
                                                        "naïve",
                                                        "NAÏVE",
                                                        "zyq",
                                                        "é",
                                                        std::string("ne\0edle", 7),
                                                        "x",
                                                        "needles",
                                                        "aneedle"};
        static const std::vector<std::string> kBreaks = {"\n", "\r\n", "\r"};
        std::string text;
        for (std::size_t line = Pick(8); line > 0; --line) {
            for (std::size_t word = Pick(6); word > 0; --word) {
                text += kWords[Pick(kWords.size())];
                text += Pick(4) == 0 ? "" : " ";
            }
            text += kBreaks[Pick(kBreaks.size())];
        }
        switch (Pick(10)) {
        case 0:
            return "\xEF\xBB\xBF" + text + (Pick(3) == 0 ? "\xFF" : "");
        case 1:
        case 2: {
            const bool bigEndian = Pick(2) == 0;
            std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
            std::u16string units;
            platform::unicode::DecodeUtf8(text, units, false);
            for (const char16_t unit : units) {
                const char high = static_cast<char>(unit >> 8);
                const char low = static_cast<char>(unit & 0xFF);
                bytes += bigEndian ? std::string{high, low} : std::string{low, high};
            }
            return bytes;
        }
        default:
            return text;
        }
    }

    std::string Add() {
        const std::vector<std::string> folders = Folders();
        std::string path = folders[Pick(folders.size())] + "/f" + std::to_string(fNext++) + ".txt";
        Write(path, Content());
        return path;
    }

    std::string MoveFolder() {
        const std::vector<std::string> folders = Folders();
        const std::string& from = folders[Pick(folders.size())];
        if (from == fRoot || std::find(fMounts.begin(), fMounts.end(), from) != fMounts.end()) {
            return "no folder moved";
        }
        const std::string to = fRoot + "/moved" + std::to_string(fNext++);
        return (::rename(from.c_str(), to.c_str()) == 0 ? "move folder " : "no move of ") + from +
               " to " + to;
    }

    // A file system of its own over a folder, holding copies of its files: the same names,
    // sizes and times, other devices and inodes. Possible only where the test may mount
    // (root, with a mount namespace of its own).
    // Files with their modification times, links and FIFOs.
    static void CopyTree(const std::string& from, const std::string& to) {
        fs::create_directories(to);
        for (const auto& entry : fs::directory_iterator(from)) {
            const std::string target = to + "/" + entry.path().filename().string();
            const fs::file_status status = entry.symlink_status();
            if (fs::is_symlink(status)) {
                fs::copy_symlink(entry.path(), target);
            } else if (fs::is_directory(status)) {
                CopyTree(entry.path(), target);
            } else if (fs::is_regular_file(status)) {
                fs::copy_file(entry.path(), target);
                SetModified(target, Status(entry.path()).st_mtim);
            } else {
                ::mkfifo(target.c_str(), 0600);
            }
        }
    }

    std::string MountOver() {
        if (!fMountable) {
            return "no mount";
        }
        const std::vector<std::string> folders = Folders();
        const std::string& folder = folders[Pick(folders.size())];
        const std::string copy = fRoot + "/../copy" + std::to_string(fNext++);
        CopyTree(folder, copy);
        if (::mount("quindle-test", folder.c_str(), "tmpfs", 0, nullptr) != 0) {
            fs::remove_all(copy);
            return "no mount";
        }
        fMounts.push_back(folder);
        CopyTree(copy, folder);
        fs::remove_all(copy);
        return "mount over " + folder;
    }

public:
    // Mounts made by the test are seen by its process alone.
    static bool PrivateMounts() {
        return ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }
    bool fMountable = false;

private:
    std::string fRoot;
    std::mt19937 fRandom;
    int fNext = 0;
    std::vector<std::string> fMounts;
};

const std::vector<TQuery>& Queries() {
    static const std::vector<TQuery> kQueries = {
        {u"needle", false},
        {u"needle", true},
        {u"NEEDLE", true},
        {u"eed", true},
        {u"na\u00efve", false},
        {u"needle", false, engine::ETextMode::WholeWord},
        {u"need(le)?s", true, engine::ETextMode::RegularExpression},
        {u"ne", false}, // too short for the index: read as without it
    };
    return kQueries;
}

bool InMemory(const std::string& folder) {
    struct statfs info {};
    return ::statfs(folder.c_str(), &info) == 0 &&
           (info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC);
}

// A fresh folder, removed with everything in it, on a file system that writes pages back
// (nothing on tmpfs is recorded): the temporary folder, or /var/tmp when that one is in memory.
class TWritebackDir {
public:
    TWritebackDir() {
        const std::string temp = fs::temp_directory_path().string();
        std::string pattern = (InMemory(temp) && fs::is_directory("/var/tmp") ? "/var/tmp" : temp) +
                              "/quindle-index-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        fRoot = pattern;
    }
    ~TWritebackDir() {
        std::error_code ignored;
        fs::remove_all(fRoot, ignored);
    }
    TWritebackDir(const TWritebackDir&) = delete;
    TWritebackDir& operator=(const TWritebackDir&) = delete;
    std::string Path(const std::string& name) const { return fRoot + "/" + name; }

private:
    std::string fRoot;
};

// The settings of a test's index: a file is recorded as soon as its change time is in the
// past, since no test can wait for the kernel's writeback.
engine::TIndexSettings TestSettings(const std::string& folder) {
    engine::TIndexSettings settings;
    settings.Folder = folder;
    settings.WritebackBoundNs = 0;
    return settings;
}

class ContentIndexTest : public ::testing::Test {
protected:
    TWritebackDir fDir;
    std::string fTree = fDir.Path("tree");
    engine::TIndexSettings fSettings = TestSettings(fDir.Path("cache/quindle/index"));

    // How many files request passes over, searched again until that is wanted: a file's record
    // is trusted, and made, only once its change time lies in the past.
    static std::int64_t SkippedOnceRecorded(const TRequest& request, std::int64_t wanted) {
        const auto bound = std::chrono::steady_clock::now() + 20s;
        std::int64_t count = Search(request).Index.Skipped;
        while (count != wanted && std::chrono::steady_clock::now() < bound) {
            count = Search(request).Index.Skipped;
        }
        return count;
    }
};

// Seeded rounds of random changes; after each, every query, with and without the index, in both
// letter-case modes, by one reader and by several, and with a result limit that cuts the list.
TEST_F(ContentIndexTest, IndexedSearchEqualsLiveSearchWhateverTheTreeWentThrough) {
    const bool mountable = TTree::PrivateMounts();
    for (const unsigned seed : {1U, 2U, 3U}) {
        fs::remove_all(fTree);
        fs::remove_all(fDir.Path("cache"));
        TTree tree(fTree, seed);
        tree.fMountable = mountable;
        std::int64_t skipped = 0;
        std::string history;
        for (int round = 0; round < 12; ++round) {
            for (const TQuery& query : Queries()) {
                TRequest request{fTree, query, 1 << 20, 1, std::nullopt};
                request.Readers = tree.Pick(2) == 0 ? 1 : 3;
                request.ResultLimit =
                    tree.Pick(4) == 0 ? static_cast<std::int32_t>(tree.Pick(3)) : 1 << 20;
                const TOutcome live = Search(request);
                request.Index = fSettings;
                const TOutcome indexed = Search(request);
                EXPECT_EQ(indexed, live) << "seed " << seed << ", round " << round << ", query "
                                         << testing::PrintToString(query.Text)
                                         << (query.CaseSensitive ? " case-sensitive" : "")
                                         << ", limit " << request.ResultLimit << history;
                skipped += indexed.Index.Skipped;
            }
            history.clear();
            for (std::size_t changes = 1 + tree.Pick(4); changes > 0; --changes) {
                history += "\n  " + tree.Change();
            }
        }
        // The index did pass files over: the equality above was not won by reading everything.
        EXPECT_GT(skipped, 0) << "seed " << seed;
    }
}

// Each way an index file can be spoilt: the next search neither trusts it nor fails, reads every
// file, and writes the index anew, which the search after it uses again.
struct TDamage {
    const char* Name;
    void (*Apply)(const std::string& index);
    bool NeedsRoot = false; // only root can do it
};

void PrintTo(const TDamage& damage, std::ostream* out) {
    *out << damage.Name;
}

class DamagedIndexTest : public ContentIndexTest, public ::testing::WithParamInterface<TDamage> {};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// The little-endian 64-bit number at offset at of an index file's bytes.
std::uint64_t NumberAt(const std::string& bytes, std::uint64_t at) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + static_cast<unsigned>(i)));
    }
    return value;
}
void Spit(const std::string& path, const std::string& bytes) {
    // In place, so that the file keeps its owner and mode.
    std::fstream(path, std::ios::binary | std::ios::in | std::ios::out)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST_P(DamagedIndexTest, SpoiltIndexIsNeitherTrustedNorKept) {
    if (GetParam().NeedsRoot && ::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    for (int i = 0; i < 30; ++i) {
        fs::create_directories(fTree);
        std::ofstream(fTree + "/f" + std::to_string(i)) << "line " << i << "\nhaystack\n";
    }
    std::ofstream(fTree + "/hit") << "a needle\n";
    const TRequest live{fTree, {u"needle", false}, 1 << 20, 1, std::nullopt};
    TRequest request = live;
    request.Index = fSettings;
    // A file whose change time is not yet a tick in the past is not recorded: searches made
    // within the tick of the files' writing leave them to the next.
    const auto trusted = [&] {
        const auto bound = std::chrono::steady_clock::now() + 20s;
        TOutcome outcome = Search(request);
        while (outcome.Index.Skipped != 30 && std::chrono::steady_clock::now() < bound) {
            outcome = Search(request);
        }
        return outcome;
    };
    ASSERT_EQ(trusted().Index.Skipped, 30);
    const std::string index =
        fSettings.Folder + "/" + engine::TContentIndex::FileName(fs::canonical(fTree).string());
    ASSERT_TRUE(fs::exists(index));

    GetParam().Apply(index);
    const TOutcome damaged = Search(request);
    EXPECT_EQ(damaged, Search(live));
    EXPECT_EQ(damaged.Index.Skipped, 0);
    const TOutcome rebuilt = trusted();
    EXPECT_EQ(rebuilt, Search(live));
    EXPECT_EQ(rebuilt.Index.Skipped, 30);
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedIndexTest,
    ::testing::Values(
        TDamage{"Truncated",
                [](const std::string& index) { fs::resize_file(index, fs::file_size(index) / 2); }},
        TDamage{"Emptied", [](const std::string& index) { fs::resize_file(index, 0); }},
        TDamage{"BytesFlipped",
                [](const std::string& index) {
                    std::string bytes = Slurp(index);
                    for (std::size_t i = 0; i < bytes.size(); i += 61) {
                        bytes[i] = static_cast<char>(bytes[i] ^ 0x10);
                    }
                    Spit(index, bytes);
                }},
        TDamage{"EveryBitSetCleared",
                [](const std::string& index) {
                    // Past the header and the folder's path, before the table: if the bits
                    // were believed, every file would be passed over.
                    std::string bytes = Slurp(index);
                    const std::uint64_t setsStart =
                        header::kSize + NumberAt(bytes, header::kPathSizeAt);
                    const std::uint64_t table = NumberAt(bytes, header::kTableAt);
                    ASSERT_LT(setsStart, table);
                    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(setsStart),
                              bytes.begin() + static_cast<std::ptrdiff_t>(table), '\0');
                    Spit(index, bytes);
                }},
        TDamage{"OtherVersion",
                [](const std::string& index) {
                    std::string bytes = Slurp(index);
                    bytes[header::kVersionAt] = static_cast<char>(bytes[header::kVersionAt] + 1);
                    Spit(index, bytes);
                }},
        TDamage{"OtherOwner",
                [](const std::string& index) {
                    // Everything else as the index was written: its mode, its bytes, the
                    // credentials it names; only its owner is another user.
                    ASSERT_EQ(::chown(index.c_str(), 4242, 4242), 0) << std::strerror(errno);
                },
                true},
        TDamage{"OpenToOthers", [](const std::string& index) { ::chmod(index.c_str(), 0644); }},
        TDamage{"ALink",
                [](const std::string& index) {
                    const std::string elsewhere = index + ".elsewhere";
                    fs::rename(index, elsewhere);
                    fs::create_symlink(elsewhere, index);
                }}),
    [](const ::testing::TestParamInfo<TDamage>& info) { return std::string(info.param.Name); });

// One file's bit set spoilt, the rest of the index sound: that file is read as if it had no
// entry (here its set, if believed, would hide the only hit), the others are still passed over.
TEST_F(ContentIndexTest, SpoiltBitSetIsNotBelievedForItsFile) {
    fs::create_directories(fTree);
    for (int i = 0; i < 10; ++i) {
        std::ofstream(fTree + "/f" + std::to_string(i)) << "line " << i << "\nhaystack\n";
    }
    std::ofstream(fTree + "/hit") << "a needle\n";
    TRequest request{fTree, {u"needle", false}, 1 << 20, 1, fSettings};
    // A text no file holds: once every file is recorded (their change times must lie a tick in
    // the past first), all 11 are passed over.
    TRequest absent = request;
    absent.Query.Text = u"nowhere";
    ASSERT_EQ(SkippedOnceRecorded(absent, 11), 11);

    const std::string index =
        fSettings.Folder + "/" + engine::TContentIndex::FileName(fs::canonical(fTree).string());
    std::string bytes = Slurp(index);
    const std::uint64_t count = NumberAt(bytes, header::kEntriesAt);
    const std::uint64_t table = NumberAt(bytes, header::kTableAt);
    struct stat hit {};
    ASSERT_EQ(::stat((fTree + "/hit").c_str(), &hit), 0);
    bool spoilt = false;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = table + i * entry::kSize;
        const std::uint64_t offset = NumberAt(bytes, at + entry::kBitsAt);
        const std::uint64_t last = NumberAt(bytes, at + entry::kBitsChecksumAt);
        if (NumberAt(bytes, at + entry::kInodeAt) == hit.st_ino) {
            const std::size_t size = std::size_t{1} << ((last >> entry::kLog2BitsShift) - 3);
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), size, '\0');
            spoilt = true;
        }
    }
    ASSERT_TRUE(spoilt);
    Spit(index, bytes);

    TRequest live = request;
    live.Index.reset();
    const TOutcome outcome = Search(request);
    EXPECT_EQ(outcome, Search(live));
    EXPECT_EQ(outcome.Paths.size(), 1U);
    EXPECT_EQ(outcome.Index.Skipped, 10);
    EXPECT_EQ(outcome.Index.Read, 1);
}

// A search that rewrites the index because one file changed carries every other file's set
// over intact: the searches after it still pass those files over, and the changed one too once
// it is recorded again.
// The sets of the large files together pass the survey's and the copying's read of 1 MiB, so
// that both go through more than one.
TEST_F(ContentIndexTest, SetsCarriedOverStillPassFilesOver) {
    fs::create_directories(fTree);
    for (int i = 0; i < 40; ++i) {
        // Sets of several sizes, so that they lie at uneven offsets.
        std::ofstream(fTree + "/f" + std::to_string(i))
            << std::string(static_cast<std::size_t>(i) * 97, 'x') << " line " << i << "\n";
    }
    // 512 KiB of random CJK ideographs each: 175 000 different trigrams, as many as the largest
    // set (128 KiB) holds within its bound, more than the next smaller one would.
    std::mt19937 random(5);
    for (int i = 0; i < 10; ++i) {
        std::string text;
        while (text.size() < (std::size_t{1} << 19)) {
            const unsigned point = 0x4E00 + random() % 0x5000;
            text += static_cast<char>(0xE0 | (point >> 12));
            text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (point & 0x3F));
        }
        std::ofstream(fTree + "/large" + std::to_string(i)) << text;
    }
    constexpr std::int64_t kFiles = 50;
    TRequest absent{fTree, {u"nowhere", false}, 1 << 20, 1, fSettings};
    ASSERT_EQ(SkippedOnceRecorded(absent, kFiles), kFiles);
    const std::string bytes =
        Slurp(fSettings.Folder + "/" + engine::TContentIndex::FileName(fs::canonical(fTree)));
    const std::uint64_t setsStart = header::kSize + NumberAt(bytes, header::kPathSizeAt);
    EXPECT_GT(NumberAt(bytes, header::kTableAt) - setsStart, std::uint64_t{1} << 20);
    std::ofstream(fTree + "/f7") << "changed\n";
    // The search that rewrites the index, then the first that reads it.
    EXPECT_EQ(Search(absent).Index.Skipped, kFiles - 1);
    EXPECT_GE(Search(absent).Index.Skipped, kFiles - 1);
    EXPECT_EQ(SkippedOnceRecorded(absent, kFiles), kFiles);
    TRequest live = absent;
    live.Index.reset();
    for (const char16_t* text : {u"nowhere", u"line 7", u"\u4E00\u4E01\u4E02"}) {
        live.Query.Text = text;
        TRequest indexed = live;
        indexed.Index = fSettings;
        EXPECT_EQ(Search(indexed), Search(live));
    }
}

// The names of the files grep -rlF finds the text in under folder: the answer a search must
// give, with the index or without it.
std::set<std::string> GrepNames(const std::string& folder, const std::string& text,
                                const std::string& scratch) {
    // The text through a file: it may hold any character the shell would take apart.
    std::ofstream(scratch, std::ios::binary) << text << "\n";
    FILE* out = ::popen(("grep -rlF -f '" + scratch + "' '" + folder + "'").c_str(), "r");
    EXPECT_NE(out, nullptr);
    std::set<std::string> names;
    char line[4096];
    while (out != nullptr && std::fgets(line, sizeof line, out) != nullptr) {
        names.insert(fs::path(std::string(line, std::strcspn(line, "\n"))).filename().string());
    }
    if (out != nullptr) {
        ::pclose(out);
    }
    return names;
}

std::set<std::string> NamesOf(const TOutcome& outcome) {
    std::set<std::string> names;
    for (const std::string& path : outcome.Paths) {
        names.insert(fs::path(path).filename().string());
    }
    return names;
}

// A text of three characters is one trigram, which a file's set holds by chance at most as
// often as the set is full: files of random characters, nearly every trigram a different one,
// are passed over for a text none holds within that share, and the texts some hold find exactly
// the files grep finds.
TEST_F(ContentIndexTest, ShortTextReadsFilesThatCannotHoldItWithinTheBound) {
    fs::create_directories(fTree);
    constexpr int kFiles = 100;
    std::mt19937 random(7);
    std::vector<std::string> contents;
    for (int i = 0; i < kFiles; ++i) {
        // Characters from ! to `, which no letter case maps onto { | } ~.
        std::string text(2000 + random() % 7000, ' ');
        for (char& c : text) {
            c = static_cast<char>('!' + random() % 64);
        }
        std::ofstream(fTree + "/f" + std::to_string(i), std::ios::binary) << text;
        contents.push_back(std::move(text));
    }
    // A hundred trigrams, none in any file: once the files are recorded, none is read, even
    // were the sets far fuller than they should be.
    std::u16string many;
    for (char16_t unit = u'\u0100'; unit < u'\u0166'; ++unit) {
        many += unit;
    }
    TRequest request{fTree, {many, true}, 1 << 20, 1, fSettings};
    ASSERT_EQ(SkippedOnceRecorded(request, kFiles), kFiles);

    const std::vector<std::string> absent = {"{|}", "~{|", "|~}", "}}{",
                                             "{{~", "~~|", "|{~", "}|{"};
    std::int64_t read = 0;
    for (const std::string& text : absent) {
        ASSERT_TRUE(std::none_of(contents.begin(), contents.end(), [&](const std::string& c) {
            return c.find(text) != std::string::npos;
        }));
        request.Query.Text.assign(text.begin(), text.end());
        const TOutcome outcome = Search(request);
        EXPECT_TRUE(outcome.Paths.empty()) << text;
        read += outcome.Index.Read;
    }
    const double bound = engine::kMostSetFill * static_cast<double>(absent.size() * kFiles);
    // The chance is per file; three standard deviations of the count leave room for chance.
    EXPECT_LE(static_cast<double>(read), bound + 3 * std::sqrt(bound))
        << read << " files read of " << absent.size() * kFiles << " that cannot hold the text";

    for (int i = 0; i < 8; ++i) {
        const std::string& from = contents[random() % contents.size()];
        const std::string text = from.substr(random() % (from.size() - 3), 3);
        request.Query.Text.assign(text.begin(), text.end());
        EXPECT_EQ(NamesOf(Search(request)), GrepNames(fTree, text, fDir.Path("pattern"))) << text;
    }
}

// A file the index says may hold the text is read without a status call of its own, by the
// path it was met at: when it was rewritten there, the reading still records it anew, so that
// a later search for the text it no longer holds passes it over.
TEST_F(ContentIndexTest, FileRewrittenWhereItWasMetIsRecordedAnew) {
    fs::create_directories(fTree);
    for (int i = 0; i < 10; ++i) {
        std::ofstream(fTree + "/f" + std::to_string(i)) << "line " << i << "\nhaystack\n";
    }
    std::ofstream(fTree + "/changing") << "a needle\n";
    TRequest request{fTree, {u"needle", false}, 1 << 20, 1, fSettings};
    TRequest absent = request;
    absent.Query.Text = u"nowhere";
    ASSERT_EQ(SkippedOnceRecorded(absent, 11), 11);
    ASSERT_EQ(Search(request).Paths.size(), 1U);
    std::ofstream(fTree + "/changing") << "a pin\n";
    EXPECT_EQ(SkippedOnceRecorded(request, 11), 11);
    EXPECT_TRUE(Search(request).Paths.empty());
}

// Two processes searching the same tree with the same index folder at once, the index missing,
// then present, then out of date: each lists what a search without the index lists.
TEST_F(ContentIndexTest, TwoProcessesAtOnceBothGiveTheLiveResult) {
    TTree tree(fTree, 7);
    const std::string outputs = fDir.Path("out");
    fs::create_directories(outputs);
    const auto run = [&](const std::string& name, bool index) {
        const std::string out = outputs + "/" + name;
        return "XDG_CACHE_HOME=" + fDir.Path("cache") + " QUINDLE_TEST_WRITEBACK_NS=0 " +
               QUINDLE_SEARCH_BIN + (index ? " --index" : "") + " --text needle " + fTree + " >" +
               out + " 2>" + out + ".err";
    };
    for (int round = 0; round < 4; ++round) {
        ASSERT_NE(std::system(run("live", false).c_str()), -1);
        ASSERT_NE(
            std::system(("(" + run("one", true) + " & " + run("two", true) + " & wait)").c_str()),
            -1);
        for (const char* suffix : {"", ".err"}) {
            const std::string live = Slurp(outputs + "/live" + suffix);
            EXPECT_EQ(Slurp(outputs + "/one" + suffix), live) << "round " << round;
            EXPECT_EQ(Slurp(outputs + "/two" + suffix), live) << "round " << round;
        }
        for (int change = 0; change < 3; ++change) {
            tree.Change();
        }
    }
    // What stays behind is one index, the user's alone, in a folder that is the user's alone.
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(fDir.Path("cache/quindle/index"))) {
        if (entry.path().filename() != "lock") {
            left.push_back(entry.path());
        }
    }
    ASSERT_EQ(left.size(), 1U);
    EXPECT_EQ(fs::status(left[0]).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(fDir.Path("cache/quindle/index")).permissions(), fs::perms::owner_all);
}

// ---- Changes the index must not miss ----

// Sets a file's modification time, and takes its status.
struct stat Touched(const std::string& path, const timespec& modified) {
    const timespec times[2] = {{0, UTIME_OMIT}, modified};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info;
}

// A record is for one file, known by its device and inode: two folders swapped, whose files
// look alike to the nanosecond in size, modification and change time, are searched as
// without the index. In one pair the file with the text is the older, in the other the newer.
TEST_F(ContentIndexTest, SwappedLookAlikeFilesAreSearchedAsWithoutTheIndex) {
    fs::create_directories(fTree + "/x");
    fs::create_directories(fTree + "/y");
    for (int i = 0; i < 10; ++i) {
        std::ofstream(fTree + "/x/f" + std::to_string(i)) << "line " << i << "\nhaystack\n";
    }
    for (const char* pair : {"0", "1"}) {
        const bool first = pair[0] == '0';
        const std::string x = fTree + "/x/same" + pair;
        const std::string y = fTree + "/y/same" + pair;
        std::ofstream(x) << (first ? "a needle\n" : "a pinpin\n");
        std::ofstream(y) << (first ? "a pinpin\n" : "a needle\n");
        // One change time for both: set within the same tick of the kernel's clock.
        bool alike = false;
        for (int attempt = 0; attempt < 100 && !alike; ++attempt) {
            const struct stat xInfo = Touched(x, {946684800, 0});
            const struct stat yInfo = Touched(y, {946684800, 0});
            alike = xInfo.st_size == yInfo.st_size &&
                    xInfo.st_ctim.tv_sec == yInfo.st_ctim.tv_sec &&
                    xInfo.st_ctim.tv_nsec == yInfo.st_ctim.tv_nsec && xInfo.st_ino != yInfo.st_ino;
        }
        ASSERT_TRUE(alike) << "no two writes fell within one tick";
    }
    TRequest indexed{fTree, {u"needle", false}, 1 << 20, 1, fSettings};
    TRequest absent = indexed;
    absent.Query.Text = u"nowhere";
    ASSERT_EQ(SkippedOnceRecorded(absent, 14), 14);
    TRequest live = indexed;
    live.Index.reset();
    ASSERT_EQ(Search(indexed), Search(live));

    fs::rename(fTree + "/x", fTree + "/t");
    fs::rename(fTree + "/y", fTree + "/x");
    fs::rename(fTree + "/t", fTree + "/y");
    ASSERT_EQ(Search(live).Paths.size(), 2U);
    for (int search = 0; search < 2; ++search) {
        EXPECT_EQ(Search(indexed), Search(live)) << "search " << search;
    }
}

// What a file's record is trusted by is its change time, which no user can set back; its
// modification time is set back by touch -d, cp -p, rsync -t and tar alike.
struct TTimeKeepingChange {
    const char* Name;
    // Puts "a needle" in the file at path, keeping its size, and its modification time as given.
    void (*Apply)(const std::string& path, const timespec& modified);
};

void PrintTo(const TTimeKeepingChange& change, std::ostream* out) {
    *out << change.Name;
}

class ModificationTimeTest : public ContentIndexTest,
                             public ::testing::WithParamInterface<TTimeKeepingChange> {};

TEST_P(ModificationTimeTest, FileChangedWithItsModificationTimeKeptIsRead) {
    fs::create_directories(fTree);
    for (int i = 0; i < 10; ++i) {
        std::ofstream(fTree + "/f" + std::to_string(i)) << "line " << i << "\nhaystack\n";
    }
    const std::string changing = fTree + "/changing";
    std::ofstream(changing) << "a pinpin\n";
    const struct stat before = Touched(changing, {946684800, 123456789});
    TRequest indexed{fTree, {u"needle", false}, 1 << 20, 1, fSettings};
    ASSERT_EQ(SkippedOnceRecorded(indexed, 11), 11);

    GetParam().Apply(changing, before.st_mtim);
    struct stat after {};
    ASSERT_EQ(::stat(changing.c_str(), &after), 0);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    TRequest live = indexed;
    live.Index.reset();
    ASSERT_EQ(Search(live).Paths, std::vector<std::string>{changing});
    EXPECT_EQ(Search(indexed), Search(live));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ModificationTimeTest,
    ::testing::Values(TTimeKeepingChange{"RewrittenInPlace",
                                         [](const std::string& path, const timespec& modified) {
                                             std::fstream(path, std::ios::in | std::ios::out)
                                                 << "a needle\n";
                                             Touched(path, modified);
                                         }},
                      TTimeKeepingChange{"ReplacedByACopyWithItsTimes",
                                         [](const std::string& path, const timespec& modified) {
                                             const std::string copy = path + ".copy";
                                             std::ofstream(copy) << "a needle\n";
                                             Touched(copy, modified);
                                             fs::rename(copy, path);
                                         }}),
    [](const auto& info) { return std::string(info.param.Name); });

// Where a test can write: the temporary folder, /var/tmp, and /dev/shm, which is in memory.
struct TPlace {
    const char* Name;
    std::string (*Folder)();
};

void PrintTo(const TPlace& place, std::ostream* out) {
    *out << place.Name;
}

class MappedWriteTest : public ::testing::TestWithParam<TPlace> {};

// A write through a shared mapping to a page that is already dirty changes the file and sets
// none of its times. A record made while such a page was dirty would be trusted after the
// write: so a file is recorded only once its change time is older than the longest a page can
// stay dirty (here assumed a minute, then nothing once msync has written the page back), and a
// file on a file system in memory, whose pages are never written back, never.
TEST_P(MappedWriteTest, WriteThroughASharedMappingIsNeverHiddenByARecord) {
    const std::string base = GetParam().Folder();
    if (!fs::is_directory(base) || ::access(base.c_str(), W_OK) != 0) {
        GTEST_SKIP() << base << " cannot be written here";
    }
    const bool inMemory = InMemory(base);
    SCOPED_TRACE(base + (inMemory ? " (in memory)" : " (written back)"));
    std::string root = base + "/quindle-mapped-XXXXXX";
    ASSERT_NE(::mkdtemp(root.data()), nullptr);
    const std::unique_ptr<std::string, void (*)(std::string*)> removed(&root, [](std::string* r) {
        std::error_code ignored;
        fs::remove_all(*r, ignored);
    });
    const std::string tree = root + "/tree";
    fs::create_directories(tree);
    for (int i = 0; i < 10; ++i) {
        std::ofstream(tree + "/f" + std::to_string(i)) << "line " << i << "\nhaystack\n";
    }
    const std::string mapped = tree + "/mapped";
    std::ofstream(mapped) << std::string(4096, '.');
    const int fd = ::open(mapped.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    void* address = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    ASSERT_NE(address, MAP_FAILED);
    const std::unique_ptr<void, void (*)(void*)> unmapped(address,
                                                          [](void* a) { ::munmap(a, 4096); });
    char* page = static_cast<char*>(address);
    const auto put = [page](std::size_t at, std::string_view text) {
        std::copy(text.begin(), text.end(), page + at);
    };
    put(0, "#"); // the fault that makes the page writable, and dirty from now on

    engine::TIndexSettings settings;
    settings.Folder = root + "/cache";
    settings.WritebackBoundNs = std::int64_t{60} * 1'000'000'000;
    const TRequest live{tree, {u"needle", false}, 1 << 20, 1, std::nullopt};
    TRequest indexed = live;
    indexed.Index = settings;
    // Searches for the length of a few ticks, each of which would record the mapped file if its
    // change time were trusted as soon as it is in the past.
    const auto until = std::chrono::steady_clock::now() + 300ms;
    while (std::chrono::steady_clock::now() < until) {
        EXPECT_EQ(Search(indexed).Index.Skipped, 0);
    }
    put(100, "needle"); // the page is dirty: no fault, no time set
    ASSERT_EQ(Search(live).Paths, std::vector<std::string>{mapped});
    EXPECT_EQ(Search(indexed), Search(live));

    // Written back, the page faults at the next write, which sets the change time: a record
    // made now may be trusted, where pages are written back at all.
    put(100, "......");
    ASSERT_EQ(::msync(address, 4096, MS_SYNC), 0);
    struct stat synced {};
    ASSERT_EQ(::stat(mapped.c_str(), &synced), 0);
    indexed.Index->WritebackBoundNs = 0;
    const auto bound = std::chrono::steady_clock::now() + 20s;
    std::int64_t skipped = Search(indexed).Index.Skipped;
    // On a file system in memory the searches go on until the change time is surely past.
    while (std::chrono::steady_clock::now() < bound &&
           (inMemory ? std::chrono::system_clock::now().time_since_epoch() <
                           std::chrono::seconds(synced.st_ctim.tv_sec + 1)
                     : skipped != 11)) {
        skipped = Search(indexed).Index.Skipped;
    }
    EXPECT_EQ(Search(indexed).Index.Skipped, inMemory ? 0 : 11);
    put(200, "needle");
    ASSERT_EQ(Search(live).Paths, std::vector<std::string>{mapped});
    EXPECT_EQ(Search(indexed), Search(live));
}

INSTANTIATE_TEST_SUITE_P(
    Places, MappedWriteTest,
    ::testing::Values(TPlace{"TemporaryFolder", [] { return fs::temp_directory_path().string(); }},
                      TPlace{"VarTmp", [] { return std::string("/var/tmp"); }},
                      TPlace{"DevShm", [] { return std::string("/dev/shm"); }}),
    [](const auto& info) { return std::string(info.param.Name); });

// The files of /proc and /sys are made up by the kernel as they are read: none is recorded,
// however long unchanged.
TEST_F(ContentIndexTest, NothingOnKernelFileSystemsIsRecorded) {
    for (const char* folder : {"/proc/sys/vm", "/sys/kernel/mm", "/sys/power"}) {
        if (!fs::is_directory(folder)) {
            continue;
        }
        const TRequest request{folder, {u"nowhere at all", false}, 1 << 20, 1, fSettings};
        for (int search = 0; search < 3; ++search) {
            EXPECT_EQ(Search(request).Index.Skipped, 0) << folder;
        }
        const std::string index = fSettings.Folder + "/" +
                                  engine::TContentIndex::FileName(fs::canonical(folder).string());
        if (fs::exists(index)) {
            const std::string bytes = Slurp(index);
            ASSERT_GE(bytes.size(), header::kSize);
            EXPECT_EQ(NumberAt(bytes, header::kEntriesAt), 0U) << folder;
        }
    }
}

// ---- Trouble with the index's own folder ----

// Something not the program's under a name it would use: told, left alone, and the index kept
// under another name, which later searches use.
struct TStray {
    const char* Name;
    bool AtIndexName; // else at the lock's
    bool Folder;      // else a FIFO
};

void PrintTo(const TStray& stray, std::ostream* out) {
    *out << stray.Name;
}

class StrayNameTest : public ContentIndexTest, public ::testing::WithParamInterface<TStray> {};

TEST_P(StrayNameTest, StrayIsToldLeftAloneAndTheIndexStillKept) {
    fs::create_directories(fTree);
    for (int i = 0; i < 10; ++i) {
        std::ofstream(fTree + "/f" + std::to_string(i)) << "line " << i << "\nhaystack\n";
    }
    std::ofstream(fTree + "/hit") << "a needle\n";
    fs::create_directories(fSettings.Folder);
    const std::string name = GetParam().AtIndexName
                                 ? engine::TContentIndex::FileName(fs::canonical(fTree).string())
                                 : "lock";
    const std::string stray = fSettings.Folder + "/" + name;
    if (GetParam().Folder) {
        fs::create_directory(stray);
    } else {
        ASSERT_EQ(::mkfifo(stray.c_str(), 0600), 0);
    }
    const std::string told =
        stray + (GetParam().AtIndexName ? " is not an index file (" : " is not the lock file (") +
        (GetParam().Folder ? "a folder" : "a FIFO") + "): left alone";

    TRequest absent{fTree, {u"nowhere", false}, 1 << 20, 1, fSettings};
    bool seen = false;
    const auto bound = std::chrono::steady_clock::now() + 20s;
    TOutcome outcome;
    do {
        outcome = Search(absent);
        EXPECT_TRUE(outcome.Index.Trouble.empty() || outcome.Index.Trouble == told)
            << outcome.Index.Trouble;
        seen = seen || outcome.Index.Trouble == told;
    } while (outcome.Index.Skipped != 11 && std::chrono::steady_clock::now() < bound);
    EXPECT_EQ(outcome.Index.Skipped, 11);
    EXPECT_TRUE(seen);
    const fs::file_status status = fs::symlink_status(stray);
    EXPECT_TRUE(GetParam().Folder ? fs::is_directory(status) : fs::is_fifo(status));
    TRequest indexed = absent;
    indexed.Query.Text = u"needle";
    TRequest live = indexed;
    live.Index.reset();
    EXPECT_EQ(Search(indexed), Search(live));
}

INSTANTIATE_TEST_SUITE_P(Strays, StrayNameTest,
                         ::testing::Values(TStray{"FolderAtTheIndexName", true, true},
                                           TStray{"FifoAtTheIndexName", true, false},
                                           TStray{"FolderNamedLock", false, true},
                                           TStray{"FifoNamedLock", false, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A disk too full for the index (here a limit on the size of any file quindle-search writes,
// past which a write fails with EFBIG since the signal it would raise is ignored): the search
// still gives its results and says why the index was not kept.
TEST_F(ContentIndexTest, IndexThatCannotBeWrittenIsTold) {
    fs::create_directories(fTree);
    for (int i = 0; i < 40; ++i) {
        std::ofstream(fTree + "/f" + std::to_string(i)) << "line " << i << "\nhaystack\n";
    }
    const std::string err = fDir.Path("err");
    // The files are recorded, and the index written, once their change time is in the past:
    // searched again until something is said. ulimit -f counts blocks of 512 or 1024 bytes.
    const std::string command = "trap '' XFSZ; ulimit -f 2; i=0; while [ $i -lt 200 ]; do "
                                "XDG_CACHE_HOME=" +
                                fDir.Path("cache") + " QUINDLE_TEST_WRITEBACK_NS=0 " +
                                QUINDLE_SEARCH_BIN + " --index --text nowhere " + fTree +
                                " >/dev/null 2>" + err + "; [ -s " + err +
                                " ] && break; i=$((i + 1)); done";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(Slurp(err), "quindle-search: the index: the index cannot be written in " +
                              fDir.Path("cache/quindle/index") + ": " + std::strerror(EFBIG) +
                              "\n");
}

// quindle-search says what went wrong with the index on standard error, once per search,
// without being asked for statistics.
TEST_F(ContentIndexTest, QuindleSearchTellsTheIndexTroubleOncePerSearch) {
    fs::create_directories(fTree);
    std::ofstream(fTree + "/hit") << "a needle\n";
    const std::string folder = fDir.Path("cache/quindle/index");
    const std::string stray =
        folder + "/" + engine::TContentIndex::FileName(fs::canonical(fTree).string());
    fs::create_directories(stray);
    const std::string err = fDir.Path("err");
    const std::string command = "XDG_CACHE_HOME=" + fDir.Path("cache") + " " + QUINDLE_SEARCH_BIN +
                                " --index --text needle " + fTree + " >/dev/null 2>" + err;
    for (int search = 0; search < 2; ++search) {
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(Slurp(err), "quindle-search: the index: " + stray +
                                  " is not an index file (a folder): left alone\n");
    }
}

// The ends of a budget's story: the tree's own index is kept cut to the budget, and
// quindle-search's --stats says how many files it could not keep; the budget is given on the
// command line.
TEST_F(ContentIndexTest, IndexOverItsBudgetIsToldInTheStats) {
    fs::create_directories(fTree);
    constexpr int kFiles = 40;
    for (int i = 0; i < kFiles; ++i) {
        std::ofstream(fTree + "/f" + std::to_string(i)) << "line " << i << "\nhaystack\n";
    }
    const std::string err = fDir.Path("err");
    const std::string command = "XDG_CACHE_HOME=" + fDir.Path("cache") +
                                " QUINDLE_TEST_WRITEBACK_NS=0 " + QUINDLE_SEARCH_BIN +
                                " --index --index-budget 1K --stats --text needle " + fTree +
                                " >/dev/null 2>" + err;
    const std::regex told(", (\\d+) file\\(s\\) passed over through the index, \\d+ read, (\\d+) "
                          "not kept in the index: its budget of 1024 bytes is full\n");
    // The files are recorded once their change time is in the past; then every one is either
    // passed over or told as not kept.
    const auto bound = std::chrono::steady_clock::now() + 20s;
    std::string said;
    std::smatch counts;
    do {
        ASSERT_EQ(std::system(command.c_str()), 256); // nothing found
        said = Slurp(err);
    } while (!(std::regex_search(said, counts, told) && std::stoi(counts[1]) > 0 &&
               std::stoi(counts[1]) + std::stoi(counts[2]) == kFiles) &&
             std::chrono::steady_clock::now() < bound);
    ASSERT_TRUE(std::regex_search(said, counts, told)) << said;
    EXPECT_GT(std::stoi(counts[1]), 0) << said;
    EXPECT_EQ(std::stoi(counts[1]) + std::stoi(counts[2]), kFiles) << said;
    const std::string index = fDir.Path("cache/quindle/index/") +
                              engine::TContentIndex::FileName(fs::canonical(fTree).string());
    EXPECT_LE(fs::file_size(index), 1024U);
    EXPECT_NE(std::system((std::string(QUINDLE_SEARCH_BIN) +
                           " --index --index-budget 1X --text needle / 2>/dev/null")
                              .c_str()),
              0);
}

// Files of 1..kFiles times 150 bytes of words that vary from file to file, one of them with
// the text "needle"; their sizes, smallest first.
std::vector<std::uintmax_t> MakeFilesOfManySizes(const std::string& tree, int files) {
    fs::create_directories(tree);
    std::mt19937 random(7);
    std::vector<std::uintmax_t> sizes;
    for (int i = 1; i <= files; ++i) {
        std::string text = i == files / 2 ? "a needle\n" : "";
        while (text.size() < static_cast<std::size_t>(i) * 150) {
            text += "w" + std::to_string(random() % 5000) + (random() % 8 == 0 ? "\n" : " ");
        }
        std::ofstream(tree + "/f" + std::to_string(i)) << text;
        sizes.push_back(fs::file_size(tree + "/f" + std::to_string(i)));
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

// What a search finds, with the index and without it, for texts held by one file, by many, by
// none.
void ExpectSearchedAsWithoutTheIndex(const std::string& tree,
                                     const engine::TIndexSettings& settings) {
    for (const char16_t* text : {u"needle", u"w17", u"nowhere", u"w4999 w"}) {
        for (const int readers : {1, 3}) {
            TRequest live{tree, {text, false}, 1 << 20, readers, std::nullopt};
            TRequest indexed = live;
            indexed.Index = settings;
            EXPECT_EQ(Search(indexed), Search(live));
        }
    }
}

std::uint64_t Inode(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_ino;
}

// Under a budget too small for its tree, the index keeps the records that fit: those files are
// passed over, the others read as without the index and told as not kept, and a repeat search
// records nothing anew, so the index file is not rewritten.
TEST_F(ContentIndexTest, IndexOverItsBudgetKeepsWhatFits) {
    constexpr int kFiles = 30;
    MakeFilesOfManySizes(fTree, kFiles);
    TRequest absent{fTree, {u"nowhere", false}, 1 << 20, 1, fSettings};
    ASSERT_EQ(SkippedOnceRecorded(absent, kFiles), kFiles);
    const std::string index =
        fSettings.Folder + "/" + engine::TContentIndex::FileName(fs::canonical(fTree).string());
    const std::uintmax_t whole = fs::file_size(index);
    fs::remove(index);

    absent.Index->Budget = static_cast<std::int64_t>(whole / 2);
    absent.Readers = 3;
    const auto bound = std::chrono::steady_clock::now() + 20s;
    TOutcome settled;
    do {
        settled = Search(absent);
    } while (
        !(settled.Index.Skipped > 0 && settled.Index.Skipped + settled.Index.Unkept == kFiles) &&
        std::chrono::steady_clock::now() < bound);
    EXPECT_GT(settled.Index.Skipped, 0);
    EXPECT_GT(settled.Index.Unkept, 0);
    EXPECT_EQ(settled.Index.Skipped + settled.Index.Unkept, kFiles);
    ASSERT_TRUE(fs::exists(index));
    EXPECT_LE(fs::file_size(index), whole / 2);

    const std::uint64_t written = Inode(index);
    const TOutcome again = Search(absent);
    EXPECT_EQ(again.Index.Skipped, settled.Index.Skipped);
    EXPECT_EQ(again.Index.Unkept, settled.Index.Unkept);
    EXPECT_EQ(Inode(index), written);
    ExpectSearchedAsWithoutTheIndex(fTree, *absent.Index);
}

// An index written under a larger budget is cut down to a smaller one by the next search, which
// keeps the records of the smallest files.
TEST_F(ContentIndexTest, LoweredBudgetDropsTheLargestFilesRecordsFirst) {
    constexpr int kFiles = 20;
    constexpr int kKept = 8;
    const std::vector<std::uintmax_t> sizes = MakeFilesOfManySizes(fTree, kFiles);
    TRequest absent{fTree, {u"nowhere", false}, 1 << 20, 1, fSettings};
    ASSERT_EQ(SkippedOnceRecorded(absent, kFiles), kFiles);
    const std::string index =
        fSettings.Folder + "/" + engine::TContentIndex::FileName(fs::canonical(fTree).string());

    // The budget holds the records of the kKept smallest files exactly: the index less the
    // records (entry and bit set) of the others, read from its table.
    const auto records = [&] {
        const std::string bytes = Slurp(index);
        std::vector<std::pair<std::uintmax_t, std::uint64_t>> sizeAndCost;
        const std::uint64_t table = NumberAt(bytes, header::kTableAt);
        for (std::uint64_t i = 0; i < NumberAt(bytes, header::kEntriesAt); ++i) {
            const std::uint64_t at = table + i * entry::kSize;
            const std::uint64_t log2Bits =
                NumberAt(bytes, at + entry::kBitsChecksumAt) >> entry::kLog2BitsShift;
            sizeAndCost.emplace_back(NumberAt(bytes, at + entry::kFileSizeAt),
                                     entry::kSize + (std::uint64_t{1} << log2Bits) / 8);
        }
        std::sort(sizeAndCost.begin(), sizeAndCost.end());
        return sizeAndCost;
    };
    const auto all = records();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kFiles));
    std::uint64_t budget = fs::file_size(index);
    for (std::size_t i = kKept; i < all.size(); ++i) {
        budget -= all[i].second;
    }
    absent.Index->Budget = static_cast<std::int64_t>(budget);
    const TOutcome cut = Search(absent);
    EXPECT_EQ(cut.Index.Skipped, kFiles); // the old records all stand while the search runs
    EXPECT_EQ(cut.Index.Unkept, kFiles - kKept);
    EXPECT_LE(fs::file_size(index), budget);
    std::vector<std::uintmax_t> kept;
    for (const auto& [size, cost] : records()) {
        kept.push_back(size);
    }
    EXPECT_EQ(kept, std::vector<std::uintmax_t>(sizes.begin(), sizes.begin() + kKept));

    const TOutcome after = Search(absent);
    EXPECT_EQ(after.Index.Skipped, kKept);
    EXPECT_EQ(after.Index.Unkept, kFiles - kKept);
    ExpectSearchedAsWithoutTheIndex(fTree, *absent.Index);
}

// Waits until the clock that stamps files has passed path's modification time, so that a later
// use of another index is seen as later.
void WaitPastModification(const std::string& path) {
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    const auto bound = std::chrono::steady_clock::now() + 20s;
    timespec now{};
    do {
        std::this_thread::yield();
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    } while ((now.tv_sec < info.st_mtim.tv_sec ||
              (now.tv_sec == info.st_mtim.tv_sec && now.tv_nsec <= info.st_mtim.tv_nsec)) &&
             std::chrono::steady_clock::now() < bound);
}

// Three trees whose indexes fit the budget two at a time: the one searched least recently makes
// way for the third, whichever was recorded first.
TEST_F(ContentIndexTest, LeastRecentlySearchedTreeIsDroppedFirst) {
    constexpr int kFiles = 10;
    std::vector<std::string> trees;
    std::vector<std::string> indexes;
    for (const char* name : {"ta", "tb", "tc"}) {
        trees.push_back(fDir.Path(name));
        MakeFilesOfManySizes(trees.back(), kFiles);
        indexes.push_back(fSettings.Folder + "/" +
                          engine::TContentIndex::FileName(fs::canonical(trees.back()).string()));
    }
    const auto recorded = [&](std::size_t tree) {
        TRequest absent{trees[tree], {u"nowhere", false}, 1 << 20, 1, fSettings};
        return SkippedOnceRecorded(absent, kFiles);
    };
    ASSERT_EQ(recorded(0), kFiles);
    // The trees are alike but for their names, which are as long: their indexes are as large.
    fSettings.Budget = static_cast<std::int64_t>(fs::file_size(indexes[0]) * 5 / 2);
    WaitPastModification(indexes[0]);
    ASSERT_EQ(recorded(1), kFiles);
    // Searched again, the first tree is now the more recently searched of the two.
    WaitPastModification(indexes[1]);
    ASSERT_EQ(recorded(0), kFiles);
    ASSERT_EQ(recorded(2), kFiles);
    EXPECT_TRUE(fs::exists(indexes[0]));
    EXPECT_FALSE(fs::exists(indexes[1]));
    EXPECT_TRUE(fs::exists(indexes[2]));
}

} // namespace
