// The command-line tool's interface, which scripts and benchmarks rely on.
#include "support/AllWordsCorpus.h"
#include "support/BranchingLinks.h"
#include "support/PreviewContextCases.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TResult {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class QuindleSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(fRoot / "tree" / "sub");
        std::ofstream(fRoot / "tree" / "one.txt") << "alpha\nneedle here\n";
        std::ofstream(fRoot / "tree" / "sub" / "two.TXT") << "no match\n";
    }

    // Runs in cwd (the fixture's root when empty); as an unprivileged user when asked, because
    // the tests run as root, whom no permission stops.
    TResult Run(const std::vector<std::string>& args, const fs::path& cwd = {},
                bool unprivileged = false) const {
        std::string command = "cd " + Quote((cwd.empty() ? fRoot : cwd).string()) + " && ";
        if (fMemoryKiB > 0) {
            command += "ulimit -v " + std::to_string(fMemoryKiB) + " && ";
        }
        if (unprivileged && ::geteuid() == 0) {
            command += "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        }
        command += "env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG " + fLocale + " ";
        command += Quote(QUINDLE_SEARCH_BIN);
        for (const std::string& arg : args) {
            command += " " + Quote(arg);
        }
        const fs::path out = fOutputs / "out";
        const fs::path err = fOutputs / "err";
        command += " >" + Quote(out.string()) + " 2>" + Quote(err.string());
        const int status = std::system(command.c_str());
        TResult result;
        result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.Out = Slurp(out);
        result.Err = Slurp(err);
        return result;
    }
    std::string Tree() const { return (fRoot / "tree").string(); }

    // The address space the tool may take, in KiB; 0 for no limit of the test's own.
    long fMemoryKiB = 0;
    // The locale's variables the tool runs with: English messages unless a test says otherwise.
    std::string fLocale = "LC_ALL=C.UTF-8";
    testing_support::TTempDir fDir{"quindle-cli"};
    fs::path fRoot{fDir.Root()};
    testing_support::TTempDir fOutputDir{"quindle-cli-out"};
    fs::path fOutputs{fOutputDir.Root()};
};

TEST_F(QuindleSearchTest, SearchPrintsExactPaths) {
    TResult r = Run({"--name", "txt", Tree()});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, Tree() + "/one.txt\n" + Tree() + "/sub/two.TXT\n");
    EXPECT_EQ(r.Err, "");

    r = Run({"--text", "NEEDLE", Tree() + "/"});
    EXPECT_EQ(r.Out, Tree() + "/one.txt\n");
    r = Run({"--text", "NEEDLE", "--case-sensitive", Tree()});
    EXPECT_EQ(r.Out, "");
    r = Run({"--no-subfolders", "--result-limit", "5", "--size-limit", "-1", Tree()});
    EXPECT_EQ(r.Out, Tree() + "/one.txt\n");
}

// An empty name lists every file in any mode, as the window's empty name field does.
TEST_F(QuindleSearchTest, AnEmptyNameListsEveryFile) {
    const std::string every = Tree() + "/one.txt\n" + Tree() + "/sub/two.TXT\n";
    for (const char* option : {"--name", "-n", "--glob", "-g", "--name-regex"}) {
        const TResult r = Run({option, "", Tree()});
        EXPECT_EQ(r.ExitCode, 0) << option;
        EXPECT_EQ(r.Out, every) << option;
        EXPECT_EQ(r.Err, "") << option;
    }
}

// Sets that are never closed once made the tool read past the pattern's end; each glob lists
// what Python's fnmatch.fnmatchcase lists among these names, a set's leading '^' read as '!'
// (as the C library's fnmatch reads it), so that "[^]" is never closed either.
TEST_F(QuindleSearchTest, UnclosedSetsInAGlob) {
    const fs::path folder = fRoot / "sets";
    fs::create_directories(folder);
    for (const char* name : {"[!]", "[^]", "[^]\\", "^\\", "x[!]", "^", "plain"}) {
        std::ofstream(folder / name) << "x\n";
    }
    const std::string prefix = folder.string() + "/";
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"[!]", "[!]"}, {"[^]", "[^]"}, {"x[!]", "x[!]"}, {"[^]\\", "[^]\\"}};
    for (const auto& [glob, listed] : rows) {
        const TResult r = Run({"-g", glob, folder.string()});
        EXPECT_EQ(r.ExitCode, 0) << glob;
        EXPECT_EQ(r.Out, prefix + listed + "\n") << glob;
        EXPECT_EQ(r.Err, "") << glob;
    }
}

// A name on which the name's pattern needs more work than a pattern may take is named with the
// reason, as a file whose lines need it is, instead of being left out in silence.
TEST_F(QuindleSearchTest, ANameThatNeedsTooMuchWorkIsReported) {
    const fs::path folder = fRoot / "names";
    fs::create_directories(folder);
    const std::string bomb = std::string(40, 'a') + "!";
    std::ofstream(folder / bomb) << "x\n";
    std::ofstream(folder / "aaaa") << "x\n";
    const TResult r = Run({"--name-regex", "^(a|aa)+$", folder.string()});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, folder.string() + "/aaaa\n");
    EXPECT_EQ(r.Err, "quindle-search: " + folder.string() + "/" + bomb +
                         ": the name pattern needs too much work on this name\n");
}

