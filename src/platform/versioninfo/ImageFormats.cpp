// Finding the version block in PE and ELF images.
#include "platform/versioninfo/BlockLayout.h"
#include "platform/versioninfo/VersionInfo.h"

#include <array>
#include <cstring>

namespace platform::versioninfo {

namespace {

template <std::size_t N> using Buf = std::array<std::uint8_t, N>;

std::uint64_t Get(const std::uint8_t* p, std::size_t width, bool bigEndian) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const std::size_t shift = bigEndian ? (width - 1 - i) * 8 : i * 8;
        v |= std::uint64_t(p[i]) << shift;
    }
    return v;
}
std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(Get(p, 2, false));
}
std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(Get(p, 4, false));
}

// The block starts at Offset and may be followed by padding up to Available bytes; it is cut to
// the length its root node declares, and the root must parse.
bool ReadBlockAt(const ImageSource& Image, std::uint64_t Offset, std::uint64_t Available,
                 Bytes& Block) {
    // The whole extent the image claims must exist, not only the part the root declares.
    Buf<2> head;
    if (Available < kHeaderSize || Offset > Image.Size() || Available > Image.Size() - Offset ||
        !Image.Read(Offset, head.data(), head.size())) {
        return false;
    }
    const std::uint16_t length = Le16(head.data());
    if (length < kHeaderSize || length > Available) {
        return false;
    }
    Bytes block(length);
    if (!Image.Read(Offset, block.data(), block.size())) {
        return false;
    }
    NodeLayout root;
    if (!ParseNode(block, 0, block.size(), root)) {
        return false;
    }
    Block = std::move(block);
    return true;
}

// --- PE: the RT_VERSION resource --------------------------------------------------------------

constexpr std::uint32_t kRtVersion = 16;
constexpr std::uint32_t kHighBit = 0x80000000u;

struct PeImage {
    const ImageSource& Image;
    std::uint64_t SectionTable = 0;
    std::uint16_t SectionCount = 0;
    std::uint64_t ResourceOffset = 0; // file offset of the resource directory
    std::uint32_t ResourceSize = 0;

    // The file offset of Size bytes at the relative virtual address Rva, all inside one
    // section's raw data.
    bool RvaToOffset(std::uint32_t Rva, std::uint32_t Size, std::uint64_t& Offset) const {
        for (std::uint32_t i = 0; i < SectionCount; ++i) {
            // IMAGE_SECTION_HEADER: Name[8], VirtualSize, VirtualAddress, SizeOfRawData,
            // PointerToRawData, then relocation and line-number fields (40 bytes).
            Buf<40> sh;
            if (!Image.Read(SectionTable + 40ull * i, sh.data(), sh.size())) {
                return false;
            }
            const std::uint64_t va = Le32(&sh[12]), rawSize = Le32(&sh[16]);
            const std::uint64_t rawPtr = Le32(&sh[20]);
            if (Rva >= va && std::uint64_t(Rva) + Size <= va + rawSize) {
                Offset = rawPtr + (Rva - va);
                return true;
            }
        }
        return false;
    }

