// quindle-search: runs one search, or builds one preview, and prints what the window would show.
// The arguments become a command (Arguments.cpp, from the rows of OptionTable.cpp); the search
// is run by SearchLoop.cpp and its end told by Report.cpp; a preview by PreviewCommand.cpp.
#include "Command.h"
#include "HelpPage.h"
#include "Output.h"
#include "PreviewCommand.h"
#include "SearchLoop.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <variant>

// What may escape is std::get, past the check that rules its throw out, or exhausted memory,
// which should end the program.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char** argv) {
    const std::variant<cli::TCommand, int> parsed = cli::ParseArguments(argc, argv);
    if (const int* status = std::get_if<int>(&parsed)) {
        return *status;
    }
    const cli::TCommand& options = std::get<cli::TCommand>(parsed);
    // A closed pipe is told by a failed write, so that the search can end quietly.
    std::signal(SIGPIPE, SIG_IGN);
    if (options.Help || options.Version) {
        const std::string text = options.Help
                                     ? cli::HelpText()
                                     : std::string(cli::kProgram) + " " + QUINDLE_VERSION + "\n";
        std::fputs(text.c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : cli::WriteError();
    }
    return options.PreviewFile ? cli::RunPreview(options) : cli::RunSearch(options);
}
