// The remote file operations of the common library over the unit
// management client: the files of the unit that the client is connected
// to, as a RemoteFileIntf for ZarFileRemote and the signal database reader,
// and the bus edits that the unit makes in its signal database files.
#pragma once

#include "common/RemoteFileIntf.h"
#include "common/SdfBusEditIntf.h"

#include <memory>
#include <mutex>

class DcGrpcClient;

class DcRemoteFiles : public RemoteFileIntf, public SdfBusEditIntf
{
public:
    explicit DcRemoteFiles(DcGrpcClient* client = nullptr) { SetClient(client); }

    // The client whose unit the operations reach; not owned. It must stay
    // alive while operations run.
    void SetClient(DcGrpcClient* c);
    // Shared with the unit link that made it: an operation that runs while
    // the link goes keeps the client alive until it returns.
    void SetClient(const std::shared_ptr<DcGrpcClient>& c);
    DcGrpcClient* Client() const { return Take().get(); }

    ZarRes Open(const QString& fileName, quint32 openMode, qint32& handle) override;
    ZarRes Close(qint32 handle) override;
    ZarRes IsOpen(qint32 handle, bool& isOpen) override;
    ZarRes Size(const QString& fileName, qint64& size) override;
    ZarRes Exists(const QString& fileName, bool& exists) override;
    ZarRes Remove(const QString& fileName) override;
    ZarRes Read(qint32 handle, char* destination, qint64& count) override;
    ZarRes Write(qint32 handle, const char* data, qint64& count) override;
    // Reads offset .. offset + size in requests of at most 4 MiB.
    ZarRes Map(qint32 handle, qint64 offset, qint64 size, void* destination) override;
    // One request per chunk (a chunk over 4 MiB in pieces of 4 MiB), all on
    // one completion queue, its bytes filling the chunk's destinations in
    // order; the result has an error unless every byte arrived.
    ZarRes ReadChunks(qint32 handle, const RemoteFileChunkList& chunks) override;

    // The unit's bus edits: a failure ends with "Failed to create bus.",
    // "Failed to expand bus." or "Failed to swap bus." after the unit's
    // reasons, so that its code is the last one.
    ZarRes SdfCreateBus(const QString& path, const QVector<quint32>& memberIds, quint32& busId,
                        const QString& busName, std::atomic<quint8>* progress) override;
    ZarRes SdfExpandBus(const QString& path, quint32 busId, QVector<quint32>& memberIds,
                        std::atomic<quint8>* progress) override;
    ZarRes SdfSwapBus(const QString& path, quint32 busId, quint32& swappedBusId,
                      std::atomic<quint8>* progress) override;

private:
    // Runs one bus edit; on failure the reasons, then the edit's entry.
    ZarRes SdfBusEdit(int kind, quint32 failCode, const QString& path, const QVector<quint32>& memberIds,
                      quint32 busId, const QString& busName, std::atomic<quint8>* progress, quint32& outBusId,
                      QVector<quint32>& outMemberIds);
    static bool Connected(const DcGrpcClient* c);
    // The entry of a missing connection, as the unit link would give it.
    static ZarRes NoLink();

    // Every operation takes it once, so that SetClient meanwhile cannot
    // take it away between the check and the call.
    std::shared_ptr<DcGrpcClient> Take() const;

    mutable std::mutex mutex;
    std::shared_ptr<DcGrpcClient> client;
};
