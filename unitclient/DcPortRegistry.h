// Ports of the client's callback servers, shared by every client process on
// this computer through one file guarded by a lock file: each line holds a
// port and the id of the process that serves it; lines of processes that no
// longer run are dropped.
#pragma once

#include "common/ZarRes.h"

#include <QList>
#include <QString>

#include <functional>

class DcPortRegistry
{
public:
    static constexpr quint16 DefaultFirstPort = 5001;
    static constexpr int DefaultCount = 128;

    explicit DcPortRegistry(const QString& filePath = DefaultFilePath(), quint16 firstPort = DefaultFirstPort,
                            int count = DefaultCount);

    // Offers the ports from the first one that no running process holds to
    // bind(port), which returns the port it bound (the system's choice when
    // offered 0) or 0; records the first success for this process. A first
    // port of 0 lets the system choose.
    ZarResV<quint16> Acquire(const std::function<quint16(quint16)>& bind);
    void Release(quint16 port);
    // The ports held by running processes.
    QList<quint16> Held() const;

    static QString DefaultFilePath();

private:
    struct Entry
    {
        quint16 port;
        qint64 pid;
    };
    QList<Entry> ReadLive() const;
    bool Write(const QList<Entry>& entries) const;

    QString filePath;
    quint16 firstPort;
    int count;
};
