#include "RegularFile.h"

#include <QFile>
#include <QFileDevice>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ZarIsRegularFile(const QFileDevice& file, QString* why)
{
    QString kind;
    struct stat status;
    if (file.handle() < 0)
        kind = QStringLiteral("It is not open.");
    else if (::fstat(file.handle(), &status) != 0)
        kind = QString::fromLocal8Bit(std::strerror(errno));
    else if (S_ISREG(status.st_mode))
        return true;
    else if (S_ISCHR(status.st_mode))
        kind = QStringLiteral("It is a character device, not a regular file.");
    else if (S_ISBLK(status.st_mode))
        kind = QStringLiteral("It is a block device, not a regular file.");
    else if (S_ISFIFO(status.st_mode))
        kind = QStringLiteral("It is a pipe, not a regular file.");
    else if (S_ISSOCK(status.st_mode))
        kind = QStringLiteral("It is a socket, not a regular file.");
    else if (S_ISDIR(status.st_mode))
        kind = QStringLiteral("It is a folder, not a regular file.");
    else
        kind = QStringLiteral("It is not a regular file.");
    if (why)
        *why = kind;
    return false;
}

bool ZarOpenRegularFile(QFile& file, const QString& path, QString* why)
{
    file.close();
    file.setFileName(path);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (why)
            *why = QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char('.');
        return false;
    }
    struct stat status;
    QString kind;
    if (::fstat(fd, &status) != 0)
        kind = QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char('.');
    else if (!S_ISREG(status.st_mode)) {
        // The same words as for a file opened already.
        QFile probe;
        if (probe.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            ZarIsRegularFile(probe, &kind);
        if (kind.isEmpty())
            kind = QStringLiteral("It is not a regular file.");
    }
    // Reads of a regular file wait for the disk as they always do.
    if (kind.isEmpty() && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        kind = QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char('.');
    if (kind.isEmpty() && !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        kind = file.errorString();
    if (!kind.isEmpty()) {
        ::close(fd);
        if (why)
            *why = kind;
        return false;
    }
    return true;
}
