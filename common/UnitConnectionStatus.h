// Whether the unit client holds a connection, and to which unit: what the
// viewer asks before it opens a pointer file (.rsdf) to a database on a
// unit, whose path would otherwise be opened on whatever unit is connected.
// The unit interface implements it; the viewer only asks.
#pragma once

#include <QHostAddress>

class UnitConnectionStatus
{
public:
    virtual ~UnitConnectionStatus() = default;

    // True while a unit is connected.
    virtual bool IsUnitConnected() const = 0;
    // Whether address reaches the connected unit (any of its network
    // cards); false when none is connected.
    virtual bool IsConnectedUnitAddress(const QHostAddress& address) const = 0;
};
