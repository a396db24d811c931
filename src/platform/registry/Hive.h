// The registry as data: keys in the order they were created, each with its values in order.
// Names keep the case they were created with and compare without regard to the case of A to Z.
#pragma once

#include "platform/registry/Registry.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::hive {

bool SameName(std::string_view a, std::string_view b);
// The name with a to z made upper case: equal for names that are the same name.
std::string Folded(std::string_view name);

// A name the file can hold: valid UTF-8 without NUL, CR or LF.
bool IsValidName(std::string_view name);

// A key path: a valid name made of components separated by single backslashes, none empty.
bool IsValidKeyPath(std::string_view path);

struct Value {
    std::string Name; // empty for the key's default value
    RegValue Data;
    bool operator==(const Value&) const = default;
};

struct Key {
    std::string Path; // full path, the root's name first: "HKEY_CURRENT_USER\Software\..."
    std::vector<Value> Values;

    const RegValue* Find(std::string_view name) const;
    // Replaces a value of the same name in place (keeping the name's stored case) or appends one.
    void Set(std::string_view name, RegValue data);
    bool operator==(const Key&) const = default;
};

struct Hive {
    std::vector<Key> Keys;

    const Key* Find(std::string_view path) const;
    Key& Create(std::string_view path);
    // A key exists when it was created itself or as the parent of one that was.
    bool Exists(std::string_view path) const;
    bool operator==(const Hive&) const = default;
};

} // namespace platform::hive
