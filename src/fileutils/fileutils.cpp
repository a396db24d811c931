#include "fileutils/fileutils.h"

#include "platform/FileOpen.h"
#include "platform/versioninfo/VersionInfo.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <ctime>

namespace vi = platform::versioninfo;

namespace {

constexpr std::array<const char*, 12> kVersionNames = {
    "Comments",     "CompanyName",    "FileDescription", "FileVersion",
    "InternalName", "LegalCopyright", "LegalTrademarks", "OriginalFilename",
    "PrivateBuild", "ProductName",    "ProductVersion",  "SpecialBuild"};
// dwSignature, dwStrucVersion, dwFileVersionMS, dwFileVersionLS: the fixed part's fields up to
// the file version. The signature is not checked: a fixed part that is there is read as it is.
constexpr std::size_t kFixedThroughFileVersion = 16;

std::uint32_t Le32(std::span<const std::uint8_t> Bytes, std::size_t Offset) {
    return std::uint32_t(Bytes[Offset]) | std::uint32_t(Bytes[Offset + 1]) << 8 |
           std::uint32_t(Bytes[Offset + 2]) << 16 | std::uint32_t(Bytes[Offset + 3]) << 24;
}

TDateTime FromTm(const std::tm& t) {
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

TDateTime Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return FromTm(local);
}

std::string FixedFileVersion(std::span<const std::uint8_t> Block) {
    std::span<const std::uint8_t> fixed;
    if (!vi::QueryValue(Block, "\\", fixed) || fixed.size() < kFixedThroughFileVersion) {
        return {};
    }
    const std::uint32_t ms = Le32(fixed, 8), ls = Le32(fixed, 12);
    return std::to_string(ms >> 16) + '.' + std::to_string(ms & 0xFFFF) + '.' +
           std::to_string(ls >> 16) + '.' + std::to_string(ls & 0xFFFF);
}

} // namespace

TDateTime GetFileDateTime(const std::string& FileName) {
    // A regular file must open for reading; a FIFO or device is dated without being opened,
    // so that it can neither hang the About box nor notice it.
    platform::TReadableFile file;
    if (platform::OpenForReading(AT_FDCWD, FileName.c_str(), file) != 0) {
        return Now();
    }
    const struct stat& st = file.Info;
    // The offset from UTC in force now, not at the file's time: a file written in summer shows
    // the same hour in winter as its clock time shifted by today's offset.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::time_t shifted = st.st_mtim.tv_sec + local.tm_gmtoff;
    std::tm t{};
    gmtime_r(&shifted, &t);
    t.tm_sec -= t.tm_sec % 2; // two-second resolution, odd seconds rounded down
    return FromTm(t);
}

void GetVersionTranslations(const std::vector<std::uint8_t>& Block, TTransRecArray& Translations) {
    Translations.clear();
    std::span<const std::uint8_t> table;
    if (!vi::QueryValue(Block, "\\VarFileInfo\\Translation", table)) {
        return;
    }
    for (std::size_t i = 0; i + 4 <= table.size(); i += 4) {
        const std::uint32_t v = Le32(table, i);
        Translations.push_back({std::uint16_t(v & 0xFFFF), std::uint16_t(v >> 16)});
    }
}

void GetStringFileInfoValue(const std::vector<std::uint8_t>& Block, const std::string& Key,
                            const std::string& Name, std::string& Value) {
    std::span<const std::uint8_t> text;
    if (vi::QueryValue(Block, "\\StringFileInfo\\" + Key + "\\" + Name, text)) {
        Value = vi::Utf16LeToUtf8(text);
    } else {
        Value.clear();
    }
}

void GetFileVersionValue(const std::string& FileName, int Kind, std::string& Value) {
    Value.clear();
    vi::Bytes block;
    if (!vi::GetFileVersionInfo(FileName, block)) {
        return;
    }
    if (Kind == NumericFileVersionKind) {
        Value = FixedFileVersion(block);
        return;
    }
    if (Kind < 0 || Kind >= int(kVersionNames.size())) {
        return;
    }
    TTransRecArray translations;
    GetVersionTranslations(block, translations);
    for (const TTransRec& t : translations) {
        char key[9];
        std::snprintf(key, sizeof key, "%04X%04X", unsigned(t.Lang), unsigned(t.CharSet));
        GetStringFileInfoValue(block, key, kVersionNames[std::size_t(Kind)], Value);
    }
}
