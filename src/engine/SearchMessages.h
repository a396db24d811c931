// The messages a search posts to the window that started it, as sender and receivers share them.
#pragma once

#include "platform/Messages.h"

#include <optional>
#include <string>

namespace engine {

// The three registered messages: the search ended, the search failed, one result (its path in
// an atom in wParam).
struct TSearchMessages {
    platform::UINT Completed;
    platform::UINT Error;
    platform::UINT Result;
};

// Registered by name once per process, on first use.
const TSearchMessages& SearchMessages();

// The path a result message carries. Reading it releases the atom the search added for it, as
// the receiver of each result must; nothing when the atom does not exist.
std::optional<std::string> TakeResultPath(platform::WPARAM wParam);

} // namespace engine
