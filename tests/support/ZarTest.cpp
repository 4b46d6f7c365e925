#include "ZarTest.h"
#include "ZarTestPaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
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

}  // namespace ZarTest
