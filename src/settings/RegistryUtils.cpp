#include "settings/RegistryUtils.h"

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
    if (registry.ValueExists(ValueName)) {
        result = read(registry);
    } else if (RootKey != HKEY_LOCAL_MACHINE) {
        write(registry);
    }
    registry.CloseKey();
    return result;
}

TRegistry& OpenForWrite(TRegistry& registry, HKEY RootKey, const std::string& KeyPath) {
    registry.SetRootKey(RootKey);
    registry.OpenKey(KeyPath, true);
    return registry;
}

} // namespace

std::string ReadRegString(HKEY RootKey, const std::string& KeyPath, const std::string& ValueName,
                          const std::string& Default) {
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
    TRegistry registry(platform::KEY_READ);
    registry.SetRootKey(RootKey);
    if (!registry.OpenKey(KeyPath, false) || !registry.ValueExists(ValueName)) {
        return std::nullopt;
    }
    return registry.ReadString(ValueName);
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
