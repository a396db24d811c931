#include "ImageBuilders.h"

#include <cstring>
#include <fstream>

namespace testimages {

namespace vi = platform::versioninfo;

void Put16(Bytes& B, std::size_t At, std::uint16_t V) {
    B.at(At) = std::uint8_t(V);
    B.at(At + 1) = std::uint8_t(V >> 8);
}

void Put32(Bytes& B, std::size_t At, std::uint32_t V) {
    Put16(B, At, std::uint16_t(V));
    Put16(B, At + 2, std::uint16_t(V >> 16));
}

namespace {

void Put64(Bytes& B, std::size_t At, std::uint64_t V) {
    Put32(B, At, std::uint32_t(V));
    Put32(B, At + 4, std::uint32_t(V >> 32));
}

void PutBig(Bytes& B, std::size_t At, std::uint64_t V, std::size_t Width) {
    for (std::size_t i = 0; i < Width; ++i) {
        B.at(At + i) = std::uint8_t(V >> (8 * (Width - 1 - i)));
    }
}

std::size_t Align(std::size_t V, std::size_t To) {
    return (V + To - 1) / To * To;
}

} // namespace

Bytes MakePe(const Bytes& Block, bool Plus, PeOffsets* Offsets) {
    constexpr std::size_t ntAt = 0x40, fileHeaderAt = ntAt + 4, optAt = fileHeaderAt + 20;
    const std::size_t optSize = Plus ? 112 + 16 * 8 : 96 + 16 * 8;
    const std::size_t sectionAt = optAt + optSize;
    constexpr std::size_t rawAt = 0x200;  // PointerToRawData of .rsrc
    constexpr std::uint32_t rva = 0x1000; // VirtualAddress of .rsrc
    constexpr std::size_t blockInRes = 0x58;
    const std::size_t resSize = blockInRes + Block.size();
    const std::size_t rawSize = Align(resSize, 0x200);
    Bytes b(rawAt + rawSize, 0);

    // IMAGE_DOS_HEADER: e_magic "MZ"; e_lfanew (0x3C) points at the NT headers.
    b[0] = 'M', b[1] = 'Z';
    Put32(b, 0x3C, ntAt);
    // NT signature "PE\0\0".
    std::memcpy(&b[ntAt], "PE\0\0", 4);
    // IMAGE_FILE_HEADER: Machine, NumberOfSections, TimeDateStamp, PointerToSymbolTable,
    // NumberOfSymbols, SizeOfOptionalHeader, Characteristics.
    Put16(b, fileHeaderAt + 0, Plus ? 0x8664 : 0x014C);
    Put16(b, fileHeaderAt + 2, 1);
    Put16(b, fileHeaderAt + 16, std::uint16_t(optSize));
    Put16(b, fileHeaderAt + 18, Plus ? 0x0022 : 0x0102);
    // IMAGE_OPTIONAL_HEADER32 / 64: Magic, then SectionAlignment (32), FileAlignment (36),
    // SizeOfImage (56), SizeOfHeaders (60), Subsystem (68); NumberOfRvaAndSizes and the data
    // directories sit at 92/96 in PE32 and at 108/112 in PE32+ (8-byte stack and heap sizes).
    Put16(b, optAt + 0, Plus ? 0x20B : 0x10B);
    Put32(b, optAt + 32, 0x1000);
    Put32(b, optAt + 36, 0x200);
    Put32(b, optAt + 56, std::uint32_t(rva + Align(resSize, 0x1000)));
    Put32(b, optAt + 60, rawAt);
    Put16(b, optAt + 68, 2); // IMAGE_SUBSYSTEM_WINDOWS_GUI
    const std::size_t countAt = optAt + (Plus ? 108 : 92), dirAt = countAt + 4;
    Put32(b, countAt, 16);
    // DataDirectory[2], IMAGE_DIRECTORY_ENTRY_RESOURCE: VirtualAddress, Size.
    Put32(b, dirAt + std::size_t{2} * 8, rva);
    Put32(b, dirAt + std::size_t{2} * 8 + 4, std::uint32_t(resSize));
    // IMAGE_SECTION_HEADER ".rsrc": Name[8], VirtualSize, VirtualAddress, SizeOfRawData,
    // PointerToRawData, relocation and line-number fields, Characteristics.
    std::memcpy(&b[sectionAt], ".rsrc\0\0\0", 8);
    Put32(b, sectionAt + 8, std::uint32_t(resSize));
    Put32(b, sectionAt + 12, rva);
    Put32(b, sectionAt + 16, std::uint32_t(rawSize));
    Put32(b, sectionAt + 20, rawAt);
    Put32(b, sectionAt + 36, 0x40000040); // initialised data, readable

    // The resource tree, offsets relative to its start: IMAGE_RESOURCE_DIRECTORY
    // (Characteristics, TimeDateStamp, MajorVersion, MinorVersion, NumberOfNamedEntries,
    // NumberOfIdEntries) followed by its entries (Name or ID, OffsetToData; the high bit marks
    // a subdirectory). Type RT_VERSION (16) -> name ID 1 -> language 0x0409 -> data entry.
    auto directory = [&](std::size_t at, std::uint32_t id, std::uint32_t data) {
        Put16(b, rawAt + at + 14, 1);
        Put32(b, rawAt + at + 16, id);
        Put32(b, rawAt + at + 20, data);
    };
    directory(0x00, 16, 0x80000000u | 0x18);
    directory(0x18, 1, 0x80000000u | 0x30);
    directory(0x30, 0x0409, 0x48);
    // IMAGE_RESOURCE_DATA_ENTRY: OffsetToData (an RVA, not a resource offset), Size, CodePage,
    // Reserved.
    Put32(b, rawAt + 0x48, std::uint32_t(rva + blockInRes));
    Put32(b, rawAt + 0x4C, std::uint32_t(Block.size()));
    std::memcpy(&b[rawAt + blockInRes], Block.data(), Block.size());
    if (Offsets) {
        *Offsets = {rawAt + 0x30 + 20, rawAt + 0x4C, sectionAt + 16, rawAt + blockInRes};
    }
    return b;
}

Bytes MakeElf(const Bytes& Block, bool Wide, bool BigEndian, ElfOffsets* Offsets) {
    const std::size_t w = Wide ? 8 : 4, ehSize = Wide ? 64 : 52, shSize = Wide ? 64 : 40;
    const char names[] = "\0.shstrtab\0.versioninfo"; // offsets 1 and 11
    const std::size_t namesAt = ehSize, blockAt = Align(namesAt + sizeof names, 8);
    const std::size_t tableAt = Align(blockAt + Block.size(), 8);
    Bytes b(tableAt + 3 * shSize, 0);
    auto put = [&](std::size_t at, std::uint64_t v, std::size_t width) {
        if (BigEndian) {
            PutBig(b, at, v, width);
        } else if (width == 2) {
            Put16(b, at, std::uint16_t(v));
        } else if (width == 4) {
            Put32(b, at, std::uint32_t(v));
        } else {
            Put64(b, at, v);
        }
    };
    // e_ident: magic, EI_CLASS (1 = 32-bit, 2 = 64-bit), EI_DATA (1 = LSB, 2 = MSB),
    // EI_VERSION.
    b[0] = 0x7F, b[1] = 'E', b[2] = 'L', b[3] = 'F';
    b[4] = Wide ? 2 : 1;
    b[5] = BigEndian ? 2 : 1;
    b[6] = 1;
    // e_type (ET_EXEC), e_machine, e_version; e_entry, e_phoff, e_shoff are w bytes wide;
    // then e_flags, e_ehsize, e_phentsize, e_phnum, e_shentsize, e_shnum, e_shstrndx.
    put(16, 2, 2);
    put(18, Wide ? 62 : 3, 2);
    put(20, 1, 4);
    const std::size_t shoffAt = 24 + 2 * w, tail = shoffAt + w + 4;
    put(shoffAt, tableAt, w);
    put(tail, ehSize, 2);
    put(tail + 6, shSize, 2);
    put(tail + 8, 3, 2);
    put(tail + 10, 1, 2);
    std::memcpy(&b[namesAt], names, sizeof names);
    std::memcpy(&b[blockAt], Block.data(), Block.size());
    // Section headers: [0] null, [1] .shstrtab, [2] .versioninfo. Fields: sh_name, sh_type,
    // then sh_flags, sh_addr, sh_offset, sh_size (w bytes each), sh_link, sh_info,
    // sh_addralign, sh_entsize.
    auto section = [&](std::size_t index, std::uint32_t name, std::uint32_t type,
                       std::uint64_t flags, std::size_t offset, std::size_t size) {
        const std::size_t at = tableAt + index * shSize;
        put(at, name, 4);
        put(at + 4, type, 4);
        put(at + 8, flags, w);
        put(at + 8 + 2 * w, offset, w);
        put(at + 8 + 3 * w, size, w);
        put(at + 8 + 4 * w + 8, 1, w);
    };
    section(1, 1, 3 /* SHT_STRTAB */, 0, namesAt, sizeof names);
    section(2, 11, 1 /* SHT_PROGBITS */, 2 /* SHF_ALLOC */, blockAt, Block.size());
    if (Offsets) {
        *Offsets = {tail + 8, tableAt + 2 * shSize, blockAt};
    }
    return b;
}

Bytes SampleBlock(std::uint32_t MS, std::uint32_t LS) {
    vi::FixedFileInfo fixed;
    fixed.FileVersionMS = MS;
    fixed.FileVersionLS = LS;
    return vi::WriteNode(vi::MakeVersionInfo(
        fixed, {{"040904E4", {{"CompanyName", "Tarnwick Technologies"}}}}, {{0x0409, 0x04E4}}));
}

bool WriteFile(const std::string& Path, const Bytes& Data) {
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(Data.data()), std::streamsize(Data.size()));
    return bool(out);
}

} // namespace testimages
