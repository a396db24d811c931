/*
 * Turns a Hive into the text that Parse reads back. Format writes the header and then each key
 * with its values; AppendValue picks the most readable form that loses nothing, quoted text first,
 * then dword, then hex for the rest.
 */
#include "platform/registry/HiveText.h"

#include "platform/registry/Utf16.h"

#include <cstdio>
#include <optional>

namespace platform::hive {

namespace {

// Lines of hex data stay within the 80 columns regedit keeps to.
constexpr std::size_t LineWidth = 80;

// The counterpart of Quoted in the parser: each backslash and quote gets a backslash before it, so
// C:\Temp becomes "C:\\Temp".
void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
}

// The text of a REG_SZ that reads back to the same bytes when written as "text": exactly one
// NUL, at the end, valid UTF-16 and no line break.
std::optional<std::string> PlainText(const RegValue& value) {
    const auto& data = value.Data;
    if (value.Type != REG_SZ || data.size() < 2 || data[data.size() - 2] != 0 ||
        data[data.size() - 1] != 0) {
        return std::nullopt;
    }
    auto text = utf16::ToUtf8Exact(data.data(), data.size() - 2);
    // The length is given because the set itself begins with a NUL, which would otherwise end it
    // at once.
    if (!text || text->find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos) {
        return std::nullopt;
    }
    return text;
}

void AppendHex(std::string& out, std::size_t lineStart, const RegValue& value) {
    char buffer[32];
    if (value.Type == REG_BINARY) {
        out += "hex:";
    } else {
        std::snprintf(buffer, sizeof buffer, "hex(%x):", static_cast<unsigned>(value.Type));
        out += buffer;
    }
    // Counts from the start of the line, as the value name takes up room too.
    std::size_t column = out.size() - lineStart;
    const auto& data = value.Data;
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Room is needed for two digits, a comma and the "\". A continued line starts at column 2
        // and grows by 3, so it holds 25 bytes: at column 77, 77 + 4 exceeds 80 and the line
        // breaks.
        if (i > 0 && column + 4 > LineWidth) {
            out += "\\\n  ";
            column = 2;
        }
        std::snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned>(data[i]));
        out += buffer;
        column += 2;
        if (i + 1 < data.size()) {
            out += ',';
            ++column;
        }
    }
}

void AppendValue(std::string& out, const Value& value) {
    const std::size_t lineStart = out.size();
    if (value.Name.empty()) {
        out += '@';
    } else {
        AppendQuoted(out, value.Name);
    }
    out += '=';
    const RegValue& data = value.Data;
    if (const auto text = PlainText(data)) {
        // A REG_DWORD whose data is not 4 bytes long falls through to hex(4), which keeps its odd
        // length.
        AppendQuoted(out, *text);
    } else if (data.Type == REG_DWORD && data.Data.size() == 4) {
        char buffer[16];
        std::uint32_t number = 0;
        for (int i = 3; i >= 0; --i) {
            number = number << 8 | data.Data[static_cast<std::size_t>(i)];
        }
        std::snprintf(buffer, sizeof buffer, "dword:%08x", static_cast<unsigned>(number));
        out += buffer;
    } else {
        AppendHex(out, lineStart, data);
    }
    out += '\n';
}

} // namespace

std::string Format(const Hive& hive) {
    std::string out(FileHeader);
    out += "\n\n";
    for (const Key& key : hive.Keys) {
        // A key without values is written as well, so it still exists after a read.
        out += '[' + key.Path + "]\n";
        for (const Value& value : key.Values) {
            AppendValue(out, value);
        }
        out += '\n';
    }
    return out;
}

} // namespace platform::hive
