/*
 * Looks up and edits keys and values held in plain vectors, and checks the names they may have.
 * Each lookup is a linear scan through SameName, so the first match in stored order wins. Set and
 * Create scan before they append, which keeps names that differ only in ASCII case from being
 * added twice; they do not validate names themselves.
 */
#include "platform/registry/Hive.h"

#include "platform/Unicode.h"
#include "platform/registry/Utf16.h"

#include <algorithm>

namespace platform::hive {

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return unicode::UpperAscii(x) == unicode::UpperAscii(y);
           });
}

std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        c = unicode::UpperAscii(c);
    }
    return folded;
}

bool IsValidName(std::string_view name) {
    // The length is given because the set starts with a NUL, which would otherwise end it at once.
    return name.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos &&
           utf16::IsValidUtf8(name);
}

bool IsValidKeyPath(std::string_view path) {
    if (path.empty() || path.front() == '\\' || path.back() == '\\' ||
        path.find("\\\\") != std::string_view::npos) {
        return false;
    }
    return IsValidName(path);
}

const RegValue* Key::Find(std::string_view name) const {
    for (const Value& value : Values) {
        if (SameName(value.Name, name)) {
            // Points into Values, so a later Set that appends may leave it dangling.
            return &value.Data;
        }
    }
    return nullptr;
}

void Key::Set(std::string_view name, RegValue data) {
    for (Value& value : Values) {
        if (SameName(value.Name, name)) {
            value.Data = std::move(data);
            return;
        }
    }
    Values.push_back(Value{std::string(name), std::move(data)});
}

const Key* Hive::Find(std::string_view path) const {
    for (const Key& key : Keys) {
        if (SameName(key.Path, path)) {
            return &key;
        }
    }
    return nullptr;
}

// Adds only the key itself, not its parents, which Exists infers. The reference may dangle once
// another key is added.
Key& Hive::Create(std::string_view path) {
    for (Key& key : Keys) {
        if (SameName(key.Path, path)) {
            return key;
        }
    }
    Keys.push_back(Key{std::string(path), {}});
    return Keys.back();
}

bool Hive::Exists(std::string_view path) const {
    return std::any_of(Keys.begin(), Keys.end(), [path](const Key& key) {
        std::string_view own = key.Path;
        // Cut only at a backslash: for the path A\B, the key a\b\C is cut to a\b and matches,
        // while A\BC stays whole and does not.
        if (own.size() > path.size() && own[path.size()] == '\\') {
            own = own.substr(0, path.size());
        }
        return SameName(own, path);
    });
}

} // namespace platform::hive