// The command line as scripts meet it: every row is one invocation and what it must give.
TEST_F(QuindleSearchTest, CommandLineConventions) {
    fs::create_directories(fRoot / "-dash");
    std::ofstream(fRoot / "-dash" / "x.txt") << "x\n";
    fs::create_directories(fRoot / "lines");
    std::ofstream(fRoot / "lines" / "new\nline.txt") << "x\n";
    const std::string tree = Tree();
    const std::string missing = tree + "/missing";
    const std::string file = tree + "/one.txt";
    const std::string version = std::string("quindle-search ") + QUINDLE_VERSION + "\n";
    const std::string bothFiles = tree + "/one.txt\n" + tree + "/sub/two.TXT\n";
    struct TCase {
        std::vector<std::string> Args;
        fs::path Cwd; // the fixture's root when empty
        int ExitCode;
        std::string Out;
        std::string Err; // the start of standard error
    };
    const std::vector<TCase> cases = {
        {{"--version"}, {}, 0, version, ""},
        {{"-V"}, {}, 0, version, ""},
        {{"-n", "txt", "-s", "-t", "needle", tree}, {}, 0, tree + "/one.txt\n", ""},
        {{"-n", "zzz", tree}, {}, 1, "", ""},
        {{"-t", "absent", tree}, {}, 1, "", ""},
        {{tree, "--name", "txt"}, {}, 0, bothFiles, ""},
        {{"--stats", "-n", "txt", tree}, {}, 0, bothFiles, "2 file(s) found in "},
        {{"--stats", "-n", "zzz", tree}, {}, 1, "", "0 file(s) found in "},
        {{}, fRoot / "tree", 0, "one.txt\nsub/two.TXT\n", ""},
        {{"-t", "needle"}, fRoot / "tree", 0, "one.txt\n", ""},
        {{"."}, fRoot / "tree", 0, "./one.txt\n./sub/two.TXT\n", ""},
        {{"--", "-dash"}, {}, 0, "-dash/x.txt\n", ""},
        {{"-dash"}, {}, 2, "", "quindle-search: invalid option -- 'd'\n"},
        {{"-0", "-n", "txt", tree},
         {},
         0,
         tree + "/one.txt" + '\0' + tree + "/sub/two.TXT" + '\0',
         ""},
        {{"--null"}, fRoot / "lines", 0, std::string("new\nline.txt") + '\0', ""},
        {{missing}, {}, 2, "", "quindle-search: " + missing + ": No such file or directory\n"},
        {{file}, {}, 2, "", "quindle-search: " + file + ": Not a directory\n"},
        {{"-p", file, "-t", "absent"},
         {},
         1,
         file + "\n\n0 line(s) found containing: absent\n\n",
         ""},
        {{"-s", "-i", "-t", "NEEDLE", tree}, {}, 0, tree + "/one.txt\n", ""},
        {{"-t", "needle", "--size-limit", "1K", tree}, {}, 0, tree + "/one.txt\n", ""},
        {{"-t", "needle", "--size-limit", "17", tree}, {}, 1, "", ""},
        {{"-t", "needle", "--size-limit", "1M", tree}, {}, 0, tree + "/one.txt\n", ""},
        {{"--result-limit", "1", "-n", "txt", tree},
         {},
         0,
         tree + "/one.txt\n",
         "quindle-search: only the first 1 files are listed: the result limit was reached "
         "(raise it with --result-limit)\n"},
        {{"--result-limit", "2", "-n", "txt", tree},
         {},
         0,
         bothFiles,
         "quindle-search: only the first 2 files are listed"},
        {{"--result-limit", "3", "-n", "txt", tree}, {}, 0, bothFiles, ""},
        {{"--result-limit", "0", "-n", "txt", tree}, {}, 1, "", ""},
        // Patterns, each mode beside the default one.
        {{"-g", "*.txt", tree}, {}, 0, bothFiles, ""},
        {{"-g", "o*.txt", tree}, {}, 0, tree + "/one.txt\n", ""},
        {{"-g", "*.tx", tree}, {}, 1, "", ""},
        {{"-n", "*.txt", tree}, {}, 1, "", ""},
        {{"--name-regex", "^t.o\\.", tree}, {}, 0, tree + "/sub/two.TXT\n", ""},
        {{"-w", "-t", "needl", tree}, {}, 1, "", ""},
        {{"-w", "-t", "NEEDLE", tree}, {}, 0, tree + "/one.txt\n", ""},
        {{"-E", "-t", "ne+dle h", tree}, {}, 0, tree + "/one.txt\n", ""},
        {{"-E", "-t", "^n.*e$", tree}, {}, 0, tree + "/one.txt\n", ""},
        {{"-E", "-s", "-t", "^N", tree}, {}, 1, "", ""},
        {{"-E", "-t", "ne(dle", tree},
         {},
         2,
         "",
         "quindle-search: invalid pattern 'ne(dle': missing closing parenthesis at character 7\n"},
        {{"-p", file, "-E", "-t", "^n[a-z]+"},
         {},
         0,
         file + "\n\n1 line(s) found containing: ^n[a-z]+\n\nLine 2:\nneedle here\n\n",
         ""},
        {{"-p", file, "-w", "-t", "needl"},
         {},
         1,
         file + "\n\n0 line(s) found containing: needl\n\n",
         ""},
        {{"-g", "a[z-a]", tree},
         {},
         2,
         "",
         "quindle-search: invalid pattern 'a[z-a]': range out of order in character class at "
         "character 2\n"},
    };
    for (const TCase& c : cases) {
        const TResult r = Run(c.Args, c.Cwd);
        const std::string context = ::testing::PrintToString(c.Args);
        EXPECT_EQ(r.ExitCode, c.ExitCode) << context;
        EXPECT_EQ(r.Out, c.Out) << context;
        EXPECT_EQ(r.Err.substr(0, c.Err.size()), c.Err) << context << r.Err;
        if (c.Err.empty()) {
            EXPECT_EQ(r.Err, "") << context;
        }
    }
}

TEST_F(QuindleSearchTest, HelpGoesToStandardOutput) {
    for (const char* spelling : {"--help", "-h"}) {
        const TResult r = Run({spelling});
        EXPECT_EQ(r.ExitCode, 0);
        EXPECT_EQ(r.Out.rfind("Usage: quindle-search [OPTION]... [FOLDER]...\n", 0), 0u) << r.Out;
        for (const char* option :
             {"-n, --name", "-t, --text", "-s, --case-sensitive", "-i, --ignore-case",
              "--no-subfolders", "-0, --null", "--stats", "-V, --version", "0 lists none"}) {
            EXPECT_NE(r.Out.find(option), std::string::npos) << option;
        }
        // The options for measuring come after the others, under a heading of their own.
        const std::size_t measuring = r.Out.find("\nFor measuring:\n");
        ASSERT_NE(measuring, std::string::npos) << r.Out;
        for (const char* option : {"--readers N", "--stop-after MS", "--stats"}) {
            EXPECT_GT(r.Out.find(option), measuring) << option;
        }
        std::istringstream lines(r.Out);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(line.size(), 80u) << line;
        }
        EXPECT_EQ(r.Err, "");
    }
}

