/*
 * Reads the size and time limits of a file filter from text, and supplies the file status and time
 * conversions that go with them. ParseSizeBound turns a signed number with a unit into a least
 * size, a most size or both. ParseTimePoint tries an epoch value, then a local date, then a
 * duration counted back from now. The helpers pass failure up as an empty optional, so malformed
 * or overflowing text yields no bound at all, not a clipped one. Time points are whole seconds
 * plus nanoseconds counted forward from them, also before the epoch.
 */
#include "engine/walk/FileFilter.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <limits>

namespace engine {

namespace {

constexpr std::int64_t NsPerSecond = 1000000000;

// The casts are needed because tolower is undefined for a negative char, which a byte above 0x7F
// can be.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Digits only, no sign; nothing on overflow or an empty text.
std::optional<std::int64_t> Digits(std::string_view text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars itself would accept a leading minus, so signs are refused here and callers deal
    // with them. The test against end refuses trailing characters, as in "12x".
    if (text.empty() || text.front() == '-' || text.front() == '+' || ec != std::errc() ||
        ptr != end) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> Multiply(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) {
        return std::nullopt;
    }
    return product;
}

// Seconds per unit of a duration, as fd (humantime) names them; 0 for no unit.
std::int64_t SecondsPerUnit(std::string_view unit) {
    // Names are matched with their case, since "m" is a minute and "M" a month. A month is 30.44
    // days (30.44 * 86400 = 2630016) and a year 365.25 days. The nullptr entries only fill the
    // rows and must be skipped before comparing.
    static constexpr struct {
        const char* Names[5];
        std::int64_t Seconds;
    } units[] = {
        {{"seconds", "second", "sec", "s", nullptr}, 1},
        {{"minutes", "minute", "min", "m", nullptr}, 60},
        {{"hours", "hour", "hr", "h", nullptr}, 3600},
        {{"days", "day", "d", nullptr, nullptr}, 86400},
        {{"weeks", "week", "w", nullptr, nullptr}, std::int64_t{7} * 86400},
        {{"months", "month", "M", nullptr, nullptr}, 2630016},
        {{"years", "year", "y", nullptr, nullptr}, 31557600},
    };
    for (const auto& u : units) {
        for (const char* name : u.Names) {
            if (name != nullptr && unit == name) {
                return u.Seconds;
            }
        }
    }
    return 0;
}

// A sum of numbers with units, blanks allowed between the parts: "2weeks", "1h 30min".
std::optional<std::int64_t> DurationSeconds(std::string_view text) {
    std::int64_t total = 0;
    std::size_t at = 0;
    bool any = false;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        // Each turn takes digits and then letters: "1h 30min" adds 3600 and 1800 to make 5400. A
        // character that is neither leaves the digits empty, which ends the parse, so the loop
        // cannot stand still. A number must touch its unit: in "2 weeks" the 2 has none and the
        // text is refused.
        const std::size_t digitsFrom = at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            ++at;
        }
        const std::size_t unitFrom = at;
        while (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at]))) {
            ++at;
        }
        const std::optional<std::int64_t> count =
            Digits(text.substr(digitsFrom, unitFrom - digitsFrom));
        const std::int64_t unit = SecondsPerUnit(text.substr(unitFrom, at - unitFrom));
        const std::optional<std::int64_t> seconds = count ? Multiply(*count, unit) : std::nullopt;
        if (!seconds || unit == 0 || __builtin_add_overflow(total, *seconds, &total)) {
            return std::nullopt;
        }
        any = true;
    }
    // any tells "0s", a duration of zero, from text that is empty or all blanks.
    return any ? std::optional<std::int64_t>(total) : std::nullopt;
}

