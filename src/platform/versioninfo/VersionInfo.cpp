/*
 * Supplies image bytes from memory or from a file, and walks the tree of length-prefixed nodes in
 * a version block. GetFileVersionInfo wraps the named file in a source and has BlockFromImage
 * extract the block; QueryValue then parses the root and descends one path part at a time through
 * FindChild. Both rest on ParseNode, whose offsets are used afterwards without further checks. A
 * value found this way points into the caller's block, so the block must outlive it.
 */
#include "platform/versioninfo/VersionInfo.h"

#include "platform/Fd.h"
#include "platform/FileOpen.h"
#include "platform/Unicode.h"
#include "platform/Utf8.h"
#include "platform/versioninfo/BlockLayout.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace platform::versioninfo {

bool MemorySource::Read(std::uint64_t Offset, void* Buffer, std::size_t Count) const {
    // Subtracting only once Offset is known to lie within the data keeps the test from wrapping,
    // as Offset + Count could for a huge Offset.
    if (Offset > fData.size() || Count > fData.size() - Offset) {
        return false;
    }
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (Count > 0) {
        std::memcpy(Buffer, fData.data() + Offset, Count);
    }
    return true;
}

namespace {

// Reads with pread, so a file that changes while it is read gives a failed read, not a signal
// as a mapping would.
class FileSource final : public ImageSource {
public:
    // Only a regular file is opened: a FIFO or device named as the executable is never touched.
    explicit FileSource(const std::string& FileName) {
        TReadableFile file;
        // When this fails the size stays 0, so the source looks like an empty image and a read of
        // even one byte is refused.
        if (OpenForReading(AT_FDCWD, FileName.c_str(), file) == 0 &&
            file.Kind == TFileKind::Regular) {
            fFd.Reset(file.Fd.Release());
            fSize = static_cast<std::uint64_t>(file.Info.st_size);
        }
    }

