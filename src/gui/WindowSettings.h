// The window's integer settings under the program's key of the current user.
#pragma once

#include "CommonConsts.h"
#include "settings/RegistryUtils.h"

#include <cstdint>

// The stored value; the default, stored then, when there is none. Throws ERegistryException.
inline std::int32_t ReadInteger(const char* name, std::int32_t defaultValue) {
    return ReadRegInteger(platform::HKEY_CURRENT_USER, CommonConsts::SettingsKey, name,
                          defaultValue);
}
