// Operations on files in the unit's storage. The unit interface implements
// them with the unit's file requests; every operation returns a ZarRes.
#pragma once

#include "ZarRes.h"

#include <QIODevice>
#include <QList>
#include <QString>
#include <QVector>

// One range of a remote file and the buffers its bytes fill, one after another.
struct RemoteFileChunk
{
    struct Destination
    {
        char* data;
        qint64 length;
    };

    qint64 offset = 0;
    qint64 length = 0;
    QVector<Destination> destinations;
};

using RemoteFileChunkList = QList<RemoteFileChunk>;

class RemoteFileIntf
{
public:
    virtual ~RemoteFileIntf() = default;

    virtual ZarRes Open(const QString& fileName, quint32 openMode, qint32& handle) = 0;
    virtual ZarRes Close(qint32 handle) = 0;
    virtual ZarRes IsOpen(qint32 handle, bool& isOpen) = 0;
    virtual ZarRes Size(const QString& fileName, qint64& size) = 0;
    virtual ZarRes Exists(const QString& fileName, bool& exists) = 0;
    virtual ZarRes Remove(const QString& fileName) = 0;
    virtual ZarRes Read(qint32 handle, char* destination, qint64& count) = 0;
    virtual ZarRes Write(qint32 handle, const char* data, qint64& count) = 0;
    virtual ZarRes Map(qint32 handle, qint64 offset, qint64 size, void* destination) = 0;
    virtual ZarRes ReadChunks(qint32 handle, const RemoteFileChunkList& chunks) = 0;
};

// One node of a directory tree in the unit's storage; owns its children.
class RemoteDirItem
{
public:
    enum Type { Unknown = 0, File = 1, Directory = 2 };

    RemoteDirItem() = default;
    RemoteDirItem(const RemoteDirItem&) = delete;
    RemoteDirItem& operator=(const RemoteDirItem&) = delete;
    ~RemoteDirItem();

    void AddChild(RemoteDirItem* child) { children.append(child); }
    RemoteDirItem* getChild(int index) const;
    int ChildCount() const { return children.size(); }
    static void DeleteTree(RemoteDirItem** item);

    int type = Unknown;
    QString attributes;
    qint64 size = 0;
    QString dateTime;
    QString name;

private:
    QList<RemoteDirItem*> children;
};

// The raw data file that belongs beside a raw capture's other files.
QString RawdFilePath(const QString& path);
