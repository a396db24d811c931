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
        text += results.Row(row).PathBytes() + '\n';
    }
    return text;
}

QByteArray ResultsAsCsv(const TResultsModel& results) {
    QByteArray csv = "Name,Folder,Size,Modified\r\n";
    for (int row = 0; row < results.rowCount(); ++row) {
        const TResultRow& hit = results.Row(row);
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
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    // The file keeps the permissions it had; a new one gets those of any new file.
    struct stat old {};
    mode_t mode = 0;
    if (::stat(target.constData(), &old) == 0) {
        mode = old.st_mode & 07777;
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
