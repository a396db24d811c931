#include "gui/ResultsExport.h"

#include "gui/ResultsModel.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The size and time of a hit whose status the search did not take (the columns were hidden), from
// the file as it is now; what cannot be looked at stays unknown.
TResultRow WithStatus(const TResultRow& hit) {
    TResultRow row = hit;
    row.TakeStatus();
    return row;
}

void AppendCsvField(QByteArray& line, const QByteArray& field) {
    if (field.contains(',') || field.contains('"') || field.contains('\n') ||
        field.contains('\r')) {
        QByteArray quoted = field;
        quoted.replace('"', "\"\"");
        line += '"' + quoted + '"';
    } else {
        line += field;
    }
}

} // namespace

QByteArray ResultsAsText(const TResultsModel& results) {
    QByteArray text;
    for (int row = 0; row < results.rowCount(); ++row) {
        QByteArray path = results.Row(row).PathBytes();
        // A path always starts with "/", so a line starting with a backslash is known to be
        // escaped, as sha256sum marks the names it escapes.
        if (path.contains('\n') || path.contains('\r')) {
            path.replace('\\', "\\\\").replace('\n', "\\n").replace('\r', "\\r");
            path.prepend('\\');
        }
        text += path + '\n';
    }
    return text;
}

QByteArray ResultsAsCsv(const TResultsModel& results) {
    QByteArray csv = "Name,Folder,Size,Modified\r\n";
    for (int row = 0; row < results.rowCount(); ++row) {
        const TResultRow hit = WithStatus(results.Row(row));
        AppendCsvField(csv, hit.NameBytes);
        csv += ',';
        AppendCsvField(csv, hit.DirectoryBytes);
        csv += ',';
        if (hit.Size != TResultRow::UnknownSize) {
            csv += QByteArray::number(static_cast<qlonglong>(hit.Size));
        }
        csv += ',';
        if (hit.ModifiedMs != TResultRow::UnknownTime) {
            csv += QDateTime::fromMSecsSinceEpoch(hit.ModifiedMs, Qt::UTC)
                       .toString(Qt::ISODate)
                       .toLatin1();
        }
        csv += "\r\n";
    }
    return csv;
}

QString SaveFileWhole(const QString& path, const QByteArray& bytes) {
    // A link is written through to its file, as an editor saving over it would.
    const QFileInfo info(path);
    const QByteArray target =
        QFile::encodeName(info.isSymLink() && info.exists() ? info.canonicalFilePath() : path);
    // A short name of its own in the target's folder: the target's name plus a suffix could pass
    // the longest name a folder takes.
    const qsizetype slash = target.lastIndexOf('/');
    QByteArray temporary = target.left(slash + 1) + ".quindle-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    // The file keeps its read, write and run bits, but never a set-user or set-group bit: a list
    // of paths run as a program must not run as the old file's owner or group. A new one gets those
    // of any new file.
    struct stat old {};
    mode_t mode = 0;
    if (::stat(target.constData(), &old) == 0) {
        mode = old.st_mode & 0777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    int error = ::fchmod(fd, mode) == 0 ? 0 : errno;
    for (qsizetype written = 0; error == 0 && written < bytes.size();) {
        const ssize_t count = ::write(fd, bytes.constData() + written,
                                      static_cast<std::size_t>(bytes.size() - written));
        if (count < 0 && errno != EINTR) {
            error = errno;
        } else if (count > 0) {
            written += count;
        }
    }
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.constData());
        return QString::fromLocal8Bit(std::strerror(error));
    }
    return QString();
}
