#include "DcSu.h"

#include "SystemUpdateFile.h"

#include "common/ZarSaveFile.h"
#include "unitclient/DcErrorCodes.h"
#include "unitclient/DcKhClient.h"

#include <QFile>
#include <QRandomGenerator>

DcSu::DcSu(QObject* parent) : LoggingQObject(parent), port(DcKhClient::DefaultPort) {}

DcSu::~DcSu() = default;

ZarRes DcSu::SystemUpdate(const QHostAddress& address, const QString& path, bool dryRun)
{
    ZarRes res = Connect(address);
    if (!res.HasError())
        res.AddMessages(Ping());
    if (!res.HasError())
        res.AddMessages(SendUpdateFile(path, dryRun));
    if (res.HasError()) {
        ZarRes report = res;
        Q_EMIT Feedback(report.MessagesText(true), ZarLog::CriticalError);
    }
    return res;
}

ZarRes DcSu::Connect(const QHostAddress& address)
{
    client = std::make_unique<DcKhClient>();
    return client->Connect(address.toString(), port);
}

ZarRes DcSu::Ping()
{
    ZarRes res;
    if (!client) {
        res.AddErrorCode(DcErr::Ping);
        return res;
    }
    return client->Ping(QRandomGenerator::global()->generate(), 1000);
}

ZarRes DcSu::SendUpdateFile(const QString& path, bool dryRun)
{
    // Sent as it is now: what the page showed of it is not checked again.
    // Sent by its size: only a regular file.
    QFile file;
    ZarRes res = OpenSystemUpdateFile(file, path);
    if (res.HasError())
        return res;
    if (!client) {
        res.AddErrorCode(DcErr::ChannelCreate);
        return res;
    }
    Q_EMIT Feedback(QStringLiteral("Sending update file to Drune..."), ZarLog::Info);
    res.AddMessages(client->SystemUpdate(
        file, file.size(), dryRun,
        [this](const QString& message, int type) {
            const ZarLog::MessageType messageType =
                type >= ZarLog::Info && type <= ZarLog::Debug ? ZarLog::MessageType(type) : ZarLog::Info;
            Q_EMIT Feedback(message, messageType);
        },
        // Only once every chunk went out: a failed write is reported as the
        // update's failure instead.
        [this] { Q_EMIT Feedback(QStringLiteral("Update file sent."), ZarLog::Info); }));
    return res;
}
