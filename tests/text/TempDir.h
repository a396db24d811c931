// A temporary folder for the text tests, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

// Each object makes a fresh directory under the system's temporary folder and deletes the whole
// tree when it goes out of scope, so paths taken from it are good only while it lives.
class TTempDir {
public:
    TTempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quindle-text-XXXXXX");
        // mkdtemp writes the chosen name over the six X's in place, so afterwards the pattern
        // holds the real path.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        fPath = pattern;
    }
    ~TTempDir() {
        // With an error code remove_all reports failure instead of throwing, which in a destructor
        // would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(fPath, ignored);
    }
    // A copy would delete the folder while the other object still uses it.
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    std::string Path(const std::string& name) const { return fPath + "/" + name; }

    std::string Write(const std::string& name, std::string_view bytes) const {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

private:
    std::string fPath;
};
