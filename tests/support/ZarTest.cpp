#include "ZarTest.h"
#include "ZarTestPaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QThread>

namespace ZarTest {

QString SourceDir()
{
    const QString dir = qEnvironmentVariable("ZAR_SOURCE_DIR");
    return dir.isEmpty() ? QStringLiteral(ZAR_TEST_SOURCE_DIR) : dir;
}

QString BinaryDir()
{
    const QString dir = qEnvironmentVariable("ZAR_BINARY_DIR");
    return dir.isEmpty() ? QStringLiteral(ZAR_TEST_BINARY_DIR) : dir;
}

QMap<QString, QByteArray> FolderTree(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = path.mid(folder.size());
        if (info.isSymLink()) {
            entries.insert(name, "link to " + QFile::encodeName(info.symLinkTarget()));
        } else if (info.isDir()) {
            entries.insert(name, "folder");
        } else if (!info.isFile()) {
            // A pipe or a device: reading it could wait for ever.
            entries.insert(name, "special");
        } else {
            QFile file(path);
            entries.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable"));
        }
    }
    return entries;
}

bool WaitFor(const std::function<bool()>& pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!pred())
            QThread::msleep(1);
    }
    return true;
}

bool WaitHoldingEvents(const std::function<bool()>& pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return true;
}

QString GoneDisplay()
{
    // Far above the numbers X servers and VirtualDisplay take, and none
    // whose socket or lock file is there.
    for (int number = 4000 + int(QCoreApplication::applicationPid() % 2000); number < 9000; ++number) {
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            return QStringLiteral(":%1").arg(number);
    }
    return QStringLiteral(":8999");
}

}  // namespace ZarTest
