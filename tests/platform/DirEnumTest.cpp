/*
 * Builds small folder trees under a temporary root and checks what TDirEnum reports for them. Open
 * or Resume gives the enumerator a folder, FindNext steps through it under an attribute mask, and
 * Name, Attr and IsRegularFile describe the entry just reached. Several tests drain a listing into
 * a map keyed by name, so the order in which the kernel returns entries does not matter. A drained
 * listing needs Restart before it can be read again.
 */
#include "platform/DirEnum.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace platform;

class DirEnumTest : public ::testing::Test {
protected:
    // The temporary stream closes at the end of the statement, so the one-byte file is complete
    // before the next line runs.
    void Touch(const fs::path& relative) { std::ofstream(fRoot / relative) << "x"; }

    // Every entry of one pass, with its bits.
    static std::map<std::string, std::uint32_t> Pass(TDirEnum& dir, std::uint32_t attr) {
        // Starts wherever the listing stands, not at its beginning. A name yielded twice would be
        // stored once, so the map's size counts distinct names.
        std::map<std::string, std::uint32_t> entries;
        while (dir.FindNext(attr)) {
            entries.emplace(std::string(dir.Name()), dir.Attr());
        }
        return entries;
    }

    testing_support::TTempDir fDir{"quindle-direnum"};
    // Must stay declared after fDir, whose path it reads while the members are initialised in
    // order.
    fs::path fRoot{fDir.Root()};
};

TEST_F(DirEnumTest, PassesSeeFilesOrEverythingWithLinksFollowed) {
    fs::create_directory(fRoot / "sub");
    fs::create_directory(fRoot / ".hiddendir");
    Touch("plain.txt");
    Touch(".hidden");
    fs::create_directory_symlink(fRoot / "sub", fRoot / "linkdir");
    fs::create_symlink(fRoot / "plain.txt", fRoot / "linkfile");
    fs::create_symlink(fRoot / "missing", fRoot / "dangling");
    ASSERT_EQ(mkfifo((fRoot / "fifo").c_str(), 0600), 0);

    TDirEnum dir;
    ASSERT_EQ(dir.Open(AT_FDCWD, fRoot.c_str()), 0);
    // Mask 0x206 leaves out folders, and linkdir with them because its target is one. The dangling
    // link has no target to take bits from, yet it is still listed, with 0.
    const std::map<std::string, std::uint32_t> files = {
        {".hidden", faHidden}, {"dangling", 0}, {"fifo", 0}, {"linkfile", 0}, {"plain.txt", 0}};
    EXPECT_EQ(Pass(dir, 0x206), files);

    dir.Restart();
    // Mask 0x17 keeps the five entries above and adds three folders, eight in all.
    auto all = files;
    all.emplace(".hiddendir", faHidden | faDirectory);
    all.emplace("linkdir", faDirectory);
    all.emplace("sub", faDirectory);
    EXPECT_EQ(Pass(dir, 0x17), all);

    // Only regular files, links to them included, are worth opening.
    std::map<std::string, bool> regular;
    dir.Restart();
    while (dir.FindNext(0x206)) {
        regular.emplace(std::string(dir.Name()), dir.IsRegularFile());
    }
    // The dangling link and the FIFO carry the same bits as plain.txt, namely 0, so Attr cannot
    // tell them apart and IsRegularFile has to.
    const std::map<std::string, bool> expectedRegular = {{".hidden", true},
                                                         {"dangling", false},
                                                         {"fifo", false},
                                                         {"linkfile", true},
                                                         {"plain.txt", true}};
    EXPECT_EQ(regular, expectedRegular);

    // Without the hidden bit requested, hidden entries are passed over.
    dir.Restart();
    EXPECT_EQ(Pass(dir, 0x204).count(".hidden"), 0u);
}

TEST_F(DirEnumTest, SecondPassOfALargeFolderSeesEveryEntryAgain) {
    // More names than one kernel read returns, so the second pass must read the folder again.
    for (int i = 0; i < 3000; ++i) {
        Touch("entry-with-a-long-enough-name-" + std::to_string(i));
    }
    TDirEnum dir;
    ASSERT_EQ(dir.Open(AT_FDCWD, fRoot.c_str()), 0);
    const auto first = Pass(dir, 0x206);
    dir.Restart();
    EXPECT_EQ(first.size(), 3000u);
    // The folder has no subfolders, so the wider mask must give the very same map.
    EXPECT_EQ(Pass(dir, 0x17), first);
}

TEST_F(DirEnumTest, OpenFailsCleanlyOnNonFolders) {
    Touch("file");
    ASSERT_EQ(mkfifo((fRoot / "fifo").c_str(), 0600), 0);
    TDirEnum dir;
    EXPECT_EQ(dir.Open(AT_FDCWD, (fRoot / "missing").c_str()), ENOENT);
    EXPECT_EQ(dir.Open(AT_FDCWD, (fRoot / "file").c_str()), ENOTDIR);
    // A plain blocking open of a FIFO for reading waits for a writer, so this line would hang if
    // Open did not insist on a folder from the start.
    EXPECT_EQ(dir.Open(AT_FDCWD, (fRoot / "fifo").c_str()), ENOTDIR);
    EXPECT_FALSE(dir.IsOpen());
    EXPECT_FALSE(dir.FindNext(0x17));
}

