#include "DcDruneVersion.h"

#include "DcCfg.h"
#include "DcErrorCodes.h"
#include "DcGrpcClient.h"

#include <QThread>

#ifndef ZAR_CLIENT_VERSION
#define ZAR_CLIENT_VERSION "0.0.0"
#endif

DcDruneVersion::DcDruneVersion(QObject* parent) : LoggingQObject(parent) {}

QString DcDruneVersion::ClientVersion()
{
    return QStringLiteral(ZAR_CLIENT_VERSION);
}

ZarResV<bool> DcDruneVersion::Check(const QHostAddress& address, quint32 port, const QString& druneName)
{
    DcGrpcClient client;
    return Check(client, address, port, druneName);
}

ZarResV<bool> DcDruneVersion::Check(DcGrpcClient& client, const QHostAddress& address, quint32 port,
                                    const QString& druneName)
{
    ZarResV<bool> res;
    res.value = false;
    client.SetDeadline(5000);
    res.AddMessages(client.CreateStub(address, port));
    if (res.HasError())
        return res;
    QString version;
    QString name;
    ZarRes read = client.GetVersion(version, &name);
    if (read.HasError()) {
        res.AddErrorCode(DcErr::VersionRead);
        res.AddMessages(read);
        return res;
    }
    if (version == ClientVersion()) {
        res.value = true;
        return res;
    }
    const QString shown = druneName.isEmpty() ? name : druneName;
    Q_EMIT Log(QStringLiteral("The software version %1 of Drune '%2' does not match the version %3 of this client. "
                              "Please update the Drune or the client.")
                   .arg(version, shown, ClientVersion()),
               ZarLog::Error, true);
    return res;
}

ZarRes DcDruneVersion::QueryInitState(const QHostAddress& address, bool wait, InitState& state, quint32 port)
{
    ZarRes res;
    state.queries = 0;
    // The version check's connection serves the queries as well.
    DcGrpcClient client;
    ZarResV<bool> version = Check(client, address, port, QString());
    state.connected = !version.HasError();
    if (!state.connected)
        return version;

    state.upAndRunning = false;
    for (int i = 0; i < maxQueries; ++i) {
        ZarRes query;
        QString message;
        bool up = false;
        DcGrpcClient::CallStatus status = DcGrpcClient::CallStatus::Ok;
        ZarRes call = client.GetInitState(message, up, &status, queryDeadlineMs);
        ++state.queries;
        switch (status) {
        case DcGrpcClient::CallStatus::Ok:
            state.message = message;
            state.upAndRunning = up;
            break;
        case DcGrpcClient::CallStatus::DeadlineExceeded:
            state.timeOut = true;
            state.featureImplemented = false;
            state.message = QStringLiteral("?");
            state.upAndRunning = false;
            break;
        case DcGrpcClient::CallStatus::Unimplemented:
            state.featureImplemented = false;
            state.message = QStringLiteral("?");
            state.upAndRunning = true;
            break;
        case DcGrpcClient::CallStatus::Unavailable:
            state.message = QStringLiteral("?");
            state.upAndRunning = false;
            break;
        case DcGrpcClient::CallStatus::Other:
            query.AddMessages(call);
            break;
        }
        // Only the last query's entries count.
        res.DeleteMessages();
        res.AddMessages(query);
        if (!state.featureImplemented || !wait || state.upAndRunning)
            break;
        QThread::msleep(ulong(pollIntervalMs));
    }
    return res;
}

ZarRes DcReadSessions(const QHostAddress& address, quint32 port, const QString& user,
                      const QByteArray& passwordDigest, QList<DcCfgSession*>& sessions)
{
    DcGrpcClient client;
    client.SetDeadline(5000);
    ZarRes res = client.CreateStub(address, port);
    if (res.HasError())
        return res;
    ZarResV<quint32> login = client.ConnectUser(user, passwordDigest, address, port);
    res.AddMessages(login);
    if (res.HasError())
        return res;
    quint32 count = 0;
    res.AddMessages(client.SessionCount(count));
    for (quint32 i = 0; i < count && !res.HasError(); ++i) {
        auto* session = new DcCfgSession;
        ZarRes one = client.SessionInfoByIndex(i, *session);
        if (one.HasError()) {
            delete session;
            res.AddMessages(one);
        } else {
            sessions.append(session);
        }
    }
    res.AddMessages(client.DisconnectUser());
    return res;
}