// The help in the language of the user's messages, chosen as gettext chooses; English where the
// help has no translation, and in the C locale whatever LANGUAGE says.
TEST_F(QuindleSearchTest, HelpInTheUsersLanguage) {
    // A line's words, without an option's spelling, which is the same in every language.
    const auto prose = [](const std::string& line) {
        constexpr std::size_t optionColumn = 26;
        if (line.rfind("  -", 0) == 0 || line.rfind("      --", 0) == 0) {
            // A long spelling has its description on the next line.
            const bool described =
                line.size() > optionColumn && line.compare(optionColumn - 2, 2, "  ") == 0;
            return described ? line.substr(optionColumn) : std::string();
        }
        const std::size_t text = line.find_first_not_of(' ');
        return text == std::string::npos ? std::string() : line.substr(text);
    };
    const TResult english = Run({"--help"});
    std::set<std::string> englishProse;
    std::istringstream englishLines(english.Out);
    for (std::string line; std::getline(englishLines, line);) {
        englishProse.insert(prose(line));
    }
    englishProse.erase(std::string());
    const struct {
        const char* Locale;
        const char* Usage;
        const char* Options;
    } cases[] = {
        {"LANG=de_DE.UTF-8", "Aufruf: quindle-search", "\nOptionen:\n"},
        {"LANGUAGE=fr_CA:de LANG=de_DE.UTF-8", "Utilisation : quindle-search", "\nOptions :\n"},
        {"LC_MESSAGES=es_ES.UTF-8 LANG=de_DE.UTF-8", "Uso: quindle-search", "\nOpciones:\n"},
        {"LANGUAGE=de LC_ALL=C", "Usage: quindle-search", "\nOptions:\n"},
        {"LANGUAGE=pt_BR LANG=pt_BR.UTF-8", "Usage: quindle-search", "\nOptions:\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Locale);
        fLocale = c.Locale;
        const TResult r = Run({"--help"});
        EXPECT_EQ(r.ExitCode, 0);
        EXPECT_EQ(r.Out.rfind(c.Usage, 0), 0u) << r.Out;
        EXPECT_NE(r.Out.find(c.Options), std::string::npos) << r.Out;
        const bool translated = r.Out != english.Out;
        EXPECT_EQ(translated, std::string(c.Usage) != "Usage: quindle-search");
        std::istringstream lines(r.Out);
        for (std::string line; std::getline(lines, line);) {
            const auto columns = std::count_if(line.begin(), line.end(), [](char byte) {
                return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
            });
            EXPECT_LE(columns, 80) << line;
            if (translated) {
                EXPECT_EQ(englishProse.count(prose(line)), 0u) << "untranslated: " << line;
            }
        }
    }
}

// Its messages speak the help's language: a usage error, a pattern fault PCRE2 is known to
// report and one it alone can word (its English then marked as such), in German; and the
// designed English in the C locale, whatever LANGUAGE says.
TEST_F(QuindleSearchTest, MessagesInTheUsersLanguage) {
    const struct {
        const char* Locale;
        std::vector<std::string> Args;
        std::vector<std::string> Said;
    } cases[] = {
        {"LANGUAGE=de LANG=de_DE.UTF-8",
         {"--bogus"},
         {"quindle-search: unbekannte Option „--bogus“\nAufruf: quindle-search",
          "\n„quindle-search --help“ gibt weitere Informationen aus.\n"}},
        {"LANGUAGE=de LANG=de_DE.UTF-8",
         {"-E", "-t", "ne(dle", Tree()},
         {"quindle-search: ungültiges Muster „ne(dle“: schließende Klammer fehlt bei Zeichen 7\n"}},
        {"LANGUAGE=de LANG=de_DE.UTF-8",
         {"-E", "-t", "a(?<", Tree()},
         {"quindle-search: ungültiges Muster „a(?<“ bei Zeichen ",
          "; Meldung von PCRE2 (englisch): "}},
        {"LANGUAGE=de LC_ALL=C",
         {"--bogus"},
         {"quindle-search: unrecognized option '--bogus'\nUsage: quindle-search",
          "\nTry 'quindle-search --help' for more information.\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Locale) + " " + ::testing::PrintToString(c.Args));
        fLocale = c.Locale;
        const TResult r = Run(c.Args);
        EXPECT_EQ(r.ExitCode, 2);
        EXPECT_EQ(r.Err.rfind(c.Said.front(), 0), 0u) << r.Err;
        for (const std::string& said : c.Said) {
            EXPECT_NE(r.Err.find(said), std::string::npos) << r.Err;
        }
    }
}

TEST_F(QuindleSearchTest, AFolderThatCannotBeReadIsNamedWithTheReason) {
    fs::permissions(fRoot, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(fRoot / "locked");
    fs::permissions(fRoot / "locked", fs::perms::owner_all);
    const std::string locked = (fRoot / "locked").string();
    const TResult r = Run({locked}, {}, true);
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "quindle-search: " + locked + ": Permission denied\n");
}

// Unused, the folder skip list and the reports of what could not be read leave the output, the
// messages and the exit status exactly as they were.
TEST_F(QuindleSearchTest, SkipListAndMessagesUnusedChangeNothing) {
    fs::create_directories(fRoot / "tree" / ".git" / "objects");
    std::ofstream(fRoot / "tree" / ".git" / "objects" / "o.txt") << "needle\n";
    for (const std::vector<std::string>& plain :
         {std::vector<std::string>{Tree()}, {"--text", "needle", Tree()}, {"--name", "zzz", "."}}) {
        const TResult before = Run(plain);
        for (const std::vector<std::string>& added : {std::vector<std::string>{"--skip", "absent"},
                                                      {"--no-messages"},
                                                      {"--skip", "one.txt", "--skip", "absent"}}) {
            std::vector<std::string> args = added;
            args.insert(args.end(), plain.begin(), plain.end());
            const TResult after = Run(args);
            EXPECT_EQ(after.Out, before.Out) << args[0];
            EXPECT_EQ(after.Err, before.Err);
            EXPECT_EQ(after.ExitCode, before.ExitCode);
        }
    }
}

TEST_F(QuindleSearchTest, SkippedFoldersAndUnreadableEntries) {
    fs::create_directories(fRoot / "tree" / ".git");
    std::ofstream(fRoot / "tree" / ".git" / "config") << "needle\n";
    fs::create_directories(fRoot / "tree" / "sub" / "node_modules");
    std::ofstream(fRoot / "tree" / "sub" / "node_modules" / "m.txt") << "needle\n";
    EXPECT_EQ(Run({"--skip", ".git", "--skip", "node_modules", Tree()}).Out,
              Tree() + "/one.txt\n" + Tree() + "/sub/two.TXT\n");

    // Run as nobody: a folder and a file that nobody may open, named with the reason on
    // standard error unless silenced; the paths found and the exit status stay the same.
    fs::permissions(fRoot, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(fRoot / "tree" / "locked");
    fs::permissions(fRoot / "tree" / "locked", fs::perms::none);
    std::ofstream(fRoot / "tree" / "secret.txt") << "needle\n";
    fs::permissions(fRoot / "tree" / "secret.txt", fs::perms::none);
    const TResult reported =
        Run({"--text", "needle", "--skip", ".git", "--skip", "node_modules"}, fRoot / "tree", true);
    EXPECT_EQ(reported.ExitCode, 0);
    EXPECT_EQ(reported.Out, "one.txt\n");
    std::vector<std::string> lines;
    std::string line;
    for (std::istringstream in(reported.Err); std::getline(in, line);) {
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, std::vector<std::string>({"quindle-search: locked: Permission denied",
                                               "quindle-search: secret.txt: Permission denied"}));
    const TResult silenced =
        Run({"--no-messages", "--text", "needle", "--skip", ".git", "--skip", "node_modules"},
            fRoot / "tree", true);
    EXPECT_EQ(silenced.Out, reported.Out);
    EXPECT_EQ(silenced.Err, "");
    EXPECT_EQ(silenced.ExitCode, 0);
    fs::permissions(fRoot / "tree" / "locked", fs::perms::owner_all);
}

TEST_F(QuindleSearchTest, PreviewPrintsThePanesLines) {
    const std::string file = Tree() + "/one.txt";
    TResult r = Run({"--preview", file, "--text", "needle"});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, file + "\n\n1 line(s) found containing: needle\n\nLine 2:\nneedle here\n\n");
    EXPECT_EQ(r.Err, "");

    r = Run({"--preview", file, "--text", "needle", "--hit-limit", "0"});
    EXPECT_EQ(r.Err, "The results returned more than 0 text hits. Only the first 0 will be "
                     "displayed.\n");

    r = Run({"--preview", Tree() + "/missing", "--text", "x"});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("Cannot open file"), std::string::npos);
}

// A hit that is one line of megabytes prints a window of the line around the match, cut.
TEST_F(QuindleSearchTest, PreviewOfAHugeLineIsCut) {
    const std::string file = (fRoot / "long.txt").string();
    std::ofstream(file) << std::string(3'000'000, 'x') << "needle" << std::string(3'000'000, 'y');
    const TResult r = Run({"--preview", file, "--text", "needle"});
    EXPECT_EQ(r.ExitCode, 0);
    const std::string head = file + "\n\n1 line(s) found containing: needle\n\nLine 1:\n";
    ASSERT_EQ(r.Out.substr(0, head.size()), head);
    const std::string shown = r.Out.substr(head.size());
    EXPECT_LE(shown.size(), 70000u);
    EXPECT_TRUE(shown.starts_with("[\u2026]x")) << shown.substr(0, 20);
    EXPECT_TRUE(shown.ends_with("y[\u2026]\n\n")) << shown.substr(shown.size() - 20);
    EXPECT_NE(shown.find("xneedley"), std::string::npos);
}

// A whole word as long as the text fields take, and longer: found where it stands whole, in
// either letter case, and not where a word character is glued to it.
TEST_F(QuindleSearchTest, AWholeWordOfAnyLength) {
    const std::string round = "ab\u00E9c\U0001D538d_7"; // 8 characters
    std::string word;
    for (int i = 0; i < 5000; ++i) {
        word += round;
    }
    std::string upper = word;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    const fs::path folder = fRoot / "words";
    fs::create_directories(folder);
    std::ofstream(folder / "whole.txt") << "say " << word << ".\n";
    std::ofstream(folder / "upper.txt") << "(" << upper << ")\n";
    std::ofstream(folder / "glued.txt") << word << "x\n";
    std::ofstream(folder / "glued-before.txt") << "\u00E9" << word << "\n";
    const TResult r = Run({"-w", "-t", word, folder.string()});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.substr(0, 200);
    std::istringstream lines(r.Out);
    std::set<std::string> found;
    for (std::string line; std::getline(lines, line);) {
        found.insert(line);
    }
    EXPECT_EQ(found, (std::set<std::string>{(folder / "upper.txt").string(),
                                            (folder / "whole.txt").string()}));
}

// The context a preview shows, printed: the same table as the preview builder's.
TEST_F(QuindleSearchTest, PreviewPrintsTheContextAroundHits) {
    const std::string file = (fRoot / "context.txt").string();
    for (const testing_support::TContextCase& c : testing_support::kContextCases) {
        std::ofstream(file, std::ios::binary) << c.Bytes;
        std::vector<std::string> args{"--preview", file,          "--text",
                                      "hit",       "--hit-limit", std::to_string(c.HitLimit)};
        if (c.Before == c.After) {
            args.insert(args.end(), {"-C", std::to_string(c.Before)});
        } else {
            args.insert(args.end(), {"-C", "5", "-B", std::to_string(c.Before), "--after-context",
                                     std::to_string(c.After)});
        }
        const TResult r = Run(args);
        std::string expected =
            file + "\n\n" + std::to_string(c.Count) + " line(s) found containing: hit\n\n";
        for (const std::string& line : c.Shown) {
            expected += line + "\n";
        }
        EXPECT_EQ(r.Out, expected) << c.Name;
        EXPECT_EQ(r.ExitCode, 0) << c.Name;
        EXPECT_EQ(r.Err.empty(), !c.LimitExceeded) << c.Name;
    }
    for (const char* bad : {"-1", "x"}) {
        EXPECT_EQ(Run({"--preview", file, "--text", "hit", "-A", bad}).ExitCode, 2) << bad;
    }
    EXPECT_EQ(Run({"-C", "1", Tree()}).ExitCode, 2);
}

// Runs of context as grep -n shows them, whatever the gaps between hits: adjacent runs join, and
// runs apart, even by one hidden line, are parted by "--". grep on the same file is the answer.
TEST_F(QuindleSearchTest, ContextRunsAreSeparatedAsGrepSeparatesThem) {
    const std::string file = (fRoot / "runs.txt").string();
    // Hits with 0 to 5 plain lines between them, at the file's start and end too.
    std::string bytes;
    int line = 0;
    for (const int gap : {0, 1, 2, 3, 4, 5, 1, 0, 2}) {
        bytes += "hit " + std::to_string(++line) + "\n";
        for (int i = 0; i < gap; ++i) {
            bytes += "plain " + std::to_string(++line) + "\n";
        }
    }
    std::ofstream(file, std::ios::binary) << bytes;
    for (const auto& [before, after] : std::vector<std::pair<int, int>>{
             {1, 1}, {2, 2}, {0, 1}, {1, 0}, {2, 1}, {1, 2}, {0, 2}, {3, 0}}) {
        const std::string shape = std::to_string(before) + "/" + std::to_string(after);
        const TResult r = Run({"--preview", file, "--text", "hit", "-B", std::to_string(before),
                               "-A", std::to_string(after)});
        const fs::path out = fOutputs / "grep";
        const std::string command = "grep -n -B " + std::to_string(before) + " -A " +
                                    std::to_string(after) + " hit " + Quote(file) + " >" +
                                    Quote(out.string());
        ASSERT_EQ(std::system(command.c_str()), 0) << shape;
        const std::string header = file + "\n\n9 line(s) found containing: hit\n\n";
        ASSERT_EQ(r.Out.substr(0, header.size()), header) << shape;
        EXPECT_EQ(r.Out.substr(header.size()), Slurp(out)) << shape;
    }
}

// A context of any size holds at most 100 lines on each side: grep with 100 is the answer.
TEST_F(QuindleSearchTest, AHugeContextShowsAtMostAHundredLinesEachSide) {
    const std::string file = (fRoot / "far.txt").string();
    std::string bytes;
    for (int i = 1; i <= 300; ++i) {
        bytes += (i == 150 ? "hit " : "plain ") + std::to_string(i) + "\n";
    }
    std::ofstream(file, std::ios::binary) << bytes;
    const TResult r = Run({"--preview", file, "--text", "hit", "-C", "2000000000"});
    const fs::path out = fOutputs / "grep";
    ASSERT_EQ(
        std::system(("grep -n -C 100 hit " + Quote(file) + " >" + Quote(out.string())).c_str()), 0);
    EXPECT_EQ(r.Out, file + "\n\n1 line(s) found containing: hit\n\n" + Slurp(out));
}

TEST_F(QuindleSearchTest, LinksThatBranchAndMeetAgainEndPromptly) {
    testing_support::MakeBranchingLinks(fRoot / "links", 40);
    const TResult r = Run({"--stats", "--text", "needle", (fRoot / "links" / "d0").string()});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 41);
    EXPECT_EQ(r.Err.rfind("41 file(s) found in ", 0), 0u) << r.Err;
}

// A regular expression that backtracks without end on one file costs that file, named with the
// reason, and the search goes on.
TEST_F(QuindleSearchTest, ABacktrackingBombCostsOneFile) {
    fs::create_directories(fRoot / "bomb");
    std::ofstream(fRoot / "bomb" / "a.txt") << std::string(40, 'a') << "!\n";
    std::ofstream(fRoot / "bomb" / "b.txt") << "aaaa\n";
    const std::string folder = (fRoot / "bomb").string();
    const TResult r = Run({"--readers", "1", "-E", "-t", "(a|aa)+$", folder});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, folder + "/b.txt\n");
    EXPECT_EQ(r.Err, "quindle-search: " + folder +
                         "/a.txt: the pattern needs too much work on a line of this file (match "
                         "limit)\n");
}

