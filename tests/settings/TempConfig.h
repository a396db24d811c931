// A private configuration home for one test: XDG_CONFIG_HOME, XDG_CONFIG_DIRS and HOME point
// into a fresh temporary folder while the object lives, so no test touches the real settings.
#pragma once

#include "platform/registry/Registry.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace testing_support {

// Saves the three variables, points them below a fresh folder, and puts the old values back on
// destruction. The environment belongs to the whole process, so an object must exist before the
// code under test looks up its paths. The free functions below then work inside that setup: two
// move raw file bytes, two go through the registry class, and two build UTF-16LE data for values
// and files.
class TTempConfig {
public:
    TTempConfig() {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "HOME"}) {
            const char* old = std::getenv(name);
            // Copied, because setenv may invalidate the pointer getenv returned. An unset variable
            // is kept as nullopt, distinct from one set to an empty string.
            fSaved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        }
        Set("XDG_CONFIG_HOME", Root() + "/config");
        Set("XDG_CONFIG_DIRS", Root() + "/system");
        Set("HOME", Root() + "/home");
    }
    ~TTempConfig() {
        // Runs before fDir is destroyed, so the variables stop naming the folder before that
        // member goes away.
        for (const auto& [name, value] : fSaved) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    TTempConfig(const TTempConfig&) = delete;
    TTempConfig& operator=(const TTempConfig&) = delete;

    std::string Root() const { return fDir.Root(); }
    std::string ConfigFolder() const { return Root() + "/config/quindle"; }
    std::string UserFile() const { return ConfigFolder() + "/registry.reg"; }

    static void Set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

private:
    TTempDir fDir{"quindle-settings"};
    std::vector<std::pair<std::string, std::optional<std::string>>> fSaved;
};

// A file that can't be opened reads as an empty string, the same as an empty file.
inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates missing parent folders first, since ofstream creates only the file itself; existing
// content is replaced.
inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Stores a value of any type under HKEY_CURRENT_USER.
inline void StoreValue(const std::string& key, const std::string& name,
                       const platform::RegValue& value) {
    platform::TRegistry registry;
    if (!registry.OpenKey(key, true)) {
        throw std::runtime_error("OpenKey failed");
    }
    registry.WriteValue(name, value);
}

// A key that can't be opened gives nullopt rather than the exception StoreValue throws.
inline std::optional<platform::RegValue> StoredValue(const std::string& key,
                                                     const std::string& name) {
    platform::TRegistry registry(platform::KEY_READ);
    if (!registry.OpenKey(key, false)) {
        return std::nullopt;
    }
    return registry.ReadValue(name);
}

// UTF-16LE bytes of a text, for building values and files in tests.
inline std::vector<std::uint8_t> Utf16Bytes(std::u16string_view text) {
    std::vector<std::uint8_t> bytes;
    for (char16_t unit : text) {
        // Low byte first: 0x20AC becomes AC 20.
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

// Text data as stored: UTF-16LE with its terminating NUL.
inline platform::RegValue Text(std::uint32_t type, std::u16string_view text) {
    platform::RegValue value{type, Utf16Bytes(text)};
    // The NUL takes two bytes, so u"A" is stored as 41 00 00 00 and an empty text as 00 00.
    value.Data.insert(value.Data.end(), {0, 0});
    return value;
}

} // namespace testing_support
