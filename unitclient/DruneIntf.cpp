#include "DruneIntf.h"

#include "DcCmd.h"
#include "DcEngineMain.h"
#include "DruneClient.h"

DruneIntfBase::DruneIntfBase(QObject* parent) : LoggingQObject(parent)
{
    DcCmd::RegisterMetaType();
}

DruneIntfBase::~DruneIntfBase() = default;

void DruneIntfBase::DcCmdSlot(DcCmd* cmd)
{
    if (druneClient)
        druneClient->DcCmdSlot(cmd);
    else
        delete cmd;
}

// ---------------------------------------------------------------------------

DruneIntf::DruneIntf(bool localServer, CfgDB* project, QObject* parent)
    : DruneIntfBase(parent), localServer(localServer), project(project)
{
    // The client's Log rises to this object's Log through the parent link.
    druneClient = new DruneClient(this);
}

DruneIntf::~DruneIntf()
{
    // Ends the engine and its queue thread before anything it may reach.
    delete druneClient;
    druneClient = nullptr;
}

void DruneIntf::AddCmdHandler(ZarCmdHandler* handler)
{
    druneClient->Engine()->AddHandler(handler);
}

bool DruneIntf::RemoveCmdHandler(ZarCmdHandler* handler)
{
    return druneClient->Engine()->RemoveHandler(handler);
}

ZarRes DruneIntf::DisconnectDrune()
{
    if (!druneClient->IsConnected())
        return ZarRes();
    return druneClient->DisconnectCurrent();
}

ZarRes DruneIntf::RequestIbertMode()
{
    return druneClient->RequestIbertMode();
}

ZarRes DruneIntf::Open(const QString& fileName, quint32 openMode, qint32& handle)
{
    return druneClient->RemoteFiles().Open(fileName, openMode, handle);
}

ZarRes DruneIntf::Close(qint32 handle)
{
    return druneClient->RemoteFiles().Close(handle);
}

ZarRes DruneIntf::IsOpen(qint32 handle, bool& isOpen)
{
    return druneClient->RemoteFiles().IsOpen(handle, isOpen);
}

ZarRes DruneIntf::Size(const QString& fileName, qint64& size)
{
    return druneClient->RemoteFiles().Size(fileName, size);
}

ZarRes DruneIntf::Exists(const QString& fileName, bool& exists)
{
    return druneClient->RemoteFiles().Exists(fileName, exists);
}

ZarRes DruneIntf::Remove(const QString& fileName)
{
    return druneClient->RemoteFiles().Remove(fileName);
}

ZarRes DruneIntf::Read(qint32 handle, char* destination, qint64& count)
{
    return druneClient->RemoteFiles().Read(handle, destination, count);
}

ZarRes DruneIntf::Write(qint32 handle, const char* data, qint64& count)
{
    return druneClient->RemoteFiles().Write(handle, data, count);
}

ZarRes DruneIntf::Map(qint32 handle, qint64 offset, qint64 size, void* destination)
{
    return druneClient->RemoteFiles().Map(handle, offset, size, destination);
}

ZarRes DruneIntf::ReadChunks(qint32 handle, const RemoteFileChunkList& chunks)
{
    return druneClient->RemoteFiles().ReadChunks(handle, chunks);
}

bool DruneIntf::WaitPreCloseConnectionDone(int timeoutMs)
{
    return preCloseDone.tryAcquire(1, timeoutMs);
}

void DruneIntf::PreCloseConnectionDone()
{
    preCloseDone.release();
}