// A pattern that takes long over every line of a small file: a stop ends the search within the
// line being matched, not after the whole file (minutes), and the file is then neither a hit
// nor unreadable. On one reader and on several, so that the walk's own test and the pool's
// both take the stop. Each line takes milliseconds, just within the work one line may take
// (a few more a's and the file would be reported for the limit at its first line).
TEST_F(QuindleSearchTest, AStopEndsASlowPatternWithinALine) {
    fs::create_directories(fRoot / "slow");
    {
        std::ofstream out(fRoot / "slow" / "lines.txt", std::ios::binary);
        for (int i = 0; i < 10000; ++i) {
            out << std::string(27, 'a') << "b\n";
        }
        out << "aaaa\n";
    }
    const std::string folder = (fRoot / "slow").string();
    for (const char* readers : {"1", "2"}) {
        const auto start = std::chrono::steady_clock::now();
        const TResult r =
            Run({"--readers", readers, "--stop-after", "300", "-E", "-t", "(?:a|aa)+$", folder});
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.ExitCode, 1) << readers;
        EXPECT_EQ(r.Out, "") << readers;
        EXPECT_EQ(r.Err, "") << readers;
        EXPECT_LT(took.count(), 20.0) << readers;
    }
}

// A reader that has read enough ends the search: paths reach the pipe as they are found, and a
// closed pipe stops the search at once and quietly, as with grep and ripgrep. The whole search,
// every file under / read for a common letter, would take minutes.
TEST_F(QuindleSearchTest, HeadOneEndsTheSearchPromptly) {
    const fs::path status = fOutputs / "status";
    const std::string command =
        "set -o pipefail; timeout -s KILL 120 " + Quote(QUINDLE_SEARCH_BIN) +
        " --no-messages --result-limit 2147483647 -t e / 2>" + Quote((fOutputs / "err").string()) +
        " | head -1 >" + Quote((fOutputs / "out").string()) + "; echo $? >" +
        Quote(status.string());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(std::system(("bash -c " + Quote(command)).c_str()), 0);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(Slurp(status), "0\n");
    EXPECT_EQ(Slurp(fOutputs / "err"), "");
    const std::string out = Slurp(fOutputs / "out");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_LT(took.count(), 20.0);
}

