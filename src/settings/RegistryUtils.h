// The program's only access to the settings hive. Each call opens the key, acts and closes it
// again; nothing is cached. Failures raise platform::ERegistryException.
#pragma once

#include "platform/registry/Registry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// Texts are UTF-8. A read of an absent value stores the default and returns it (except under
// HKEY_LOCAL_MACHINE, where nothing is written).
std::string ReadRegString(platform::HKEY RootKey, const std::string& KeyPath,
                          const std::string& ValueName, const std::string& Default);
std::int32_t ReadRegInteger(platform::HKEY RootKey, const std::string& KeyPath,
                            const std::string& ValueName, std::int32_t Default);
// The text value, or nothing when the key or the value is absent; stores nothing. For values
// that a settings file need not hold until the user sets them.
std::optional<std::string> ReadRegStringIfPresent(platform::HKEY RootKey,
                                                  const std::string& KeyPath,
                                                  const std::string& ValueName);
// The same for a number: nothing when the key or the value is absent, and nothing stored.
std::optional<std::int32_t> ReadRegIntegerIfPresent(platform::HKEY RootKey,
                                                    const std::string& KeyPath,
                                                    const std::string& ValueName);
// A list of texts kept as one REG_MULTI_SZ value; nothing when absent, and nothing stored.
std::optional<std::vector<std::string>> ReadRegStringListIfPresent(platform::HKEY RootKey,
                                                                   const std::string& KeyPath,
                                                                   const std::string& ValueName);
// Empty entries are left out: the stored form ends its list at the first empty one.
void WriteRegStringList(platform::HKEY RootKey, const std::string& KeyPath,
                        const std::string& ValueName, const std::vector<std::string>& Value);
void WriteRegString(platform::HKEY RootKey, const std::string& KeyPath,
                    const std::string& ValueName, const std::string& Value);
void WriteRegInteger(platform::HKEY RootKey, const std::string& KeyPath,
                     const std::string& ValueName, std::int32_t Value);

// One value of WriteRegValues: an integer is stored as WriteRegInteger stores it, a text as
// WriteRegString does.
struct TRegWrite {
    std::string ValueName;
    std::variant<std::int32_t, std::string> Value;
};

// Stores the values in their order as one replacement of the file, under one lock: a reader or
// another program's writes see all of them or none, so the record they make is never a mix of
// two writers'. A failure stores none and names the first value.
void WriteRegValues(platform::HKEY RootKey, const std::string& KeyPath,
                    const std::vector<TRegWrite>& Values);
