/*
 * Splits the folder field at its separator and rejoins neighbouring pieces wherever the file
 * system shows that they form one folder.
 */
#include "gui/TargetFolders.h"

#include <QFileInfo>

QStringList TargetFolders(const QString& field) {
    const QStringList pieces = field.split(TargetFolderSeparator);
    QStringList folders;
    for (qsizetype first = 0; first < pieces.size();) {
        // With "/a;b;/c", the whole text is tried first, then "/a;b", then "/a"; a single piece is
        // accepted untested.
        qsizetype last = pieces.size() - 1;
        while (
            last > first &&
            !QFileInfo(pieces.mid(first, last - first + 1).join(TargetFolderSeparator)).isDir()) {
            --last;
        }
        const QString folder = pieces.mid(first, last - first + 1).join(TargetFolderSeparator);
        if (!folder.isEmpty()) {
            folders << folder;
        }
        first = last + 1;
    }
    return folders;
}

QString AddTargetFolder(const QString& field, const QString& folder) {
    return field.isEmpty() ? folder : field + TargetFolderSeparator + folder;
}
