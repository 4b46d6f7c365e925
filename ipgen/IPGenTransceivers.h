// The transceiver generation step: the transceiver sites of the part on the
// I/O project (item 14, UltraScale, UltraScale+ and Versal) and the
// transceiver wizard scripts of the family (item 18).
//
// Minimal: both items are reported, but no site is asked of Vivado and no
// script is written yet.
#pragma once

#include "IpInsertBase.h"

class CfgDB;
class CfgDBLinkSettings;
class CfgDBRefClock;
class IPCache;
class IPGenShell;

class IPGenTransceivers : public IpInsertBase
{
    Q_OBJECT
public:
    explicit IPGenTransceivers(QObject* parent = nullptr);

    void SetConfiguration(CfgDB* configuration, IPCache* cache);

public Q_SLOTS:
    // Item 18; 0 or a code.
    virtual int Generate() = 0;

protected:
    CfgDBLinkSettings* linkSettings = nullptr;  // not owned
    CfgDBRefClock* refClock = nullptr;          // not owned
    IPCache* cache = nullptr;                   // not owned
};

class IPGenTransceiversXil : public IPGenTransceivers
{
    Q_OBJECT
public:
    // The shell link may be null (the wrapper generation has none).
    explicit IPGenTransceiversXil(IPGenShell* shell, QObject* parent = nullptr);

    // Item 14; 0 or a code.
    int RetrieveTransceiverSites();
    int Generate() override;

private:
    // Starts the item, reports it running and done.
    int ReportItem(int item);

    IPGenShell* shell;  // not owned
};