// The local time's seconds since the epoch, with summer time as the zone had it then; nothing
// where mktime cannot tell (before year 1, after 9999 here) or the fields were carried over into
// another day (30 February).
std::optional<std::int64_t> LocalSeconds(std::tm tm) {
    // mktime rewrites the fields it is given, so the wanted day and month are kept to compare
    // afterwards: 30 February comes back as a day in March.
    const int day = tm.tm_mday;
    const int month = tm.tm_mon;
    tm.tm_isdst = -1;
    // -1 is both mktime's failure and one second before the epoch: errno alone tells them apart.
    errno = 0;
    const std::time_t time = std::mktime(&tm);
    if ((time == static_cast<std::time_t>(-1) && errno != 0) || tm.tm_mday != day ||
        tm.tm_mon != month) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(time);
}

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" in local time.
std::optional<TTimePoint> LocalDateTime(std::string_view text) {
    // The length is tested first because the shape test below indexes fixed positions, up to 16 in
    // the longer form.
    if (text.size() != 10 && text.size() != 19) {
        return std::nullopt;
    }
    const auto field = [&](std::size_t from, std::size_t length) {
        return Digits(text.substr(from, length));
    };
    const bool shape = text[4] == '-' && text[7] == '-' &&
                       (text.size() == 10 || ((text[10] == ' ' || text[10] == 'T') &&
                                              text[13] == ':' && text[16] == ':'));
    const auto year = field(0, 4);
    const auto month = field(5, 2);
    const auto day = field(8, 2);
    if (!shape || !year || !month || !day) {
        return std::nullopt;
    }
    // Checks the date's ranges and that the day exists, for both forms. It is also the whole
    // answer for a date alone, the start of that day.
    const std::optional<TTimePoint> start =
        LocalDayStart(static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day));
    if (!start || text.size() == 10) {
        return start;
    }
    const auto hour = field(11, 2);
    const auto minute = field(14, 2);
    const auto second = field(17, 2);
    // Needed because mktime would carry 24:00:00 into the next day or 60 seconds into the next
    // minute instead of failing. A leap second written as 60 is refused too.
    if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    // Through mktime again, so that a change to or from summer time within the day counts.
    std::tm tm{};
    tm.tm_year = static_cast<int>(*year) - 1900;
    tm.tm_mon = static_cast<int>(*month) - 1;
    tm.tm_mday = static_cast<int>(*day);
    tm.tm_hour = static_cast<int>(*hour);
    tm.tm_min = static_cast<int>(*minute);
    tm.tm_sec = static_cast<int>(*second);
    const std::optional<std::int64_t> seconds = LocalSeconds(tm);
    return seconds ? std::optional<TTimePoint>(TTimePoint{*seconds, 0}) : std::nullopt;
}

} // namespace

// Clamps instead of overflowing. The result is never the lowest 64-bit value, so it can be
// negated. Fractions of a millisecond are dropped towards the earlier time: -1 s with 999000000 ns
// gives -1000 + 999 = -1.
std::int64_t TTimePoint::Milliseconds() const {
    constexpr std::int64_t PerSecond = 1000;
    constexpr std::int64_t Most = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t Least = std::numeric_limits<std::int64_t>::min() + 1;
    std::int64_t ms = 0;
    if (__builtin_mul_overflow(Seconds, PerSecond, &ms) ||
        __builtin_add_overflow(ms, Nanoseconds / (NsPerSecond / PerSecond), &ms)) {
        return Seconds < 0 ? Least : Most;
    }
    return std::max(ms, Least);
}

// Division rounds towards zero, so a negative remainder is moved up by a second and the seconds
// down by one. For -1 the remainder -1 becomes 999, giving -1 s and 999000000 ns, which
// Milliseconds turns back into -1.
TTimePoint TTimePoint::FromMilliseconds(std::int64_t ms) {
    constexpr std::int64_t PerSecond = 1000;
    const std::int64_t remainder = ms % PerSecond;
    const std::int64_t floored = remainder < 0 ? remainder + PerSecond : remainder;
    return {ms / PerSecond - (remainder < 0 ? 1 : 0), floored * (NsPerSecond / PerSecond)};
}

TFileStatus StatusAt(int folderFd, const char* name) {
    struct stat st {};
    // Without flags fstatat follows a symbolic link, so size and time are those of its target. A
    // link to nothing fails like a missing file and gives a default TFileStatus.
    if (::fstatat(folderFd, name, &st, 0) != 0) {
        return {};
    }
    return {static_cast<std::int64_t>(st.st_size),
            TTimePoint{static_cast<std::int64_t>(st.st_mtim.tv_sec),
                       static_cast<std::int64_t>(st.st_mtim.tv_nsec)}};
}

