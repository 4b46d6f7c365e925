#include "HSession.h"

#include "HConnectSession.h"
#include "HDruneIntf.h"
#include "HalvernCfg.h"

#include <QFileInfo>
#include <QMutexLocker>

HSession::HSession(HalvernCfg* project, QObject* parent)
    : QObject(parent), project(project), druneIntf(new HDruneIntf(project, this))
{
    connect(druneIntf, &HDruneIntf::Action, this, &HSession::ActionSlot);
}

HSession::~HSession()
{
    Disconnect();
}

ZarRes HSession::Connect(bool& started)
{
    QMutexLocker locker(&lock);
    started = false;
    if (connection)
        return ZarRes();
    state = Connecting;
    started = true;
    connection = new HConnectSession(project, this);
    connect(connection, &HConnectSession::Action, this, &HSession::Action, Qt::DirectConnection);
    connect(connection, &HConnectSession::Log, this, &HSession::Log, Qt::DirectConnection);
    connection->Start();
    return ZarRes();
}

ZarRes HSession::Disconnect()
{
    QMutexLocker locker(&lock);
    if (!connection)
        return ZarRes();
    connection->Close();
    ZarRes res = connection->Result();
    delete connection;
    connection = nullptr;
    return res;
}

void HSession::EnableMessages(bool enable)
{
    druneIntf->EnableMsgStream(enable);
}

QString HSession::UnitLabel() const
{
    const HDrune* unit = project && ip ? project->FindUnitOfIp(ip) : nullptr;
    const QString mode = project ? project->ModeName() : QStringLiteral("Drune");
    return QStringLiteral("%1 '%2'").arg(mode, unit ? unit->Name() : address.toString());
}

QString HSession::StateText() const
{
    return StateText(state, project ? project->ModeName() : QString());
}

QString HSession::StateText(qint32 state, const QString& modeName)
{
    switch (state) {
    case Disconnected:
        return QStringLiteral("%1 Disconnected.").arg(modeName);
    case Connecting:
        return QStringLiteral("Connecting %1....").arg(modeName);
    case Connected:
        return QStringLiteral("%1 Connected.").arg(modeName);
    case ConnectingIp:
        return QStringLiteral("Connecting IP....");
    case WaitingLinkUp:
        return QStringLiteral("Waiting LinkUp.");
    case LinkUp:
        return QStringLiteral("IP LinkUp.");
    case LinkUpValid:
    case Ready:
        return QStringLiteral("IP LinkUp and Valid.");
    case LinkUpInvalidId:
        return QStringLiteral("IP LinkUp but ID is invalid..");
    default:
        return QString();
    }
}

QList<HCaptureUnit*> HSession::CaptureUnits() const
{
    return ip ? ip->CaptureUnits() : QList<HCaptureUnit*>();
}

int HSession::CaptureUnitIndex(const HCaptureUnit* unit) const
{
    return CaptureUnits().indexOf(const_cast<HCaptureUnit*>(unit));
}

HCaptureUnit* HSession::MasterCaptureUnit() const
{
    for (HCaptureUnit* unit : CaptureUnits()) {
        if (unit->IsCrossTriggeringMaster())
            return unit;
    }
    return nullptr;
}

QString HSession::LogFileName() const
{
    if (!project || !ip)
        return QString();
    const QFileInfo info(ip->ProjectFile());
    const QString name = info.completeBaseName() + QStringLiteral("_CC.") + info.suffix() + QStringLiteral(".html");
    switch (project->GetMode()) {
    case HalvernCfg::Drune:
        return projectFolder.isEmpty() ? QString() : projectFolder + QLatin1Char('/') + name;
    case HalvernCfg::Probe:
        return info.path() + QLatin1Char('/') + name;
    default:
        return QString();
    }
}

ZarRes HSession::SetDisconnected()
{
    QMutexLocker locker(&lock);
    state = Disconnected;
    return ZarRes();
}

void HSession::ActionSlot(HAction* action)
{
    // The session connection takes the link-state changes it waits for;
    // those end here.
    if (connection)
        connection->OnAction(action);
    if (!action->Done())
        Q_EMIT Action(action);
    else if (action->AutoDelete())
        delete action;
}

HSessions::HSessions(QObject* parent) : QObject(parent) {}

HSessions::~HSessions()
{
    Clear();
}

void HSessions::Add(HSession* session)
{
    sessions.append(session);
}

void HSessions::Clear()
{
    while (!sessions.isEmpty())
        delete sessions.takeFirst();
}

bool HSessions::AnyActive() const
{
    for (const HSession* session : sessions) {
        if (session->GetState() != HSession::Disconnected)
            return true;
    }
    return false;
}

HSession* HSessions::SessionOfIp(const HIp* ip) const
{
    for (HSession* session : sessions) {
        if (session->Ip() == ip)
            return session;
    }
    return nullptr;
}

HDruneIntf* HSessions::DruneIntfOfCaptureUnit(const HCaptureUnit* unit) const
{
    HSession* session = unit ? SessionOfIp(unit->Ip()) : nullptr;
    return session ? session->DruneIntf() : nullptr;
}

HSession* HSessions::MasterSession() const
{
    for (HSession* session : sessions) {
        if (session->MasterCaptureUnit())
            return session;
    }
    return sessions.isEmpty() ? nullptr : sessions.last();
}

ZarRes HSlotConnectorCheck::Check() const
{
    struct Key
    {
        QHostAddress address;
        qint32 slot;
        qint32 connector;
    };
    ZarRes res;
    QList<Key> seen;
    const QString modeName = project ? project->ModeName() : QString();
    for (const HSession* session : sessions->Items()) {
        const Key key{session->Address(), session->Slot(), session->Connector()};
        const bool repeated = std::any_of(seen.cbegin(), seen.cend(), [&key](const Key& other) {
            return other.address == key.address && other.slot == key.slot && other.connector == key.connector;
        });
        if (!repeated) {
            seen.append(key);
            continue;
        }
        res.AddEntry(ErrConnectorUsed,
                     QStringLiteral("Connector %1 of slot %2, on %3 with address %4, is already used.\nPlease review "
                                    "the slot and connector numbers for every project file in the 'System "
                                    "Configuration' tab.")
                         .arg(key.connector)
                         .arg(key.slot)
                         .arg(modeName, key.address.toString()),
                     ZarRes::SevError, true);
    }
    return res;
}
