// The command-line tool's interface, which scripts and benchmarks rely on.
#include "support/BranchingLinks.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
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

    TResult Run(const std::vector<std::string>& args) const {
        std::string command = Quote(QUINDLE_SEARCH_BIN);
        for (const std::string& arg : args) {
            command += " " + Quote(arg);
        }
        const fs::path out = fRoot / "out";
        const fs::path err = fRoot / "err";
        command += " >" + Quote(out.string()) + " 2>" + Quote(err.string());
        const int status = std::system(command.c_str());
        TResult result;
        result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.Out = Slurp(out);
        result.Err = Slurp(err);
        return result;
    }
    std::string Tree() const { return (fRoot / "tree").string(); }

    testing_support::TTempDir fDir{"quindle-cli"};
    fs::path fRoot{fDir.Root()};
};

TEST_F(QuindleSearchTest, SearchPrintsExactPathsAndASummary) {
    TResult r = Run({"--name", "txt", Tree()});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, Tree() + "/one.txt\n" + Tree() + "/sub/two.TXT\n");
    EXPECT_EQ(r.Err.rfind("2 file(s) found in ", 0), 0u) << r.Err;

    r = Run({"--text", "NEEDLE", Tree() + "/"});
    EXPECT_EQ(r.Out, Tree() + "/one.txt\n");
    r = Run({"--text", "NEEDLE", "--case-sensitive", Tree()});
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err.rfind("0 file(s) found in ", 0), 0u) << r.Err;
    r = Run({"--no-subfolders", "--result-limit", "5", "--size-limit", "-1", Tree()});
    EXPECT_EQ(r.Out, Tree() + "/one.txt\n");
    r = Run({"--name", "", Tree()});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, "");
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
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("Cannot open file"), std::string::npos);
}

TEST_F(QuindleSearchTest, LinksThatBranchAndMeetAgainEndPromptly) {
    testing_support::MakeBranchingLinks(fRoot / "links", 40);
    const TResult r = Run({"--text", "needle", (fRoot / "links" / "d0").string()});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 41);
    EXPECT_EQ(r.Err.rfind("41 file(s) found in ", 0), 0u) << r.Err;
}

TEST_F(QuindleSearchTest, BadArgumentsGiveUsage) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--bogus", Tree()},
        {"--result-limit", "ten", Tree()},
        {"--size-limit", "99999999999999999999", Tree()},
        {Tree(), Tree()},
        {"--name"},
        {"--preview", "file"},
        {"--preview", "file", "--text", "x", Tree()},
        {"--hit-limit", "3", Tree()},
    };
    for (const auto& args : bad) {
        const TResult r = Run(args);
        EXPECT_EQ(r.ExitCode, 2) << ::testing::PrintToString(args);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err.rfind("usage: quindle-search", 0), 0u);
    }
}

} // namespace
