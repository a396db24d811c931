// The files and folders a search could not open or read, kept for the user to see after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

struct TUnreadable {
    std::string Path;   // the exact bytes
    std::string Reason; // the system's description, UTF-8
};

// Counts every entry and keeps the first few, so that a search of a whole disk without
// permission for much of it costs a number, not a list. Safe to add to from several threads.
class TUnreadableLog {
public:
    static constexpr std::size_t kKept = 5;

    void Add(const std::string& path, const std::string& reason);
    std::int64_t Count() const;
    // The first kKept entries, in the order they were added.
    std::vector<TUnreadable> First() const;

private:
    mutable std::mutex fMutex;
    std::int64_t fCount = 0;         // guarded by fMutex
    std::vector<TUnreadable> fFirst; // guarded by fMutex
};

} // namespace engine
