// Drives an open signal database through everything a viewer does with it
// (values, transitions both ways, range decoding at every level, texts,
// trigger positions, bus lookups), with bounded work. Shared by the fuzz
// target and the regression test of its findings.
#pragma once

#include "common/RemoteFileIntf.h"

#include <QByteArray>

class SdfIntf;

// Walks the open file; returns a checksum so that nothing is optimised away.
// Without texts the values are read but not written out (a decimal text of
// a value of 65,536 bits takes long).
quint64 SdfExercise(SdfIntf& sdf, bool texts = true);

// Opens the bytes as a local file (written to path) and as a file on the
// unit (served from memory), exercising both. Returns the open results.
struct SdfExerciseResult
{
    int local = 0;
    int remote = 0;
};
SdfExerciseResult SdfExerciseBytes(const QByteArray& bytes, const QString& localPath);

// The unit's file operations over bytes in memory.
class MemoryRemoteFile : public RemoteFileIntf
{
public:
    explicit MemoryRemoteFile(const QByteArray& bytes) : bytes(bytes) {}

    ZarRes Open(const QString& fileName, quint32 openMode, qint32& handle) override;
    ZarRes Close(qint32 handle) override;
    ZarRes IsOpen(qint32 handle, bool& isOpen) override;
    ZarRes Size(const QString& fileName, qint64& size) override;
    ZarRes Exists(const QString& fileName, bool& exists) override;
    ZarRes Remove(const QString& fileName) override;
    ZarRes Read(qint32 handle, char* destination, qint64& count) override;
    ZarRes Write(qint32 handle, const char* data, qint64& count) override;
    ZarRes Map(qint32 handle, qint64 offset, qint64 size, void* destination) override;
    ZarRes ReadChunks(qint32 handle, const RemoteFileChunkList& chunks) override;

private:
    bool InRange(qint64 offset, qint64 size) const;

    QByteArray bytes;
    bool open = false;
};
