// Sends an update file to a unit's maintenance service and relays what the
// unit reports while it installs it. Lives for one update inside a worker
// task; its Feedback and Log reach the page through queued connections.
#pragma once

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QHostAddress>

#include <memory>

class DcKhClient;

class DcSu : public LoggingQObject
{
    Q_OBJECT
public:
    explicit DcSu(QObject* parent = nullptr);
    ~DcSu() override;

    // The maintenance service's port (4999 unless changed).
    void SetPort(quint32 value) { port = value; }

    // Connect, ping, send the file; failures also go out as one Feedback of
    // type Critical error.
    ZarRes SystemUpdate(const QHostAddress& address, const QString& path, bool dryRun);

    ZarRes Connect(const QHostAddress& address);
    ZarRes Ping();
    ZarRes SendUpdateFile(const QString& path, bool dryRun);

Q_SIGNALS:
    void Feedback(QString text, ZarLog::MessageType type);

private:
    std::unique_ptr<DcKhClient> client;
    quint32 port;
};
