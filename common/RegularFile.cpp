#include "RegularFile.h"

#include <QFileDevice>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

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
