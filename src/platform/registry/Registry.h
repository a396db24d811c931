// A registry of our own: typed values under keys, kept in one text file per root.
//
// HKEY_CURRENT_USER lives in $XDG_CONFIG_HOME/quindle/registry.reg; HKEY_LOCAL_MACHINE is read
// from the first quindle/registry.reg found along $XDG_CONFIG_DIRS and is never written. The
// accessor holds no data between calls: every call reads the file afresh, and every write
// replaces the file whole, so several running programs see each other's values and a crash
// never leaves half a file.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class HKEY : std::uint32_t { CurrentUser = 1, LocalMachine = 2 };
inline constexpr HKEY HKEY_CURRENT_USER = HKEY::CurrentUser;
inline constexpr HKEY HKEY_LOCAL_MACHINE = HKEY::LocalMachine;

// Access rights. Only the right to set values changes what the accessor does.
using REGSAM = std::uint32_t;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Value types. Any other number is kept and written back as it is.
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;
inline constexpr std::uint32_t REG_QWORD = 11;

// A value as stored: its type and its data bytes (texts as UTF-16LE, numbers little-endian).
struct RegValue {
    std::uint32_t Type = REG_NONE;
    std::vector<std::uint8_t> Data;
    bool operator==(const RegValue&) const = default;
};

// What a failing registry call raises; what() is the whole message.
class ERegistryException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A write left a value unstored because the file would then be larger than any read accepts;
// every other value of that write is stored. Name() is the first value left out.
class ERegistryValueTooLarge : public ERegistryException {
public:
    ERegistryValueTooLarge(const std::string& message, std::string name)
        : ERegistryException(message), fName(std::move(name)) {}
    const std::string& Name() const { return fName; }

private:
    std::string fName;
};

// A short-lived accessor on one key. Names are UTF-8 and compared without regard to the case of
// the letters A to Z; a key or value keeps the case it was created with.
class TRegistry {
public:
    explicit TRegistry(REGSAM access = KEY_ALL_ACCESS) : fAccess(access) {}
    ~TRegistry() { CloseKey(); }
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    REGSAM Access() const { return fAccess; }
    void SetAccess(REGSAM access) { fAccess = access; }
    HKEY RootKey() const { return fRootKey; }
    // Closes the open key, as it belongs to the previous root.
    void SetRootKey(HKEY root);

    // Opens a key path relative to the root ("Software\Maker\Program"). With canCreate on the
    // current user's root the key is opened whether or not it exists, and comes into being with
    // its first value. Otherwise the key must exist: false when it does not or when the root's
    // file cannot be read; ERegistryException, naming the file and the line, when the file
    // cannot be parsed.
    bool OpenKey(const std::string& key, bool canCreate);
    void CloseKey();

    bool ValueExists(const std::string& name) const;
    // The value as stored; nothing when the key is not open or the value is absent.
    std::optional<RegValue> ReadValue(const std::string& name) const;
    std::int32_t ReadInteger(const std::string& name) const;
    // A value of size 0 reads as empty text whatever its type; REG_SZ and REG_EXPAND_SZ (not
    // expanded) read up to their first NUL; any other type fails.
    std::string ReadString(const std::string& name) const;

    void WriteValue(const std::string& name, const RegValue& value);
    void WriteInteger(const std::string& name, std::int32_t value);
    void WriteString(const std::string& name, const std::string& value);
    // Sets every value, in order, in one replacement of the file under one lock: another
    // program sees all of them or none. The error names the first value. A value that would make
    // the file too large to be read back is left as it was, the others are stored, and then
    // ERegistryValueTooLarge is raised.
    void WriteValues(const std::vector<std::pair<std::string, RegValue>>& values);

private:
    REGSAM fAccess;
    HKEY fRootKey = HKEY_CURRENT_USER;
    bool fOpen = false;
    std::string fFile;      // the root's file; empty when the root has none
    bool fWritable = false; // the root can be written at all
    std::string fKeyPath;   // full path in the file, the root's name first
};

// The data of an integer as WriteInteger stores it (REG_DWORD), and of a text as WriteString
// stores it (REG_SZ).
RegValue IntegerValue(std::int32_t value);
RegValue StringValue(const std::string& value);

// The path of the file that holds a root; empty for a read-only root without one.
std::string HiveFilePath(HKEY root);

} // namespace platform
