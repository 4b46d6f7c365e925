// The shared pool of gRPC server ports 7002-7129 that the suite's processes
// take their service ports from: the file TcpPorts.cfg in the folder
// "../cfg" of the current folder lists the ports in use with the process
// that holds each, guarded by a lock file beside it. A port is free when no
// running process holds it.
#pragma once

#include <QList>
#include <QLockFile>
#include <QString>

struct TcpPortEntry
{
    quint16 port = 0;
    quint32 processId = 0;
};

class TcpPortPool
{
public:
    static constexpr quint16 FirstPort = 7002;
    static constexpr quint16 LastPort = 7129;
    // Age after which the lock of a live holder counts as stale and is taken
    // over (the fusion tool shares the pool and this rule).
    static constexpr int StaleLockMs = 10000;

    // The folder of the pool file is created when missing.
    TcpPortPool();

    // The lowest free port for the process, recorded in the file; -1 when
    // the lock cannot be taken, the file cannot be read or no port is left.
    int Take(quint32 processId);
    // Gives back a port this process took (its server could not bind it).
    void Release(quint16 port);
    // Removes a port from this process's own free list only; true when it
    // was there.
    bool Drop(quint16 port);

    QString FilePath() const { return filePath; }

private:
    // False when the file exists but cannot be read.
    bool Load();
    void Save();

    QString filePath;
    QLockFile lock;
    QList<TcpPortEntry> entries;
    QList<quint16> freePorts;
};
