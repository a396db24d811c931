// The languages the user wants messages in, read from the environment as gettext reads it, for
// the window and the command-line tool alike.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Reads one environment variable; null when it is not set.
using TGetEnv = std::function<const char*(const char* name)>;

// The message languages, most wanted first: LANGUAGE's colon-separated list, then the locale of
// messages (the first set of LC_ALL, LC_MESSAGES and LANG). Each entry "ll_CC.codeset@modifier"
// gives "ll_CC", then "ll". The list ends before the first English entry, since the texts are
// English already; a C or POSIX locale of messages means English, and LANGUAGE is then ignored,
// as gettext ignores it.
std::vector<std::string> MessageLanguages(const TGetEnv& getEnv);
std::vector<std::string> MessageLanguages();

} // namespace platform
