#include "DcCfgList.h"

#include "DcCfg.h"

DcCfgList::~DcCfgList()
{
    qDeleteAll(drunes);
}

QString DcCfgList::CurrentName() const
{
    return current ? current->name : QString();
}

void DcCfgList::SetCurrent(DcCfgDrune* drune, DcCfgSession* session)
{
    current = drune;
    currentSession = drune ? session : nullptr;
}

void DcCfgList::AddDrune(DcCfgDrune* drune)
{
    if (drune && !drunes.contains(drune))
        drunes.append(drune);
}
