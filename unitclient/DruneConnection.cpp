#include "DruneConnection.h"

#include "DcCfg.h"
#include "DcCfgList.h"
#include "DcDruneLink.h"
#include "DcMemoryConfig.h"
#include "DcGrpcClient.h"
#include "DruneClient.h"
#include "DruneIntf.h"

#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/ReturnMessages.h"
#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnitSettings.h"

#include <QFileInfo>

namespace {

constexpr quint32 NoDruneConfiguration = 0x80028001u;
constexpr quint32 NoSessionsFound = 0x80028002u;
constexpr quint32 DruneNotConnected = 0x80028004u;
constexpr quint32 ProjectFileNotSent = 0x80010007u;

// The session the unit's links are connected to, or null.
const DcCfgSession* ConnectedSession(const DcCfgDrune* unit)
{
    if (!unit)
        return nullptr;
    const QList<DcCfgSession*> sessions = unit->Sessions();
    return sessions.isEmpty() ? nullptr : sessions.first();
}

}  // namespace

// ---------------------------------------------------------------------------

DruneConnection::DruneConnection(CfgDB* project, DruneIntf* druneIntf, QWidget* parentWidget)
    : project(project), druneIntf(druneIntf)
{
    CaptureTarget::RegisterMetaType();
    CaptureConfigDrune::RegisterMetaType();
    // Made now, so that the opener can let the UI command handler reach the
    // panel before Run shows it.
    if (parentWidget && DruneClient::Ui()) {
        view = DruneClient::Ui()->MakeConnectionView(parentWidget);
        if (view)
            connectionDialog = view->Panel();
    }
}

DruneConnection::~DruneConnection() = default;

const DcCfgDrune* DruneConnection::ConnectedUnit() const
{
    if (!druneIntf || !druneIntf->Client() || !druneIntf->Client()->IsConnected())
        return nullptr;
    DruneClient* client = druneIntf->Client();
    QMutexLocker lock(&client->CfgMutex());
    const DcCfgList* units = client->Cfg();
    // The current unit first, then the first one whose link holds a session.
    if (ConnectedSession(units->Current()))
        return units->Current();
    const DcCfgLink* link = FirstConnectedLink(units->Drunes());
    return link ? link->Drune() : nullptr;
}

const DcCfgLogicalUnit* DruneConnection::ConnectedLogicalUnit() const
{
    const DcCfgSession* session = ConnectedSession(ConnectedUnit());
    return session && !session->logicalUnits.isEmpty() ? session->logicalUnits.first() : nullptr;
}

quint32 DruneConnection::Run(bool showDialog)
{
    // The user chooses in the panel; closing it without a session is no
    // failure.
    if (showDialog && view && druneIntf && druneIntf->Client())
        return ShowDialog();
    if (!ConnectedLogicalUnit()) {
        Q_EMIT Log(ReturnMessages::Instance()->Text(DruneNotConnected), ZarLog::Error, showDialog);
        return DruneNotConnected;
    }
    return SendToConnectedSession(ConnectedUnit(), false);
}

quint32 DruneConnection::ShowDialog()
{
    const DcCfgDrune* unit = nullptr;
    DruneClient* client = druneIntf ? druneIntf->Client() : nullptr;
    const bool panel = view && client;
    if (panel) {
        view->SetSessionContext(client);
        view->SetProjectFilePath(AppState::Instance()->value(AppKey::ProjectFilePath).toString());
        if (!viewWired) {
            viewWired = true;
            QObject* object = view->Panel();
            connect(object, SIGNAL(DcCmdSignal(DcCmd*)), druneIntf, SLOT(DcCmdSlot(DcCmd*)));
            connect(object, SIGNAL(Log(QString, ZarLog::MessageType, bool)), this,
                    SIGNAL(Log(QString, ZarLog::MessageType, bool)));
        }
        view->Exec();
        // The unit the user logged in to, found again by its serial number.
        const QString serialNumber = view->SessionText();
        QMutexLocker lock(&client->CfgMutex());
        for (const DcCfgDrune* drune : client->Cfg()->Drunes())
            if (!serialNumber.isEmpty() && drune->serialNumber == serialNumber)
                unit = drune;
    } else {
        unit = ConnectedUnit();
    }
    return SendToConnectedSession(unit, panel);
}

quint32 DruneConnection::SendToConnectedSession(const DcCfgDrune* unit, bool ownFiles)
{
    if (!unit || !ConnectedSession(unit))
        return 0;
    const QString path = AppState::Instance()->value(AppKey::ProjectFilePath).toString();
    if (!path.isEmpty()) {
        const quint32 sent = SendProjectToSessions(druneIntf ? druneIntf->Client() : nullptr, unit, path, ownFiles);
        if (sent != 0)
            return sent;
    }
    UpdateCaptureMemory(unit);
    ReportStoredCaptureConfigs();
    return 0;
}

