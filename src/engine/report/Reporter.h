// The end of every search's pipeline: whatever the walk and its readers decide arrives here, on
// the walk's thread and in walk order, and only here does it become a message to the window.
#pragma once

#include "engine/report/Unreadable.h"
#include "engine/walk/FileFilter.h"
#include "platform/Messages.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

class TReporter {
public:
    // Each hit is posted to window as resultMessage with the hit's path in an atom; no more than
    // limit hits are reported. onUnreadable, when set, hears of each unreadable entry as it is
    // recorded. With statusMessage set, each hit is preceded by that message carrying the
    // file's size (wParam; all bits set when unknown) and modification time (lParam, nanoseconds
    // since the epoch; the lowest number when unknown).
    TReporter(platform::HWND window, platform::UINT resultMessage, std::int32_t limit,
              std::function<void(const TUnreadable&)> onUnreadable,
              platform::UINT statusMessage = 0);

    // Reports a hit; answers whether further hits are wanted (false once the limit is reached).
    bool Hit(const std::string& path, const TFileStatus& status = {});
    // Records a file or folder that could not be opened or read, with the system's reason.
    void Unreadable(std::string path, std::string reason);
    // Whether a further hit would be reported: once the limit is reached no name is tested and
    // no file read.
    bool Wanted() const { return fCount.load(std::memory_order_relaxed) < fLimit; }

    // Hits reported so far; read by other threads once the final message is posted.
    std::int32_t Count() const { return fCount.load(); }
    const TUnreadableLog& Log() const { return fLog; }

private:
    const platform::HWND fWindow;
    const platform::UINT fResultMessage;
    const platform::UINT fStatusMessage;
    const std::int32_t fLimit;
    const std::function<void(const TUnreadable&)> fOnUnreadable;
    std::atomic<std::int32_t> fCount{0}; // written by the walk only
    TUnreadableLog fLog;
};

} // namespace engine
