// The hive's text format: parsing any bytes never crashes or hangs, and whatever parses, or any
// hive built in memory, survives a write and a read with the same keys, value names, types and
// bytes.
//
// Input: a mode byte, then either the bytes of a file (even mode) or a hive built from records
// (odd mode): 0 starts a key named by a length-prefixed name under HKEY_CURRENT_USER; 1 sets a
// value in it from a length-prefixed name, a type byte and length-prefixed data.
#include "platform/registry/HiveText.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace platform;

namespace {

// The types the format writes differently, then any other number.
constexpr std::uint32_t kTypes[] = {REG_NONE,  REG_SZ,       REG_EXPAND_SZ, REG_BINARY,
                                    REG_DWORD, REG_MULTI_SZ, REG_QWORD};

class TRecords {
public:
    explicit TRecords(std::string_view bytes) : fBytes(bytes) {}

    bool Empty() const { return fBytes.empty(); }
    std::uint8_t Byte() {
        if (fBytes.empty()) {
            return 0;
        }
        const auto byte = static_cast<std::uint8_t>(fBytes.front());
        fBytes.remove_prefix(1);
        return byte;
    }
    std::string_view Piece() {
        const std::string_view piece = fBytes.substr(0, Byte());
        fBytes.remove_prefix(piece.size());
        return piece;
    }

private:
    std::string_view fBytes;
};

hive::Hive Build(std::string_view bytes) {
    hive::Hive built;
    hive::Key* key = nullptr;
    TRecords records(bytes);
    while (!records.Empty()) {
        const std::uint8_t tag = records.Byte();
        if (tag % 2 == 0) {
            const std::string path = "HKEY_CURRENT_USER\\" + std::string(records.Piece());
            key = hive::IsValidKeyPath(path) ? &built.Create(path) : key;
            continue;
        }
        const std::string_view name = records.Piece();
        const std::uint8_t type = records.Byte();
        const std::string_view data = records.Piece();
        if (key == nullptr || !hive::IsValidName(name)) {
            continue;
        }
        RegValue value;
        value.Type = type < sizeof kTypes / sizeof kTypes[0] ? kTypes[type] : type * 0x01010101u;
        value.Data.assign(data.begin(), data.end());
        key->Set(name, std::move(value));
    }
    return built;
}

[[noreturn]] void Fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s; the written file:\n%s\n", what, text.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    hive::Hive first;
    if (data[0] % 2 != 0) {
        first = Build(bytes);
    } else {
        try {
            first = hive::Parse(bytes, "fuzz.reg");
        } catch (const ERegistryException&) {
            return 0;
        }
    }
    const std::string written = hive::Format(first);
    hive::Hive second;
    try {
        second = hive::Parse(written, "written.reg");
    } catch (const ERegistryException& error) {
        Fail(error.what(), written);
    }
    if (second != first) {
        Fail("the hive read back differs from the one written", written);
    }
    if (hive::Format(second) != written) {
        Fail("writing the hive read back gives another file", written);
    }
    return 0;
}
