// Small PE and ELF images built byte by byte from the published layouts, each carrying a given
// version block, for the reader's tests.
#pragma once

#include "platform/versioninfo/VersionInfoWriter.h"

#include <cstdint>
#include <string>

namespace testimages {

using platform::versioninfo::Bytes;

// Where the PE builder puts things, so that tests can break them on purpose.
struct PeOffsets {
    std::size_t LanguageEntryData; // data field of the language directory's entry
    std::size_t DataEntrySize;     // Size field of IMAGE_RESOURCE_DATA_ENTRY
    std::size_t SectionRawSize;    // SizeOfRawData of the resource section
    std::size_t Block;             // the version block itself
};

Bytes MakePe(const Bytes& Block, bool Plus, PeOffsets* Offsets = nullptr);

struct ElfOffsets {
    std::size_t SectionCount;   // e_shnum
    std::size_t VersionSection; // the .versioninfo section header
    std::size_t Block;
};

Bytes MakeElf(const Bytes& Block, bool Wide, bool BigEndian, ElfOffsets* Offsets = nullptr);

// A block as the build writes it: fixed version 1.5.0.0 unless told otherwise, one string table
// 040904E4 with CompanyName, one translation.
Bytes SampleBlock(std::uint32_t MS = 0x00010005, std::uint32_t LS = 0);

void Put16(Bytes& B, std::size_t At, std::uint16_t V);
void Put32(Bytes& B, std::size_t At, std::uint32_t V);

// Writes bytes to a file; false on failure.
bool WriteFile(const std::string& Path, const Bytes& Data);

} // namespace testimages
