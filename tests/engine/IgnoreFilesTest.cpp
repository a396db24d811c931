// Leaving files out by pattern, checked against git itself: git's listing of the files it does
// not ignore (`git ls-files --others --exclude-standard`, with the user's patterns as its own
// `--exclude`) must be exactly what the walk reports, for a table of the tricky cases and for
// thousands of paths in random trees under random ignore files.
#include "engine/flow/Sink.h"
#include "engine/report/Reporter.h"
#include "engine/report/SearchMessages.h"
#include "engine/walk/FolderWalk.h"

#include "support/SearchRecorder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A git that reads no configuration but the repository's: no global excludes file.
void IsolateGit(const std::string& home) {
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/no-config").c_str(), 1);
}

// Patterns hold stars, backslashes, '!' and trailing spaces, which must reach git unchanged. A
// quote in the text is written as '\'' because single quotes cannot hold one.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The output of a shell command; fails the test when it does not succeed.
std::string Run(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    // The failure is added by hand because GoogleTest's ASSERT macros work only in functions that
    // return void.
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return output;
    }
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    // The count from fread is kept, not a terminator looked for, since the output of GitFiles
    // holds NUL bytes.
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        output.append(buffer.data(), got);
    }
    // pclose waits for the command and gives its wait status, from which the exit code has to be
    // taken; ending by a signal also counts as failure.
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    return output;
}

