/*
 * Turns the text of a settings file into a Hive, or raises one exception that names the file and
 * the line. Parse removes the byte-order mark and converts UTF-16, TParser cuts the text into
 * lines and hands each key or value line to its own method, and Data decodes what follows the '='.
 * These methods share the index of the current line: HexBytes moves it over continued lines and
 * Fail reports it. The lines are views into the text, so the text must outlive the parser, while
 * the Hive holds its own copies.
 */
#include "platform/registry/HiveText.h"

#include "platform/Unicode.h"
#include "platform/registry/Utf16.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <vector>

namespace platform::hive {

namespace {

// Thrown and caught within this file: Parse adds the file name, which the parser does not know.
// Line counts from 1.
struct ParseError {
    std::size_t Line;
    std::string Reason;
};

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    return text;
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameName(text.substr(0, prefix.size()), prefix);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads 1 to maxDigits hex digits from the front of text.
std::optional<std::uint32_t> TakeHex(std::string_view& text, std::size_t maxDigits) {
    // Callers ask for at most 8 digits, so 32 bits cannot overflow. On failure text stays as it
    // was; on success the digits are removed and the caller must check what follows them.
    std::uint32_t number = 0;
    std::size_t digits = 0;
    while (digits < text.size() && HexDigit(text[digits]) >= 0) {
        // One digit too many fails instead of ending the number: with maxDigits 2, "123" is
        // refused and not read as 12 with a 3 left over.
        if (++digits > maxDigits) {
            return std::nullopt;
        }
        number = number * 16 + static_cast<std::uint32_t>(HexDigit(text[digits - 1]));
    }
    if (digits == 0) {
        return std::nullopt;
    }
    text.remove_prefix(digits);
    return number;
}

// A UTF-16LE file becomes UTF-8 line by line, so that a bad character is reported on its line.
std::string FromUtf16File(std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::string text;
    std::size_t line = 1;
    for (std::size_t start = 0; start < bytes.size(); ++line) {
        std::size_t stop = start;
        // Steps by whole 16-bit units from the start of the line. A search byte by byte would find
        // a false line end in 05 0A 00 41, where 0A 00 straddles two characters.
        while (stop + 1 < bytes.size() && !(data[stop] == '\n' && data[stop + 1] == 0)) {
            stop += 2;
        }
        // Takes the line feed along, so that SplitLines finds it in the converted text. The limit
        // is for a last line without one.
        stop = std::min(stop + 2, bytes.size());
        const auto converted = utf16::ToUtf8Exact(data + start, stop - start);
        if (!converted) {
            throw ParseError{line, "the UTF-16 text holds an invalid character"};
        }
        text += *converted;
        start = stop;
    }
    return text;
}

// Ends lines at LF and drops one CR before it. A final line end adds no empty line: "a\n" gives
// one line, "a\n\nb" gives three, so an index plus 1 is the line number an editor shows.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

class TParser {
public:
    explicit TParser(std::string_view text) : fLines(SplitLines(text)) {}

    Hive Run() {
        // Blank text counts as an empty hive, not as an error. It also covers a text of no lines
        // at all, so fLines[0] exists below.
        if (AllBlank()) {
            return {};
        }
        // Checks all lines, comments included, before any is parsed, so that the names and texts
        // taken from them later need no check of their own. Looping over fIndex makes Fail name
        // the right line.
        for (fIndex = 0; fIndex < fLines.size(); ++fIndex) {
            if (!utf16::IsValidUtf8(fLines[fIndex]) ||
                fLines[fIndex].find('\0') != std::string_view::npos) {
                Fail("the line is not UTF-8 text");
            }
        }
        fIndex = 0;
        // The header must be the very first line: a comment or an empty line before it is refused,
        // while blanks after it are allowed.
        if (TrimRight(fLines[0]) != FileHeader) {
            Fail("the file does not start with \"" + std::string(FileHeader) + "\"");
        }
        for (fIndex = 1; fIndex < fLines.size(); ++fIndex) {
            const std::string_view line = TrimLeft(fLines[fIndex]);
            if (line.empty() || line.front() == ';') {
                continue;
            }
            if (line.front() == '[') {
                KeyLine(TrimRight(line));
            } else if (line.front() == '"' || line.front() == '@') {
                ValueLine(line);
            } else {
                Fail("the line is neither a key nor a value");
            }
        }
        // A member is not moved on return by itself. The move empties fHive, so Run is good for
        // one call.
        return std::move(fHive);
    }

private:
    std::vector<std::string_view> fLines;
    std::size_t fIndex = 0;
    Hive fHive;
    std::optional<std::size_t> fKey; // index of the key the values belong to
    // Indexes by folded name, so that a file of many keys and values parses in n log n time.
    std::map<std::string, std::size_t> fKeyIndex;
    // The key's index is part of the lookup, so the same value name under two keys stays two
    // values.
    std::map<std::pair<std::size_t, std::string>, std::size_t> fValueIndex;

