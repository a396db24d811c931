// quindle-search --preview: the lines of one file that the window's preview would show.
#pragma once

#include "Command.h"

namespace cli {

// Prints the preview; gives the exit status: 0 with a line shown, 1 without, 2 on a fault.
int RunPreview(const TCommand& options);

} // namespace cli
