// quindle-search's search: the engine's worker driven through the message layer exactly as the
// window drives it, each hit printed as it arrives.
#pragma once

#include "Command.h"

namespace cli {

// Runs the command's search to its end; gives the exit status.
int RunSearch(const TCommand& command);

} // namespace cli