    // One resource directory (IMAGE_RESOURCE_DIRECTORY: Characteristics, TimeDateStamp,
    // MajorVersion, MinorVersion, NumberOfNamedEntries, NumberOfIdEntries; 16 bytes) and its
    // entries (name or ID, then data offset with the high bit set for a subdirectory; 8 bytes
    // each). Gives the data field of the entry with ID Id, or of the first entry when Id is 0.
    bool FindEntry(std::uint32_t DirOffset, std::uint32_t Id, std::uint32_t& Data) const {
        Buf<16> dir;
        if (std::uint64_t(DirOffset) + 16 > ResourceSize ||
            !Image.Read(ResourceOffset + DirOffset, dir.data(), dir.size())) {
            return false;
        }
        const std::uint32_t count = std::uint32_t(Le16(&dir[12])) + Le16(&dir[14]);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t at = std::uint64_t(DirOffset) + 16 + 8ull * i;
            Buf<8> entry;
            if (at + 8 > ResourceSize || !Image.Read(ResourceOffset + at, entry.data(), 8)) {
                return false;
            }
            const std::uint32_t name = Le32(&entry[0]);
            if (Id == 0 || name == Id) {
                Data = Le32(&entry[4]);
                return true;
            }
        }
        return false;
    }

    // Type, then name, then language: always exactly three levels, so a directory entry that
    // points back at an ancestor fails at the level where a leaf is due instead of looping.
    bool VersionResource(Bytes& Block) const {
        std::uint32_t names = 0, languages = 0, leaf = 0;
        if (!FindEntry(0, kRtVersion, names) || !(names & kHighBit)) {
            return false;
        }
        if (!FindEntry(names & ~kHighBit, 0, languages) || !(languages & kHighBit)) {
            return false;
        }
        if (!FindEntry(languages & ~kHighBit, 0, leaf) || (leaf & kHighBit)) {
            return false;
        }
        // IMAGE_RESOURCE_DATA_ENTRY: OffsetToData (an RVA), Size, CodePage, Reserved.
        Buf<16> data;
        if (std::uint64_t(leaf) + 16 > ResourceSize ||
            !Image.Read(ResourceOffset + leaf, data.data(), data.size())) {
            return false;
        }
        const std::uint32_t rva = Le32(&data[0]), size = Le32(&data[4]);
        std::uint64_t offset = 0;
        return RvaToOffset(rva, size, offset) && ReadBlockAt(Image, offset, size, Block);
    }
};

bool BlockFromPe(const ImageSource& Image, Bytes& Block) {
    // IMAGE_DOS_HEADER: "MZ", ..., e_lfanew at 0x3C.
    Buf<64> dos;
    if (!Image.Read(0, dos.data(), dos.size()) || dos[0] != 'M' || dos[1] != 'Z') {
        return false;
    }
    const std::uint64_t nt = Le32(&dos[0x3C]);
    // "PE\0\0", then IMAGE_FILE_HEADER: Machine, NumberOfSections, TimeDateStamp,
    // PointerToSymbolTable, NumberOfSymbols, SizeOfOptionalHeader, Characteristics.
    Buf<24> fh;
    if (!Image.Read(nt, fh.data(), fh.size()) || std::memcmp(fh.data(), "PE\0\0", 4) != 0) {
        return false;
    }
    PeImage pe{Image};
    pe.SectionCount = Le16(&fh[6]);
    const std::uint16_t optSize = Le16(&fh[20]);
    const std::uint64_t opt = nt + 24;
    pe.SectionTable = opt + optSize;
    Buf<2> magic;
    if (!Image.Read(opt, magic.data(), magic.size())) {
        return false;
    }
    // The optional header's NumberOfRvaAndSizes and the data directories that follow it sit at
    // different offsets in PE32 (0x10B) and PE32+ (0x20B).
    std::uint64_t countAt = 0;
    if (Le16(magic.data()) == 0x10B) {
        countAt = 92;
    } else if (Le16(magic.data()) == 0x20B) {
        countAt = 108;
    } else {
        return false;
    }
    // The resource directory is data directory 2 (VirtualAddress, Size).
    const std::uint64_t resourceDir = countAt + 4 + std::uint64_t{2} * 8;
    Buf<4> count;
    Buf<8> dir;
    if (optSize < resourceDir + 8 || !Image.Read(opt + countAt, count.data(), count.size()) ||
        Le32(count.data()) < 3 || !Image.Read(opt + resourceDir, dir.data(), dir.size())) {
        return false;
    }
    const std::uint32_t rva = Le32(&dir[0]);
    pe.ResourceSize = Le32(&dir[4]);
    return rva != 0 && pe.RvaToOffset(rva, pe.ResourceSize, pe.ResourceOffset) &&
           pe.VersionResource(Block);
}

// --- ELF: the section named ".versioninfo" ----------------------------------------------------

constexpr char kSectionName[] = ".versioninfo";
constexpr std::uint32_t kShtNobits = 8;

struct ElfImage {
    const ImageSource& Image;
    bool Wide = false, BigEndian = false;
    std::uint64_t SectionTable = 0, EntrySize = 0;

    std::uint64_t Field(const std::uint8_t* p, std::size_t width) const {
        return Get(p, width, BigEndian);
    }

