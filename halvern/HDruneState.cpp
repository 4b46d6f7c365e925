// What Halvern reads from a unit itself: whether it is up, and which
// unit-side session serves each slot and connector.

#include "HalvernCfg.h"

#include "unitclient/DcCfg.h"
#include "unitclient/DcDruneLink.h"
#include "unitclient/DcDruneVersion.h"
#include "unitclient/DcErrorCodes.h"

#include <QCryptographicHash>

quint32 HDrune::ManagementPort()
{
    return DcLinkSettingsFromEnvironment().managementPort;
}

ZarRes HDrune::CheckState(const HalvernCfg* project, const QHostAddress& address, bool waitUntilUp, bool* upOut,
                          quint32 port)
{
    ZarRes res;
    DcDruneVersion version;
    DcDruneVersion::InitState state;
    res.AddMessages(version.QueryInitState(address, waitUntilUp, state, port));
    up = state.upAndRunning && !res.HasError();
    if (upOut)
        *upOut = up;
    if (res.HasError())
        stateText = QStringLiteral("?");
    else if (state.timeOut)
        stateText = QStringLiteral("TimeOut.");
    else if (!state.featureImplemented)
        stateText = QStringLiteral("Unknown.");
    else
        stateText = state.message;
    if (!res.HasError() && up) {
        const ZarRes account = project->CheckLoginPassword();
        if (account.HasError())
            res.AddMessages(account);
        else
            res.AddMessages(ReadSessions(project, address, port));
        if (res.HasCode(ErrLoginRefused)) {
            up = false;
            stateText = QStringLiteral("Login refused.");
            if (upOut)
                *upOut = false;
        }
    }
    return res;
}

QString HDrune::LoginRefusedText() const
{
    return QStringLiteral("Login refused by %1: wrong user name or password")
        .arg(name.isEmpty() ? address.toString() : name);
}

ZarRes HDrune::ReadSessions(const HalvernCfg* project, const QHostAddress& address, quint32 port)
{
    const QByteArray digest =
        QCryptographicHash::hash(project->LoginPassword().toUtf8(), QCryptographicHash::Sha512).toHex();
    QList<DcCfgSession*> sessions;
    ZarRes res = DcReadSessions(address, port, project->LoginUser(), digest, sessions);
    RebuildSlotTable(slotTable, sessions);
    qDeleteAll(sessions);
    if (res.HasCode(DcErr::LoginRefused)) {
        // What the user must do is the only thing worth saying.
        ZarRes refused;
        refused.AddEntry(ErrLoginRefused, LoginRefusedText(), ZarRes::SevError);
        return refused;
    }
    return res;
}

void RebuildSlotTable(HSlotTable& table, const QList<DcCfgSession*>& sessions)
{
    table.clear();
    for (const DcCfgSession* session : sessions) {
        if (session->logicalUnits.isEmpty() || session->logicalUnits.first()->connectorIds.isEmpty())
            continue;
        const DcCfgLogicalUnit* logical = session->logicalUnits.first();
        const QPair<quint16, quint16> place = logical->connectorIds.first();
        table[place.first].append(HSlotConnector{place.second, qint32(session->uuid), qint32(logical->uuid)});
    }
}

bool HDrune::SessionOfIp(const HIp* ip, qint32* sessionId, qint32* logicalUnitId) const
{
    const auto slot = slotTable.constFind(ip->Slot());
    if (slot == slotTable.constEnd())
        return false;
    for (const HSlotConnector& entry : *slot) {
        if (entry.connector != ip->Connector())
            continue;
        if (sessionId)
            *sessionId = entry.sessionId;
        if (logicalUnitId)
            *logicalUnitId = entry.logicalUnitId;
        return true;
    }
    return false;
}
