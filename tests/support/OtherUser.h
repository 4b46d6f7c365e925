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

}  // namespace ZarTest
