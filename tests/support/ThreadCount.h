// Threads of this process, for tests that check every thread a search started has ended.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <thread>

namespace testing_support {

inline std::size_t ThreadsOfThisProcess() {
    // ThreadSanitizer's runtime starts a thread of its own with the first thread made; it is
    // there before the threads are counted.
    [[maybe_unused]] static const bool runtimeStarted = [] {
        std::thread([] {}).join();
        return true;
    }();
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// Waits, within a generous bound, for the process to be back at count threads: a joined thread
// leaves the process's list a moment after its join returns. Answers the count at the end.
inline std::size_t ThreadsAfterJoin(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::size_t now = ThreadsOfThisProcess();
    while (now != count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        now = ThreadsOfThisProcess();
    }
    return now;
}

} // namespace testing_support