TEST_F(DirEnumTest, FolderRemovedWhileListedEndsTheListing) {
    fs::create_directory(fRoot / "gone");
    for (int i = 0; i < 3000; ++i) {
        std::ofstream(fRoot / "gone" / ("entry-with-a-long-enough-name-" + std::to_string(i)));
    }
    TDirEnum dir;
    ASSERT_EQ(dir.Open(AT_FDCWD, (fRoot / "gone").c_str()), 0);
    // One step before the removal puts the listing mid-pass. Names already read from the kernel
    // may still come out afterwards, so their number is not fixed.
    ASSERT_TRUE(dir.FindNext(0x206));
    fs::remove_all(fRoot / "gone");
    int more = 0;
    while (dir.FindNext(0x206)) {
        ++more;
    }
    EXPECT_LT(more, 3000);
    // Restart has to drop any names still held from before the removal, or the next call would
    // yield one of them.
    dir.Restart();
    EXPECT_FALSE(dir.FindNext(0x17));
}

TEST_F(DirEnumTest, ParkedListingResumesOnlyInTheSameFolder) {
    fs::create_directory(fRoot / "big");
    fs::create_directory(fRoot / "other");
    for (int i = 0; i < 3000; ++i) {
        std::ofstream(fRoot / "big" / ("entry-with-a-long-enough-name-" + std::to_string(i)));
    }
    TDirEnum dir;
    ASSERT_EQ(dir.Open(AT_FDCWD, (fRoot / "big").c_str()), 0);
    std::map<std::string, std::uint32_t> seen;
    ASSERT_TRUE(dir.FindNext(0x17));
    seen.emplace(std::string(dir.Name()), dir.Attr());
    dir.Park();
    EXPECT_FALSE(dir.IsOpen());
    // A refused Resume must leave the parked position intact, because the next line resumes from
    // it.
    EXPECT_FALSE(dir.Resume(AT_FDCWD, (fRoot / "other").c_str()));
    ASSERT_TRUE(dir.Resume(AT_FDCWD, (fRoot / "big").c_str()));
    seen.merge(Pass(dir, 0x17));
    EXPECT_EQ(seen.size(), 3000u);
}

// A listing moved mid-pass, open or parked, goes on in its new owner exactly where it was, and
// the folder the new owner held before is closed.
TEST_F(DirEnumTest, MovedListingGoesOnWhereItWas) {
    fs::create_directory(fRoot / "big");
    fs::create_directory(fRoot / "other");
    for (int i = 0; i < 3000; ++i) {
        std::ofstream(fRoot / "big" / ("entry-with-a-long-enough-name-" + std::to_string(i)));
    }
    struct stat big {};
    ASSERT_EQ(stat((fRoot / "big").c_str(), &big), 0);
    for (const bool parked : {false, true}) {
        TDirEnum source;
        ASSERT_EQ(source.Open(AT_FDCWD, (fRoot / "big").c_str()), 0);
        std::map<std::string, std::uint32_t> seen;
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(source.FindNext(0x17));
            seen.emplace(std::string(source.Name()), source.Attr());
        }
        const std::string current(source.Name());
        if (parked) {
            source.Park();
        }
        TDirEnum owner;
        ASSERT_EQ(owner.Open(AT_FDCWD, (fRoot / "other").c_str()), 0);
        // Keeps the raw descriptor number so that the test can ask the kernel whether the move
        // closed it. Opening anything between the move and that check could reuse the number and
        // spoil the result.
        const int ownersFolder = owner.Fd();
        owner = std::move(source);
        EXPECT_EQ(fcntl(ownersFolder, F_GETFD), -1) << "parked " << parked;
        EXPECT_EQ(owner.Device(), big.st_dev);
        EXPECT_EQ(owner.Inode(), big.st_ino);
        EXPECT_EQ(owner.Mode(), big.st_mode);
        if (parked) {
            ASSERT_TRUE(owner.Resume(AT_FDCWD, (fRoot / "big").c_str()));
        } else {
            EXPECT_EQ(owner.Name(), current);
        }
        // Each entry once: none yielded again, none passed over.
        std::map<std::string, std::uint32_t> rest = Pass(owner, 0x17);
        // Added up before the merge, which would hide repeats: 10 entries taken earlier plus 2990
        // now. The merged size then shows that all 3000 names differ.
        EXPECT_EQ(seen.size() + rest.size(), 3000u) << "parked " << parked;
        seen.merge(rest);
        EXPECT_EQ(seen.size(), 3000u) << "parked " << parked;
        owner.Restart();
        EXPECT_EQ(Pass(owner, 0x17).size(), 3000u) << "parked " << parked;
    }
}

} // namespace
