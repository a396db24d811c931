/*
 * Checks that a version block survives being written, wrapped in a PE or ELF image and read back,
 * and that damaged images or blocks yield empty results. The sample block goes through an image
 * builder, comes out through BlockFromImage in memory or GetFileVersionInfo from disk, and is then
 * queried by path. Two small helpers turn query results into text, so that a missing value
 * compares as a plain string. The broken cases patch fields at offsets reported by the builders or
 * found by searching for a node's key. The last tests read real executables stamped by the build.
 */
#include "platform/versioninfo/VersionInfo.h"
#include "ImageBuilders.h"
#include "platform/versioninfo/VersionInfoWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace vi = platform::versioninfo;
using testimages::Bytes;

namespace {

std::string QueryText(const Bytes& Block, const std::string& Path) {
    std::span<const std::uint8_t> value;
    // The marker keeps an absent value apart from one that is present but empty.
    return vi::QueryValue(Block, Path, value) ? vi::Utf16LeToUtf8(value) : "<missing>";
}

// The fixed part's file version as "MS.LS" in hex, or "<missing>".
std::string FixedVersion(const Bytes& Block) {
    std::span<const std::uint8_t> v;
    // The path "\" names the root, whose value is the fixed part: thirteen 32-bit fields, 52
    // bytes. The size check must come before the reads below, since indexing a span past its end
    // is undefined.
    if (!vi::QueryValue(Block, "\\", v) || v.size() < 52) {
        return "<missing>";
    }
    // Reads little-endian, so bytes BD 04 EF FE give FEEF04BD. The top byte is widened to unsigned
    // before the shift, because a byte promotes to int and 0xFE shifted by 24 would reach the sign
    // bit.
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(v[at]) | v[at + 1] << 8 | v[at + 2] << 16 |
               std::uint32_t(v[at + 3]) << 24;
    };
    char text[32];
    // Offsets 0, 8 and 12 are the signature, FileVersionMS and FileVersionLS; the structure
    // version at 4 is left out. Three groups of eight digits and two spaces take 26 characters,
    // which fits the buffer with its terminator.
    std::snprintf(text, sizeof text, "%08X %08X %08X", u32(0), u32(8), u32(12));
    return text;
}

// The offset of the node whose key is Key (the header sits 6 bytes before the key).
std::size_t NodeAt(const Bytes& Block, const std::string& Key) {
    // Keys are stored as UTF-16LE, so each character is followed by a zero byte. This widening
    // holds for ASCII keys. The first match wins, and the pattern has no terminator, so a key that
    // begins a longer, earlier one would find that one instead.
    Bytes pattern;
    for (const char c : Key) {
        pattern.push_back(std::uint8_t(c)), pattern.push_back(0);
    }
    const auto it = std::search(Block.begin(), Block.end(), pattern.begin(), pattern.end());
    // A fatal assertion cannot be used in a function that returns a value, so a missing key is
    // recorded as a failure and the function still returns.
    EXPECT_NE(it, Block.end()) << Key;
    return std::size_t(it - Block.begin()) - 6;
}

TEST(VersionBlock, WrittenValuesReadBack) {
    vi::FixedFileInfo fixed;
    // Each part fills 16 bits, first part high: 65535.0 becomes FFFF0000 and 65535.7 becomes
    // FFFF0007, which also tries the largest value a part can hold.
    ASSERT_TRUE(vi::ParseVersion("65535.0.65535.7", fixed.FileVersionMS, fixed.FileVersionLS));
    // The comment text mixes accented letters with a character beyond 16 bits, so the round trip
    // also has to join a surrogate pair.
    const Bytes block = vi::WriteNode(vi::MakeVersionInfo(
        fixed,
        {{"040904E4",
          {{"CompanyName", "Tarnwick Technologies"}, {"Comments", "\u00DCn\u00EF \U0001F50D"}}}},
        {{0x0409, 0x04E4}}));
    EXPECT_EQ(FixedVersion(block), "FEEF04BD FFFF0000 FFFF0007");
    EXPECT_EQ(QueryText(block, "\\StringFileInfo\\040904E4\\CompanyName"), "Tarnwick Technologies");
    // The leading backslash may be left out and case does not matter, neither in the table's key
    // nor in the value's name.
    EXPECT_EQ(QueryText(block, "StringFileInfo\\040904e4\\COMPANYNAME"), "Tarnwick Technologies");
    EXPECT_EQ(QueryText(block, "\\StringFileInfo\\040904E4\\Comments"), "\u00DCn\u00EF \U0001F50D");
    // First a name absent from a table that exists, then a name that exists under an absent table.
    EXPECT_EQ(QueryText(block, "\\StringFileInfo\\040904E4\\ProductName"), "<missing>");
    EXPECT_EQ(QueryText(block, "\\StringFileInfo\\04090000\\CompanyName"), "<missing>");
    std::span<const std::uint8_t> table;
    ASSERT_TRUE(vi::QueryValue(block, "\\VarFileInfo\\Translation", table));
    // A translation is a language and a code page, 16 bits each, low byte first: 0x0409 is 09 04
    // and 0x04E4 is E4 04.
    EXPECT_EQ(Bytes(table.begin(), table.end()), (Bytes{0x09, 0x04, 0xE4, 0x04}));
}