    bool AllBlank() const {
        for (std::string_view line : fLines) {
            if (!TrimLeft(line).empty()) {
                return false;
            }
        }
        return true;
    }

    [[noreturn]] void Fail(std::string reason) const {
        throw ParseError{fIndex + 1, std::move(reason)};
    }

    // Only the last character is tested for ']' and nothing is unescaped, so "[a]b]" yields the
    // path "a]b", just as Format writes a path unescaped.
    void KeyLine(std::string_view line) {
        if (line.size() < 2 || line.back() != ']') {
            Fail("a key line must end with ']'");
        }
        const std::string_view path = line.substr(1, line.size() - 2);
        if (!path.empty() && path.front() == '-') {
            Fail("deleting a key is not supported here");
        }
        if (!IsValidKeyPath(path)) {
            Fail("the key path is not valid");
        }
        // A key met again, in whatever case, continues the first one: its values join those
        // already there and the first spelling is kept. The size before the push is the index a
        // new key will get.
        const auto [at, added] = fKeyIndex.try_emplace(Folded(path), fHive.Keys.size());
        if (added) {
            fHive.Keys.push_back(Key{std::string(path), {}});
        }
        fKey = at->second;
    }

    // A quoted text with \\ and \" escaped; any other backslash stands for itself.
    std::string Quoted(std::string_view& rest, const char* what) const {
        // Expects rest to start at the opening quote and leaves it just after the closing one. The
        // escape test looks at the next character too, so "C:\\Temp" and "C:\Temp" both give
        // C:\Temp, and \" does not end the text.
        std::string text;
        std::size_t i = 1;
        for (; i < rest.size() && rest[i] != '"'; ++i) {
            if (rest[i] == '\\' && i + 1 < rest.size() &&
                (rest[i + 1] == '\\' || rest[i + 1] == '"')) {
                ++i;
            }
            text += rest[i];
        }
        if (i >= rest.size()) {
            Fail(std::string("the ") + what + " has no closing quote");
        }
        rest.remove_prefix(i + 1);
        return text;
    }

    void ValueLine(std::string_view line) {
        if (!fKey) {
            Fail("a value comes before any key");
        }
        std::string name;
        if (line.front() == '@') {
            line.remove_prefix(1);
        } else {
            name = Quoted(line, "name");
        }
        if (!IsValidName(name)) {
            Fail("the value name holds a line break");
        }
        line = TrimLeft(line);
        if (line.empty() || line.front() != '=') {
            Fail("'=' is missing after the value name");
        }
        RegValue data = Data(TrimLeft(line.substr(1)));
        std::vector<Value>& values = fHive.Keys[*fKey].Values;
        // A repeated name replaces the data in place: the last data wins, while the position and
        // spelling of the first stay. Folded(name) must be taken before name is moved below.
        const auto [at, added] = fValueIndex.try_emplace({*fKey, Folded(name)}, values.size());
        if (added) {
            values.push_back(Value{std::move(name), std::move(data)});
        } else {
            values[at->second].Data = std::move(data);
        }
    }

    void ExpectEnd(std::string_view rest) const {
        if (!TrimRight(rest).empty()) {
            Fail("unexpected text after the data");
        }
    }

