// Where the hive files live, and how they are read and replaced.
//
// Every read and every write holds an exclusive flock on a lock file beside the hive file
// ("registry.reg.lock"): the hive file itself cannot carry the lock, as each write replaces it.
// A write reads the file afresh under the lock, writes the whole new text to a temporary file in
// the same folder, flushes it to the disk and renames it over the old one, so that two programs
// writing at once both keep their value and a crash at any moment leaves the old or the new file.
// The lock is waited for a few seconds at most: a write that does not get it by then fails; a
// read waits a moment only and then goes on without it. A file larger than 4 MiB is treated as
// one that cannot be parsed.
#pragma once

#include "platform/registry/Hive.h"

#include <functional>
#include <optional>
#include <string>

namespace platform::hive {

// $XDG_CONFIG_HOME/quindle/registry.reg; ~/.config stands in for an unset, empty or relative
// $XDG_CONFIG_HOME. Empty when no home folder is known.
std::string UserFilePath();

// quindle/registry.reg in the first folder of $XDG_CONFIG_DIRS (/etc/xdg when unset or empty)
// that holds one; empty when none does.
std::string SystemFilePath();

// The hive in the file, an empty one when the file does not exist, nothing when it exists but
// cannot be read. Without mayCreateLock an absent lock file is not created (a system folder).
// Raises ERegistryException naming the file (and the line) when the text cannot be parsed or the
// file is too large to be a settings file.
std::optional<Hive> Load(const std::string& path, bool mayCreateLock);

// Whether the hive's file would be small enough for Load to read it.
bool FitsInFile(const Hive& hive);

// Applies edit to the hive in the file and replaces the file, creating its folder (0700) and the
// file (0600) on first use. A file that is a link stays a link: the file its links lead to is
// replaced, or created when only its folder exists. False when anything fails (that folder gone
// included, or the edited hive too large for Load to read back); the old file, or the link, is
// then left as it was.
// Raises the parse error, and writes nothing, when the old file cannot be parsed or is too large.
bool Update(const std::string& path, const std::function<void(Hive&)>& edit);

} // namespace platform::hive
