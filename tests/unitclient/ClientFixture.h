// Shared by the tests of the unit client engine: a unit interface whose
// client reaches a stand-in unit on loopback, keeps its files in a folder of
// its own, and takes commands the way the dialogs send them.
#pragma once

#include "StandinFixture.h"

#include "unitclient/DcCfgList.h"
#include "unitclient/DcCmd.h"
#include "unitclient/DcCmdEmit.h"
#include "unitclient/DcDruneLink.h"
#include "unitclient/DruneClient.h"
#include "unitclient/DruneIntf.h"

#include <QJsonArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ClientFixture {

using namespace StandinFixture;

constexpr quint32 CaptureUnit0 = 701;
constexpr quint32 CaptureUnit1 = 702;

// The fixture's unit, its logical unit with two capture units of 512 and
// 1024 of its 2048 MBytes.
inline QJsonObject Config()
{
    QJsonObject config = StandinFixture::Config();
    QJsonArray sessions = config.value(QStringLiteral("sessions")).toArray();
    QJsonObject session = sessions.at(0).toObject();
    QJsonArray units = session.value(QStringLiteral("logicalUnits")).toArray();
    QJsonObject unit = units.at(0).toObject();
    QJsonObject cu0;
    cu0[QStringLiteral("uuid")] = int(CaptureUnit0);
    cu0[QStringLiteral("memory")] = 512;
    cu0[QStringLiteral("index")] = 0;
    QJsonObject cu1;
    cu1[QStringLiteral("uuid")] = int(CaptureUnit1);
    cu1[QStringLiteral("memory")] = 1024;
    cu1[QStringLiteral("index")] = 1;
    unit[QStringLiteral("captureUnits")] = QJsonArray{cu0, cu1};
    units[0] = unit;
    session[QStringLiteral("logicalUnits")] = units;
    sessions[0] = session;
    config[QStringLiteral("sessions")] = sessions;
    return config;
}

// Where the stand-in listens; callbacks stay on loopback.
inline DcLinkSettings Settings(const DruneStandinProcess& unit, const QString& name)
{
    DcLinkSettings settings;
    settings.managementPort = unit.DmtPort();
    settings.discoveryPort = unit.DiscoveryPort();
    settings.maintenancePort = unit.KhPort();
    settings.interruptBindAddress = QStringLiteral("127.0.0.1");
    settings.portRegistryFile = ZarTest::ScratchDir() + QStringLiteral("/%1/TcpPorts.cfg").arg(name);
    return settings;
}