// Filters leave files out before any is read, and --long puts size and time before each path.
TEST_F(QuindleSearchTest, FiltersAndLongOutput) {
    std::ofstream(fRoot / "tree" / ".hidden.txt") << "needle\n";
    fs::create_directories(fRoot / "tree" / ".git");
    std::ofstream(fRoot / "tree" / ".git" / "config.txt") << "needle\n";
    fs::create_symlink(fRoot / "tree" / "nowhere", fRoot / "tree" / "dangling.txt");
    const struct {
        std::vector<std::string> Args;
        std::string Out;
    } cases[] = {
        {{"--name", "txt"}, "dangling.txt\n.hidden.txt\none.txt\n.git/config.txt\nsub/two.TXT\n"},
        {{"--name", "txt", "--no-hidden"}, "dangling.txt\none.txt\nsub/two.TXT\n"},
        {{"--size", "+10b"}, "one.txt\n"},
        {{"--size", "-9b", "--no-hidden"}, "sub/two.TXT\n"},
        {{"--size", "+1b", "--size", "-9b"}, ".hidden.txt\n.git/config.txt\nsub/two.TXT\n"},
        {{"--changed-within", "1d", "--no-hidden"}, "one.txt\nsub/two.TXT\n"},
        {{"--changed-before", "1d"}, ""},
        {{"--changed-within", "@0", "--text", "needle", "--no-hidden"}, "one.txt\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.Args;
        args.push_back("--readers=1");
        const TResult r = Run(args, fRoot / "tree");
        std::vector<std::string> got;
        std::vector<std::string> expected;
        for (auto* lines : {&got, &expected}) {
            const std::string& text = lines == &got ? r.Out : c.Out;
            for (std::size_t at = 0, end = 0; (end = text.find('\n', at)) != std::string::npos;
                 at = end + 1) {
                lines->push_back(text.substr(at, end - at));
            }
            std::sort(lines->begin(), lines->end());
        }
        EXPECT_EQ(got, expected) << ::testing::PrintToString(c.Args);
        EXPECT_EQ(r.ExitCode, c.Out.empty() ? 1 : 0) << ::testing::PrintToString(c.Args);
        // The dangling link is left out by a size or time bound before anything opens it.
        EXPECT_EQ(r.Err, "") << ::testing::PrintToString(c.Args);
    }
    const TResult r =
        Run({"--long", "--name", ".txt", "--no-hidden", "--no-subfolders"}, fRoot / "tree");
    const std::regex line(R"( +(-|18) +(-|\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) (dangling|one)\.txt)");
    std::vector<std::string> lines;
    for (std::size_t at = 0, end = 0; (end = r.Out.find('\n', at)) != std::string::npos;
         at = end + 1) {
        lines.push_back(r.Out.substr(at, end - at));
        EXPECT_TRUE(std::regex_match(lines.back(), line)) << lines.back();
    }
    ASSERT_EQ(lines.size(), 2u) << r.Out;
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines[0].substr(0, 33), std::string(11, ' ') + "- " + std::string(18, ' ') + "- ");
    EXPECT_EQ(lines[1].substr(0, 13), std::string(10, ' ') + "18 ");
}

