// Writes the version-information fuzzer's seeds into the folder given: small PE32, PE32+ and ELF
// images (both widths, both byte orders) carrying a block, and raw blocks, one of them with
// several string tables and translations. Run it again when the image builders change.
#include "ImageBuilders.h"

#include <cstdio>
#include <string>

namespace vi = platform::versioninfo;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const vi::Bytes sample = testimages::SampleBlock();

    vi::FixedFileInfo fixed;
    vi::ParseVersion("2.7.1.9", fixed.FileVersionMS, fixed.FileVersionLS);
    const vi::Bytes rich = vi::WriteNode(vi::MakeVersionInfo(
        fixed,
        {{"040904E4", {{"CompanyName", "Quindle"}, {"FileVersion", "2.7.1.9"}, {"Empty", ""}}},
         {"040704B0", {{"ProductName", "Qu\xC3\xAFndle \xF0\x9F\x94\x8D"}}}},
        {{0x0409, 0x04E4}, {0x0407, 0x04B0}}));

    const struct {
        const char* Name;
        vi::Bytes Data;
    } seeds[] = {
        {"pe32", testimages::MakePe(sample, false)},
        {"pe32plus", testimages::MakePe(sample, true)},
        {"elf32le", testimages::MakeElf(sample, false, false)},
        {"elf64le", testimages::MakeElf(sample, true, false)},
        {"elf64be", testimages::MakeElf(sample, true, true)},
        {"block", sample},
        {"block-rich", rich},
    };
    for (const auto& seed : seeds) {
        if (!testimages::WriteFile(folder + "/" + seed.Name, seed.Data)) {
            std::fprintf(stderr, "cannot write %s\n", seed.Name);
            return 1;
        }
    }
    return 0;
}
