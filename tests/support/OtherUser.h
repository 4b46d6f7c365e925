// Another local account for the tests of servers that serve their own user
// only, through the helper program zar_call_as_user (CallAsUser.cpp), which
// only root can have become another user. A suite that uses it depends on
// that target.
#pragma once

#include "ZarTest.h"

#include <QProcess>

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

}  // namespace ZarTest
