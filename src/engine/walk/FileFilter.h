// Which files a search lists beyond the name and the text: bounds on the size and on the time of
// the last change of the contents, and whether hidden files and folders are searched.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// A point in time as the kernel keeps a file's: whole seconds since the epoch, 64 bits wide, and
// the nanoseconds within that second. A count of nanoseconds in 64 bits would reach only the
// years 1677 to 2262, where file times and the dates a user gives go further.
struct TTimePoint {
    std::int64_t Seconds = 0;
    std::int64_t Nanoseconds = 0; // 0 to 999 999 999
    auto operator<=>(const TTimePoint&) const = default;
    // Milliseconds since the epoch, floored; beyond what 64 bits of them hold, the end of that
    // range (less one at the bottom, which stands for an unknown time).
    std::int64_t Milliseconds() const;
    static TTimePoint FromMilliseconds(std::int64_t ms);
};

// What the walk learned of a file's status: its size and the time its contents last changed,
// each unknown when the file could not be looked at (it vanished, or a link leads nowhere).
struct TFileStatus {
    static constexpr std::int64_t UnknownSize = -1;
    // A time in milliseconds that stands for none, as the status message carries it.
    static constexpr std::int64_t UnknownTime = std::numeric_limits<std::int64_t>::min();
    std::int64_t Size = UnknownSize;
    std::optional<TTimePoint> Modified;
    bool Known() const { return Size != UnknownSize; }
};

// The status of name in the folder folderFd, following links; unknown when there is none.
TFileStatus StatusAt(int folderFd, const char* name);

struct TFileFilter {
    std::optional<std::int64_t> MinSize; // bytes, inclusive
    std::optional<std::int64_t> MaxSize; // bytes, inclusive
    // A file passes when From <= its time < Before.
    std::optional<TTimePoint> ModifiedFrom;
    std::optional<TTimePoint> ModifiedBefore;
    // As designed, names starting with "." are searched like any other.
    bool IncludeHidden = true;

    // True when a file's size or time decides: the walk then takes each file's status.
    bool NeedsStatus() const { return MinSize || MaxSize || ModifiedFrom || ModifiedBefore; }
    bool Active() const { return NeedsStatus() || !IncludeHidden; }
    // A file of unknown status passes only a filter that needs none.
    bool Passes(const TFileStatus& status) const {
        return !NeedsStatus() ||
               (status.Known() && status.Modified && Passes(status.Size, *status.Modified));
    }
    bool Passes(std::int64_t size, const TTimePoint& modified) const {
        return (!MinSize || size >= *MinSize) && (!MaxSize || size <= *MaxSize) &&
               (!ModifiedFrom || modified >= *ModifiedFrom) &&
               (!ModifiedBefore || modified < *ModifiedBefore);
    }
    // Nothing can pass: a lower bound above the upper one. The message says which.
    std::optional<std::string> Contradiction() const;
};

// A size in fd's syntax, "<+-><NUM><UNIT>": "+" at least, "-" at most, neither exactly; units
// b, k, m, g, t (powers of 1000) and ki, mi, gi, ti (powers of 1024), any letter case, an
// optional trailing "b". Nothing when the text is not such a size or it overflows.
struct TSizeBound {
    std::optional<std::int64_t> Min;
    std::optional<std::int64_t> Max;
};
std::optional<TSizeBound> ParseSizeBound(std::string_view text);

// A point in time in fd's syntax for --changed-within and --changed-before: a duration back
// from now ("2weeks", "1d", "10h 30min", "1year"), a local date or date and time
// ("2024-05-01", "2024-05-01 10:00:00"), or "@" and seconds since the epoch. Months are 30.44
// days and years 365.25, as fd counts them. Nothing when the text is none of these, names no real
// date or lies beyond what 64 bits of seconds hold.
std::optional<TTimePoint> ParseTimePoint(std::string_view text, const TTimePoint& now);

// The start of a local calendar day (years 1 to 9999); nothing for a day that does not exist
// (month 13, 30 February).
std::optional<TTimePoint> LocalDayStart(int year, int month, int day);

} // namespace engine
