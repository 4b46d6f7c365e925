#include "DruneConnection.h"

#include "DcCfg.h"
#include "DcCfgList.h"
#include "DruneClient.h"
#include "DruneIntf.h"

#include "common/ReturnMessages.h"
#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnitSettings.h"

namespace {

constexpr quint32 DruneNotConnectedCode = 0x80028004u;

}  // namespace

DruneConnection::DruneConnection(CfgDB* project, DruneIntf* druneIntf, QWidget* parentWidget)
    : project(project), druneIntf(druneIntf)
{
    // The connection panel opens on it once the panel exists.
    Q_UNUSED(parentWidget);
}

DruneConnection::~DruneConnection() = default;

const DcCfgLogicalUnit* DruneConnection::ConnectedLogicalUnit() const
{
    if (!druneIntf || !druneIntf->Client() || !druneIntf->Client()->IsConnected())
        return nullptr;
    const DcCfgList* units = druneIntf->Client()->Cfg();
    const DcCfgDrune* unit = units->Current();
    const DcCfgSession* session = units->CurrentSession();
    if (!unit || !session || !unit->HasActiveSession() || session->logicalUnits.isEmpty())
        return nullptr;
    return session->logicalUnits.first();
}

quint32 DruneConnection::Run(bool showDialog)
{
    if (ConnectedLogicalUnit())
        return 0;
    Q_EMIT Log(ReturnMessages::Instance()->Text(DruneNotConnectedCode), ZarLog::Error, showDialog);
    return DruneNotConnectedCode;
}

bool DruneConnection::RefreshCaptureMemory()
{
    const DcCfgLogicalUnit* logicalUnit = ConnectedLogicalUnit();
    if (!project || !logicalUnit)
        return false;
    bool changed = false;
    CfgDBDesignDebugging* settings = project->DesignDebugging();
    for (const DcCfgLogicalUnit::CaptureUnit& unit : logicalUnit->captureUnits) {
        CfgDBCaptureUnitSettings* record = settings->CaptureUnitSettingsAt(int(unit.index));
        if (!record || record->CaptureSettings().CaptureMemory() == unit.memory)
            continue;
        record->CaptureSettings().SetCaptureMemory(unit.memory);
        changed = true;
    }
    return changed;
}
