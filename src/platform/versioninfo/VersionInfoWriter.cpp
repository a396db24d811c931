/*
 * Builds the node tree of a version block and turns it into bytes. MakeVersionInfo puts the fixed
 * part in the root and hangs string tables and translations below it; WriteNode then serialises
 * the tree through the recursive PutNode. A node's length is known only after its children are
 * written, so it is patched in last.
 */
#include "platform/versioninfo/VersionInfoWriter.h"

#include <stdexcept>

namespace platform::versioninfo {

namespace {

void PutU16(Bytes& Out, std::uint32_t Value) {
    Out.push_back(static_cast<std::uint8_t>(Value & 0xFF));
    Out.push_back(static_cast<std::uint8_t>((Value >> 8) & 0xFF));
}

void PutU32(Bytes& Out, std::uint32_t Value) {
    PutU16(Out, Value & 0xFFFF);
    PutU16(Out, Value >> 16);
}

// Alignment is measured from the start of Out, which equals the block's start because WriteNode
// begins with an empty buffer.
void PadTo4(Bytes& Out) {
    while (Out.size() % 4 != 0) {
        Out.push_back(0);
    }
}

void PutNode(const Node& N, Bytes& Out) {
    const std::size_t begin = Out.size();
    // Rounded up to match the zero byte appended below to an odd text value: 5 bytes count as 3
    // units and take 6 bytes.
    const std::size_t valueLength = N.Text ? (N.Value.size() + 1) / 2 : N.Value.size();
    if (valueLength > 0xFFFF) {
        throw std::length_error("version node value too long: " + N.Key);
    }
    PutU16(Out, 0); // wLength, filled in below
    PutU16(Out, static_cast<std::uint32_t>(valueLength));
    PutU16(Out, N.Text ? 1 : 0);
    for (const char16_t unit : Utf8ToUtf16(N.Key)) {
        PutU16(Out, unit);
    }
    PutU16(Out, 0);
    PadTo4(Out);
    Out.insert(Out.end(), N.Value.begin(), N.Value.end());
    if (N.Text && N.Value.size() % 2 != 0) {
        Out.push_back(0);
    }
    for (const Node& child : N.Children) {
        // Padding goes in before a child, so it counts towards the parent's length but not towards
        // that of the preceding sibling.
        PadTo4(Out);
        PutNode(child, Out);
    }
    const std::size_t length = Out.size() - begin;
    if (length > 0xFFFF) {
        throw std::length_error("version node too long: " + N.Key);
    }
    // Addressed by index, as the appends above may have moved the buffer.
    Out[begin] = static_cast<std::uint8_t>(length & 0xFF);
    Out[begin + 1] = static_cast<std::uint8_t>(length >> 8);
}

} // namespace

bool ParseVersion(std::string_view Text, std::uint32_t& MS, std::uint32_t& LS) {
    std::uint32_t parts[4] = {0, 0, 0, 0};
    std::size_t index = 0, digits = 0;
    for (const char c : Text) {
        if (c == '.') {
            // An empty part fails, as in "1..2", and so does a fourth dot, before index could run
            // past the array.
            if (digits == 0 || ++index == 4) {
                return false;
            }
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            parts[index] = parts[index] * 10 + std::uint32_t(c - '0');
            // Checking after each digit prevents wrapping: a part is at most 65535 before the next
            // digit and so at most 655359 after it. The digit limit also refuses "000001".
            if (++digits > 5 || parts[index] > 0xFFFF) {
                return false;
            }
        } else {
            return false;
        }
    }
    // Catches empty text and a trailing dot.
    if (digits == 0) {
        return false;
    }
    MS = (parts[0] << 16) | parts[1];
    LS = (parts[2] << 16) | parts[3];
    return true;
}

Bytes MakeFixedFileInfo(const FixedFileInfo& Info) {
    Bytes out;
    PutU32(out, 0xFEEF04BD); // dwSignature
    PutU32(out, 0x00010000); // dwStrucVersion 1.0
    // The order is the structure's layout; with the two fields above it makes 13 fields, 52 bytes.
    for (const std::uint32_t v :
         {Info.FileVersionMS, Info.FileVersionLS, Info.ProductVersionMS, Info.ProductVersionLS,
          Info.FileFlagsMask, Info.FileFlags, Info.FileOS, Info.FileType, Info.FileSubtype,
          Info.FileDateMS, Info.FileDateLS}) {
        PutU32(out, v);
    }
    return out;
}

Node MakeStringNode(const std::string& Key, const std::string& Text) {
    Node n{Key, true, {}, {}};
    for (const char16_t unit : Utf8ToUtf16(Text)) {
        PutU16(n.Value, unit);
    }
    // The NUL belongs to the value and is counted in its length, so "1.0" takes 4 units.
    PutU16(n.Value, 0);
    return n;
}

Node MakeVersionInfo(const FixedFileInfo& Fixed, const std::vector<StringTable>& Tables,
                     const std::vector<Translation>& Translations) {
    Node root{"VS_VERSION_INFO", false, MakeFixedFileInfo(Fixed), {}};
    if (!Tables.empty()) {
        Node strings{"StringFileInfo", true, {}, {}};
        for (const StringTable& table : Tables) {
            Node t{table.Key, true, {}, {}};
            for (const auto& [name, value] : table.Values) {
                t.Children.push_back(MakeStringNode(name, value));
            }
            strings.Children.push_back(std::move(t));
        }
        root.Children.push_back(std::move(strings));
    }
    if (!Translations.empty()) {
        Node var{"Translation", false, {}, {}};
        for (const Translation& t : Translations) {
            PutU16(var.Value, t.Lang);
            PutU16(var.Value, t.CharSet);
        }
        root.Children.push_back(Node{"VarFileInfo", true, {}, {std::move(var)}});
    }
    return root;
}

Bytes WriteNode(const Node& Root) {
    Bytes out;
    PutNode(Root, out);
    return out;
}

} // namespace platform::versioninfo
