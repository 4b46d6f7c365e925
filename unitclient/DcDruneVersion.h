// What a client asks a unit before it uses it: whether its software version
// matches this client's, whether it has finished starting, and which
// sessions it offers.
#pragma once

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>

class DcCfgSession;
class DcGrpcClient;

class DcDruneVersion : public LoggingQObject
{
    Q_OBJECT
public:
    static constexpr quint32 DefaultPort = 5000;

    explicit DcDruneVersion(QObject* parent = nullptr);

    // This client's software version.
    static QString ClientVersion();

    // Reads the unit's version; true when it equals the client's. A
    // mismatch is logged as an error with a message box; a unit that cannot
    // be asked gives an error entry.
    ZarResV<bool> Check(const QHostAddress& address, quint32 port = DefaultPort, const QString& druneName = QString());

    struct InitState
    {
        bool featureImplemented = true;
        bool timeOut = false;
        bool connected = false;
        QString message;
        bool upAndRunning = false;
        int queries = 0;
    };
    // Connects and checks the version, then asks for the init state up to
    // maxQueries times, pollIntervalMs apart, until the unit is up (or at
    // once when wait is false); state holds the last answer.
    ZarRes QueryInitState(const QHostAddress& address, bool wait, InitState& state, quint32 port = DefaultPort);

    int maxQueries = 50;
    int pollIntervalMs = 100;
    int queryDeadlineMs = 5000;

private:
    // Check through a client without a stub, which keeps it afterwards.
    ZarResV<bool> Check(DcGrpcClient& client, const QHostAddress& address, quint32 port, const QString& druneName);
};

// Connects to the unit (5000 ms), logs the user in, reads every session into
// sessions (the caller deletes them) and logs the user out.
ZarRes DcReadSessions(const QHostAddress& address, quint32 port, const QString& user,
                      const QByteArray& passwordDigest, QList<DcCfgSession*>& sessions);
