// The filter's bounds and the command line's spellings of sizes and times.
#include "engine/walk/FileFilter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using engine::ParseSizeBound;
using engine::ParseTimePoint;
using engine::TFileFilter;
using engine::TTimePoint;

namespace {

// A leading '+' sets Min alone, '-' sets Max alone, and a bare size sets both to the same value.
// Where Valid is false the bounds are not looked at.
struct TSizeCase {
    const char* Text;
    std::optional<std::int64_t> Min;
    std::optional<std::int64_t> Max;
    bool Valid = true;
};

// GoogleTest finds this overload by the argument's type and shows the spelling in its messages
// instead of the struct's raw bytes.
void PrintTo(const TSizeCase& c, std::ostream* out) {
    *out << '"' << c.Text << '"';
}

class SizeSpelling : public ::testing::TestWithParam<TSizeCase> {};

TEST_P(SizeSpelling, GivesTheBoundsOrNothing) {
    const TSizeCase& c = GetParam();
    const std::optional<engine::TSizeBound> bound = ParseSizeBound(c.Text);
    // A text that must be refused ends its checks here, having no bound to compare.
    ASSERT_EQ(bound.has_value(), c.Valid) << c.Text;
    if (bound) {
        EXPECT_EQ(bound->Min, c.Min) << c.Text;
        EXPECT_EQ(bound->Max, c.Max) << c.Text;
    }
}

// Plain units are powers of 1000 and those with an 'i' powers of 1024: "4ki" is 4 * 1024 = 4096,
// "+1Ti" is 1024^4 = 1099511627776. "+99999999999T" would be about 10^23, more than a signed
// 64-bit number holds (about 9.2 * 10^18), and has to be refused rather than wrap around.
INSTANTIATE_TEST_SUITE_P(
    Cases, SizeSpelling,
    ::testing::Values(TSizeCase{"+10M", 10000000, std::nullopt},
                      TSizeCase{"-500k", std::nullopt, 500000}, TSizeCase{"4ki", 4096, 4096},
                      TSizeCase{"+1Gib", 1073741824, std::nullopt},
                      TSizeCase{"+2mb", 2000000, std::nullopt}, TSizeCase{"0b", 0, 0},
                      TSizeCase{"+1Ti", 1099511627776, std::nullopt},
                      TSizeCase{"10", {}, {}, false}, TSizeCase{"+M", {}, {}, false},
                      TSizeCase{"+10x", {}, {}, false}, TSizeCase{"", {}, {}, false},
                      TSizeCase{"+-1k", {}, {}, false}, TSizeCase{"1.5M", {}, {}, false},
                      TSizeCase{"+99999999999T", {}, {}, false}));

// A valid case without SecondsBeforeNow, such as a calendar date, is checked for being accepted
// and no more.
struct TTimeCase {
    const char* Text;
    std::optional<std::int64_t> SecondsBeforeNow; // for a duration
    bool Valid = true;
};

void PrintTo(const TTimeCase& c, std::ostream* out) {
    *out << '"' << c.Text << '"';
}

class TimeSpelling : public ::testing::TestWithParam<TTimeCase> {};

TEST_P(TimeSpelling, DurationsCountBackFromNow) {
    const TTimeCase& c = GetParam();
    // The odd 123 nanoseconds show that a duration keeps the fraction of now, while an '@' time is
    // a whole second with none.
    const TTimePoint now{1700000000, 123};
    const std::optional<TTimePoint> point = ParseTimePoint(c.Text, now);
    ASSERT_EQ(point.has_value(), c.Valid) << c.Text;
    if (point && c.SecondsBeforeNow) {
        EXPECT_EQ(*point, (TTimePoint{now.Seconds - *c.SecondsBeforeNow,
                                      c.Text[0] == '@' ? 0 : now.Nanoseconds}))
            << c.Text;
    }
}

// Case tells "1M", a month, from "1m", a minute. The month is 30.44 days, 30.44 * 86400 = 2630016,
// and the year 365.25 days, 31557600 seconds. 29 February is accepted for 2024 and refused for
// 2023, which is no leap year.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeSpelling,
    ::testing::Values(TTimeCase{"2weeks", 14 * 86400}, TTimeCase{"1d", 86400},
                      TTimeCase{"10h 30min", 10 * 3600 + 30 * 60}, TTimeCase{"35min", 35 * 60},
                      TTimeCase{"1M", 2630016}, TTimeCase{"1m", 60}, TTimeCase{"1year", 31557600},
                      TTimeCase{"2024-02-29", std::nullopt},
                      TTimeCase{"2024-02-29 10:00:00", std::nullopt}, TTimeCase{"@1700000000", 0},
                      TTimeCase{"2023-02-29", {}, false}, TTimeCase{"2024-13-01", {}, false},
                      TTimeCase{"2024-01-01 25:00:00", {}, false},
                      TTimeCase{"yesterday", {}, false}, TTimeCase{"2", {}, false},
                      TTimeCase{"", {}, false}, TTimeCase{"99999999999999years", {}, false}));

