/*
 * Turns the stored filter choices into the engine's filter and into a sentence for the user.
 * Stored reads the settings, Filter fixes the time bounds relative to a given moment, and
 * Description words the same choices. Sizes stay text such as "10 MB" until SizeBytes parses them,
 * and both Filter and Description rely on that parse, so a size it rejects sets no bound and is
 * not mentioned.
 */
#include "gui/SearchFilters.h"

#include "CommonConsts.h"
#include "gui/WindowSettings.h"

#include <QCoreApplication>
#include <QLocale>

using namespace CommonConsts;

namespace {

std::optional<std::string> StoredText(const char* name) {
    return ReadStringIfPresent(name);
}

// Whole seconds: the date fields reach year 9999, beyond what a count of nanoseconds holds.
engine::TTimePoint AsTimePoint(const QDateTime& time) {
    return engine::TTimePoint::FromMilliseconds(time.toMSecsSinceEpoch());
}

// The local midnight that begins the day; on a day whose midnight summer time skips, the first
// moment the day has.
engine::TTimePoint StartOfDay(const QDate& day) {
    return AsTimePoint(day.startOfDay());
}

} // namespace

// The position in this list is the power of 1024 that SizeBytes applies, and ShownSizeUnits is
// looked up by the same position. Both lists must keep the same order.
QStringList SizeUnits() {
    return {QStringLiteral("bytes"), QStringLiteral("kB"), QStringLiteral("MB"),
            QStringLiteral("GB")};
}

QStringList ShownSizeUnits() {
    return {TFilterChoices::tr("bytes"), TFilterChoices::tr("kB"), TFilterChoices::tr("MB"),
            TFilterChoices::tr("GB")};
}

QString SizeUnitsRule() {
    return TFilterChoices::tr("1 kB = 1024 bytes, 1 MB = 1024 kB, 1 GB = 1024 MB");
}

QString ShownSize(const QString& stored) {
    // A successful parse guarantees two pieces and a known unit, which the lookups below depend
    // on.
    if (!SizeBytes(stored)) {
        return stored;
    }
    const QStringList parts = stored.split(QLatin1Char(' '));
    return parts[0] + QLatin1Char(' ') + ShownSizeUnits().value(SizeUnits().indexOf(parts[1]));
}

// "10 MB" has unit index 2 and gives 10 * 1024 * 1024 = 10485760. The text must be a number and a
// unit parted by one space, with the unit's exact case; a bare "10", a negative number or "10 KB"
// gives nothing, while zero is accepted.
std::optional<std::int64_t> SizeBytes(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(' '));
    const qsizetype unit = parts.size() == 2 ? SizeUnits().indexOf(parts[1]) : -1;
    bool ok = false;
    const qlonglong number = parts.isEmpty() ? 0 : parts[0].toLongLong(&ok);
    if (unit < 0 || !ok || number < 0) {
        return std::nullopt;
    }
    std::int64_t bytes = number;
    for (qsizetype i = 0; i < unit; ++i) {
        // A product beyond 64 bits counts as no size: 8589934592 GB would be 2^63, one more than
        // the type holds.
        if (__builtin_mul_overflow(bytes, std::int64_t{1024}, &bytes)) {
            return std::nullopt;
        }
    }
    return bytes;
}

TFilterChoices TFilterChoices::Stored() {
    TFilterChoices choices;
    const auto integer = [](const char* name) { return ReadIntegerIfPresent(name); };
    choices.Modified = integer(ModifiedFilterValue).value_or(mAnyTime);
    // The index comes from storage, so a number outside the list falls back to no time limit.
    if (choices.Modified < mAnyTime || choices.Modified > mBetween) {
        choices.Modified = mAnyTime;
    }
    // Absent or unreadable text gives an invalid date, which Filter and Description test for
    // before they use the range.
    choices.From = QDate::fromString(
        QString::fromStdString(StoredText(ModifiedFromValue).value_or("")), Qt::ISODate);
    choices.To = QDate::fromString(QString::fromStdString(StoredText(ModifiedToValue).value_or("")),
                                   Qt::ISODate);
    choices.MinimumSize = QString::fromStdString(StoredText(MinimumSizeValue).value_or(""));
    choices.MaximumSize = QString::fromStdString(StoredText(MaximumSizeValue).value_or(""));
    choices.IncludeHidden = integer(IncludeHiddenValue).value_or(1) != 0;
    return choices;
}

engine::TFileFilter TFilterChoices::Filter(const QDateTime& now) const {
    engine::TFileFilter filter;
    filter.MinSize = SizeBytes(MinimumSize);
    filter.MaxSize = SizeBytes(MaximumSize);
    filter.IncludeHidden = IncludeHidden;
    // The "last" choices count back from the moment of now, not from midnight. Qt clamps a day the
    // target month lacks, so a month before 31 March is the last day of February.
    const auto since = [&](const QDateTime& from) { filter.ModifiedFrom = AsTimePoint(from); };
    switch (Modified) {
    case mLastDay:
        since(now.addDays(-1));
        break;
    case mLastWeek:
        since(now.addDays(-7));
        break;
    case mLastMonth:
        since(now.addMonths(-1));
        break;
    case mLastYear:
        since(now.addYears(-1));
        break;
    case mBetween:
        // Both dates are needed, or no time bound is set. The end is the start of the day after
        // To, so 1 to 3 May runs from the start of 1 May up to the start of 4 May.
        if (From.isValid() && To.isValid()) {
            filter.ModifiedFrom = StartOfDay(From);
            filter.ModifiedBefore = StartOfDay(To.addDays(1));
        }
        break;
    default:
        break;
    }
    return filter;
}

// The conditions mirror those in Filter and must change with them, so that the words name just the
// limits in force.
QString TFilterChoices::Description() const {
    QStringList parts;
    switch (Modified) {
    case mLastDay:
        parts << tr("modified within the last day");
        break;
    case mLastWeek:
        parts << tr("modified within the last week");
        break;
    case mLastMonth:
        parts << tr("modified within the last month");
        break;
    case mLastYear:
        parts << tr("modified within the last year");
        break;
    case mBetween:
        if (From.isValid() && To.isValid()) {
            parts << tr("modified from %1 to %2")
                         .arg(QLocale().toString(From, QLocale::ShortFormat),
                              QLocale().toString(To, QLocale::ShortFormat));
        }
        break;
    default:
        break;
    }
    if (SizeBytes(MinimumSize)) {
        parts << tr("at least %1").arg(ShownSize(MinimumSize));
    }
    if (SizeBytes(MaximumSize)) {
        parts << tr("at most %1").arg(ShownSize(MaximumSize));
    }
    if (!IncludeHidden) {
        parts << tr("no hidden files or folders");
    }
    return parts.join(QLatin1String(", "));
}