// Some resource compilers count a text value in bytes: the value is cut to its node, not lost.
TEST(VersionBlock, TextValueCountedInBytesIsCutToItsNode) {
    Bytes block = testimages::SampleBlock();
    const std::size_t node = NodeAt(block, "CompanyName");
    // Offset 2 in a node is the value length, which for text counts 16-bit units. The name has 21
    // characters and a terminator, 22 units; writing 44 claims 88 bytes where the node holds 44.
    testimages::Put16(block, node + 2, 2 * 22);
    EXPECT_EQ(QueryText(block, "\\StringFileInfo\\040904E4\\CompanyName"), "Tarnwick Technologies");
}

TEST(VersionBlock, ParseVersionRejectsWhatIsNotAVersion) {
    std::uint32_t ms = 0, ls = 0;
    // Parts left out count as zero, so "1.5" means 1.5.0.0.
    EXPECT_TRUE(vi::ParseVersion("1.5", ms, ls));
    EXPECT_EQ(ms, 0x00010005u);
    EXPECT_EQ(ls, 0u);
    // In turn: no parts, an empty part, too many parts, a part over 16 bits, a non-digit and a
    // trailing dot.
    for (const char* bad : {"", "1..2", "1.2.3.4.5", "65536", "1.x", "1."}) {
        EXPECT_FALSE(vi::ParseVersion(bad, ms, ls)) << bad;
    }
}

struct ImageCase {
    // Becomes part of the test's name and of the temporary file's name, so it must be unique and
    // hold just letters, digits or underscores.
    const char* Name;
    std::function<Bytes(const Bytes&)> Make;
};

class ImageFormats : public testing::TestWithParam<ImageCase> {};

TEST_P(ImageFormats, BlockIsFoundInMemoryAndOnDisk) {
    const Bytes block = testimages::SampleBlock();
    const Bytes image = GetParam().Make(block);
    Bytes found;
    ASSERT_TRUE(vi::BlockFromImage(image, found));
    // Equality also proves that the padding which rounds up the PE section is not taken as part of
    // the block.
    EXPECT_EQ(found, block);
    EXPECT_EQ(FixedVersion(found), "FEEF04BD 00010005 00000000");

    // The case name and process id keep tests running side by side from sharing a file.
    const auto path = std::filesystem::path(testing::TempDir()) /
                      (std::string("image-") + GetParam().Name + "-" + std::to_string(getpid()));
    ASSERT_TRUE(testimages::WriteFile(path, image));
    EXPECT_EQ(vi::GetFileVersionInfoSize(path), block.size());
    ASSERT_TRUE(vi::GetFileVersionInfo(path, found));
    EXPECT_EQ(found, block);
    std::filesystem::remove(path);
}

// Two ELF cases cover both widths and both byte orders. The block is copied in unchanged, so it
// stays little-endian even within the big-endian image.
INSTANTIATE_TEST_SUITE_P(
    Formats, ImageFormats,
    testing::Values(
        ImageCase{"Pe32Plus", [](const Bytes& b) { return testimages::MakePe(b, true); }},
        ImageCase{"Pe32", [](const Bytes& b) { return testimages::MakePe(b, false); }},
        ImageCase{"Elf64Lsb", [](const Bytes& b) { return testimages::MakeElf(b, true, false); }},
        ImageCase{"Elf32Msb", [](const Bytes& b) { return testimages::MakeElf(b, false, true); }}),
    [](const auto& info) { return std::string(info.param.Name); });

