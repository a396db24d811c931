// The count by which a translated text picks its plural form, for counts of any size.
#pragma once

#include <QtGlobal>

#include <climits>

// Qt takes the count as an int. Beyond that, the last six digits and the magnitude stand for it:
// no language's plural rule looks at more.
inline int PluralCount(qint64 count) {
    constexpr qint64 kept = 1000000;
    return count <= INT_MAX ? static_cast<int>(count) : static_cast<int>(count % kept + kept);
}