    struct Section {
        std::uint32_t Name = 0, Type = 0, Link = 0;
        std::uint64_t Offset = 0, Size = 0;
    };

    // Elf32_Shdr: sh_name, sh_type, sh_flags, sh_addr, sh_offset, sh_size, sh_link, ... (all
    // 4 bytes); Elf64_Shdr widens sh_flags, sh_addr, sh_offset and sh_size to 8 bytes.
    bool ReadSection(std::uint64_t Index, Section& S) const {
        Buf<64> sh;
        const std::size_t size = Wide ? 64 : 40;
        if (!Image.Read(SectionTable + Index * EntrySize, sh.data(), size)) {
            return false;
        }
        const std::size_t w = Wide ? 8 : 4;
        S.Name = std::uint32_t(Field(&sh[0], 4));
        S.Type = std::uint32_t(Field(&sh[4], 4));
        S.Offset = Field(&sh[8 + 2 * w], w);
        S.Size = Field(&sh[8 + 3 * w], w);
        S.Link = std::uint32_t(Field(&sh[8 + 4 * w], 4));
        return true;
    }
};

bool BlockFromElf(const ImageSource& Image, Bytes& Block) {
    // Elf32_Ehdr / Elf64_Ehdr: e_ident[16] (magic, class, data), e_type, e_machine, e_version,
    // e_entry, e_phoff, e_shoff, e_flags, e_ehsize, e_phentsize, e_phnum, e_shentsize, e_shnum,
    // e_shstrndx.
    Buf<64> eh;
    constexpr std::uint8_t kMagic[4] = {0x7F, 'E', 'L', 'F'};
    if (!Image.Read(0, eh.data(), 16) || std::memcmp(eh.data(), kMagic, 4) != 0) {
        return false;
    }
    ElfImage elf{Image};
    if ((eh[4] != 1 && eh[4] != 2) || (eh[5] != 1 && eh[5] != 2)) {
        return false;
    }
    elf.Wide = eh[4] == 2;
    elf.BigEndian = eh[5] == 2;
    const std::size_t w = elf.Wide ? 8 : 4;
    if (!Image.Read(0, eh.data(), elf.Wide ? 64 : 52)) {
        return false;
    }
    const std::size_t shoffAt = 24 + 2 * w, tail = shoffAt + w + 4 + std::size_t{2} * 3;
    elf.SectionTable = elf.Field(&eh[shoffAt], w);
    elf.EntrySize = elf.Field(&eh[tail], 2);
    std::uint64_t count = elf.Field(&eh[tail + 2], 2);
    std::uint64_t names = elf.Field(&eh[tail + 4], 2);
    if (elf.SectionTable == 0 || elf.EntrySize < (elf.Wide ? 64u : 40u)) {
        return false;
    }
    // Very many sections: the real count and string-table index live in section 0.
    ElfImage::Section first;
    if (!elf.ReadSection(0, first)) {
        return false;
    }
    if (count == 0) {
        count = first.Size;
    }
    if (names == 0xFFFF) {
        names = first.Link;
    }
    const std::uint64_t room =
        Image.Size() > elf.SectionTable ? Image.Size() - elf.SectionTable : 0;
    ElfImage::Section strings;
    if (count > room / elf.EntrySize || names >= count || !elf.ReadSection(names, strings) ||
        strings.Type == kShtNobits) {
        return false;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        ElfImage::Section s;
        char name[sizeof kSectionName];
        if (!elf.ReadSection(i, s)) {
            return false;
        }
        if (s.Name > strings.Size || strings.Size - s.Name < sizeof name ||
            !Image.Read(strings.Offset + s.Name, name, sizeof name) ||
            std::memcmp(name, kSectionName, sizeof name) != 0) {
            continue;
        }
        return s.Type != kShtNobits && ReadBlockAt(Image, s.Offset, s.Size, Block);
    }
    return false;
}

} // namespace

bool BlockFromImage(const ImageSource& Image, Bytes& Block) {
    Block.clear();
    return BlockFromPe(Image, Block) || BlockFromElf(Image, Block);
}

bool BlockFromImage(std::span<const std::uint8_t> Image, Bytes& Block) {
    return BlockFromImage(MemorySource(Image), Block);
}

} // namespace platform::versioninfo