// The names the tool listed, sorted; the paths are relative, as found from the folder.
std::vector<std::string> SortedLines(const std::string& out) {
    std::vector<std::string> lines;
    for (std::size_t at = 0, end = 0; (end = out.find('\n', at)) != std::string::npos;
         at = end + 1) {
        lines.push_back(out.substr(at, end - at));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// What Python prints for the expression, one number a line: the independent answer.
std::vector<std::int64_t> PythonNumbers(const std::string& program, const fs::path& scratch) {
    const fs::path out = scratch / "python.out";
    const std::string command = "python3 -c " + Quote(program) + " >" + Quote(out.string());
    EXPECT_EQ(std::system(command.c_str()), 0) << program;
    std::vector<std::int64_t> numbers;
    std::istringstream in(Slurp(out));
    for (std::int64_t number = 0; in >> number;) {
        numbers.push_back(number);
    }
    return numbers;
}

// Sets a file's modification time; the time the file system kept, which may be clamped to the
// range it can store.
std::int64_t SetModified(const fs::path& path, std::int64_t seconds) {
    std::ofstream(path).close();
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mtim.tv_sec;
}

// Every unit at its exact boundary: at least one of it takes a file of exactly its bytes and not
// one byte less, at most takes it and not one byte more. Sparse files: nothing is read.
TEST_F(QuindleSearchTest, SizeUnitsAtTheirExactBoundaries) {
    const fs::path folder = fRoot / "sizes";
    fs::create_directories(folder);
    const struct {
        const char* Unit;
        std::int64_t Bytes;
    } units[] = {{"k", 1000},
                 {"M", std::int64_t{1000} * 1000},
                 {"G", std::int64_t{1000} * 1000 * 1000},
                 {"T", std::int64_t{1000} * 1000 * 1000 * 1000},
                 {"Ki", 1024},
                 {"mi", std::int64_t{1024} * 1024},
                 {"GiB", std::int64_t{1024} * 1024 * 1024},
                 {"tib", std::int64_t{1024} * 1024 * 1024 * 1024},
                 {"KB", 1000},
                 {"b", 1}};
    std::set<std::int64_t> sizes;
    for (const auto& u : units) {
        sizes.insert({u.Bytes - 1, u.Bytes, u.Bytes + 1});
    }
    for (const std::int64_t size : sizes) {
        const fs::path file = folder / std::to_string(size);
        std::ofstream(file).close();
        fs::resize_file(file, static_cast<std::uintmax_t>(size));
    }
    for (const auto& u : units) {
        for (const char* sign : {"+", "-", ""}) {
            std::vector<std::string> expected;
            for (const std::int64_t size : sizes) {
                const bool listed = *sign == '+'   ? size >= u.Bytes
                                    : *sign == '-' ? size <= u.Bytes
                                                   : size == u.Bytes;
                if (listed) {
                    expected.push_back(std::to_string(size));
                }
            }
            std::sort(expected.begin(), expected.end());
            const std::string bound = std::string(sign) + "1" + u.Unit;
            const TResult r = Run({"--size", bound}, folder);
            EXPECT_EQ(SortedLines(r.Out), expected) << bound << r.Err;
        }
    }
}

// Dates from year 1 to 9999 and files from any year the file system keeps (ext4: 1901 to 2446)
// are compared exactly, beyond the years 1677 to 2262 that nanoseconds in 64 bits reach.
TEST_F(QuindleSearchTest, TimeBoundsReachEveryYear) {
    fLocale += " TZ=UTC0";
    const fs::path folder = fRoot / "years";
    fs::create_directories(folder);
    const std::vector<std::int64_t> wanted = PythonNumbers(
        "import datetime\n"
        "for y, m, d in ((1901, 12, 14), (1970, 1, 2), (2026, 6, 1), (2300, 6, 1), (2446, 1, 1)):\n"
        "    print(int(datetime.datetime(y, m, d, tzinfo=datetime.timezone.utc).timestamp()))\n",
        fOutputs);
    ASSERT_EQ(wanted.size(), 5u);
    std::vector<std::pair<std::string, std::int64_t>> files;
    for (const std::int64_t seconds : wanted) {
        const std::string name = "t" + std::to_string(seconds);
        files.emplace_back(name, SetModified(folder / name, seconds));
    }
    const std::vector<std::string> dates = {"0001-01-01", "1600-01-01", "1901-12-13", "1970-01-01",
                                            "2262-04-12", "2300-01-01", "2446-01-01", "9999-12-31"};
    std::string program = "import datetime\n";
    for (const std::string& date : dates) {
        program += "print(int(datetime.datetime.fromisoformat('" + date +
                   "').replace(tzinfo=datetime.timezone.utc).timestamp()))\n";
    }
    const std::vector<std::int64_t> bounds = PythonNumbers(program, fOutputs);
    ASSERT_EQ(bounds.size(), dates.size());
    std::vector<std::pair<std::string, std::int64_t>> cases;
    for (std::size_t i = 0; i < dates.size(); ++i) {
        cases.emplace_back(dates[i], bounds[i]);
        cases.emplace_back("@" + std::to_string(bounds[i]), bounds[i]);
    }
    for (const auto& [bound, seconds] : cases) {
        for (const bool before : {true, false}) {
            std::vector<std::string> expected;
            for (const auto& [name, time] : files) {
                if (before ? time < seconds : time >= seconds) {
                    expected.push_back(name);
                }
            }
            std::sort(expected.begin(), expected.end());
            const char* option = before ? "--changed-before" : "--changed-within";
            const TResult r = Run({option, bound}, folder);
            EXPECT_EQ(SortedLines(r.Out), expected) << option << " " << bound << r.Err;
            EXPECT_EQ(r.ExitCode, expected.empty() ? 1 : 0) << option << " " << bound;
        }
    }
}

// A day given as a date starts at its local midnight, also on the days summer time begins and
// ends (Berlin: 23 and 25 hours long); a range of one day holds that day's files, its last second
// included.
TEST_F(QuindleSearchTest, DatesStartAtLocalMidnightOnSummerTimeDays) {
    fLocale += " TZ=Europe/Berlin";
    const fs::path folder = fRoot / "summer";
    fs::create_directories(folder);
    const std::vector<std::int64_t> midnights =
        PythonNumbers("import datetime, zoneinfo\n"
                      "berlin = zoneinfo.ZoneInfo('Europe/Berlin')\n"
                      "for m, d in ((3, 29), (3, 30), (10, 25), (10, 26)):\n"
                      "    print(int(datetime.datetime(2026, m, d, tzinfo=berlin).timestamp()))\n",
                      fOutputs);
    ASSERT_EQ(midnights.size(), 4u);
    for (const std::int64_t midnight : midnights) {
        for (const std::int64_t offset : {-1, 0}) {
            const std::int64_t seconds = midnight + offset;
            SetModified(folder / ("t" + std::to_string(seconds)), seconds);
        }
    }
    const struct {
        const char* From;
        const char* Before;
        std::int64_t First;
        std::int64_t Last;
    } days[] = {{"2026-03-29", "2026-03-30", midnights[0], midnights[1] - 1},
                {"2026-10-25", "2026-10-26", midnights[2], midnights[3] - 1}};
    for (const auto& day : days) {
        const TResult r =
            Run({"--changed-within", day.From, "--changed-before", day.Before}, folder);
        EXPECT_EQ(SortedLines(r.Out), (std::vector<std::string>{"t" + std::to_string(day.First),
                                                                "t" + std::to_string(day.Last)}))
            << day.From << r.Err;
    }
}

TEST_F(QuindleSearchTest, BadArgumentsGiveUsage) {
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus", Tree()},
        {"-x", Tree()},
        {"--result-limit", "ten", Tree()},
        {"--size-limit", "99999999999999999999", Tree()},
        {"--size-limit", "2G", Tree()},
        {"--size-limit", "10X", Tree()},
        {"--size-limit", "M", Tree()},
        {"--name"},
        {"-n"},
        {"--preview", "file"},
        {"--preview", "file", "--text", "x", Tree()},
        {"--preview", "file", "--text", "x", "--name", "y"},
        {"--hit-limit", "3", Tree()},
        {"--size", "10", Tree()},
        {"--size", "+10X", Tree()},
        {"--changed-within", "yesterday", Tree()},
        {"--changed-before", "2024-02-30", Tree()},
        {"--size", "+10M", "--size", "-1M", Tree()},
        {"--changed-within", "2024-05-02", "--changed-before", "2024-05-01", Tree()},
        {"--preview", "file", "--text", "x", "--long"},
    };
    for (const auto& args : bad) {
        const TResult r = Run(args);
        EXPECT_EQ(r.ExitCode, 2) << ::testing::PrintToString(args);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err.rfind("quindle-search: ", 0), 0u) << r.Err;
        EXPECT_NE(r.Err.find("\nUsage: quindle-search"), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find("Try 'quindle-search --help'"), std::string::npos) << r.Err;
    }
}

