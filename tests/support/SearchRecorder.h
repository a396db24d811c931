// A window for a search under test: a registered receiver that records what the search posts, as
// the window reads it. Each result's path is taken from its atom, which is released.
#pragma once

#include "engine/report/SearchMessages.h"
#include "engine/walk/FileFilter.h"
#include "platform/Messages.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

class TSearchRecorder {
public:
    // Called on the posting thread for every message, before it is recorded; it may block.
    using TOnMessage = std::function<void(platform::UINT message)>;

    explicit TSearchRecorder(TOnMessage onMessage = {})
        : fOnMessage(std::move(onMessage)),
          fHandle(platform::RegisterReceiver(
              [this](platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) {
                  Receive(message, wParam, lParam);
              })) {}
    ~TSearchRecorder() { platform::UnregisterReceiver(fHandle); }
    TSearchRecorder(const TSearchRecorder&) = delete;
    TSearchRecorder& operator=(const TSearchRecorder&) = delete;

    platform::HWND Handle() const { return fHandle; }

    // Waits until the last message is a final one (completed or failed); false when none came
    // within the bound.
    bool WaitForFinal(std::chrono::milliseconds bound) {
        std::unique_lock lock(fMutex);
        return fChanged.wait_for(lock, bound, [this] { return LastIsFinal(); });
    }

    // The results' paths in the order posted ("<no atom>" for an atom that did not exist).
    std::vector<std::string> Paths() const {
        const std::lock_guard lock(fMutex);
        return fPaths;
    }
    // The statuses that came before results, when the search was asked for them.
    std::vector<engine::TFileStatus> Statuses() const {
        const std::lock_guard lock(fMutex);
        return fStatuses;
    }
    // How many times the message came.
    int Count(platform::UINT message) const {
        const std::lock_guard lock(fMutex);
        int count = 0;
        for (const platform::UINT m : fMessages) {
            count += m == message ? 1 : 0;
        }
        return count;
    }
    // The completion or the failure, together counted, and whether nothing followed the last.
    int Finals() const {
        return Count(engine::SearchMessages().Completed) + Count(engine::SearchMessages().Error);
    }
    bool FinalWasLast() const {
        const std::lock_guard lock(fMutex);
        return LastIsFinal();
    }

private:
    bool LastIsFinal() const {
        return !fMessages.empty() && (fMessages.back() == engine::SearchMessages().Completed ||
                                      fMessages.back() == engine::SearchMessages().Error);
    }

    void Receive(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) {
        if (fOnMessage) {
            fOnMessage(message);
        }
        const bool result = message == engine::SearchMessages().Result;
        const std::optional<std::string> path =
            result ? engine::TakeResultPath(wParam) : std::nullopt;
        const std::lock_guard lock(fMutex);
        fMessages.push_back(message);
        if (result) {
            fPaths.push_back(path.value_or("<no atom>"));
        }
        if (message == engine::SearchMessages().ResultStatus) {
            engine::TFileStatus status;
            status.Size = static_cast<std::int64_t>(wParam);
            if (lParam != engine::TFileStatus::UnknownTime) {
                status.Modified = engine::TTimePoint::FromMilliseconds(lParam);
            }
            fStatuses.push_back(status);
        }
        fChanged.notify_all();
    }

    TOnMessage fOnMessage;
    mutable std::mutex fMutex;
    std::condition_variable fChanged;
    std::vector<platform::UINT> fMessages;
    std::vector<std::string> fPaths;
    std::vector<engine::TFileStatus> fStatuses;
    // Last, so that messages arrive only once everything above is ready.
    platform::HWND fHandle;
};

} // namespace testing_support