// Equal sizes are allowed, since one exact size can be asked for, but equal times are not. A limit
// that is not set contradicts nothing, and when both pairs conflict only the size is reported.
std::optional<std::string> TFileFilter::Contradiction() const {
    if (MinSize && MaxSize && *MinSize > *MaxSize) {
        return "the least size is more than the most";
    }
    if (ModifiedFrom && ModifiedBefore && *ModifiedFrom >= *ModifiedBefore) {
        return "the first date is after the last";
    }
    return std::nullopt;
}

std::optional<TSizeBound> ParseSizeBound(std::string_view text) {
    const char sign = text.empty() ? '\0' : text.front();
    if (sign == '+' || sign == '-') {
        text.remove_prefix(1);
    }
    std::size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) {
        ++digits;
    }
    // A second sign, as in "+-5k", leaves no digits here and so is refused.
    const std::optional<std::int64_t> number = Digits(text.substr(0, digits));
    std::string_view unit = text.substr(digits);
    static constexpr struct {
        const char* Name;
        std::int64_t Bytes;
    } units[] = {{"b", 1},          {"k", 1000},          {"m", 1000000},
                 {"g", 1000000000}, {"t", 1000000000000}, {"ki", 1024},
                 {"mi", 1048576},   {"gi", 1073741824},   {"ti", 1099511627776}};
    std::optional<std::int64_t> perUnit;
    for (const auto& u : units) {
        const std::string_view name = u.Name;
        // Every unit but "b" may be followed by a further b in either case: "k" and "kB" are 1000,
        // "Ki" and "KiB" 1024. Leaving "b" out of that keeps "bb" from passing. A number without a
        // unit matches no entry and is refused.
        if (EqualsNoCase(unit, name) || (name != "b" && unit.size() == name.size() + 1 &&
                                         EqualsNoCase(unit.substr(0, name.size()), name) &&
                                         (unit.back() == 'b' || unit.back() == 'B'))) {
            perUnit = u.Bytes;
        }
    }
    const std::optional<std::int64_t> bytes =
        number && perUnit ? Multiply(*number, *perUnit) : std::nullopt;
    if (!bytes) {
        return std::nullopt;
    }
    TSizeBound bound;
    // "+10k" sets only Min and "-10k" only Max, while "10k" sets both to 10000 and so asks for
    // exactly that size.
    if (sign != '-') {
        bound.Min = bytes;
    }
    if (sign != '+') {
        bound.Max = bytes;
    }
    return bound;
}

std::optional<TTimePoint> ParseTimePoint(std::string_view text, const TTimePoint& now) {
    if (!text.empty() && text.front() == '@') {
        text.remove_prefix(1);
        // The minus is taken off before Digits, which refuses signs. What comes back is never
        // negative, so negating it cannot overflow.
        const bool negative = !text.empty() && text.front() == '-';
        const std::optional<std::int64_t> seconds = Digits(negative ? text.substr(1) : text);
        if (!seconds) {
            return std::nullopt;
        }
        return TTimePoint{negative ? -*seconds : *seconds, 0};
    }
    // The order of the two attempts decides nothing: a date needs dashes, and a dash makes a
    // duration fail.
    if (const std::optional<TTimePoint> point = LocalDateTime(text)) {
        return point;
    }
    const std::optional<std::int64_t> seconds = DurationSeconds(text);
    // Starting from a copy of now keeps its nanoseconds, as a duration moves only the whole
    // seconds: 100.5 s less "1min" is 40.5 s.
    TTimePoint point = now;
    if (!seconds || __builtin_sub_overflow(now.Seconds, *seconds, &point.Seconds)) {
        return std::nullopt;
    }
    return point;
}

std::optional<TTimePoint> LocalDayStart(int year, int month, int day) {
    // Only coarse ranges are tested here. A day its month lacks, such as 31 April, gets through
    // and is refused by LocalSeconds, where it comes back as 1 May.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) {
        return std::nullopt;
    }
    // The hour, minute and second stay zero, which makes this local midnight. tm counts years from
    // 1900 and months from 0.
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    const std::optional<std::int64_t> seconds = LocalSeconds(tm);
    return seconds ? std::optional<TTimePoint>(TTimePoint{*seconds, 0}) : std::nullopt;
}

} // namespace engine
