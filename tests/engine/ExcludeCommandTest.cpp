// --exclude and --ignore-files through the real quindle-search: the files it prints for a text
// are those git lists as not ignored (its own --exclude standing for the user's patterns) that
// hold the text, found by a plain scan of their bytes.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Inside single quotes the shell takes everything literally but the quote itself, so each quote
// closes the string, adds an escaped one and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    for (const char c : arg) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The lines a shell command prints in folder, sorted; fails the test on a status other than
// allowed.
std::vector<std::string> Lines(const std::string& folder, const std::string& command,
                               char separator = '\n') {
    // The folder is changed inside the shell alone, so the test's own working directory stays as
    // it is.
    const std::string line = "cd " + Quote(folder) + " && " + command;
    FILE* pipe = ::popen(line.c_str(), "r");
    std::string output;
    if (pipe != nullptr) {
        char buffer[4096];
        std::size_t got = 0;
        // Bytes are taken by count, since git's output under -z holds NUL characters that would
        // cut a C string short.
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, got);
        }
        const int status = ::pclose(pipe);
        // quindle-search ends with 1 when nothing is found.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << line;
    }
    std::vector<std::string> lines;
    // Only text closed by a separator counts: "a\nb" would give just "a", and empty output gives
    // no lines.
    for (std::size_t at = 0, end = 0; (end = output.find(separator, at)) != std::string::npos;
         at = end + 1) {
        lines.push_back(output.substr(at, end - at));
    }
    // Sorting makes the order of printing irrelevant, while a file printed twice still shows as a
    // difference.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A file that cannot be opened reads as empty and so holds no text.
bool Holds(const fs::path& file, const std::string& text) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    return bytes.find(text) != std::string::npos;
}

TEST(ExcludeCommandTest, PrintsWhatGitKeepsThatHoldsTheText) {
    const testing_support::TTempDir dir("quindle-exclude-cli");
    const std::string top = dir.Path("work");
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    ::setenv("XDG_CONFIG_HOME", dir.Path("no-config").c_str(), 1);
    ASSERT_EQ(std::system(("git init -q " + Quote(top)).c_str()), 0);
    for (const char* file : {"app.js", "app.min.js", "build/out.js", "src/build/gen.js",
                             "node_modules/x/index.js", "src/node_modules/y.js", "src/keep.log",
                             "src/main.c", "docs/a.log", "docs/readme", "vendor/lib.c"}) {
        fs::create_directories(fs::path(top + "/" + file).parent_path());
        // The needle goes into files whose path has an 'a', such as src/main.c; src/keep.log lacks
        // it, so that a kept file without the text must stay out of the output.
        std::ofstream(top + "/" + file)
            << (std::string(file).find('a') != std::string::npos ? "a needle here\n" : "nothing\n");
    }
    std::ofstream(top + "/.gitignore") << "*.log\n/vendor/\n";
    std::ofstream(top + "/src/.gitignore") << "!keep.log\n";
    std::ofstream(top + "/.git/info/exclude") << "docs/readme\n";

    const auto holding = [&](std::vector<std::string> files) {
        std::erase_if(files,
                      [&](const std::string& file) { return !Holds(top + "/" + file, "needle"); });
        return files;
    };
    const std::string tool = Quote(QUINDLE_SEARCH_BIN) + " --text needle --readers=1";
    // Each pair asks for the same choice in both spellings. In the last, '!*.log' outranks the
    // ignore files' "*.log", so docs/a.log is expected again, while docs/readme stays out through
    // .git/info/exclude.
    const struct {
        std::string Ours;
        std::string Git;
    } cases[] = {
        {"--ignore-files", "--exclude-standard"},
        {"--exclude 'build/' --exclude '*.min.js' --exclude '**/node_modules'",
         "--exclude='build/' --exclude='*.min.js' --exclude='**/node_modules'"},
        {"--ignore-files --exclude '!*.log'", "--exclude-standard --exclude='!*.log'"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> expected =
            holding(Lines(top, "git ls-files --others -z " + c.Git, '\0'));
        // With nothing expected, a tool that prints nothing would pass.
        ASSERT_FALSE(expected.empty()) << c.Git;
        EXPECT_EQ(Lines(top, tool + " " + c.Ours), expected) << c.Ours;
    }
}

} // namespace
