/*
 * Gives programs typed access to values under one open key of a settings file. OpenKey settles the
 * full key path, the file and whether it may be written; the reading methods all go through
 * ReadValue, which loads the file anew, and the writing ones through WriteValues, which makes one
 * Update call. A key must be opened before either, and changing the root closes it.
 */
#include "platform/registry/Registry.h"

#include "platform/registry/HiveFile.h"
#include "platform/registry/Utf16.h"

#include <string_view>
#include <utility>

namespace platform {

namespace {

// The name is the first part of each path in the file. A number cast to HKEY that matches neither
// root gives null, on which OpenKey returns false.
const char* RootName(HKEY root) {
    switch (root) {
    case HKEY_CURRENT_USER:
        return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE:
        return "HKEY_LOCAL_MACHINE";
    }
    return nullptr;
}

ERegistryException Error(const char* text, const std::string& name) {
    return ERegistryException(text + ("'" + name + "'"));
}

std::string_view TrimBackslashes(std::string_view path) {
    while (!path.empty() && path.front() == '\\') {
        path.remove_prefix(1);
    }
    while (!path.empty() && path.back() == '\\') {
        path.remove_suffix(1);
    }
    return path;
}

} // namespace

std::string HiveFilePath(HKEY root) {
    switch (root) {
    case HKEY_CURRENT_USER:
        return hive::UserFilePath();
    case HKEY_LOCAL_MACHINE:
        return hive::SystemFilePath();
    }
    return {};
}

void TRegistry::SetRootKey(HKEY root) {
    if (root != fRootKey) {
        CloseKey();
    }
    fRootKey = root;
}

// The previous key is closed first, so after a false result or an exception no key is open.
bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    CloseKey();
    const char* rootName = RootName(fRootKey);
    if (!rootName) {
        return false;
    }
    std::string path = rootName;
    // Backslashes at both ends are dropped: "\Software\Maker\" opens
    // HKEY_CURRENT_USER\Software\Maker. An empty key, or one of backslashes alone, opens the root
    // itself.
    if (const std::string_view relative = TrimBackslashes(key); !relative.empty()) {
        path += "\\" + std::string(relative);
    }
    // Only the current user's hive is ever written; the system one belongs to the administrator.
    const bool writable = fRootKey == HKEY_CURRENT_USER;
    const std::string file = HiveFilePath(fRootKey);
    if (!hive::IsValidKeyPath(path) || (file.empty() && writable)) {
        return false;
    }
    // A key that may be created needs no look at the file now: it comes into being with its
    // first value, and every later call reads the file afresh anyway.
    if (!(canCreate && writable)) {
        // A root without a file counts as one that cannot be read. Passing writable as
        // mayCreateLock keeps a lock file from being created in a system folder.
        const auto loaded = file.empty() ? std::optional<hive::Hive>() : hive::Load(file, writable);
        if (!loaded || !loaded->Exists(path)) {
            return false;
        }
    }
    // Set only after every check has passed. The file path is kept from here on, so later calls
    // stay with this file even if a search would now find another.
    fOpen = true;
    fFile = file;
    fWritable = writable;
    fKeyPath = std::move(path);
    return true;
}

// fWritable may keep its old value, as the methods that use it test fOpen first.
void TRegistry::CloseKey() {
    fOpen = false;
    fFile.clear();
    fKeyPath.clear();
}

bool TRegistry::ValueExists(const std::string& name) const {
    return ReadValue(name).has_value();
}

// A missing key, a missing value and an unreadable file all give nothing, but a file that cannot
// be parsed raises, also through ValueExists. The value is returned as a copy because the loaded
// hive ends with this call.
std::optional<RegValue> TRegistry::ReadValue(const std::string& name) const {
    if (!fOpen || fFile.empty()) {
        return std::nullopt;
    }
    const auto loaded = hive::Load(fFile, fWritable);
    const hive::Key* key = loaded ? loaded->Find(fKeyPath) : nullptr;
    const RegValue* value = key ? key->Find(name) : nullptr;
    if (!value) {
        return std::nullopt;
    }
    return *value;
}

