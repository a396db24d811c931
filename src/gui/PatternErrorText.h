// What the window says of a pattern that cannot be compiled, in the user's language.
#pragma once

#include "engine/match/Pattern.h"

#include <QString>

// field: which field holds the pattern and what it should be, already translated. The most common
// faults are said in the user's language; any other in PCRE2's own English words, marked as such.
QString PatternErrorText(const QString& field, const engine::EPatternError& error);