// The files git does not ignore below folder, relative to it, sorted.
std::vector<std::string> GitFiles(const std::string& folder,
                                  const std::vector<std::string>& patterns) {
    // With -z git ends names with NUL and prints them as they are; without it, unusual names would
    // come quoted and not match the walk's. -C makes the names relative to folder.
    std::string command = "git -C " + Quoted(folder) + " ls-files --others --exclude-standard -z";
    for (const std::string& pattern : patterns) {
        command += " --exclude=" + Quoted(pattern);
    }
    const std::string output = Run(command);
    std::vector<std::string> files;
    // Each name is closed by a NUL, so the search finds one as long as at is inside the output.
    // "a\0b\0" gives "a" at 0 and "b" at 2, then at is 4 and the loop ends.
    for (std::size_t at = 0; at < output.size();) {
        const std::size_t end = output.find('\0', at);
        files.push_back(output.substr(at, end - at));
        at = end + 1;
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The files the walk reports below folder, relative to it, sorted.
std::vector<std::string> WalkedFiles(const std::string& folder,
                                     const std::vector<std::string>& patterns, bool ignoreFiles,
                                     int folderReaders = 0) {
    testing_support::TSearchRecorder recorder;
    engine::TReporter reporter(recorder.Handle(), engine::SearchMessages().Result, 1 << 20, {});
    // Never set, so the walk runs to its end.
    const std::atomic<bool> stop{false};
    const std::unique_ptr<engine::TSink> sink = engine::MakeSink(reporter, stop, u"", false, 0, 1);
    engine::TWalkOptions options;
    options.NameFragment = u"*.*";
    options.ExcludePatterns = patterns;
    options.IgnoreFiles = ignoreFiles;
    options.FolderReaders = folderReaders;
    // Reading folders ahead brings reading status ahead with it, so a case with readers tries both
    // at once.
    options.StatAhead = folderReaders > 0;
    engine::WalkFolders(folder, *sink, options, stop);
    std::vector<std::string> files;
    for (const std::string& path : recorder.Paths()) {
        // Cuts off the start folder and the slash after it: with /t/repo, the path /t/repo/sub/x
        // becomes sub/x. The folder must therefore be given without a slash at its end.
        files.push_back(path.substr(folder.size() + 1));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The brackets make spaces at the end of a name visible, as in "sp " beside "sp".
std::string Listing(const std::vector<std::string>& files) {
    std::string text;
    for (const std::string& file : files) {
        text += "  [" + file + "]\n";
    }
    return text;
}

// A repository: files (with their folders) and the contents of its ignore files, by path
// (".git/info/exclude" among them).
struct TRepository {
    // Paths are relative to the top of the work tree. The ignore files need no entry here, though
    // both listings name those outside .git, as they are untracked files too.
    std::vector<std::string> Files;
    std::map<std::string, std::string> IgnoreFiles;
    std::vector<std::string> Patterns; // the user's
    std::string Start;                 // the folder searched, from the top; empty for the top

    // Puts the whole case into the failure message, so that a mismatch in a random tree can be
    // understood without making it again.
    std::string Describe() const {
        std::ostringstream text;
        text << "files:\n" << Listing(Files);
        for (const auto& [path, contents] : IgnoreFiles) {
            text << path << ":\n" << contents << "\n";
        }
        for (const std::string& pattern : Patterns) {
            text << "--exclude [" << pattern << "]\n";
        }
        text << "searched from [" << Start << "]\n";
        return text.str();
    }
};

// A git work tree, made once and filled anew for each case.
class TWorkTree {
public:
    // The environment is set before git first runs, and holds for the whole process from then on.
    TWorkTree() : fTree("quindle-ignore"), fTop(fTree.Path("repo")) {
        IsolateGit(fTree.Root());
        Run("git init -q " + Quoted(fTop));
    }

    // Fills the work tree with repository, and compares the walk's files with git's. When
    // chooseStart is given, the search starts in the folder it picks from git's files at the top.
    void ExpectAsGit(
        TRepository repository, int folderReaders = 0,
        const std::function<std::string(const std::vector<std::string>&)>& chooseStart = {}) {
        // The .git folder stays, which saves a "git init" for each case. Nothing is ever added to
        // the index, so every file is untracked and falls under what --others lists.
        for (const fs::directory_entry& entry : fs::directory_iterator(fTop)) {
            if (entry.path().filename() != ".git") {
                fs::remove_all(entry.path());
            }
        }
        // This file lies in the .git folder that was kept, so it has to go separately, or the
        // patterns of the case before would still count. A missing file is no error here.
        fs::remove(fTop + "/.git/info/exclude");
        for (const std::string& file : repository.Files) {
            Write(file, "x");
        }
        for (const auto& [path, contents] : repository.IgnoreFiles) {
            Write(path, contents);
        }
        // Asked only now that the tree and its ignore files are in place, as git's listing depends
        // on both. The choice goes into this function's own copy of the repository, so Describe
        // shows it too.
        if (chooseStart) {
            repository.Start = chooseStart(GitFiles(fTop, repository.Patterns));
        }
        const std::string start = repository.Start.empty() ? fTop : fTop + "/" + repository.Start;
        // Both sides get the same start folder and patterns and return sorted relative names, so
        // any difference is a file that one leaves out and the other does not.
        EXPECT_EQ(WalkedFiles(start, repository.Patterns, true, folderReaders),
                  GitFiles(start, repository.Patterns))
            << repository.Describe();
    }

private:
    // The folders are made first, since a path may lie in one that does not exist yet. The
    // temporary folder counts paths from its own root, hence the "repo/" in front.
    void Write(const std::string& path, const std::string& contents) const {
        fs::create_directories(fs::path(fTop + "/" + path).parent_path());
        fTree.Write("repo/" + path, contents);
    }

    // Must stay declared before fTop: members are initialised in the order of declaration, and
    // fTop is built from this one.
    const testing_support::TTempDir fTree;
    const std::string fTop;
};

struct TCase {
    const char* Name;
    TRepository Repository;
};

void PrintTo(const TCase& c, std::ostream* out) {
    *out << c.Name;
}

class IgnoreAsGitTest : public ::testing::TestWithParam<TCase> {};

// Each case gets a work tree of its own, gone when the statement ends.
TEST_P(IgnoreAsGitTest, WalkReportsWhatGitDoesNotIgnore) {
    TWorkTree().ExpectAsGit(GetParam().Repository);
}

// One tree serves all cases, so a pattern meets both names it should match and near misses:
// top.txt at two levels, frotz as a file and as a folder, "sp" with and without a space at its
// end, and names that begin or end with characters special to patterns.
const std::vector<std::string> kTree = {
    "a.c",       "a.o",         "b.log",        "keep.log",   "top.txt", "sub/top.txt",
    "sub/a.o",   "sub/x",       "sub/keep.log", "sub/deep/y", "build/x", "build/keep.txt",
    "doc/frotz", "x/doc/frotz", "frotz/z",      "a/b/c/d",    "a/b/d",   "a/d",
    "#hash",     "!bang",       "star*",        "sp ",        "sp",      "1x",
    "ax",        "-x",          "]x",           "bx",         "a.tmp",   "b.tmp"};

// Only the ignore files, the user's patterns and the start vary between cases.
TRepository Case(std::map<std::string, std::string> ignoreFiles,
                 std::vector<std::string> patterns = {}, std::string start = {}) {
    return {kTree, std::move(ignoreFiles), std::move(patterns), std::move(start)};
}

INSTANTIATE_TEST_SUITE_P(
    Tricky, IgnoreAsGitTest,
    ::testing::Values(
        TCase{"FileInsideIgnoredFolderStaysOut",
              Case({{".gitignore", "build/\n!build/keep.txt\n"}})},
        TCase{"FileTakenBackFromFolderContents",
              Case({{".gitignore", "build/*\n!build/keep.txt\n"}})},
        TCase{"LeadingSlashAnchors", Case({{".gitignore", "/top.txt\n"}})},
        TCase{"MiddleSlashAnchors", Case({{".gitignore", "doc/frotz\n"}})},
        TCase{"TrailingSlashMeansFolders", Case({{".gitignore", "frotz/\nsp/\n"}})},
        TCase{"DoubleStarLeading", Case({{".gitignore", "**/frotz\n**/d\n"}})},
        TCase{"DoubleStarMiddle", Case({{".gitignore", "a/**/d\n"}})},
        TCase{"DoubleStarTrailing", Case({{".gitignore", "a/**\n!a/b/d\n"}})},
        TCase{"DoubleStarInsideNameIsOneStar", Case({{".gitignore", "a**d\nsu**\n"}})},
        TCase{"Escapes", Case({{".gitignore", "\\#hash\n\\!bang\nstar\\*\nsp\\ \n"}})},
        TCase{"CommentAndTrailingSpaces", Case({{".gitignore", "#a.c\nsp   \ntop.txt \n"}})},
        TCase{"Sets", Case({{".gitignore", "[!a]x\n[[:digit:]]x\n[a-]x\n[]a]x\n/a[!x]b/c/d\n"}})},
        TCase{"UnclosedSetMatchesNothing", Case({{".gitignore", "[ax\n"}})},
        TCase{"DeeperFileOverrides",
              Case({{".gitignore", "*.log\n"}, {"sub/.gitignore", "!keep.log\n"}})},
        TCase{"DeeperFileCannotReopenIgnoredFolder",
              Case({{".gitignore", "sub/\n"}, {"sub/.gitignore", "!x\n"}})},
        TCase{"InfoExcludeComesLast",
              Case({{".git/info/exclude", "*.tmp\nsub/\n"}, {".gitignore", "!a.tmp\n"}})},
        TCase{"UserPatternsComeFirst",
              Case({{".gitignore", "*.o\n!keep.log\n"}}, {"!sub/a.o", "*.log", "build/"})},
        TCase{"StartInsideWorkTree",
              Case({{".gitignore", "/sub/deep/\n*.o\n"}, {"sub/.gitignore", "/x\n"}}, {"top.txt"},
                   "sub")}),
    [](const auto& info) { return std::string(info.param.Name); });

// Random trees and ignore files from a grammar of what git's patterns may hold: negation,
// anchoring, folder-only patterns, "**", sets and classes, escapes, comments, trailing spaces.
class TRandomRepository {
public:
    // The seed alone decides every draw, so a failing seed can be run again with the same standard
    // library and give the same repository.
    explicit TRandomRepository(unsigned seed) : fRandom(seed) {}

    TRepository Make() {
        TRepository repository;
        // Entries are empty for the top or end in a slash, so a file name can be put straight
        // after them.
        std::vector<std::string> folders = {""};
        AddFolder("", 0, repository.Files, folders);
        // The top always has an ignore file, of one to five lines; folders below get one in three
        // cases out of ten.
        repository.IgnoreFiles[".gitignore"] = Lines(1 + Below(5));
        for (const std::string& folder : folders) {
            if (!folder.empty() && Below(10) < 3) {
                repository.IgnoreFiles[folder + ".gitignore"] = Lines(1 + Below(3));
            }
        }
        if (Below(10) < 3) {
            repository.IgnoreFiles[".git/info/exclude"] = Lines(1 + Below(2));
        }
        if (Below(10) < 3) {
            // Below(2) is 0 or 1, so this adds one or two patterns.
            for (int i = Below(2); i >= 0; --i) {
                repository.Patterns.push_back(Pattern());
            }
        }
        return repository;
    }

    // Gives 0 to bound - 1, each equally likely; bound must be at least 1. Each call moves the
    // generator on, so a draw added anywhere changes everything drawn after it for the same seed.
    int Below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(fRandom); }

private:
    // An entry that stands twice in a table is twice as likely.
    template <std::size_t N> const char* Pick(const std::array<const char*, N>& choices) {
        return choices[static_cast<std::size_t>(Below(static_cast<int>(N)))];
    }

    // Fills one folder and, by calling itself, those below it. Folders nest at most three deep,
    // since at depth 3 only files are added.
    void AddFolder(const std::string& prefix, int depth, std::vector<std::string>& files,
                   std::vector<std::string>& folders) {
        static constexpr std::array<const char*, 7> kFolders = {"a",  "b",   "ab", "c.d",
                                                                ".e", "a b", "x"};
        static constexpr std::array<const char*, 14> kFiles = {
            "a", "b", "ab", "a.c", "b.c", ".a", "a*", "[a]", "!a", "#a", "a ", "x", "ba", "c"};
        // Names used in this folder, by folders and files alike: "a", "b", "ab" and "x" are in
        // both tables, and one path cannot be both. A name drawn again is passed over, so the
        // counts drawn are upper limits.
        std::vector<std::string> names;
        if (depth < 3) {
            for (int i = Below(4); i > 0; --i) {
                const std::string name = Pick(kFolders);
                if (std::find(names.begin(), names.end(), name) == names.end()) {
                    names.push_back(name);
                    folders.push_back(prefix + name + "/");
                    AddFolder(prefix + name + "/", depth + 1, files, folders);
                }
            }
        }
        // Two to seven draws.
        for (int i = 2 + Below(6); i > 0; --i) {
            const std::string name = Pick(kFiles);
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                names.push_back(name);
                files.push_back(prefix + name);
            }
        }
    }

    std::string Atom() {
        static constexpr std::array<const char*, 20> kAtoms = {
            "a",     "b",           "c",   ".",   "*", "*",   "?", "[ab]", "[!a]", "[^b]",
            "[a-c]", "[[:alpha:]]", "\\*", "\\[", " ", "\\ ", "a", "b",    "x",    "[]a]"};
        return Pick(kAtoms);
    }

    // One segment in six is "**" alone; the others join one to three atoms, so stars may also meet
    // inside a name, as in "a**".
    std::string Segment() {
        if (Below(6) == 0) {
            return "**";
        }
        std::string segment;
        for (int i = 1 + Below(3); i > 0; --i) {
            segment += Atom();
        }
        return segment;
    }

    std::string Pattern() {
        static constexpr std::array<const char*, 8> kStarts = {"",  "",  "",    "!",
                                                               "!", "/", "\\!", "\\#"};
        std::string pattern = Pick(kStarts);
        if (Below(5) == 0) {
            pattern += "/";
        }
        for (int i = Below(3); i >= 0; --i) {
            pattern += Segment();
            if (i > 0) {
                pattern += "/";
            }
        }
        if (Below(4) == 0) {
            pattern += "/";
        }
        // Plain spaces at the end are dropped by git, whereas an escaped one belongs to the
        // pattern; both kinds are tried.
        if (Below(8) == 0) {
            pattern += Below(2) == 0 ? "  " : "\\ ";
        }
        return pattern;
    }

    // About one line in twelve is a comment, and every line ends with a newline.
    std::string Lines(int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += Below(12) == 0 ? "# a comment" : Pattern();
            text += "\n";
        }
        return text;
    }

    std::mt19937 fRandom;
};

TEST(IgnoreRandomTest, WalkReportsWhatGitDoesNotIgnoreInRandomTrees) {
    // Shared by all seeds, since ExpectAsGit empties it before each.
    TWorkTree workTree;
    int paths = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        TRandomRepository random(seed);
        const TRepository repository = random.Make();
        paths += static_cast<int>(repository.Files.size());
        // Now and then the search starts in a folder below the top, one git lists a file in, so
        // that it is not itself ignored (the walk searches the folder it is given). git reads its
        // own --exclude from the top of the work tree, the walk from the folder searched: the
        // two agree only without them.
        const int pick = random.Below(1000);
        // Takes the folder of one listed file: "a/b/x" gives "a/b", and a file at the top gives
        // the empty start, which is the top. With pick 8 and five files, the fourth is taken, 8 %
        // 5 being 3.
        auto chooseStart = [pick](const std::vector<std::string>& listed) {
            // Everything may be ignored; the remainder below would then divide by zero.
            if (listed.empty()) {
                return std::string();
            }
            const std::string& file = listed[static_cast<std::size_t>(pick) % listed.size()];
            const std::size_t slash = file.rfind('/');
            return slash == std::string::npos ? std::string() : file.substr(0, slash);
        };
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Starts lower for picks divisible by four, about a quarter of the trees without user
        // patterns.
        const bool below = repository.Patterns.empty() && pick % 4 == 0;
        // Even seeds read ahead with two threads and odd ones not at all; git's answer is the
        // measure for both.
        workTree.ExpectAsGit(repository, seed % 2 == 0 ? 2 : 0,
                             below ? std::function(chooseStart) : nullptr);
        // Stops at the first seed that differs, so the output describes one repository and not
        // hundreds.
        if (HasFailure()) {
            break;
        }
    }
    // Guards against a generator that makes nearly empty trees, which would agree with git too
    // easily: over 300 seeds this asks for more than 16 files each on average.
    EXPECT_GT(paths, 5000);
}