// Ports of 127.0.0.1 that the test holds bound without listening: a
// connection to one is refused at once and no other program can take it,
// so "no unit answers there" never depends on what else runs on the
// machine (a stand-in unit on the usual ports, say).
class RefusingPorts
{
public:
    RefusingPorts()
    {
        for (int& fd : fds) {
            fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address = {};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t size = sizeof(address);
            if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
                ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
                continue;
            ports.append(ntohs(address.sin_port));
        }
    }
    ~RefusingPorts()
    {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
    RefusingPorts(const RefusingPorts&) = delete;
    RefusingPorts& operator=(const RefusingPorts&) = delete;

    bool Valid() const { return ports.size() == 3; }
    // Management, discovery and maintenance ports where no unit answers.
    DcLinkSettings Settings(const QString& name) const
    {
        DcLinkSettings settings;
        settings.managementPort = ports.value(0);
        settings.discoveryPort = ports.value(1);
        settings.maintenancePort = ports.value(2);
        settings.interruptBindAddress = QStringLiteral("127.0.0.1");
        settings.portRegistryFile = ZarTest::ScratchDir() + QStringLiteral("/%1/TcpPorts.cfg").arg(name);
        return settings;
    }

private:
    int fds[3] = {-1, -1, -1};
    QList<quint16> ports;
};

// Files of the client in a folder of its own.
inline void Isolate(DruneClient* client, const DruneStandinProcess& unit, const QString& name)
{
    const QString folder = ZarTest::ScratchDir() + QStringLiteral("/%1-client").arg(name);
    client->SetLinkSettings(Settings(unit, name));
    client->LoadCfg(folder + QStringLiteral("/DruneClient.cfg"));
    client->SetAccountsFilePath(folder + QStringLiteral("/ClientAccounts.bin"));
}

// Sends the command as a dialog does and waits for it, serving this
// thread's events meanwhile; the entries of its result come back.
inline ZarRes Send(DruneIntfBase& target, DcCmd* cmd, int timeoutMs = 15000)
{
    DcCmdEmit emitter;
    emitter.SetTimeout(timeoutMs);
    QObject::connect(&emitter, &DcCmdEmit::DcCmdSignal, &target, &DruneIntfBase::DcCmdSlot);
    ZarRes res;
    cmd->result = &res;
    emitter.Emit(cmd, true, true);
    return res;
}

// Adds the unit at 127.0.0.1 and waits for the discovery that follows.
inline DcCfgLink* AddUnit(DruneIntf& intf)
{
    auto* add = new DcCmdDruneAddRemove(ZarCmd::AnyThread);
    add->addDrune = true;
    add->address = Loopback();
    const ZarRes res = Send(intf, add);
    if (res.HasError())
        return nullptr;
    DcCfgList* cfg = intf.Client()->Cfg();
    if (!ZarTest::WaitFor([&] {
            const QList<DcCfgLink*> links = cfg->Links();
            return !links.isEmpty() && links.first()->nic->online && links.first()->nic->accessible;
        }))
        return nullptr;
    return cfg->Links().first();
}

inline ZarRes ConnectUser(DruneIntf& intf, DcCfgLink* link, const QString& user, const QString& password)
{
    link->userName = user;
    link->password = HashPassword(password);
    auto* connect = new DcCmdDruneConnection;
    connect->connectUser = true;
    connect->link = link;
    return Send(intf, connect);
}

inline ZarRes ConnectSession(DruneIntf& intf, DcCfgLink* link, quint32 uuid, QString* targetFolder = nullptr)
{
    auto* use = new DcCmdSessionConnection;
    use->connect = true;
    use->uuid = uuid;
    use->link = link;
    use->targetFolder.SetTarget(targetFolder);
    return Send(intf, use);
}

inline ZarRes Disconnect(DruneIntf& intf, DcCfgLink* link)
{
    auto* disconnect = new DcCmdDruneConnection;
    disconnect->disconnectUser = true;
    disconnect->link = link;
    return Send(intf, disconnect);
}

// A unit interface on a stand-in of its own, with alice connected to the
// session when asked.
struct UnitBench
{
    std::unique_ptr<DruneStandinProcess> unit;
    std::unique_ptr<DruneIntf> intf;
    DcCfgLink* link = nullptr;

    bool Start(const QString& name, bool withSession, const QString& user = StandinFixture::UserName,
               const QString& password = StandinFixture::UserPassword)
    {
        unit = StandinFixture::Start(name, ClientFixture::Config());
        if (!unit)
            return false;
        intf = std::make_unique<DruneIntf>(false, nullptr);
        Isolate(intf->Client(), *unit, name);
        link = AddUnit(*intf);
        if (!link) {
            qWarning("the unit was not found");
            return false;
        }
        ZarRes res = ConnectUser(*intf, link, user, password);
        if (!res.HasError() && withSession)
            res = ConnectSession(*intf, link, StandinFixture::SessionUuid);
        // Why a start failed is worth seeing when it happens once in many
        // runs: every entry, also those a handler already showed.
        if (res.HasError())
            qWarning("%s", qPrintable(StandinFixture::Text(res)));
        return !res.HasError();
    }
    DcCfgDrune* Unit() const { return link->Drune(); }
};

}  // namespace ClientFixture
