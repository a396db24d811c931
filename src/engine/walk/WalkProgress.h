// Where a walk is, for a window that shows it a few times a second while the walk goes on.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace engine {

class TWalkProgress {
public:
    // Called by the walk for each folder it enters. The walk never waits for a reader: when one
    // holds the copy at that moment, the folder is passed over and the next one written instead.
    void Entered(std::string_view folder) {
        const std::unique_lock lock(fMutex, std::try_to_lock);
        if (lock.owns_lock()) {
            fFolder.assign(folder);
        }
    }

    // The folder entered last (bytes, ending in "/"); empty before the first.
    std::string Folder() const {
        const std::lock_guard lock(fMutex);
        return fFolder;
    }

private:
    mutable std::mutex fMutex;
    std::string fFolder; // guarded by fMutex; written by the walk, read by anyone
};

} // namespace engine
