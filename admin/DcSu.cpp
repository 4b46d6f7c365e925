#include "DcSu.h"

#include "common/RegularFile.h"
#include "common/ZarSaveFile.h"
#include "unitclient/DcErrorCodes.h"
#include "unitclient/DcKhClient.h"

#include <QFile>
#include <QFileInfo>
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
    ZarRes res;
    if (!QFileInfo::exists(path)) {
        res.AddEntry(DcErr::UpdateFileNotFound, QStringLiteral("System update file \"%1\" not found.").arg(path),
                     ZarRes::SevError);
        return res;
    }
    // Sent as it is now: what the page showed of it is not checked again.
    // Sent by its size: only a regular file, opened without waiting on a
    // pipe.
    QFile file;
    QString why;
    if (!ZarOpenRegularFile(file, path, QIODevice::NotOpen, &why)) {
        res.AddEntry(DcErr::UpdateFileNotReadable,
                     ZarWithReason(QStringLiteral("System update file \"%1\" is not readable.").arg(path), why),
                     ZarRes::SevError);
        return res;
    }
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