struct TMemoryCase {
    long KiB;
    int Readers;
};

class QuindleSearchMemoryTest : public QuindleSearchTest,
                                public ::testing::WithParamInterface<TMemoryCase> {};

// Running out of memory is a failure the user sees: every hit is listed or named on standard
// error as unreadable, or the search ends with its error message; nothing is lost in silence and
// the process does not abort. Files with a byte-order mark, whose strict reading takes the most
// memory, beside small ones.
TEST_P(QuindleSearchMemoryTest, NoHitLostInSilence) {
    if (QUINDLE_SANITIZED) {
        GTEST_SKIP() << "a sanitizer reserves more address space than the limits leave";
    }
    const fs::path tree = fRoot / "memory";
    fs::create_directories(tree);
    std::vector<std::string> expected;
    for (int i = 0; i < 16; ++i) {
        std::ofstream(tree / ("big" + std::to_string(i)), std::ios::binary)
            << "\xEF\xBB\xBF" << std::string(4'000'000, 'y') << "\nneedle\n";
        expected.push_back("./big" + std::to_string(i));
    }
    for (int i = 0; i < 50; ++i) {
        std::ofstream(tree / ("small" + std::to_string(i))) << "needle\n";
        expected.push_back("./small" + std::to_string(i));
    }
    std::sort(expected.begin(), expected.end());
    fMemoryKiB = GetParam().KiB;
    // How far the readers got when memory ran out varies from run to run.
    for (int round = 0; round < 3; ++round) {
        const TResult r =
            Run({"--text", "needle", "--readers", std::to_string(GetParam().Readers), "."}, tree);
        // 1: nothing found, every file named as unreadable.
        ASSERT_TRUE(r.ExitCode >= 0 && r.ExitCode <= 2) << r.ExitCode << "\n" << r.Err;
        if (r.ExitCode == 2) {
            EXPECT_NE(r.Err, "");
            continue;
        }
        std::vector<std::string> told;
        std::istringstream out(r.Out);
        for (std::string line; std::getline(out, line);) {
            told.push_back(line);
        }
        // "quindle-search: PATH: REASON"
        std::istringstream err(r.Err);
        for (std::string line; std::getline(err, line);) {
            const std::size_t start = line.find(": ") + 2;
            told.push_back(line.substr(start, line.find(": ", start) - start));
        }
        std::sort(told.begin(), told.end());
        ASSERT_EQ(told, expected) << r.Err;
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, QuindleSearchMemoryTest,
                         ::testing::Values(TMemoryCase{40'000, 32}, TMemoryCase{60'000, 32},
                                           TMemoryCase{400'000, 1}, TMemoryCase{400'000, 8},
                                           TMemoryCase{400'000, 32}, TMemoryCase{600'000, 32}),
                         [](const ::testing::TestParamInfo<TMemoryCase>& info) {
                             return std::to_string(info.param.KiB) + "KiBWith" +
                                    std::to_string(info.param.Readers) + "Readers";
                         });

// Every case that Python answered from the decoded texts, through the tool: with one reader and
// with several, and with the content index, both while it is built and once it narrows.
TEST_F(QuindleSearchTest, AllWordsFindWhatTheDecodedTextsHold) {
    const std::vector<testing_support::TAllWordsCase> cases =
        testing_support::MakeAllWordsCorpus(fRoot.string());
    fLocale += " QUINDLE_TEST_WRITEBACK_NS=0 XDG_CACHE_HOME=" + Quote((fRoot / "cache").string());
    const std::vector<std::vector<std::string>> variants = {
        {}, {"--readers", "1"}, {"--index"}, {"--index"}};
    for (const testing_support::TAllWordsCase& c : cases) {
        std::vector<std::string> expected;
        for (const std::string& name : c.Matching) {
            expected.push_back("files/" + name);
        }
        for (const std::vector<std::string>& variant : variants) {
            std::vector<std::string> args = variant;
            if (c.CaseSensitive) {
                args.emplace_back("-s");
            }
            if (c.WholeWords) {
                args.emplace_back("-w");
            }
            args.insert(args.end(), {"--all", c.Query, "files"});
            const TResult r = Run(args);
            EXPECT_EQ(r.ExitCode, expected.empty() ? 1 : 0) << c.Query << r.Err;
            EXPECT_EQ(SortedLines(r.Out), expected)
                << c.Query << " case " << c.CaseSensitive << " whole " << c.WholeWords << " "
                << (variant.empty() ? "" : variant[0]);
        }
    }
}

// The preview of a file found by all of some words shows the lines of each word.
TEST_F(QuindleSearchTest, AllWordsPreviewShowsTheLinesOfEveryWord) {
    std::ofstream(fRoot / "words.txt") << "alpha\nnothing\nthe Beta line\nalphabet\n";
    const TResult r = Run({"--preview", "words.txt", "--all", "beta alpha -gamma", "-w"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Out.find("Line 1:\nalpha\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("Line 3:\nthe Beta line\n"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find("alphabet"), std::string::npos) << r.Out;
}

} // namespace

// Several folders against Python's os.walk over the same folders in the same order: each folder
// (after links) is walked once, by the first named folder that reaches it, and the files come
// folder by folder. Within a folder the tool lists in the file system's order, so each folder's
// files are compared as a set, the folders' order as a sequence.
TEST_F(QuindleSearchTest, SeveralFoldersAreEachSearchedOnceInTheirOrder) {
    const fs::path root = fRoot / "several";
    for (const char* folder : {"a/b/c", "a/e", "d"}) {
        fs::create_directories(root / folder);
    }
    for (const char* file : {"a/1", "a/b/2", "a/b/c/3", "a/e/4", "d/5", "d/6"}) {
        std::ofstream(root / file) << (std::string(file).back() % 2 == 0 ? "a needle\n" : "hay\n");
    }
    fs::create_directory_symlink("a/b", root / "link");
    const std::string walk = R"(
import os, sys
subfolders = sys.argv[1] == 'deep'
text = sys.argv[2].encode()
seen = set()
for folder in sys.argv[3:]:
    print('=')
    if not os.path.isdir(folder):
        continue
    for top, dirs, files in os.walk(folder, followlinks=True):
        info = os.stat(top)
        if (info.st_dev, info.st_ino) in seen:
            dirs[:] = []
            continue
        seen.add((info.st_dev, info.st_ino))
        for name in files:
            path = os.path.join(top, name)
            if not text or text in open(path, 'rb').read():
                print(path)
        if not subfolders:
            dirs[:] = []
)";
    // The expected paths of each named folder, from Python.
    const auto expected = [&](const std::vector<std::string>& folders, bool subfolders,
                              const std::string& text) {
        std::string command = "cd " + Quote(root.string()) + " && python3 -c " + Quote(walk) +
                              (subfolders ? " deep " : " flat ") + Quote(text);
        for (const std::string& folder : folders) {
            command += " " + Quote(folder);
        }
        const fs::path out = fOutputs / "walk.out";
        EXPECT_EQ(std::system((command + " >" + Quote(out.string())).c_str()), 0);
        std::vector<std::set<std::string>> groups;
        std::istringstream in(Slurp(out));
        for (std::string line; std::getline(in, line);) {
            if (line == "=") {
                groups.emplace_back();
            } else {
                groups.back().insert(line);
            }
        }
        return groups;
    };
    struct TCase {
        std::vector<std::string> Folders;
        std::vector<std::string> Options;
        bool Missing = false;
    };
    const std::vector<TCase> cases = {
        {{"a/b", "a"}, {}},
        {{"a", "a/b"}, {}},
        {{"d", "a", "d"}, {}},
        {{"a/", "a/b/", "d/"}, {}},
        {{"link", "a"}, {}},
        {{"a", "link"}, {}},
        {{"a", "a/b"}, {"--no-subfolders"}},
        {{"a/b", "d", "a"}, {"--text", "needle"}},
        {{"a/b", "d", "a"}, {"--text", "needle", "--readers", "1"}},
        {{"d", "missing", "a/b"}, {}, true},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> args = c.Options;
        args.insert(args.end(), c.Folders.begin(), c.Folders.end());
        const std::string context = ::testing::PrintToString(args);
        const bool subfolders =
            std::find(args.begin(), args.end(), "--no-subfolders") == args.end();
        const auto text = std::find(args.begin(), args.end(), "--text");
        const std::vector<std::set<std::string>> groups =
            expected(c.Folders, subfolders, text == args.end() ? "" : *(text + 1));
        const TResult r = Run(args, root);
        std::vector<std::string> lines;
        std::istringstream out(r.Out);
        for (std::string line; std::getline(out, line);) {
            lines.push_back(line);
        }
        std::size_t at = 0;
        for (const std::set<std::string>& group : groups) {
            const std::size_t end = std::min(lines.size(), at + group.size());
            const std::set<std::string> listed(lines.begin() + static_cast<std::ptrdiff_t>(at),
                                               lines.begin() + static_cast<std::ptrdiff_t>(end));
            EXPECT_EQ(listed, group) << context << "\n" << r.Out;
            at = end;
        }
        EXPECT_EQ(at, lines.size()) << context << "\n" << r.Out;
        if (c.Missing) {
            EXPECT_EQ(r.ExitCode, 2) << context;
            EXPECT_EQ(r.Err, "quindle-search: missing: No such file or directory\n") << context;
        } else {
            EXPECT_EQ(r.ExitCode, lines.empty() ? 1 : 0) << context;
            EXPECT_EQ(r.Err, "") << context;
        }
    }
}
