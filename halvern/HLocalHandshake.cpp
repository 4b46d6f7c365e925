#include "HLocalHandshake.h"

#include "common/CallerUuid.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QUuid>

HLocalHandshake::HLocalHandshake()
    : name(QUuid::createUuid().toString(QUuid::WithoutBraces)), caller(QUuid::createUuid()), server(new QLocalServer)
{
    // Only this user may report a port (the name is no secret).
    server->setSocketOptions(QLocalServer::UserAccessOption);
    server->listen(name);
    QObject::connect(server.get(), &QLocalServer::newConnection, server.get(), [this] {
        QLocalSocket* socket = server->nextPendingConnection();
        if (!socket)
            return;
        // The socket belongs to the server and goes with it.
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            port = PortFromText(socket->readAll());
            socket->close();
        });
    });
}

HLocalHandshake::~HLocalHandshake() = default;

QProcessEnvironment HLocalHandshake::Environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    CallerUuid::HandTo(environment, caller);
    return environment;
}

quint32 HLocalHandshake::PortFromText(const QByteArray& text)
{
    bool ok = false;
    const uint value = QString::fromLatin1(text).trimmed().toUInt(&ok, 10);
    return ok ? value : 0;
}

qint64 HLocalHandshake::WaitForPort(int timeoutMs, const std::function<bool()>& stop)
{
    QElapsedTimer timer;
    timer.start();
    while (port == -1) {
        if (timer.elapsed() > timeoutMs || (stop && stop()))
            return -1;
        QThread::msleep(10);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return port;
}

QString HProgramBeside(const QString& name, const char* overrideVariable)
{
    const QString given = qEnvironmentVariable(overrideVariable);
    if (!given.isEmpty())
        return given;
#ifdef Q_OS_WIN
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name + QStringLiteral(".exe");
#else
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
#endif
}
