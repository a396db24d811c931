// The help of quindle-search, in the language of the user's messages.
#pragma once

#include <string>

namespace cli {

// The lines that show how the tool is called, as a usage error repeats them.
const char* UsageText();
// The whole of --help: usage, what the tool does, every option, the exit status.
std::string HelpText();

} // namespace cli