// The parameterised tests above run under the prefix "Formats/", so this plain test can share
// their suite name.
TEST(ImageFormats, NoBlockInOtherFiles) {
    Bytes found;
    EXPECT_FALSE(vi::BlockFromImage(Bytes{}, found));
    EXPECT_FALSE(vi::BlockFromImage(Bytes(4096, 0), found));
    EXPECT_FALSE(vi::BlockFromImage(testimages::SampleBlock(), found)); // a bare block is no image
    EXPECT_EQ(vi::GetFileVersionInfoSize("/nonexistent/quindle"), 0u);
    EXPECT_EQ(vi::GetFileVersionInfoSize("/dev/null"), 0u);
    // A FIFO is passed over without waiting for a writer.
    const auto fifo =
        std::filesystem::path(testing::TempDir()) / ("fifo-" + std::to_string(getpid()));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(vi::GetFileVersionInfoSize(fifo), 0u);
    std::filesystem::remove(fifo);
}

// Broken images and blocks: nothing is read outside the data, and the broken part gives nothing.
struct HostileCase {
    const char* Name;
    std::function<Bytes()> Make;
    // Must also be false where no block is expected to be found at all.
    bool FixedPartSurvives; // the break lies below the root, so "\" still answers
    // Overridden when the damage lies elsewhere and this string can still be read.
    const char* BrokenPath = "\\StringFileInfo\\040904E4\\CompanyName";
};

// The member pointer picks which recorded offset to patch, so one helper serves each single-field
// break. The offset is known once MakePe has filled the struct.
Bytes PePatched32(std::size_t testimages::PeOffsets::*Field, std::uint32_t Value) {
    testimages::PeOffsets at{};
    Bytes image = testimages::MakePe(testimages::SampleBlock(), true, &at);
    testimages::Put32(image, at.*Field, Value);
    return image;
}

// A PE whose block has the 16-bit field at the node with Key (plus Delta) set to Value.
Bytes BlockPatched(const std::string& Key, std::size_t Delta, std::uint16_t Value) {
    // The block is damaged before it is wrapped, so the image around it stays well formed and the
    // fault is met while reading the block. Delta 0 is the node's length, 2 its value length.
    Bytes block = testimages::SampleBlock();
    testimages::Put16(block, NodeAt(block, Key) + Delta, Value);
    return testimages::MakePe(block, true);
}

// The image is 64-bit and little-endian, which is what lets the changes use Put16 and Put32 and
// fixed field offsets.
Bytes ElfWith(const std::function<void(Bytes&, const testimages::ElfOffsets&)>& Change) {
    testimages::ElfOffsets at{};
    Bytes image = testimages::MakeElf(testimages::SampleBlock(), true, false, &at);
    Change(image, at);
    return image;
}

class Hostile : public testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, GivesEmptyResults) {
    const Bytes image = GetParam().Make();
    Bytes block;
    // Either outcome is accepted: the reader may refuse the image, or return a block in which the
    // broken path finds nothing. Refusal is wrong if the fixed part was meant to survive.
    if (vi::BlockFromImage(image, block)) {
        EXPECT_LE(block.size(), image.size());
        std::span<const std::uint8_t> value;
        EXPECT_FALSE(vi::QueryValue(block, GetParam().BrokenPath, value));
        EXPECT_EQ(FixedVersion(block) != "<missing>", GetParam().FixedPartSurvives);
    } else {
        EXPECT_FALSE(GetParam().FixedPartSurvives);
    }
}

