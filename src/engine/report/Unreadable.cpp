/*
 * Keeps a full count beside a short sample of entries, both under one lock.
 */
#include "engine/report/Unreadable.h"

namespace engine {

void TUnreadableLog::Add(const std::string& path, const std::string& reason) {
    const std::lock_guard lock(fMutex);
    ++fCount;
    // A sixth entry raises the count to 6 but leaves the list at 5.
    if (fFirst.size() < kKept) {
        fFirst.push_back({path, reason});
    }
}

std::int64_t TUnreadableLog::Count() const {
    const std::lock_guard lock(fMutex);
    return fCount;
}

std::vector<TUnreadable> TUnreadableLog::First() const {
    const std::lock_guard lock(fMutex);
    return fFirst;
}

} // namespace engine