std::int32_t TRegistry::ReadInteger(const std::string& name) const {
    const auto value = ReadValue(name);
    if (!value) {
        throw Error("Failed to get data for ", name);
    }
    // A number of another width cannot be fetched as 32 bits, whatever its type; any other type
    // is the wrong type, whatever its length.
    const bool number = value->Type == REG_DWORD || value->Type == REG_QWORD;
    // So a REG_QWORD of 8 bytes fails here, while one of 4 bytes fails below as the wrong type.
    if (number && value->Data.size() != 4) {
        throw Error("Failed to get data for ", name);
    }
    if (value->Type != REG_DWORD) {
        throw Error("Invalid data type for ", name);
    }
    std::uint32_t bits = 0;
    // Puts the bytes together from the highest down: fe ff ff ff becomes 0xfffffffe, which is -2
    // as a signed number.
    for (int i = 3; i >= 0; --i) {
        bits = bits << 8 | value->Data[static_cast<std::size_t>(i)];
    }
    return static_cast<std::int32_t>(bits);
}

std::string TRegistry::ReadString(const std::string& name) const {
    const auto value = ReadValue(name);
    if (!value) {
        throw Error("Failed to get data for ", name);
    }
    // Must come before the type test, or an empty value of another type would fail instead of
    // reading as empty text.
    if (value->Data.empty()) {
        return {};
    }
    if (value->Type != REG_SZ && value->Type != REG_EXPAND_SZ) {
        throw Error("Invalid data type for ", name);
    }
    return utf16::ToUtf8(value->Data.data(), value->Data.size(), true);
}

void TRegistry::WriteValue(const std::string& name, const RegValue& value) {
    WriteValues({{name, value}});
}

void TRegistry::WriteValues(const std::vector<std::pair<std::string, RegValue>>& values) {
    // Nothing to set is no error, even on a closed key; it also makes front() below valid.
    if (values.empty()) {
        return;
    }
    const std::string& first = values.front().first;
    if (!fOpen || !fWritable || (fAccess & KEY_SET_VALUE) == 0) {
        throw Error("Failed to set data for ", first);
    }
    // All names are checked before the file is touched, so one bad name means that none of the
    // values is written.
    for (const auto& [name, value] : values) {
        if (!hive::IsValidName(name)) {
            throw Error("Failed to set data for ", name);
        }
    }
    std::vector<std::string> leftOut;
    const bool stored = hive::Update(fFile, [&](hive::Hive& hive) {
        // Kept for the second pass below, which has to start from the hive as it was before any of
        // these values.
        const hive::Hive before = hive;
        for (const auto& [name, value] : values) {
            hive.Create(fKeyPath).Set(name, value);
        }
        if (hive::FitsInFile(hive)) {
            return;
        }
        // Value by value, so that only those that do not fit are left out.
        hive = before;
        for (const auto& [name, value] : values) {
            hive::Key& key = hive.Create(fKeyPath);
            // Setting may replace an older value, so undoing it means putting the whole old list
            // back. If the second of three values is too large, the first and third are stored and
            // the second keeps its former data.
            const std::vector<hive::Value> kept = key.Values;
            key.Set(name, value);
            if (!hive::FitsInFile(hive)) {
                key.Values = kept;
                leftOut.push_back(name);
            }
        }
    });
    // Tested before leftOut: when the file was not replaced, none of the values is stored, and the
    // error for left-out values would wrongly say that the others are.
    if (!stored) {
        throw Error("Failed to set data for ", first);
    }
    if (!leftOut.empty()) {
        throw ERegistryValueTooLarge("The value '" + leftOut.front() +
                                         "' was not stored: the settings file '" + fFile +
                                         "' would be too large to be read",
                                     leftOut.front());
    }
}

void TRegistry::WriteInteger(const std::string& name, std::int32_t value) {
    WriteValue(name, IntegerValue(value));
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    WriteValue(name, StringValue(value));
}

// Low byte first whatever the machine's own byte order: -2 gives fe ff ff ff, which ReadInteger
// turns back into -2.
RegValue IntegerValue(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return RegValue{REG_DWORD,
                    {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                     static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)}};
}

// The closing NUL is part of the data, so an empty text is stored as two zero bytes and not as no
// data. PlainText in the writer needs that NUL to choose the quoted form.
RegValue StringValue(const std::string& value) {
    RegValue data{REG_SZ, utf16::FromUtf8(value)};
    data.Data.insert(data.Data.end(), {0, 0});
    return data;
}

} // namespace platform