// Raw size 0x20 ends inside the second directory, which spans 0x18 to 0x30. Language data
// 0x80000000 has the subdirectory bit set with offset 0, leading back to the root. A child of
// length zero would stall a walk that advances by length. Length 6 + 3 leaves a header and one and
// a half characters of key.
INSTANTIATE_TEST_SUITE_P(
    Cases, Hostile,
    testing::Values(
        HostileCase{"DataEntryPastEndOfSection",
                    [] { return PePatched32(&testimages::PeOffsets::DataEntrySize, 0x10000); },
                    false},
        HostileCase{"SectionRawDataTooShort",
                    [] { return PePatched32(&testimages::PeOffsets::SectionRawSize, 0x20); },
                    false},
        HostileCase{
            "LanguageEntryLoopsToRoot",
            [] { return PePatched32(&testimages::PeOffsets::LanguageEntryData, 0x80000000u); },
            false},
        HostileCase{"PeCutInsideBlock",
                    [] {
                        testimages::PeOffsets at{};
                        Bytes image = testimages::MakePe(testimages::SampleBlock(), true, &at);
                        // The root's header and key take 38 bytes, padded to 40, so the file ends
                        // just where the fixed part would begin, while the section header still
                        // claims the full size.
                        image.resize(at.Block + 40);
                        return image;
                    },
                    false},
        HostileCase{"RootLongerThanResource",
                    [] { return BlockPatched("VS_VERSION_INFO", 0, 0xFFF0); }, false},
        HostileCase{"ChildLongerThanParent",
                    [] { return BlockPatched("StringFileInfo", 0, 0x7FFF); }, true},
        HostileCase{"ZeroLengthChild", [] { return BlockPatched("StringFileInfo", 0, 0); }, true},
        HostileCase{"OddLengthCutsKey", [] { return BlockPatched("040904E4", 0, 6 + 3); }, true},
        HostileCase{"BinaryValueLongerThanNode",
                    [] { return BlockPatched("Translation", 2, 0x100); }, true,
                    "\\VarFileInfo\\Translation"},
        HostileCase{"ElfSectionPastEnd",
                    [] {
                        return ElfWith([](Bytes& b, const testimages::ElfOffsets& at) {
                            // In a 64-bit section header, offset 32 is sh_size; its upper half is
                            // already zero, so the section claims 16777215 bytes.
                            testimages::Put32(b, at.VersionSection + 32, 0xFFFFFF);
                        });
                    },
                    false},
        HostileCase{"ElfSectionCountPastEnd",
                    [] {
                        return ElfWith([](Bytes& b, const testimages::ElfOffsets& at) {
                            // 65535 headers of 64 bytes would need about 4 MB, while the image
                            // holds three.
                            testimages::Put16(b, at.SectionCount, 0xFFFF);
                        });
                    },
                    false},
        HostileCase{"ElfNameOutsideStringTable",
                    [] {
                        return ElfWith([](Bytes& b, const testimages::ElfOffsets& at) {
                            // The name offset is the header's first field. The string table has 24
                            // bytes, so this one points far outside it and the section cannot be
                            // recognised by name.
                            testimages::Put32(b, at.VersionSection, 0xFFFFFFF0u);
                        });
                    },
                    false}),
    [](const auto& info) { return std::string(info.param.Name); });

// The build stamps this test executable like the program itself.
TEST(StampedExecutable, CarriesTheProjectVersion) {
    Bytes block;
    // On Linux this path links to the running executable, so the test needs no knowledge of where
    // it was built.
    ASSERT_TRUE(vi::GetFileVersionInfo("/proc/self/exe", block));
    std::uint32_t ms = 0, ls = 0;
    ASSERT_TRUE(vi::ParseVersion(QUINDLE_PROJECT_VERSION, ms, ls));
    char expected[32];
    // Same layout as FixedVersion returns, so a version of 1.5 would be expected as "FEEF04BD
    // 00010005 00000000".
    std::snprintf(expected, sizeof expected, "FEEF04BD %08X %08X", ms, ls);
    EXPECT_EQ(FixedVersion(block), expected);
    const std::string table = "\\StringFileInfo\\040904E4\\";
    EXPECT_EQ(QueryText(block, table + "CompanyName"), "Tarnwick Technologies");
    EXPECT_EQ(QueryText(block, table + "ProductName"), "Quindle");
    // This name differs from the program's, so it shows that the stamp was made for this
    // executable.
    EXPECT_EQ(QueryText(block, table + "OriginalFilename"), "versioninfo_tests");
}

TEST(StampedExecutable, ProgramCarriesTheProjectVersion) {
#ifdef QUINDLE_PROGRAM
    // The tests can be built without the program, so a missing file skips the test instead of
    // failing it.
    if (!std::filesystem::exists(QUINDLE_PROGRAM)) {
        GTEST_SKIP() << QUINDLE_PROGRAM << " is not built";
    }
    Bytes block;
    ASSERT_TRUE(vi::GetFileVersionInfo(QUINDLE_PROGRAM, block));
    std::uint32_t ms = 0, ls = 0;
    ASSERT_TRUE(vi::ParseVersion(QUINDLE_PROJECT_VERSION, ms, ls));
    char expected[32];
    std::snprintf(expected, sizeof expected, "FEEF04BD %08X %08X", ms, ls);
    EXPECT_EQ(FixedVersion(block), expected);
    EXPECT_EQ(QueryText(block, "\\StringFileInfo\\040904E4\\ProductName"), "Quindle");
#else
    GTEST_SKIP() << "the program is not part of this build";
#endif
}

} // namespace
