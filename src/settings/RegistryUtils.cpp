/*
 * Reads and writes single values, string lists and groups of values under a registry key, with a
 * new TRegistry for each call. Reads that take a default go through ReadOrStoreDefault, which may
 * also store that default; the IfPresent reads go through OpenPresent and write nothing. The
 * writers share OpenForWrite. On each path the root key, and the access where it is narrowed, is
 * set before the key is opened.
 */
#include "settings/RegistryUtils.h"

#include "platform/registry/Utf16.h"

#include <type_traits>
#include <utility>

using platform::HKEY;
using platform::HKEY_LOCAL_MACHINE;
using platform::TRegistry;

namespace {

// The one read algorithm of both typed reads: the system root is only looked at, so it is
// opened for reading and an absent value is not stored there.
template <typename T, typename Read, typename Write>
T ReadOrStoreDefault(HKEY RootKey, const std::string& KeyPath, const std::string& ValueName,
                     const T& Default, Read read, Write write) {
    TRegistry registry;
    if (RootKey == HKEY_LOCAL_MACHINE) {
        registry.SetAccess(platform::KEY_READ);
    }
    registry.SetRootKey(RootKey);
    registry.OpenKey(KeyPath, true);
    T result = Default;
    // Outside the system root, the first read of an absent value stores Default. Later reads then
    // return the stored value, even if the caller has since moved to a different default.
    if (registry.ValueExists(ValueName)) {
        result = read(registry);
    } else if (RootKey != HKEY_LOCAL_MACHINE) {
        write(registry);
    }
    registry.CloseKey();
    return result;
}

// The key opened for reading when it and the value exist; false otherwise.
bool OpenPresent(TRegistry& registry, HKEY RootKey, const std::string& KeyPath,
                 const std::string& ValueName) {
    registry.SetAccess(platform::KEY_READ);
    registry.SetRootKey(RootKey);
    // The order matters: the value is looked up only once the key is open.
    return registry.OpenKey(KeyPath, false) && registry.ValueExists(ValueName);
}

// Returns the caller's own object so that a write can be chained to the call. Closing the key is
// left to the caller, after the write.
TRegistry& OpenForWrite(TRegistry& registry, HKEY RootKey, const std::string& KeyPath) {
    registry.SetRootKey(RootKey);
    registry.OpenKey(KeyPath, true);
    return registry;
}

} // namespace

std::string ReadRegString(HKEY RootKey, const std::string& KeyPath, const std::string& ValueName,
                          const std::string& Default) {
    // The type of Default picks the template's T. The lambdas may capture by reference because at
    // most one of them runs, and it does so before the call returns.
    return ReadOrStoreDefault(
        RootKey, KeyPath, ValueName, Default,
        [&](TRegistry& registry) { return registry.ReadString(ValueName); },
        [&](TRegistry& registry) { registry.WriteString(ValueName, Default); });
}

std::int32_t ReadRegInteger(HKEY RootKey, const std::string& KeyPath, const std::string& ValueName,
                            std::int32_t Default) {
    return ReadOrStoreDefault(
        RootKey, KeyPath, ValueName, Default,
        [&](TRegistry& registry) { return registry.ReadInteger(ValueName); },
        [&](TRegistry& registry) { registry.WriteInteger(ValueName, Default); });
}

std::optional<std::string> ReadRegStringIfPresent(HKEY RootKey, const std::string& KeyPath,
                                                  const std::string& ValueName) {
    TRegistry registry;
    // A missing key and a missing value give the same empty result, unlike a stored empty string,
    // which is returned as a string.
    if (!OpenPresent(registry, RootKey, KeyPath, ValueName)) {
        return std::nullopt;
    }
    return registry.ReadString(ValueName);
}

std::optional<std::int32_t> ReadRegIntegerIfPresent(HKEY RootKey, const std::string& KeyPath,
                                                    const std::string& ValueName) {
    TRegistry registry;
    if (!OpenPresent(registry, RootKey, KeyPath, ValueName)) {
        return std::nullopt;
    }
    return registry.ReadInteger(ValueName);
}

