// The messages a search posts to the window that started it, as sender and receivers share them.
#pragma once

#include "platform/Messages.h"

#include <optional>
#include <string>

namespace engine {

// The registered messages: the search ended, the search failed, one result (its path in an atom
// in wParam), and the status of the result that follows.
struct TSearchMessages {
    platform::UINT Completed;
    platform::UINT Error;
    platform::UINT Result;
    // Only when the search is asked for it, just before a result: that file's size (wParam, all
    // bits set when unknown) and modification time (lParam, milliseconds since the epoch,
    // floored, so that they reach any date a file may carry; the lowest number when unknown).
    platform::UINT ResultStatus;
};

// Registered by name once per process, on first use.
const TSearchMessages& SearchMessages();

// The path a result message carries. Reading it releases the atom the search added for it, as
// the receiver of each result must; nothing when the atom does not exist.
std::optional<std::string> TakeResultPath(platform::WPARAM wParam);

} // namespace engine