TEST(FileFilter, DatesAreLocalMidnightAndTimesCountWithin) {
    // A rule of its own, so that no time zone files are needed: Central European time.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // Makes the C library take up the new TZ.
    tzset();
    // 2024-03-31 00:00 there is 2024-03-30 23:00 UTC; the clocks go forward that night, so
    // 10:00 is nine hours after midnight.
    EXPECT_EQ(ParseTimePoint("2024-03-31", {}), (TTimePoint{1711839600, 0}));
    // 1711872000 - 1711839600 is 32400 seconds, nine hours; adding ten hours to midnight would
    // come out 3600 too late.
    EXPECT_EQ(ParseTimePoint("2024-03-31 10:00:00", {}), (TTimePoint{1711872000, 0}));
    // Taken out again, with a second tzset, so that later tests in this process do not run in
    // Central European time.
    unsetenv("TZ");
    tzset();
}

// Size and Time describe the file put to Filter; Listed is whether it should pass.
struct TPassCase {
    const char* Label;
    TFileFilter Filter;
    std::int64_t Size;
    std::int64_t Time;
    bool Listed;
};

void PrintTo(const TPassCase& c, std::ostream* out) {
    *out << c.Label;
}

class Passes : public ::testing::TestWithParam<TPassCase> {};

TEST_P(Passes, BoundsAreInclusiveExceptTheLastTime) {
    const TPassCase& c = GetParam();
    EXPECT_EQ(c.Filter.Passes(c.Size, TTimePoint{c.Time, 0}), c.Listed) << c.Label;
}

// A bound left empty does not limit, so a case can try one side alone.
TFileFilter Sizes(std::optional<std::int64_t> min, std::optional<std::int64_t> max) {
    TFileFilter filter;
    filter.MinSize = min;
    filter.MaxSize = max;
    return filter;
}

// Bounds are whole seconds, as are the file times that the test above builds.
TFileFilter Times(std::optional<std::int64_t> fromSeconds,
                  std::optional<std::int64_t> beforeSeconds) {
    TFileFilter filter;
    if (fromSeconds) {
        filter.ModifiedFrom = TTimePoint{*fromSeconds, 0};
    }
    if (beforeSeconds) {
        filter.ModifiedBefore = TTimePoint{*beforeSeconds, 0};
    }
    return filter;
}

// The cases sit on each bound and one step to its wrong side. A file of time 50 passes "from 50"
// but not "before 50", so two ranges that meet at 50 never both list it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Passes,
    ::testing::Values(TPassCase{"none", TFileFilter{}, 0, 0, true},
                      TPassCase{"at least, one under", Sizes(100, {}), 99, 0, false},
                      TPassCase{"at least, equal", Sizes(100, {}), 100, 0, true},
                      TPassCase{"at most, equal", Sizes({}, 100), 100, 0, true},
                      TPassCase{"at most, one over", Sizes({}, 100), 101, 0, false},
                      TPassCase{"from, equal", Times(50, {}), 0, 50, true},
                      TPassCase{"from, one before", Times(50, {}), 0, 49, false},
                      TPassCase{"before, equal", Times({}, 50), 0, 50, false},
                      TPassCase{"before, one before", Times({}, 50), 0, 49, true}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in these names: "at least, equal"
        // becomes "at_least__equal". The names must also differ from each other, so labels have to
        // stay distinct after this change.
        std::string name = info.param.Label;
        for (char& ch : name) {
            // isalnum is undefined for negative values, which a plain char may have; hence the
            // cast.
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

// Equal sizes still let one size through, but equal times let none, since the last time is itself
// excluded: from 10 before 11 leaves second 10, from 10 before 10 leaves nothing.
TEST(FileFilter, ContradictionsAreNamed) {
    EXPECT_EQ(Sizes(10, 10).Contradiction(), std::nullopt);
    EXPECT_EQ(Sizes(11, 10).Contradiction(), "the least size is more than the most");
    EXPECT_EQ(Times(10, 11).Contradiction(), std::nullopt);
    EXPECT_EQ(Times(10, 10).Contradiction(), "the first date is after the last");
    EXPECT_FALSE(TFileFilter{}.Active());
    TFileFilter hidden;
    hidden.IncludeHidden = false;
    // Leaving out hidden names makes the filter active, yet it needs no file status, unlike a
    // bound on size or time would.
    EXPECT_TRUE(hidden.Active());
    EXPECT_FALSE(hidden.NeedsStatus());
}

} // namespace
