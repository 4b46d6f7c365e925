#include "RegularFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileDevice>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

QString ZarNotRegularText(mode_t mode)
{
    if (S_ISCHR(mode))
        return QStringLiteral("It is a character device, not a regular file.");
    if (S_ISBLK(mode))
        return QStringLiteral("It is a block device, not a regular file.");
    if (S_ISFIFO(mode))
        return QStringLiteral("It is a pipe, not a regular file.");
    if (S_ISSOCK(mode))
        return QStringLiteral("It is a socket, not a regular file.");
    if (S_ISDIR(mode))
        return QStringLiteral("It is a folder, not a regular file.");
    if (S_ISLNK(mode))
        return QStringLiteral("It is a link, not a regular file.");
    return QStringLiteral("It is not a regular file.");
}

bool ZarIsRegularFile(const QFileDevice& file, QString* why)
{
    QString kind;
    struct stat status;
    if (file.handle() < 0)
        kind = QStringLiteral("It is not open.");
    else if (::fstat(file.handle(), &status) != 0)
        kind = SystemReason(errno);
    else if (S_ISREG(status.st_mode))
        return true;
    else
        kind = ZarNotRegularText(status.st_mode);
    if (why)
        *why = kind;
    return false;
}

bool ZarOpenRegularFile(QFile& file, const QString& path, QIODevice::OpenMode extra, QString* why)
{
    file.close();
    QString reason;
    if (path.isEmpty()) {
        reason = SystemReason(ENOENT);
    } else {
        const QByteArray native = QFile::encodeName(path);
        int fd = -1;
        do {
            fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        struct stat status;
        if (fd < 0) {
            const int error = errno;
            // A socket does not open at all ("No such device or address"):
            // say what it is.
            if (error == ENXIO && ::stat(native.constData(), &status) == 0 && !S_ISREG(status.st_mode))
                reason = ZarNotRegularText(status.st_mode);
            else
                reason = SystemReason(error);
        } else if (::fstat(fd, &status) != 0) {
            reason = SystemReason(errno);
        } else if (!S_ISREG(status.st_mode)) {
            reason = ZarNotRegularText(status.st_mode);
        } else {
            // A regular file never waits; reads then behave as on any file.
            const int flags = ::fcntl(fd, F_GETFL);
            if (flags >= 0)
                ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            if (file.open(fd, QIODevice::ReadOnly | extra, QFileDevice::AutoCloseHandle))
                return true;
            reason = file.errorString();
        }
        if (fd >= 0)
            ::close(fd);
    }
    if (why)
        *why = reason;
    return false;
}

bool ZarReadRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* why,
                        QIODevice::OpenMode extra)
{
    QFile file;
    QString reason;
    if (!ZarOpenRegularFile(file, path, extra, &reason)) {
        if (why)
            *why = reason;
        return false;
    }
    const QString tooLarge = QStringLiteral("It holds more than %1 bytes.").arg(maxBytes);
    if (file.size() > maxBytes) {
        if (why)
            *why = tooLarge;
        return false;
    }
    // Read in pieces up to the limit: a file that grew since its size was
    // taken is refused as well, not cut.
    QByteArray read;
    read.reserve(int(qMin<qint64>(file.size(), maxBytes)));
    char piece[65536];
    for (;;) {
        const qint64 n = file.read(piece, sizeof piece);
        if (n < 0) {
            if (why)
                *why = file.errorString();
            return false;
        }
        if (n == 0)
            break;
        if (read.size() + n > maxBytes) {
            if (why)
                *why = tooLarge;
            return false;
        }
        read.append(piece, int(n));
    }
    if (bytes)
        *bytes = read;
    return true;
}