    std::uint64_t Size() const override { return fSize; }
    bool Read(std::uint64_t Offset, void* Buffer, std::size_t Count) const override {
        if (Offset > fSize || Count > fSize - Offset) {
            return false;
        }
        auto* out = static_cast<char*>(Buffer);
        // pread may deliver less than was asked for, so the loop goes on until Count is used up. A
        // result of 0 means the file now ends before the size noted at opening.
        while (Count > 0) {
            const ssize_t n = ::pread(fFd.Get(), out, Count, static_cast<off_t>(Offset));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            out += n;
            Offset += static_cast<std::uint64_t>(n);
            Count -= static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    platform::TFd fFd;
    std::uint64_t fSize = 0;
};

bool KeyEquals(std::span<const std::uint8_t> Block, const NodeLayout& Node,
               const std::u16string& Name) {
    // Key offsets count bytes, so a name of 11 units needs a key of 22 bytes.
    if (Node.KeyEnd - Node.KeyBegin != Name.size() * 2) {
        return false;
    }
    for (std::size_t i = 0; i < Name.size(); ++i) {
        if (unicode::UpperAscii(ReadU16(Block, Node.KeyBegin + 2 * i)) !=
            unicode::UpperAscii(Name[i])) {
            return false;
        }
    }
    return true;
}

bool FindChild(std::span<const std::uint8_t> Block, const NodeLayout& Parent,
               const std::u16string& Name, NodeLayout& Found) {
    std::size_t pos = Parent.ChildrenBegin;
    // Fewer than a header's bytes left over is trailing padding, not a child.
    while (pos < Parent.End && Parent.End - pos >= kHeaderSize) {
        NodeLayout child;
        // A broken child ends the whole search, since its length is what leads to the next
        // sibling.
        if (!ParseNode(Block, pos, Parent.End, child)) {
            return false;
        }
        if (KeyEquals(Block, child, Name)) {
            Found = child;
            return true;
        }
        // Siblings start on 4-byte boundaries: after a child ending at 50 the next is at 52. A
        // parsed child is at least a header long, so pos moves forward each time and the loop
        // ends.
        pos = Align4(child.End);
    }
    return false;
}

} // namespace

bool ParseNode(std::span<const std::uint8_t> Block, std::size_t Offset, std::size_t Limit,
               NodeLayout& Node) {
    Limit = std::min(Limit, Block.size());
    if (Offset > Limit || Limit - Offset < kHeaderSize) {
        return false;
    }
    const std::size_t length = ReadU16(Block, Offset);
    if (length < kHeaderSize || length > Limit - Offset) {
        return false;
    }
    Node.Begin = Offset;
    Node.End = Offset + length;
    Node.ValueLength = ReadU16(Block, Offset + 2);
    Node.Type = ReadU16(Block, Offset + 4);
    Node.KeyBegin = Offset + kHeaderSize;
    std::size_t k = Node.KeyBegin;
    while (k + 2 <= Node.End && ReadU16(Block, k) != 0) {
        k += 2;
    }
    if (k + 2 > Node.End) {
        return false; // the key runs past the node
    }
    Node.KeyEnd = k;
    // The value starts at the next 4-byte boundary after the key's NUL. In a root at offset 0 with
    // a 15-unit key, the NUL is at 36 and the value starts at 40. The minimum keeps a node that
    // ends right after its key from getting a start beyond its end.
    Node.ValueBegin = std::min(Align4(k + 2), Node.End);
    // Only type 1 counts in 16-bit units, so a ValueLength of 5 means 10 bytes there and 5 bytes
    // otherwise.
    std::size_t valueBytes = Node.Type == 1 ? std::size_t(Node.ValueLength) * 2 : Node.ValueLength;
    if (valueBytes > Node.End - Node.ValueBegin) {
        // Some resource compilers count a text value in bytes rather than in 16-bit units, so a
        // text value is cut to its node; binary data that does not fit is a broken node.
        if (Node.Type != 1) {
            return false;
        }
        valueBytes = Node.End - Node.ValueBegin;
    }
    Node.ValueEnd = Node.ValueBegin + valueBytes;
    Node.ChildrenBegin = std::min(Align4(Node.ValueEnd), Node.End);
    return true;
}

bool QueryValue(std::span<const std::uint8_t> Block, std::string_view SubBlock,
                std::span<const std::uint8_t>& Value) {
    NodeLayout node;
    if (!ParseNode(Block, 0, Block.size(), node)) {
        return false;
    }
    std::size_t pos = 0;
    while (pos < SubBlock.size()) {
        // Without a further separator find gives npos, which the minimum turns into the end of the
        // path. Empty parts are skipped below, so a lone separator or an empty path selects the
        // root.
        const std::size_t next = std::min(SubBlock.find('\\', pos), SubBlock.size());
        if (next > pos) {
            NodeLayout child;
            if (!FindChild(Block, node, Utf8ToUtf16(SubBlock.substr(pos, next - pos)), child)) {
                return false;
            }
            node = child;
        }
        pos = next + 1;
    }
    Value = Block.subspan(node.ValueBegin, node.ValueEnd - node.ValueBegin);
    return true;
}

std::uint32_t GetFileVersionInfoSize(const std::string& FileName) {
    Bytes block;
    // Extracts the whole block just to measure it. The 0 is unambiguous, because a block shorter
    // than a node header is never accepted.
    return GetFileVersionInfo(FileName, block) ? static_cast<std::uint32_t>(block.size()) : 0;
}

bool GetFileVersionInfo(const std::string& FileName, Bytes& Block) {
    return BlockFromImage(FileSource(FileName), Block);
}

std::string Utf16LeToUtf8(std::span<const std::uint8_t> Text) {
    return unicode::Utf16ToUtf8(unicode::Utf16LeUnits(Text.data(), Text.size(), true));
}

std::u16string Utf8ToUtf16(std::string_view Text) {
    std::u16string out;
    unicode::DecodeUtf8(Text, out, false);
    return out;
}

} // namespace platform::versioninfo
