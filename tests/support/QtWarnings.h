// Collects Qt's warnings and errors while it exists (debug and info
// messages pass by), e.g. "QThread: Destroyed while thread is still running"
// or "QObject: Cannot create children for a parent that is in a different
// thread.". The list is one for the process: a new collector starts it
// afresh, and the handler before it comes back when it goes.
#pragma once

#include <QMutex>
#include <QStringList>

namespace ZarTest {

class QtWarnings
{
public:
    QtWarnings()
    {
        {
            QMutexLocker lock(&Mutex());
            List().clear();
        }
        previous = qInstallMessageHandler(Collect);
    }
    ~QtWarnings() { qInstallMessageHandler(previous); }
    QtWarnings(const QtWarnings&) = delete;
    QtWarnings& operator=(const QtWarnings&) = delete;

    static QStringList Taken()
    {
        QMutexLocker lock(&Mutex());
        return List();
    }

private:
    static QMutex& Mutex()
    {
        static QMutex mutex;
        return mutex;
    }
    static QStringList& List()
    {
        static QStringList list;
        return list;
    }
    static void Collect(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtDebugMsg || type == QtInfoMsg)
            return;
        QMutexLocker lock(&Mutex());
        List() << text;
    }

    QtMessageHandler previous = nullptr;
};

}  // namespace ZarTest
