#pragma once

// Actions about the IPs of a unit.

#include "HAction.h"

// A link-state change of one IP, as the unit-client instance reported it.
class HAIpLink : public HAction
{
public:
    HAIpLink(qint32 slotNr, qint32 connectorNr, bool linkUp)
        : HAction(HActionType::IpLink), slotNr(slotNr), connectorNr(connectorNr), linkUp(linkUp)
    {
    }

    qint32 slotNr;
    qint32 connectorNr;
    bool linkUp;
};
