// What quindle-search says once a search has ended, and the exit status it ends with.
#pragma once

#include "Command.h"

#include "engine/index/ContentIndex.h"

#include <chrono>
#include <optional>

namespace cli {

struct TSearchOutcome {
    long long Found = 0;
    // The worker reported a failure instead of its completion.
    bool Failed = false;
    // Everything printed was written; WriteErrno tells why not.
    bool Written = true;
    int WriteErrno = 0;
    // The reader of standard output went away before the end (head).
    bool ReaderGone = false;
    // Milliseconds from --stop-after's stop to the final notification.
    std::optional<double> StopAnswered;
    engine::TIndexStats Index;
    std::chrono::duration<double> Elapsed{};
};

// Tells on standard error what the user must know of the search's end (a failure, the result
// limit, trouble with the index, --stats); gives the exit status.
int Conclude(const TCommand& command, const TSearchOutcome& outcome);

} // namespace cli
