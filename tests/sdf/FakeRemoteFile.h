// In-process stand-in for the unit's file operations over local files. It
// records the ranges requests it gets and can be told to fail them.
#pragma once

#include "common/RemoteFileIntf.h"

#include <QFile>

#include <map>
#include <memory>

class FakeRemoteFile : public RemoteFileIntf
{
public:
    static constexpr quint32 ErrorCode = 0x80060010;

    ZarRes Open(const QString& fileName, quint32 mode, qint32& handle) override
    {
        ZarRes res;
        auto file = std::make_unique<QFile>(fileName);
        if (!file->open(QIODevice::OpenMode(int(mode)))) {
            res.AddError(ErrorCode, QStringLiteral("Failed to open remote file '%1'.").arg(fileName));
            return res;
        }
        handle = next++;
        files[handle] = std::move(file);
        return res;
    }
    ZarRes Close(qint32 handle) override
    {
        files.erase(handle);
        return ZarRes();
    }
    ZarRes IsOpen(qint32 handle, bool& isOpen) override
    {
        isOpen = files.count(handle) != 0;
        return ZarRes();
    }
    ZarRes Size(const QString& fileName, qint64& size) override
    {
        ZarRes res;
        if (!QFile::exists(fileName))
            res.AddError(ErrorCode, QStringLiteral("Failed to get remote file size."));
        else
            size = QFile(fileName).size();
        return res;
    }
    ZarRes Exists(const QString& fileName, bool& exists) override
    {
        exists = QFile::exists(fileName);
        return ZarRes();
    }
    ZarRes Remove(const QString& fileName) override
    {
        ZarRes res;
        if (!QFile::remove(fileName))
            res.AddError(ErrorCode, QStringLiteral("Failed to remove remote file."));
        return res;
    }
    ZarRes Read(qint32 handle, char* destination, qint64& count) override
    {
        QFile* file = Find(handle);
        count = file ? file->read(destination, count) : -1;
        return ZarRes();
    }
    ZarRes Write(qint32 handle, const char* data, qint64& count) override
    {
        if (writable) {
            QFile* file = Find(handle);
            count = file ? file->write(data, count) : -1;
            return ZarRes();
        }
        count = -1;
        ZarRes res;
        res.AddError(ErrorCode, QStringLiteral("Read-only."));
        return res;
    }
    ZarRes Map(qint32 handle, qint64 offset, qint64 size, void* destination) override
    {
        ++mapCalls;
        ZarRes res;
        QFile* file = Find(handle);
        const bool fail = failMap || (failMapFrom >= 0 && mapCalls > failMapFrom);
        if (fail || !file || !file->seek(offset) || file->read(static_cast<char*>(destination), size) != size)
            res.AddError(ErrorCode, QStringLiteral("Failed to read remote file range."));
        return res;
    }
    ZarRes ReadChunks(qint32 handle, const RemoteFileChunkList& chunks) override
    {
        exchanges.append(chunks);
        ZarRes res;
        QFile* file = Find(handle);
        if (failChunks || !file) {
            // A failed exchange leaves whatever was in the buffers.
            for (const RemoteFileChunk& chunk : chunks) {
                for (const RemoteFileChunk::Destination& d : chunk.destinations)
                    memset(d.data, 0xA5, size_t(d.length));
            }
            res.AddError(ErrorCode, QStringLiteral("Failed to read remote file ranges."));
            return res;
        }
        for (const RemoteFileChunk& chunk : chunks) {
            file->seek(chunk.offset);
            for (const RemoteFileChunk::Destination& d : chunk.destinations)
                file->read(d.data, d.length);
        }
        return res;
    }

    QList<RemoteFileChunkList> exchanges;
    int mapCalls = 0;
    bool failChunks = false;
    bool failMap = false;
    int failMapFrom = -1;  // maps from this one on (counted from 0) fail
    bool writable = false;  // writes go to the file instead of failing

private:
    QFile* Find(qint32 handle)
    {
        auto it = files.find(handle);
        return it == files.end() ? nullptr : it->second.get();
    }

    std::map<qint32, std::unique_ptr<QFile>> files;
    qint32 next = 1;
};
