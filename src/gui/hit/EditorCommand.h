// Opening a hit at a line in the user's editor: a command line such as "kate --line %l %f", split
// into words the way a shell would split it but never run by one, so the file's name is always
// exactly one argument, whatever characters it holds.
#pragma once

#include <string>
#include <vector>

namespace EditorCommand {

// The words of a command: blanks separate them; inside '...' every character stands for itself;
// inside "..." too, except that \" and \\ stand for " and \; elsewhere a backslash keeps the next
// character. Nothing is expanded. False, with words untouched, when a quote is not closed.
bool Split(const std::string& command, std::vector<std::string>& words);

// Why the command cannot open a file at a line, for the user; empty when it can. A command of
// blanks only means the designed Open and is fine. Whether its program exists is checked apart
// (ProgramMissing), since that may change.
std::string Problem(const std::string& command);

// The arguments for the file at path and the line: in each word %f becomes path, %l the line and
// %% one %. A path that does not start with "/" is given as "./path", so that a name starting
// with "-" is never taken for an option. The command must have no Problem.
std::vector<std::string> Arguments(const std::string& command, const std::string& path, int line);

// Why the program of a command without a Problem cannot be found ("" when it can): a name without
// "/" is looked for along PATH, a path must be an executable file.
std::string ProgramMissing(const std::string& command);

// Starts arguments[0] with the arguments, in a session of its own, without waiting for it. Empty
// when it started, else why not, naming the program.
std::string Start(const std::vector<std::string>& arguments);

} // namespace EditorCommand
