// The filter choices of the Options page as the settings keep them, and what they mean for a
// search.
#pragma once

#include "engine/walk/FileFilter.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

struct TFilterChoices {
    Q_DECLARE_TR_FUNCTIONS(TFilterChoices)

public:
    // The "Modified" list's choices, in its order; the index is what is stored.
    enum TModified { mAnyTime, mLastDay, mLastWeek, mLastMonth, mLastYear, mBetween };

    int Modified = mAnyTime;
    QDate From; // the range of mBetween, both days included
    QDate To;
    QString MinimumSize; // "10 MB"; empty for no bound
    QString MaximumSize;
    bool IncludeHidden = true;

    // The stored choices; an absent value is the choice that filters nothing. Throws
    // ERegistryException for a value of the wrong type.
    static TFilterChoices Stored();
    // The filter of a search started at now.
    engine::TFileFilter Filter(const QDateTime& now) const;
    // What the filter leaves out, in words; empty when it leaves out nothing.
    QString Description() const;
};

// The size units the Options page offers, powers of 1024 as its text size limit and the Size
// column count, as the
// settings store them ("10 MB").
QStringList SizeUnits();
// The same units as the window shows them, in the user's language.
QStringList ShownSizeUnits();
// What the units stand for, in words, for the fields that take them.
QString SizeUnitsRule();
// A stored size ("10 MB") as the window shows it; any other text as it is.
QString ShownSize(const QString& stored);
// The bytes of a stored size ("10 MB"); nothing when it is empty or not a size.
std::optional<std::int64_t> SizeBytes(const QString& text);