int DruneConnection::ReportStoredCaptureConfigs()
{
    const DcCfgDrune* unit = ConnectedUnit();
    const DcCfgLogicalUnit* logicalUnit = ConnectedLogicalUnit();
    if (!unit || !logicalUnit || !druneIntf)
        return 0;
    const QString serialNumber = unit->serialNumber;
    const qint32 logicalUnitUuid = qint32(logicalUnit->uuid);
    const QList<DcCfgLogicalUnit::CaptureUnit> captureUnits = logicalUnit->captureUnits;
    int found = 0;
    for (const DcCfgLogicalUnit::CaptureUnit& captureUnit : captureUnits) {
        const CaptureTarget target(serialNumber, logicalUnitUuid, qint32(captureUnit.index));
        bool stored = false;
        CaptureConfigDrune config;
        const ZarRes res = druneIntf->GetCaptureConfig(target, stored, config);
        if (res.HasError() || !stored)
            continue;
        ++found;
        Q_EMIT StartStateTracking(target, config);
    }
    return found;
}

bool DruneConnection::UpdateCaptureMemory(const DcCfgDrune* unit)
{
    const DcCfgSession* session = ConnectedSession(unit);
    if (!project || !session || session->logicalUnits.isEmpty())
        return false;
    const QMap<int, quint32> memory = CaptureMemoryOf(*session->logicalUnits.first());
    if (!ApplyCaptureMemory(*project->DesignDebugging(), memory))
        return false;
    QStringList parts;
    for (auto it = memory.cbegin(); it != memory.cend(); ++it)
        parts << QStringLiteral("capture unit %1: %2 MBytes").arg(it.key()).arg(it.value());
    Q_EMIT Log(QStringLiteral("Capture memory taken from Drune '%1' (%2).").arg(unit->name, parts.join(QStringLiteral(", "))),
               ZarLog::Info);
    bool saved = false;
    Q_EMIT SaveProjectFile(&saved);
    return true;
}

bool DruneConnection::RefreshCaptureMemory()
{
    const DcCfgLogicalUnit* logicalUnit = ConnectedLogicalUnit();
    if (!project || !logicalUnit)
        return false;
    return ApplyCaptureMemory(*project->DesignDebugging(), CaptureMemoryOf(*logicalUnit));
}

quint32 DruneConnection::SendProjectToSessions(DruneClient* client, const DcCfgDrune* unit,
                                               const QString& projectFilePath, bool ownFiles)
{
    if (!unit) {
        Q_EMIT Log(ReturnMessages::Instance()->Text(NoDruneConfiguration), ZarLog::Error);
        return NoDruneConfiguration;
    }
    const DcCfgSession* session = ConnectedSession(unit);
    if (!session && !unit->sessions.isEmpty())
        session = unit->sessions.first();
    if (!session) {
        Q_EMIT Log(ReturnMessages::Instance()->Text(NoSessionsFound), ZarLog::Error);
        return NoSessionsFound;
    }
    // The live link of the unit.
    DcDruneLink* live = nullptr;
    if (client) {
        QList<DcCfgLink*> links;
        unit->AppendLinks(links);
        for (int i = 0; !live && i < links.size(); ++i)
            live = client->GetLink(links.at(i)).value;
    }
    for (const DcCfgLogicalUnit* logicalUnit : session->logicalUnits) {
        // After a send the unit names its own copy there (a unit path): only
        // a file of this computer is the user's choice.
        const bool own = ownFiles && !logicalUnit->projectFilePath.isEmpty()
                         && QFileInfo(logicalUnit->projectFilePath).isFile();
        const QString filePath = own ? logicalUnit->projectFilePath : projectFilePath;
        CfgDB copy;
        const quint32 loaded = copy.Load(filePath, true);
        if (loaded != 0)
            return loaded;
        ApplyCaptureMemory(*copy.DesignDebugging(), CaptureMemoryOf(*logicalUnit));
        const QByteArray content = copy.ToByteArray();
        ZarRes sent;
        if (live)
            sent = live->Grpc()->SendProjectFile(session->uuid, logicalUnit->uuid, QFileInfo(filePath).fileName(),
                                                 content);
        if (!live || sent.HasError()) {
            QString text = ReturnMessages::Instance()->Text(ProjectFileNotSent);
            if (!sent.IsEmpty())
                text += QLatin1Char('\n') + sent.MessagesText(true);
            Q_EMIT Log(text, ZarLog::Error);
            return ProjectFileNotSent;
        }
        Q_EMIT Log(QStringLiteral("Sent project file %1 to Drune with serial number %2 for session %3, logical unit %4.")
                       .arg(filePath, unit->serialNumber)
                       .arg(session->uuid)
                       .arg(logicalUnit->uuid),
                   ZarLog::Info);
    }
    // The unit now names the project file of each logical unit.
    if (client && live)
        client->RefreshSessions(live->Cfg());
    Q_EMIT ProjectFileSent();
    return 0;
}