    // Decodes by the prefix of the data. Quoted text and dword must end on their line, which
    // ExpectEnd checks; the two hex forms leave that to HexBytes, as they may run over several
    // lines.
    RegValue Data(std::string_view rest) {
        if (!rest.empty() && rest.front() == '"') {
            const std::string text = Quoted(rest, "text");
            ExpectEnd(rest);
            RegValue value{REG_SZ, utf16::FromUtf8(text)};
            // The quoted form leaves out the terminating NUL, so it is added back here as two zero
            // bytes.
            value.Data.insert(value.Data.end(), {0, 0});
            return value;
        }
        if (StartsWithNoCase(rest, "dword:")) {
            rest.remove_prefix(6);
            const auto number = TakeHex(rest, 8);
            if (!number) {
                Fail("a dword needs 1 to 8 hex digits");
            }
            ExpectEnd(rest);
            RegValue value{REG_DWORD, {}};
            // Stored low byte first: "dword:0000001a" gives the bytes 1a 00 00 00.
            for (int shift = 0; shift < 32; shift += 8) {
                value.Data.push_back(static_cast<std::uint8_t>(*number >> shift));
            }
            return value;
        }
        if (StartsWithNoCase(rest, "hex:")) {
            rest.remove_prefix(4);
            return RegValue{REG_BINARY, HexBytes(rest)};
        }
        if (StartsWithNoCase(rest, "hex(")) {
            rest.remove_prefix(4);
            // The type is itself hexadecimal: "hex(b):" is type 11, REG_QWORD. Types without a
            // name here are accepted too.
            const auto type = TakeHex(rest, 8);
            if (!type || rest.substr(0, 2) != "):") {
                Fail("the type in hex(...) is not valid");
            }
            rest.remove_prefix(2);
            return RegValue{*type, HexBytes(rest)};
        }
        // Tested only to give a clearer message than the general one; both ways end in failure.
        if (TrimRight(rest) == "-") {
            Fail("deleting a value is not supported here");
        }
        Fail("the data is neither text, dword nor hex");
    }

    static bool IsContinuation(std::string_view rest) {
        return !rest.empty() && rest.front() == '\\' && TrimLeft(rest.substr(1)).empty();
    }

    // Bytes separated by commas; a "\" at the end of a line continues them on the next.
    std::vector<std::uint8_t> HexBytes(std::string_view rest) {
        // Each round takes either a line change or one byte with its comma. "01,02,\" followed by
        // "  03" gives 01 02 03. Nothing after the prefix gives a value of no bytes, which is
        // valid.
        std::vector<std::uint8_t> bytes;
        for (;;) {
            rest = TrimLeft(rest);
            if (IsContinuation(rest)) {
                // Moving fIndex keeps Run from reading the continued lines again. At the end of
                // the file it steps back, so that the error names the last line that exists.
                if (++fIndex >= fLines.size()) {
                    --fIndex;
                    Fail("the data goes on past the end of the file");
                }
                rest = fLines[fIndex];
                continue;
            }
            if (rest.empty()) {
                return bytes;
            }
            const auto byte = TakeHex(rest, 2);
            if (!byte) {
                Fail("the hex data is not valid");
            }
            bytes.push_back(static_cast<std::uint8_t>(*byte));
            rest = TrimLeft(rest);
            // After a byte come a comma, the end or a continuation; "01 02" is refused. A comma at
            // the very end is accepted.
            if (!rest.empty() && rest.front() == ',') {
                rest.remove_prefix(1);
            } else if (!rest.empty() && !IsContinuation(rest)) {
                Fail("the hex data is not valid");
            }
        }
    }
};

} // namespace

Hive Parse(std::string_view bytes, const std::string& fileName) {
    try {
        // Declared outside the branch because bytes, and through it the parser's lines, point into
        // this string until Run returns.
        std::string converted;
        // A regedit export is UTF-16LE or UTF-8; any other mark is left for the parser to refuse.
        const unicode::TMark mark = unicode::DetectMark(bytes.substr(0, 3));
        if (mark.Encoding == unicode::EEncoding::Utf16Le) {
            converted = FromUtf16File(bytes.substr(mark.Length));
            bytes = converted;
        } else if (mark.Encoding == unicode::EEncoding::Utf8Strict) {
            bytes.remove_prefix(mark.Length);
        }
        return TParser(bytes).Run();
    } catch (const ParseError& error) {
        throw ERegistryException("The settings file '" + fileName + "' cannot be read: line " +
                                 std::to_string(error.Line) + ": " + error.Reason);
    }
}

} // namespace platform::hive