// Where git has no say: which ignore files count outside a work tree, .ignore against
// .gitignore, git's own store and a work tree inside another, as ripgrep decides them.
struct TOwnRuleCase {
    // Expected is written out by hand, as git is not run here, and names the ignore files
    // themselves where the walk reports them.
    const char* Name;
    std::vector<std::string> Files;
    std::map<std::string, std::string> IgnoreFiles;
    std::vector<std::string> Expected;
};

void PrintTo(const TOwnRuleCase& c, std::ostream* out) {
    *out << c.Name;
}

class IgnoreOwnRulesTest : public ::testing::TestWithParam<TOwnRuleCase> {};

// No "git init" is needed: a case makes a folder a work tree by listing .git/HEAD among its files,
// with plain "x" as its contents.
TEST_P(IgnoreOwnRulesTest, WalkLeavesOutWhatTheRuleSays) {
    const testing_support::TTempDir tree("quindle-ignore-own");
    for (const std::string& file : GetParam().Files) {
        fs::create_directories(fs::path(tree.Path(file)).parent_path());
        tree.Write(file, "x");
    }
    for (const auto& [path, contents] : GetParam().IgnoreFiles) {
        fs::create_directories(fs::path(tree.Path(path)).parent_path());
        tree.Write(path, contents);
    }
    // Copied because the parameter is const, and sorted to match the order WalkedFiles returns.
    std::vector<std::string> expected = GetParam().Expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(WalkedFiles(tree.Root(), {}, true), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, IgnoreOwnRulesTest,
    ::testing::Values(
        TOwnRuleCase{"GitIgnoreOnlyInWorkTree",
                     {"a.o", "b.tmp", "c"},
                     {{".gitignore", "*.o\n"}, {".ignore", "*.tmp\n"}},
                     {".gitignore", ".ignore", "a.o", "c"}},
        TOwnRuleCase{"IgnoreFileBeforeGitIgnore",
                     {".git/HEAD", "a.o", "b.o", "sub/c.o"},
                     {{"sub/.gitignore", "*.o\n"}, {".ignore", "!*.o\n"}},
                     {".ignore", "a.o", "b.o", "sub/.gitignore", "sub/c.o"}},
        TOwnRuleCase{"GitStoreNeverEntered", {".git/HEAD", "sub/.git", "sub/x"}, {}, {"sub/x"}},
        TOwnRuleCase{"InnerWorkTreeEndsOuterGitIgnore",
                     {".git/HEAD", "x.log", "inner/.git/HEAD", "inner/y.log", "inner/z.tmp"},
                     {{".gitignore", "*.log\n*.tmp\n"}, {"inner/.gitignore", "!z.tmp\n"}},
                     {".gitignore", "inner/.gitignore", "inner/y.log", "inner/z.tmp"}}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