std::optional<std::vector<std::string>>
ReadRegStringListIfPresent(HKEY RootKey, const std::string& KeyPath, const std::string& ValueName) {
    TRegistry registry;
    if (!OpenPresent(registry, RootKey, KeyPath, ValueName)) {
        return std::nullopt;
    }
    const platform::RegValue value = registry.ReadValue(ValueName).value_or(platform::RegValue{});
    std::vector<std::string> list;
    // Tested before the type, so empty data of any type reads as an empty list. An empty list thus
    // means the value is present, while nullopt means it is absent.
    if (value.Data.empty()) {
        return list;
    }
    if (value.Type != platform::REG_MULTI_SZ) {
        throw platform::ERegistryException("Invalid data type for '" + ValueName + "'");
    }
    // Entries end at a NUL code unit; an empty entry ends the list.
    std::size_t from = 0;
    // Both offsets count bytes but move by whole units, so the two middle zeros of 41 00 00 01 are
    // not taken for a NUL. For 61 00 00 00 62 00 00 00 00 00 the entries are bytes 0 to 2 and 4 to
    // 6, and the NUL at 8 ends the list. Units after the last NUL are not returned.
    for (std::size_t at = 0; at + 1 < value.Data.size(); at += 2) {
        if (value.Data[at] != 0 || value.Data[at + 1] != 0) {
            continue;
        }
        if (at == from) {
            break;
        }
        list.push_back(platform::utf16::ToUtf8(value.Data.data() + from, at - from, false));
        from = at + 2;
    }
    return list;
}

void WriteRegStringList(HKEY RootKey, const std::string& KeyPath, const std::string& ValueName,
                        const std::vector<std::string>& Value) {
    platform::RegValue data{platform::REG_MULTI_SZ, {}};
    for (const std::string& entry : Value) {
        // An empty entry would read back as the end of the list and hide those after it, so it is
        // left out.
        if (!entry.empty()) {
            const std::vector<std::uint8_t> units = platform::utf16::FromUtf8(entry);
            data.Data.insert(data.Data.end(), units.begin(), units.end());
            data.Data.insert(data.Data.end(), {0, 0});
        }
    }
    // The extra NUL unit closes the list. An empty list is stored as just these two bytes, which
    // ReadRegStringListIfPresent reads back as an empty list.
    data.Data.insert(data.Data.end(), {0, 0});
    TRegistry registry;
    OpenForWrite(registry, RootKey, KeyPath).WriteValue(ValueName, data);
    registry.CloseKey();
}

void WriteRegString(HKEY RootKey, const std::string& KeyPath, const std::string& ValueName,
                    const std::string& Value) {
    TRegistry registry;
    OpenForWrite(registry, RootKey, KeyPath).WriteString(ValueName, Value);
    registry.CloseKey();
}

void WriteRegInteger(HKEY RootKey, const std::string& KeyPath, const std::string& ValueName,
                     std::int32_t Value) {
    TRegistry registry;
    OpenForWrite(registry, RootKey, KeyPath).WriteInteger(ValueName, Value);
    registry.CloseKey();
}

void WriteRegValues(HKEY RootKey, const std::string& KeyPath,
                    const std::vector<TRegWrite>& Values) {
    std::vector<std::pair<std::string, platform::RegValue>> values;
    values.reserve(Values.size());
    // All values are converted before the registry is touched, so the key is opened once and the
    // whole group goes into a single WriteValues call.
    for (const TRegWrite& write : Values) {
        values.emplace_back(
            write.ValueName,
            std::visit(
                [](const auto& value) {
                    // The branch is chosen at compile time for each alternative of the variant.
                    // The decay is needed because value is a const reference, which would never
                    // compare equal to a plain std::int32_t. Any alternative other than that
                    // integer type takes the string branch.
                    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::int32_t>) {
                        return platform::IntegerValue(value);
                    } else {
                        return platform::StringValue(value);
                    }
                },
                write.Value));
    }
    TRegistry registry;
    OpenForWrite(registry, RootKey, KeyPath).WriteValues(values);
    registry.CloseKey();
}
