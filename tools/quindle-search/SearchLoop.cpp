#include "SearchLoop.h"

#include "Output.h"
#include "Report.h"

#include "engine/report/SearchMessages.h"
#include "engine/report/SearchThread.h"
#include "platform/Messages.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace cli {

namespace {

struct TMessage {
    platform::UINT Message;
    platform::WPARAM WParam;
    platform::LPARAM LParam;
};

// The receiver's side: the worker's thread only queues, the main thread takes.
class TMessageQueue {
public:
    void Push(TMessage message) {
        {
            std::lock_guard lock(fMutex);
            fMessages.push_back(message);
        }
        fReady.notify_one();
    }
    // The next message, or nothing when none came before the deadline.
    std::optional<TMessage> Pop(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(fMutex);
        if (!fReady.wait_until(lock, deadline, [this] { return !fMessages.empty(); })) {
            return std::nullopt;
        }
        TMessage message = fMessages.front();
        fMessages.pop_front();
        return message;
    }
    bool Empty() {
        std::lock_guard lock(fMutex);
        return fMessages.empty();
    }

private:
    std::mutex fMutex;
    std::condition_variable fReady;
    std::deque<TMessage> fMessages; // guarded by fMutex
};

// Presses Stop on the worker once the given time has passed, unless the search has ended by
// then, and measures how long the final notification took to arrive after it.
class TStopper {
public:
    TStopper(engine::TSearchThread& worker, std::optional<std::int32_t> afterMs) {
        if (!afterMs) {
            return;
        }
        fThread = std::thread([this, &worker, afterMs] {
            std::unique_lock lock(fMutex);
            if (!fEnded.wait_for(lock, std::chrono::milliseconds(*afterMs),
                                 [this] { return fSearchEnded.has_value(); })) {
                fStopped = std::chrono::steady_clock::now();
                worker.SetCompleted(true);
            }
        });
    }
    ~TStopper() { Join(); }
    TStopper(const TStopper&) = delete;
    TStopper& operator=(const TStopper&) = delete;

    void SearchEnded() {
        {
            std::lock_guard lock(fMutex);
            if (!fSearchEnded) {
                fSearchEnded = std::chrono::steady_clock::now();
            }
        }
        fEnded.notify_all();
    }
    // Milliseconds from the stop to the final notification, when the stop came first.
    std::optional<double> Answered() {
        Join();
        if (!fStopped || !fSearchEnded) {
            return std::nullopt;
        }
        return std::chrono::duration<double, std::milli>(*fSearchEnded - *fStopped).count();
    }

private:
    void Join() {
        if (fThread.joinable()) {
            SearchEnded();
            fThread.join();
        }
    }

    std::mutex fMutex;
    std::condition_variable fEnded;
    std::optional<std::chrono::steady_clock::time_point> fSearchEnded; // guarded by fMutex
    std::optional<std::chrono::steady_clock::time_point> fStopped;     // guarded by fMutex
    std::thread fThread;
};

// The reason a folder cannot be searched, or nothing when it can be opened as a folder.
std::optional<std::string> FolderFault(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return std::strerror(errno);
    }
    ::close(fd);
    return std::nullopt;
}

} // namespace

int RunSearch(const TCommand& command) {
    engine::TSearchRequest request = command.Request;
    // As grep does: a folder that cannot be searched is told, the others are searched all the
    // same, and the exit status says that something was missed.
    const auto missing = std::erase_if(request.Folders, [](const std::string& folder) {
        const std::optional<std::string> fault = FolderFault(folder);
        if (fault) {
            std::fprintf(stderr, "%s: %s: %s\n", kProgram, folder.c_str(), fault->c_str());
        }
        return fault.has_value();
    });
    if (request.Folders.empty()) {
        return 2;
    }
    const engine::TSearchMessages& messages = engine::SearchMessages();
    TMessageQueue queue;
    const platform::HWND window = platform::RegisterReceiver(
        [&queue](platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) {
            queue.Push({message, wParam, lParam});
        });

    // Without a folder named, paths are printed relative to the current one, as fd and rg do.
    const std::size_t strip = command.FolderGiven ? 0 : std::string_view("./").size();
    const auto start = std::chrono::steady_clock::now();
    if (command.Messages) {
        // Called on the worker's thread; one write per line, so lines never mix.
        request.Extras.OnUnreadable = [strip](const engine::TUnreadable& entry) {
            const std::string line = std::string(kProgram) + ": " +
                                     entry.Path.substr(std::min(strip, entry.Path.size())) + ": " +
                                     entry.Reason + "\n";
            std::fwrite(line.data(), 1, line.size(), stderr);
        };
    }
    auto worker = std::make_unique<engine::TSearchThread>(false, window, std::move(request));
    TStopper stopper(*worker, command.StopAfter);
    TOutput out(command.Terminator);
    TSearchOutcome outcome;
    engine::TFileStatus status; // of the next hit, when --long asks for it
    constexpr auto kFlushEvery = std::chrono::milliseconds(100);
    auto flushBy = std::chrono::steady_clock::now() + kFlushEvery;
    for (;;) {
        const std::optional<TMessage> message = queue.Pop(flushBy);
        // Between batches, and at least every 100 ms while paths keep coming.
        if (!message || queue.Empty() || std::chrono::steady_clock::now() >= flushBy) {
            if (out.Pending()) {
                out.Flush();
            }
            flushBy = std::chrono::steady_clock::now() + kFlushEvery;
        }
        if (out.ReaderGone()) {
            worker->SetCompleted(true);
            break;
        }
        if (!message) {
            continue;
        }
        if (message->Message == messages.Completed) {
            stopper.SearchEnded();
            break;
        }
        if (message->Message == messages.Result) {
            const std::optional<std::string> path = engine::TakeResultPath(message->WParam);
            if (path) {
                const std::string_view shown = std::string_view(*path).substr(strip);
                if (command.Request.Extras.ReportStatus) {
                    out.Line(LongPrefix(status).append(shown));
                } else {
                    out.Line(shown);
                }
                ++outcome.Found;
            }
            status = {};
        } else if (message->Message == messages.ResultStatus) {
            status.Size = static_cast<std::int64_t>(message->WParam);
            if (message->LParam != engine::TFileStatus::UnknownTime) {
                status.Modified = engine::TTimePoint::FromMilliseconds(message->LParam);
            }
        } else if (message->Message == messages.Error) {
            outcome.Failed = true;
            break;
        }
    }
    outcome.Written = out.Flush();
    outcome.WriteErrno = out.Errno();
    outcome.ReaderGone = out.ReaderGone();
    outcome.StopAnswered = stopper.Answered();
    // The index's figures are whole only once the worker is done, which a loop left early (the
    // reader gone) has not waited for.
    worker->Terminate();
    worker->WaitFor();
    outcome.Index = worker->IndexStats();
    worker.reset();
    platform::UnregisterReceiver(window);
    outcome.Elapsed = std::chrono::steady_clock::now() - start;
    const int exitStatus = Conclude(command, outcome);
    return missing > 0 ? 2 : exitStatus;
}

} // namespace cli
