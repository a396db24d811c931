// The window's one way to its settings: every value it keeps lives under the program's key of
// the current user, and goes through these. Errors raise ERegistryException.
#pragma once

#include "CommonConsts.h"
#include "settings/RegistryUtils.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The stored value; the default, stored then, when there is none.
inline std::int32_t ReadInteger(const char* name, std::int32_t defaultValue) {
    return ReadRegInteger(platform::HKEY_CURRENT_USER, CommonConsts::SettingsKey, name,
                          defaultValue);
}

inline std::string ReadString(const char* name, const std::string& defaultValue) {
    return ReadRegString(platform::HKEY_CURRENT_USER, CommonConsts::SettingsKey, name,
                         defaultValue);
}

// The stored text, or nothing; stores nothing.
inline std::optional<std::string> ReadStringIfPresent(const char* name) {
    return ReadRegStringIfPresent(platform::HKEY_CURRENT_USER, CommonConsts::SettingsKey, name);
}

// The stored integer, or nothing; stores nothing.
inline std::optional<std::int32_t> ReadIntegerIfPresent(const char* name) {
    return ReadRegIntegerIfPresent(platform::HKEY_CURRENT_USER, CommonConsts::SettingsKey, name);
}

inline std::optional<std::vector<std::string>> ReadStringListIfPresent(const char* name) {
    return ReadRegStringListIfPresent(platform::HKEY_CURRENT_USER, CommonConsts::SettingsKey, name);
}

// Whether the value is stored at all, whatever its type.
inline bool IsSettingStored(const char* name) {
    platform::TRegistry registry(platform::KEY_READ);
    registry.SetRootKey(platform::HKEY_CURRENT_USER);
    return registry.OpenKey(CommonConsts::SettingsKey, false) && registry.ValueExists(name);
}

// A list of texts, as one value of its own type.
inline void WriteStringList(const char* name, const std::vector<std::string>& value) {
    WriteRegStringList(platform::HKEY_CURRENT_USER, CommonConsts::SettingsKey, name, value);
}

// Stores the values together, as one replacement of the file.
inline void WriteSettings(const std::vector<TRegWrite>& values) {
    WriteRegValues(platform::HKEY_CURRENT_USER, CommonConsts::SettingsKey, values);
}
