// A fresh temporary folder for one test, removed with everything in it, whichever way the test
// ends.
//
// A test's child process may end without running its destructors: a death test runs the program
// anew up to the statement that exits, and a forked child ends with _exit. So every folder of one
// run of a test program is made inside a folder of the run's own, which the run's first process
// makes before main and removes as it exits; the processes it starts find that folder in the
// environment and make theirs there too, so that what they leave goes with it. A folder is only
// ever removed by the process that made it: a forked child that shares its parent's folders
// leaves them alone.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <system_error>
#include <unistd.h>

namespace testing_support {

namespace detail {

inline constexpr const char* kRunFolderVariable = "QUINDLE_TEST_RUN_FOLDER";

// A new folder named prefix followed by six characters of mkdtemp, in parent.
inline std::string MakeFolder(const std::filesystem::path& parent, const std::string& prefix) {
    std::string pattern = parent / (prefix + "-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

class TRunFolder {
public:
    TRunFolder() {
        const char* inherited = std::getenv(kRunFolderVariable);
        std::error_code ignored;
        if (inherited != nullptr && std::filesystem::is_directory(inherited, ignored)) {
            fPath = inherited;
            return;
        }
        fPath = MakeFolder(std::filesystem::temp_directory_path(), "quindle-run");
        fOwner = ::getpid();
        // Tests that drop privileges in a child reach their own folders through this one.
        ::chmod(fPath.c_str(), 0711);
        // Made before main, while the process has no other thread that could read the
        // environment meanwhile.
        ::setenv(kRunFolderVariable, fPath.c_str(), 1);
    }
    ~TRunFolder() {
        if (fOwner == ::getpid()) {
            std::error_code ignored;
            std::filesystem::remove_all(fPath, ignored);
        }
    }
    TRunFolder(const TRunFolder&) = delete;
    TRunFolder& operator=(const TRunFolder&) = delete;

    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
    pid_t fOwner = 0; // the process that made the folder, or 0 when it was inherited
};

inline const TRunFolder& RunFolder() {
    static const TRunFolder folder;
    return folder;
}

// Makes the run's folder before main.
inline const bool kRunFolderMade = !RunFolder().Path().empty();

} // namespace detail

class TTempDir {
public:
    // The folder is named prefix followed by six characters of mkdtemp.
    explicit TTempDir(const std::string& prefix = "quindle-test")
        : fRoot(detail::MakeFolder(detail::RunFolder().Path(), prefix)) {}
    ~TTempDir() {
        if (fOwner == ::getpid()) {
            std::error_code ignored;
            std::filesystem::remove_all(fRoot, ignored);
        }
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::string& Root() const { return fRoot; }
    std::string Path(const std::string& name) const { return fRoot + "/" + name; }

    std::string Write(const std::string& name, std::string_view bytes) const {
        std::string path = Path(name);
        std::ofstream(path, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

private:
    std::string fRoot;
    pid_t fOwner = ::getpid();
};

} // namespace testing_support
