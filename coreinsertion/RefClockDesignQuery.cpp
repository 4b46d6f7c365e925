#include "RefClockDesignQuery.h"

#include "insertion/RefClockSharing.h"
#include "insertion/VivadoIntf.h"

RefClockDesignQuery::~RefClockDesignQuery() = default;

VivadoRefClockQuery::VivadoRefClockQuery(VivadoIntf* intf) : intf(intf) {}

bool VivadoRefClockQuery::DesignOpen()
{
    return intf && intf->CheckConnected(false) && intf->CheckSynthesizedDesign(true);
}

QString VivadoRefClockQuery::PortOfPin(const QString& pin)
{
    QString port;
    RefClockSharing(nullptr, nullptr, nullptr, intf).PortOfPin(pin, &port);
    return port;
}

QString VivadoRefClockQuery::ClockOfPin(const QString& pin)
{
    QString clock;
    RefClockSharing(nullptr, nullptr, nullptr, intf).ClockOfPin(pin, &clock);
    return clock;
}

QString VivadoRefClockQuery::ClockPeriod(const QString& clock)
{
    QString period;
    RefClockSharing(nullptr, nullptr, nullptr, intf).ClockPeriod(clock, &period);
    return period;
}
