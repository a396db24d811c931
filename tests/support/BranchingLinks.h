// A tree in which links branch and meet again, for the walk's tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace testing_support {

// Folders d0 to d<levels> under root, each holding a file "f" and, all but the last, two links
// "a" and "b" to the next folder: 2^levels chains of links lead from d0 to the last folder.
inline void MakeBranchingLinks(const std::filesystem::path& root, int levels) {
    for (int i = 0; i <= levels; ++i) {
        const std::filesystem::path folder = root / ("d" + std::to_string(i));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "f") << "needle";
        if (i < levels) {
            const std::string next = "../d" + std::to_string(i + 1);
            std::filesystem::create_directory_symlink(next, folder / "a");
            std::filesystem::create_directory_symlink(next, folder / "b");
        }
    }
}

} // namespace testing_support
