// The walk with folders listed ahead of it, and the files' status taken ahead too: only the
// kernel's caches carry anything from the reading ahead to the walk, so the walk reports what it
// reports without it, in the same order, whatever the tree holds (links, a dangling link, a FIFO,
// hidden names, a folder reached twice).
#include "engine/FolderWalk.h"
#include "engine/Reporter.h"
#include "engine/SearchMessages.h"
#include "engine/Sink.h"

#include "support/SearchRecorder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct TReadAhead {
    const char* Name;
    int FolderReaders;
    bool StatAhead;
};

class FolderWalkTest : public ::testing::TestWithParam<TReadAhead> {};

std::vector<std::string> Walk(const std::string& root, const TReadAhead& readAhead,
                              bool includeHidden) {
    testing_support::TSearchRecorder recorder;
    engine::TReporter reporter(recorder.Handle(), engine::SearchMessages().Result, 1 << 20, {});
    const std::atomic<bool> stop{false};
    const std::unique_ptr<engine::TSink> sink = engine::MakeSink(reporter, stop, u"", false, 0, 1);
    engine::TWalkOptions options;
    options.NameFragment = u"*.*";
    options.FolderReaders = readAhead.FolderReaders;
    options.StatAhead = readAhead.StatAhead;
    options.Filter.IncludeHidden = includeHidden;
    engine::WalkFolders(root, *sink, options, stop);
    return recorder.Paths();
}

TEST_P(FolderWalkTest, ReadingAheadChangesNothingTheWalkReports) {
    namespace fs = std::filesystem;
    const testing_support::TTempDir tree("quindle-walk");
    for (int folder = 0; folder < 12; ++folder) {
        const std::string name = "d" + std::to_string(folder);
        fs::create_directories(tree.Path(name + "/inner/deeper"));
        for (int file = 0; file < 5; ++file) {
            tree.Write(name + "/f" + std::to_string(file), "x");
            tree.Write(name + "/inner/g" + std::to_string(file), "y");
        }
        tree.Write(name + "/.hidden", "z");
        tree.Write(name + "/inner/deeper/h", "w");
    }
    fs::create_directory_symlink(tree.Path("d3"), tree.Path("d4/again"));
    fs::create_symlink(tree.Path("d0/f0"), tree.Path("d5/linked"));
    fs::create_symlink(tree.Path("gone"), tree.Path("d6/dangling"));
    ASSERT_EQ(::mkfifo(tree.Path("d7/pipe").c_str(), 0600), 0);

    for (const bool hidden : {false, true}) {
        const std::vector<std::string> alone = Walk(tree.Root(), {"none", 0, false}, hidden);
        ASSERT_GT(alone.size(), 12U * 11U);
        EXPECT_EQ(Walk(tree.Root(), GetParam(), hidden), alone) << "hidden " << hidden;
    }
}

INSTANTIATE_TEST_SUITE_P(ReadAhead, FolderWalkTest,
                         ::testing::Values(TReadAhead{"Folders", 3, false},
                                           TReadAhead{"FoldersAndStatus", 3, true},
                                           TReadAhead{"OneThreadWithStatus", 1, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
