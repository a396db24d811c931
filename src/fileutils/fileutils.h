// A file's last-write date and the texts of its version information.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TTransRec {
    std::uint16_t Lang;
    std::uint16_t CharSet;
};
using TTransRecArray = std::vector<TTransRec>;

// A local date and time, to the second.
struct TDateTime {
    int Year, Month, Day, Hour, Minute, Second;
};

// The file's last-write time in local time (the offset in force now), seconds floored to even;
// the current local date and time when the file cannot be opened.
TDateTime GetFileDateTime(const std::string& FileName);

void GetVersionTranslations(const std::vector<std::uint8_t>& Block, TTransRecArray& Translations);
void GetStringFileInfoValue(const std::vector<std::uint8_t>& Block, const std::string& Key,
                            const std::string& Name, std::string& Value);
// GetFileVersionValue's kind for the numeric file version "a.b.c.d" of the fixed part.
inline constexpr int NumericFileVersionKind = 12;
// Kind 0-11: a StringFileInfo value (UTF-8); NumericFileVersionKind: the numeric file version.
void GetFileVersionValue(const std::string& FileName, int Kind, std::string& Value);
