/*
 * Turns the outcome of a finished search into messages on stderr and an exit status. The checks
 * run in order of precedence: a departed reader, a failed write and a failed search each return at
 * once, so the notices about the limit, the index and the statistics appear only for a search that
 * got past all three. Those notices leave the exit status alone.
 */
#include "Report.h"

#include "Messages.h"
#include "Output.h"

#include "engine/report/SearchThread.h"

#include <cstdio>
#include <string>

namespace cli {

int Conclude(const TCommand& command, const TSearchOutcome& outcome) {
    const engine::TSearchRequest& request = command.Request;
    const long long found = outcome.Found;
    // As grep and ripgrep do: a reader that has read enough (head) is no error.
    if (outcome.ReaderGone) {
        return found > 0 ? 0 : 1;
    }
    // Must come after the ReaderGone test: a closed pipe also makes the flush fail, and would be
    // reported here as an error with status 2.
    if (!outcome.Written) {
        return WriteError(outcome.WriteErrno);
    }
    if (outcome.Failed) {
        std::string folders;
        for (const std::string& folder : request.Folders) {
            folders += (folders.empty() ? "" : " ") + folder;
        }
        std::fprintf(stderr, "%s: %s\n", kProgram,
                     messages::kSearchFailed.Shown({folders}).c_str());
        return 2;
    }
    // A limit of 0 or less gives no notice. Reaching the limit is enough: with a limit of 100, the
    // notice appears at the 100th path.
    if (request.ResultLimit > 0 && found >= request.ResultLimit) {
        std::fprintf(stderr, "%s: %s\n", kProgram,
                     messages::kResultLimit.Shown({std::to_string(request.ResultLimit)}).c_str());
    }
    const engine::TIndexStats& indexStats = outcome.Index;
    // Whatever kept the index from being kept would otherwise make every later search record
    // everything anew, unexplained.
    if (!indexStats.Trouble.empty()) {
        std::fprintf(stderr, "%s: the index: %s\n", kProgram, indexStats.Trouble.c_str());
    }
    // The statistics form a single line, built piece by piece; the newline is written only at the
    // end, so each optional part starts with its own comma.
    if (command.Stats) {
        std::fprintf(stderr, "%lld file(s) found in %.3f s", found, outcome.Elapsed.count());
        if (command.Text) {
            const int readers = request.Extras.Readers;
            // A reader count of 0 or less stands for the engine's default, so that number is shown
            // instead.
            std::fprintf(stderr, ", contents tested by %d reader(s)",
                         readers > 0 ? readers : engine::DefaultReaderCount());
        }
        if (outcome.StopAnswered) {
            std::fprintf(stderr, ", final notification %.1f ms after the stop",
                         *outcome.StopAnswered);
        }
        if (indexStats.Used) {
            std::fprintf(stderr, ", %lld file(s) passed over through the index, %lld read",
                         static_cast<long long>(indexStats.Skipped),
                         static_cast<long long>(indexStats.Read));
            // Those files are read by every search until the budget makes room for them.
            if (indexStats.Unkept > 0) {
                std::fprintf(stderr,
                             ", %lld not kept in the index: its budget of %lld bytes is full",
                             static_cast<long long>(indexStats.Unkept),
                             static_cast<long long>(command.IndexBudget));
            }
        } else if (command.Index && !indexStats.Problem.empty()) {
            std::fprintf(stderr, ", index not used: %s", indexStats.Problem.c_str());
        }
        std::fputc('\n', stderr);
    }
    return found > 0 ? 0 : 1;
}

} // namespace cli
