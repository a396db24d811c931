// The hit list written to a file: plain text or CSV, through a temporary file and a rename.
#pragma once

#include <QByteArray>
#include <QString>

class TResultsModel;

// One full path per line, each ended by a line feed, in the list's order. The paths are the
// file system's exact bytes, so a name that is not UTF-8 names its file. A path holding a line
// feed or carriage return is written as sha256sum writes such names: the line starts with a
// backslash, and within it a backslash is doubled, a line feed is "\n", a carriage return "\r".
QByteArray ResultsAsText(const TResultsModel& results);
// RFC 4180: a header row, then name, folder, size in bytes and modification time (UTC, ISO 8601)
// per hit, lines ended by CR LF; a field holding a comma, a quote or a line break is quoted, its
// quotes doubled. Names and folders are the exact bytes of the path; size and time are those the
// search found, or else the file's own at the time of saving, empty for a file gone meanwhile.
QByteArray ResultsAsCsv(const TResultsModel& results);

// Writes the bytes to a temporary file beside the target and renames it over the target, so that
// a failed write leaves any earlier file as it was. A replaced file keeps its permissions less
// any set-user or set-group bit. Empty on success, else the reason.
QString SaveFileWhole(const QString& path, const QByteArray& bytes);
