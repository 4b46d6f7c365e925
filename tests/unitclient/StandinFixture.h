// Shared by the unit transport tests: a stand-in unit process on loopback
// with two users and one session, and a client logged in to it.
#pragma once

#include "TestZip.h"
#include "ZarTest.h"

#include "standins/unit/DruneStandinProcess.h"
#include "unitclient/DcCfg.h"
#include "unitclient/DcGrpcClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <memory>

namespace StandinFixture {

inline const QString AdminName = QStringLiteral("admin");
inline const QString AdminPassword = QStringLiteral("admin secret");
inline const QString UserName = QStringLiteral("alice");
inline const QString UserPassword = QStringLiteral("alice secret");
constexpr quint32 SessionUuid = 7;
constexpr quint32 LogicalUnitUuid = 70;

// Two users (administrator and standard) and one session with one logical
// unit on slot 2, connector 3.
inline QJsonObject Config()
{
    QJsonObject config = DruneStandinProcess::DefaultConfig();
    config[QStringLiteral("users")] = QJsonArray{DruneStandinProcess::User(AdminName, AdminPassword, 1),
                                                 DruneStandinProcess::User(UserName, UserPassword, 0)};
    QJsonObject unit;
    unit[QStringLiteral("uuid")] = int(LogicalUnitUuid);
    unit[QStringLiteral("name")] = QStringLiteral("LU A");
    unit[QStringLiteral("connectors")] = QJsonArray{QJsonArray{2, 3}};
    unit[QStringLiteral("memory")] = 2048;
    unit[QStringLiteral("usedLanes")] = QJsonArray{0, 1};
    unit[QStringLiteral("linkUp")] = true;
    QJsonObject session;
    session[QStringLiteral("uuid")] = int(SessionUuid);
    session[QStringLiteral("name")] = QStringLiteral("Bench");
    session[QStringLiteral("allowAllUsers")] = true;
    session[QStringLiteral("logicalUnits")] = QJsonArray{unit};
    config[QStringLiteral("sessions")] = QJsonArray{session};
    return config;
}

// Starts a stand-in whose storage is a fresh folder below the scratch folder.
inline std::unique_ptr<DruneStandinProcess> Start(const QString& name, const QJsonObject& config = Config())
{
    auto unit = std::make_unique<DruneStandinProcess>(ZarTest::ScratchDir() + QStringLiteral("/") + name);
    unit->config = config;
    if (!unit->Start())
        qWarning("stand-in did not start: %s", qPrintable(unit->Output()));
    return unit->IsRunning() ? std::move(unit) : nullptr;
}

inline QHostAddress Loopback()
{
    return QHostAddress(QHostAddress::LocalHost);
}

// A client with its stub towards the unit and the user logged in.
inline std::unique_ptr<DcGrpcClient> Connect(const DruneStandinProcess& unit, const QString& user,
                                             const QString& password, ZarRes* res = nullptr)
{
    auto client = std::make_unique<DcGrpcClient>();
    ZarRes out = client->CreateStub(Loopback(), unit.DmtPort());
    if (!out.HasError())
        out.AddMessages(client->ConnectUser(user, HashPassword(password), Loopback(), unit.DmtPort()));
    if (res)
        *res = out;
    return client;
}

// The standard user logged in and holding the fixture's session, as whatever
// acts on its logical unit needs; res receives the entries of both steps.
inline std::unique_ptr<DcGrpcClient> ConnectHolder(const DruneStandinProcess& unit, ZarRes* res)
{
    auto client = Connect(unit, UserName, UserPassword, res);
    if (!res->HasError())
        res->AddMessages(client->SessionUse(SessionUuid, DcGrpcClient::SessionConnect));
    return client;
}

// Writes a file of the unit's storage (or anywhere) directly, as one who
// sits at the unit would; and reads one back.
inline bool WriteLocal(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

inline QByteArray ReadLocal(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An update file as the unit takes one: a zip archive whose "index.xml"
// names the update file's kind, with the payload stored beside it.
inline QByteArray UpdateFile(const QByteArray& payload)
{
    const QByteArray index = "<?xml version=\"1.0\"?>\n<DruneUpdate Id=\"4b3bb829-802d-4248-8343-4945deb7faf2\" "
                             "Version=\"2.4.1\" Type=\"Full\" Info=\"Test\"/>\n";
    return TestZip::Archive({TestZip::Member(QStringLiteral("index.xml"), index),
                             TestZip::Member(QStringLiteral("payload.bin"), payload, false)});
}

inline QString Text(const ZarRes& res)
{
    QStringList lines;
    for (int i = 0; i < res.Count(); ++i)
        lines << res.Entry(i).text;
    return lines.join(QLatin1Char('\n'));
}

}  // namespace StandinFixture

#define VERIFY_OK(expr)                                                                   \
    do {                                                                                  \
        const ZarRes verifyRes_ = (expr);                                                 \
        QVERIFY2(!verifyRes_.HasError(), qPrintable(StandinFixture::Text(verifyRes_)));   \
    } while (0)
