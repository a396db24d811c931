// The folder field's text as the folders it names. Several folders are joined by ';', which a
// folder's own name may hold on Linux: a run of pieces that together name an existing folder is
// taken as that one folder, the longest run first, so that one folder is stored and read back
// exactly as typed, whatever its name holds.
#pragma once

#include <QString>
#include <QStringList>

inline constexpr QChar TargetFolderSeparator = u';';

// The folders in the order given; a piece that names no folder is kept as it is, for the caller
// to refuse. Empty pieces are dropped.
QStringList TargetFolders(const QString& field);

// The field's text with folder added at its end.
QString AddTargetFolder(const QString& field, const QString& folder);
