// The options quindle-search takes: one row each, from which the argument parser, getopt's
// tables and the help are all made, so that an option is added in one place.
#pragma once

#include "Command.h"
#include "HelpText.h"

#include <span>

namespace cli {

// Which command an option belongs to; one of the other command's options is a usage error.
enum class TScope { Search, Preview, Any };

// Where the help lists an option: the options for measuring the engine are kept apart.
enum class TGroup { Main, Benchmark };

// One option: its spellings, its help and how it changes the command.
struct TOptionRow {
    const char* Long;
    char Short;           // 0: the long spelling only
    const char* Argument; // the argument's name in the help; null for an option without one
    TScope Scope;
    help::TText Help;
    TGroup Group;
    // Stores the option; false when its argument is not acceptable.
    bool (*Apply)(TCommand& options, const char* argument);
};

// Every option, in the order the help lists them.
std::span<const TOptionRow> OptionRows();

// getopt_long's answer for an option: its short letter, or a number past every character.
int OptionCode(const TOptionRow& row);

} // namespace cli
