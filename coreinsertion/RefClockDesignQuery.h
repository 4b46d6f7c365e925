// What the link configuration page asks the user's design about the
// reference clock pin it chose: whether a port of the design sits on the
// pin, which timing clock reaches that port, and the clock's period. The
// page reports what it learns; it never changes the design or the project.
#pragma once

#include <QString>

class VivadoIntf;

class RefClockDesignQuery
{
public:
    virtual ~RefClockDesignQuery();

    // Whether there is a design to ask: the user's Vivado is linked and has
    // a synthesized design open.
    virtual bool DesignOpen() = 0;
    // The design's top-level port on the package pin, or "-" (or empty)
    // when there is none.
    virtual QString PortOfPin(const QString& pin) = 0;
    // The first timing clock whose net reaches a port on the pin, or "-".
    virtual QString ClockOfPin(const QString& pin) = 0;
    // The clock's PERIOD property in ns, as Vivado writes it.
    virtual QString ClockPeriod(const QString& clock) = 0;
};

// Asks the user's Vivado through the Vivado interface (not owned), from the
// GUI thread, by the queries of RefClockSharing.
class VivadoRefClockQuery : public RefClockDesignQuery
{
public:
    explicit VivadoRefClockQuery(VivadoIntf* intf);

    // Linked (without the "not linked" box), and a synthesized design open
    // (Vivado's interface shows its own box when there is none).
    bool DesignOpen() override;
    QString PortOfPin(const QString& pin) override;
    QString ClockOfPin(const QString& pin) override;
    QString ClockPeriod(const QString& clock) override;

private:
    VivadoIntf* intf;
};
