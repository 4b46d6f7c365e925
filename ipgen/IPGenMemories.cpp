#include "IPGenMemories.h"

#include "config/CfgDB.h"

IPGenMemories::IPGenMemories(QObject* parent) : IpInsertBase(parent)
{
}

void IPGenMemories::SetConfiguration(CfgDB* configuration, IPCache* ipCache)
{
    CfgDBCoreInsertion* core = configuration->CoreInsertion();
    linkSettings = core->LinkSettings();
    downstream = &linkSettings->Downstream();
    upstream = &linkSettings->Upstream();
    refClock = &linkSettings->RefClock();
    captureUnits = core->CaptureUnits();
    runInsertion = core->RunInsertion();
    idRom.SetConfiguration(configuration);
    cache = ipCache;
}

void IPGenMemories::SetWorkFolder(QString workFolder)
{
    sourceFolder = QStringLiteral("%1/src").arg(workFolder);
}

int IPGenMemories::Run()
{
    const bool transceiverLink = downstream && downstream->LinkType() == 1;
    const int step = 100 / (transceiverLink ? 4 : 3);
    StartItem(IpInsertItem::GenerateMemories);
    Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::GenerateMemories, InsertionProgressState::Running));
    Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::GenerateMemories, InsertionProgressState::Value, step));
    const int result = WriteIdRom();
    Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::GenerateMemories, InsertionProgressState::Value, 2 * step));
    if (result == 0) {
        if (transceiverLink)
            Q_EMIT ProgressUpdate(
                InsertionProgressState(IpInsertItem::GenerateMemories, InsertionProgressState::Value, 3 * step));
        Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::GenerateMemories, InsertionProgressState::Done));
        FinishItem(FinishDone);
    } else {
        FinishItem(FinishError);
    }
    return result;
}

IPGenMemoriesXil::IPGenMemoriesXil(IPGenShell* shellLink, QObject* parent) : IPGenMemories(parent), shell(shellLink)
{
}

int IPGenMemoriesXil::WriteIdRom()
{
    idRom.SetFormat(IPGenIdRom::Mem);
    return idRom.WriteFile(QStringLiteral("%1/%2").arg(sourceFolder, QStringLiteral("zri_ipir.mem")));
}
