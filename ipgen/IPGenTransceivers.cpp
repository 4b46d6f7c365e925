#include "IPGenTransceivers.h"

#include "config/CfgDB.h"

IPGenTransceivers::IPGenTransceivers(QObject* parent) : IpInsertBase(parent)
{
}

void IPGenTransceivers::SetConfiguration(CfgDB* configuration, IPCache* ipCache)
{
    linkSettings = configuration->CoreInsertion()->LinkSettings();
    refClock = &linkSettings->RefClock();
    cache = ipCache;
}

IPGenTransceiversXil::IPGenTransceiversXil(IPGenShell* shellLink, QObject* parent)
    : IPGenTransceivers(parent), shell(shellLink)
{
}

int IPGenTransceiversXil::ReportItem(int item)
{
    StartItem(item);
    Q_EMIT ProgressUpdate(InsertionProgressState(item, InsertionProgressState::Running));
    Q_EMIT ProgressUpdate(InsertionProgressState(item, InsertionProgressState::Done));
    FinishItem(FinishDone);
    return 0;
}

int IPGenTransceiversXil::RetrieveTransceiverSites()
{
    return ReportItem(IpInsertItem::TransceiverSites);
}

int IPGenTransceiversXil::Generate()
{
    return ReportItem(IpInsertItem::GenerateTransceivers);
}
