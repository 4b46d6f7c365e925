// Client of the unit maintenance service (KhGrpc, TCP port 4999): ping,
// restart and system update. It reaches a unit whose management service
// is down. Not a QObject: it lives inside one worker task at a time.
#pragma once

#include "common/ZarRes.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;

struct DcRestartRequest
{
    bool stopServerSw = false;
    bool restartServerSw = false;
    bool reboot = false;
    bool shutdown = false;
    int delay = 0;
    bool force = false;
    bool requiresLogin = true;
    QString userName;
    QByteArray password;  // lower-case hexadecimal SHA-512 digest
};

class DcKhClient
{
public:
    static constexpr quint32 DefaultPort = 4999;
    // The bytes of an update file sent per message.
    static constexpr qint64 UpdateChunkBytes = 1024 * 1024;

    using MessageHandler = std::function<void(const QString& message, int messageType)>;

    DcKhClient();
    ~DcKhClient();

    // Channel and stub for "host:port"; 0x90010003 when either cannot be made.
    ZarRes Connect(const QString& host, quint32 port = DefaultPort);
    bool IsConnected() const;
    // One ping with its own deadline; 0x90010004 unless the unit answers
    // with the same id.
    ZarRes Ping(quint32 pingId, int deadlineMs = 1000, QString* name = nullptr, QString* serialNumber = nullptr);
    // Runs the streamed restart; every reply's message goes to the handler;
    // a final refusal with an error code becomes an entry.
    ZarRes Restart(const DcRestartRequest& request, const MessageHandler& onMessage);
    // Sends size bytes of source in messages of UpdateChunkBytes, then reads
    // the unit's replies until one is done; 0x90070005 when it failed.
    // onSent runs once every message was written and the stream half-closed,
    // before the replies are read; never after a failed write.
    ZarRes SystemUpdate(QIODevice& source, qint64 size, bool dryRun, const MessageHandler& onMessage,
                        const std::function<void()>& onSent = {});

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
