/*
 * Registers the window messages a search posts and turns a result message's wParam back into the
 * path it stands for.
 */
#include "engine/report/SearchMessages.h"

#include "CommonConsts.h"

namespace engine {

const TSearchMessages& SearchMessages() {
    // Filled by position, so the order here must follow the fields of TSearchMessages.
    static const TSearchMessages messages{
        platform::RegisterWindowMessage(CommonConsts::SEARCH_COMPLETED),
        platform::RegisterWindowMessage(CommonConsts::SEARCH_ERROR),
        platform::RegisterWindowMessage(CommonConsts::SEARCH_RESULT),
        platform::RegisterWindowMessage(CommonConsts::SEARCH_RESULT_STATUS)};
    return messages;
}

std::optional<std::string> TakeResultPath(platform::WPARAM wParam) {
    const auto atom = static_cast<platform::ATOM>(wParam);
    std::optional<std::string> path = platform::GlobalGetAtomName(atom);
    // Deleted only after the name is copied out.
    platform::GlobalDeleteAtom(atom);
    return path;
}

} // namespace engine
