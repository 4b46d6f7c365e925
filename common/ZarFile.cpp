#include "ZarFile.h"

#include "RegularFile.h"

#include <QFileInfo>

#include <cstdlib>
#include <limits>

ZarFileLocal::~ZarFileLocal()
{
    QFileDevice::close();
}

void ZarFileLocal::close()
{
    QFileDevice::close();
    if (QFile::fileName().isEmpty() && !name.isEmpty())
        QFile::setFileName(name);
}

bool ZarFileLocal::OpenRegular(QString* why)
{
    return ZarOpenRegularFile(*this, name, QIODevice::NotOpen, why);
}

// ---------------------------------------------------------------------------

ZarFileRemote::ZarFileRemote(RemoteFileIntf* remote) : remote(remote) {}

ZarFileRemote::~ZarFileRemote()
{
    if (handle != -1)
        close();
    FreeMap();
}

bool ZarFileRemote::Report(ZarRes& res) const
{
    if (!res.HasError())
        return false;
    int type = ZarLog::Info;
    const QString text = res.MessagesText(true, &type);
    if (!text.isEmpty())
        Q_EMIT const_cast<ZarFileRemote*>(this)->Log(text, ZarLog::MessageType(type), res.showMsgBox);
    return true;
}

bool ZarFileRemote::setFileName(const QString& fileName)
{
    name = fileName;
    return true;
}

bool ZarFileRemote::open(QIODevice::OpenMode mode)
{
    ZarRes res = remote->Open(name, quint32(mode), handle);
    return !Report(res);
}

qint64 ZarFileRemote::size() const
{
    qint64 result = 0;
    ZarRes res = remote->Size(name, result);
    return Report(res) ? -1 : result;
}

void ZarFileRemote::close()
{
    if (handle != -1) {
        ZarRes res = remote->Close(handle);
        Report(res);
    }
    handle = -1;
}

bool ZarFileRemote::exists() const
{
    bool result = false;
    ZarRes res = remote->Exists(name, result);
    return Report(res) ? false : result;
}

bool ZarFileRemote::remove()
{
    ZarRes res = remote->Remove(name);
    return !Report(res);
}

qint64 ZarFileRemote::readData(char* data, qint64 maxSize)
{
    qint64 count = maxSize;
    ZarRes res = remote->Read(handle, data, count);
    return res.HasError() ? -1 : count;
}

qint64 ZarFileRemote::writeData(const char* data, qint64 maxSize)
{
    qint64 count = maxSize;
    ZarRes res = remote->Write(handle, data, count);
    return res.HasError() ? -1 : count;
}

qint64 ZarFileRemote::read(char* data, qint64 maxSize)
{
    return readData(data, maxSize);
}

qint64 ZarFileRemote::write(const char* data, qint64 size)
{
    return writeData(data, size);
}

QByteArray ZarFileRemote::readAll()
{
    const qint64 total = size();
    if (total <= 0 || total > std::numeric_limits<int>::max())
        return QByteArray();
    QByteArray data(int(total), Qt::Uninitialized);
    if (read(data.data(), total) != total)
        return QByteArray();
    return data;
}

void ZarFileRemote::FreeMap()
{
    std::free(mapBuffer);
    mapBuffer = nullptr;
    mapSize = 0;
}

uchar* ZarFileRemote::map(qint64 offset, qint64 size)
{
    if (size < 0)
        return nullptr;
    if (mapBuffer && mapSize < size)
        FreeMap();
    if (!mapBuffer) {
        mapBuffer = static_cast<uchar*>(std::malloc(size_t(qMax<qint64>(size, 1))));
        if (!mapBuffer)
            return nullptr;
        mapSize = size;
    }
    ZarRes res = remote->Map(handle, offset, size, mapBuffer);
    if (Report(res)) {
        FreeMap();
        return nullptr;
    }
    return mapBuffer;
}

bool ZarFileRemote::ReadChunks(const RemoteFileChunkList& chunks)
{
    // A failed exchange leaves the destinations undefined: the caller must
    // know, so that it neither decodes nor caches those bytes.
    ZarRes res = remote->ReadChunks(handle, chunks);
    return !Report(res);
}

// ---------------------------------------------------------------------------

RemoteDirItem::~RemoteDirItem()
{
    qDeleteAll(children);
}

RemoteDirItem* RemoteDirItem::getChild(int index) const
{
    return index >= 0 && index < children.size() ? children.at(index) : nullptr;
}

void RemoteDirItem::DeleteTree(RemoteDirItem** item)
{
    if (!item)
        return;
    delete *item;
    *item = nullptr;
}

QString RawdFilePath(const QString& path)
{
    const QFileInfo info(path);
    return QStringLiteral("%1/%2").arg(info.path(), info.completeBaseName()) + QStringLiteral(".rawd");
}
