// Another local account for the tests of servers that serve their own user
// only, through the helper programs zar_call_as_user (CallAsUser.cpp) and
// zar_race_as_user (RaceAsUser.cpp), which only root can have become
// another user. A suite that uses them depends on those targets.
#pragma once

#include "ZarTest.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <string>

namespace ZarTest {

// The status code of a call of the gRPC method ("/package.Service/Rpc", an
// empty request, the metadata "key=value" when given) made as the user, or
// -1 when the call could not be made.
inline int CallAsUser(uint uid, const QString& target, const QString& method, const QString& metadata = QString())
{
    QProcess helper;
    QStringList args{QString::number(uid), QStringLiteral("grpc"), target, method};
    if (!metadata.isEmpty())
        args << metadata;
    helper.start(BinaryDir() + QStringLiteral("/tests/zar_call_as_user"), args);
    if (!helper.waitForFinished(60000) || helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0) {
        qWarning("zar_call_as_user: %s", helper.readAllStandardError().constData());
        return -1;
    }
    const QByteArray out = helper.readAllStandardOutput();
    if (!out.startsWith("status "))
        return -1;
    return out.mid(7, out.indexOf(' ', 7) - 7).toInt();
}

// What another account (uid, as root only) gets back for a line of text sent
// to the TCP port on 127.0.0.1: "reply <bytes>" once the other end closed,
// "silent <bytes>" when it kept the connection 10 s; empty when no
// connection was made.
inline QByteArray SendLineAsUser(uint uid, quint16 port, const QString& text)
{
    QProcess helper;
    helper.start(BinaryDir() + QStringLiteral("/tests/zar_call_as_user"),
                 {QString::number(uid), QStringLiteral("line"), QStringLiteral("127.0.0.1"), QString::number(port), text});
    if (!helper.waitForFinished(60000) || helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0) {
        qWarning("zar_call_as_user: %s", helper.readAllStandardError().constData());
        return QByteArray();
    }
    const QByteArray out = helper.readAllStandardOutput();
    const int line = out.indexOf('\n');
    return line < 0 ? QByteArray() : out.mid(line + 1).trimmed();
}

// What another account (uid, as root only) printed once it made <count>
// connections to the port on 127.0.0.1, each with one call of the gRPC
// method with the request, and did with each what how says ("reset",
// "close", "answer"), its sockets bound to from and the device when given
// (see RaceAsUser.cpp).
inline QByteArray RaceAsUser(uint uid, quint16 port, const QString& method, const std::string& request,
                             const QString& how, int count, const QString& from = QString(),
                             const QString& device = QString())
{
    QProcess helper;
    QStringList args{QString::number(uid), QStringLiteral("127.0.0.1"), QString::number(port), method,
                     QString::fromLatin1(QByteArray::fromStdString(request).toHex()), how, QString::number(count)};
    if (!from.isEmpty() || !device.isEmpty())
        args << (from.isEmpty() ? QStringLiteral("127.0.0.1") : from);
    if (!device.isEmpty())
        args << device;
    helper.start(BinaryDir() + QStringLiteral("/tests/zar_race_as_user"), args);
    if (!helper.waitForFinished(120000))
        helper.kill();
    return helper.readAllStandardOutput() + helper.readAllStandardError();
}

// A connection of this process's user whose own end another account may
// share: bound with SO_REUSEADDR, as gRPC's clients bind theirs, and
// connected to a server of its own on 127.0.0.1, as a program's channel to
// some other server is.
struct SharedEnd
{
    QTcpServer server;
    QTcpSocket socket;

    bool Open()
    {
        if (!server.listen(QHostAddress::LocalHost, 0) ||
            !socket.bind(QHostAddress::LocalHost, 0, QAbstractSocket::ReuseAddressHint))
            return false;
        socket.connectToHost(QHostAddress::LocalHost, server.serverPort());
        return socket.waitForConnected(10000);
    }
    quint16 Port() const { return socket.localPort(); }
    // The end as RaceAsUser's from takes it.
    QString From() const { return QStringLiteral("127.0.0.1:%1").arg(socket.localPort()); }
};

}  // namespace ZarTest
