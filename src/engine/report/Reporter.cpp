#include "engine/report/Reporter.h"

#include <utility>

namespace engine {

TReporter::TReporter(platform::HWND window, platform::UINT resultMessage, std::int32_t limit,
                     std::function<void(const TUnreadable&)> onUnreadable,
                     platform::UINT statusMessage)
    : fWindow(window), fResultMessage(resultMessage), fStatusMessage(statusMessage), fLimit(limit),
      fOnUnreadable(std::move(onUnreadable)) {}

// The count grows whether or not the window got the message. An atom whose message was not
// delivered has no receiver to delete it, so it is deleted here instead of leaking.
bool TReporter::Hit(const std::string& path, const TFileStatus& status) {
    // Before its hit, so that the receiver holds it when the row is made, whichever batch the
    // two messages fall into.
    if (fStatusMessage != 0) {
        platform::PostMessage(fWindow, fStatusMessage, static_cast<platform::WPARAM>(status.Size),
                              static_cast<platform::LPARAM>(status.Modified
                                                                ? status.Modified->Milliseconds()
                                                                : TFileStatus::UnknownTime));
    }
    const platform::ATOM atom = platform::GlobalAddAtom(path);
    bool posted = false;
    try {
        posted = platform::PostMessage(fWindow, fResultMessage, atom, 0);
    } catch (...) {
        platform::GlobalDeleteAtom(atom);
        throw;
    }
    if (!posted) {
        platform::GlobalDeleteAtom(atom);
    }
    return fCount.fetch_add(1, std::memory_order_relaxed) + 1 < fLimit;
}

void TReporter::Unreadable(std::string path, std::string reason) {
    const TUnreadable entry{std::move(path), std::move(reason)};
    fLog.Add(entry.Path, entry.Reason);
    if (fOnUnreadable) {
        fOnUnreadable(entry);
    }
}

} // namespace engine
