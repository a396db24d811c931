// A fresh temporary folder for one test, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace testing_support {

class TTempDir {
public:
    // The folder is named prefix followed by six characters of mkdtemp.
    explicit TTempDir(const std::string& prefix = "quindle-test") {
        std::string pattern = std::filesystem::temp_directory_path() / (prefix + "-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        fRoot = pattern;
    }
    ~TTempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(fRoot, ignored);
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
};

} // namespace testing_support
