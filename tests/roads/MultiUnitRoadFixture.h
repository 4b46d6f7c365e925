// The multi-unit road's world: two stand-in capture units, each on a host of
// its own (unit A on 127.0.0.1, unit B on ::1, the two loopback addresses),
// each host with its stand-in host mediator on the same port, which starts
// the real unit-client program and the real fusion tool there. A host's
// programs run in the host's folder, where "HOME" leads to its unit's home,
// as on a unit's host; they reach their unit on the ports it took.
// Halvern's project has one IP per unit, read from a design project file
// whose capture unit probes the unit's own design.
#pragma once

#include "ZarTest.h"
#include "tests/debugging/CaptureTestProject.h"

#include "halvern/HCapture.h"
#include "halvern/HCaptureActions.h"
#include "halvern/HIpProject.h"
#include "halvern/HTrigger.h"
#include "halvern/HalvernCfg.h"
#include "halvern/HalvernSettings.h"
#include "standins/mediator/MediatorStandin.h"
#include "standins/unit/DruneStandinProcess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

#include <memory>

namespace MultiUnitRoad {

inline const QString Password = QStringLiteral("secret");
constexpr qint32 SessionUuid = 7;
constexpr qint32 LogicalUnitUuid = 17;

// One unit's host: the unit, its mediator and the folder its programs run in.
struct Host
{
    Host(const QString& name, const QString& address, const QString& serial, qint32 slot, quint64 samplingFrequency)
        : name(name), address(address), serial(serial), slot(slot), samplingFrequency(samplingFrequency)
    {
    }

    QString name;
    QString address;
    QString serial;
    qint32 slot;
    quint64 samplingFrequency;  // of the design's capture clock, Hz
    std::unique_ptr<DruneStandinProcess> unit;
    MediatorStandin mediator;
    // A folder of another host that the unit serves as its "HOME/sessions",
    // as a share mounted there; empty: its own.
    QString sessionsShare;
    // How the unit was last started, for a start again.
    int stepMs = 5;
    quint16 dmtPort = 0;

    QString Folder() const { return ZarTest::ScratchDir() + QStringLiteral("/host-") + name; }
    QHostAddress Address() const { return QHostAddress(address); }
    // The mediator's target address form for gRPC.
    QString ListenAddress() const { return address.contains(QLatin1Char(':')) ? "[" + address + "]" : address; }

    QJsonObject UnitConfig() const
    {
        QJsonObject config = DruneStandinProcess::DefaultConfig();
        QJsonObject nic = config.value(QStringLiteral("nics")).toArray().at(0).toObject();
        nic[QStringLiteral("address")] = address;
        config[QStringLiteral("nics")] = QJsonArray{nic};
        config[QStringLiteral("name")] = QStringLiteral("Stand-in ") + name;
        config[QStringLiteral("serialNumber")] = serial;
        config[QStringLiteral("users")] = QJsonArray{DruneStandinProcess::User(QStringLiteral("admin"), Password, 1)};
        QJsonObject cu{{"uuid", 701}, {"memory", 512}, {"index", 0}};
        QJsonObject logical{{"uuid", LogicalUnitUuid}, {"name", "lu"}, {"notes", ""},
                            {"connectors", QJsonArray{QJsonArray{slot, 1}}}, {"memory", 1024},
                            {"usedLanes", QJsonArray{0}}, {"linkUp", true}, {"captureUnits", QJsonArray{cu}}};
        QJsonObject session{{"uuid", SessionUuid},  {"name", "s7"},        {"notes", ""},
                            {"allowAllUsers", true}, {"allowedUsers", QJsonArray()}, {"isFunctional", true},
                            {"statusMessage", ""},  {"logicalUnits", QJsonArray{logical}}};
        config[QStringLiteral("sessions")] = QJsonArray{session};
        return config;
    }

    // stepMs: how long each step of a capture takes on the unit (slow steps
    // let a test act while the unit is in one); dmtPort: 0 for a port the
    // system chooses.
    bool StartUnit(int stepMs = 5, quint16 dmtPort = 0)
    {
        this->stepMs = stepMs;
        this->dmtPort = dmtPort;
        unit = std::make_unique<DruneStandinProcess>(Folder() + QStringLiteral("/unit"));
        unit->address = address;
        unit->wantedDmtPort = dmtPort;
        unit->config = UnitConfig();
        unit->config[QStringLiteral("captureStepMs")] = stepMs;
        if (!sessionsShare.isEmpty())
            unit->config[QStringLiteral("mounts")] = QJsonObject{{QStringLiteral("HOME/sessions"), sessionsShare}};
        if (!unit->Start()) {
            qWarning("unit %s did not start: %s", qPrintable(name), qPrintable(unit->Output()));
            return false;
        }
        // The host's file system: "HOME" is the unit's home; the programs
        // keep their per-user files in a folder of their own.
        QDir().mkpath(unit->HomeFolder() + QStringLiteral("/sessions/session_%1").arg(SessionUuid));
        QFile::link(unit->HomeFolder(), Folder() + QStringLiteral("/HOME"));
        QDir().mkpath(Folder() + QStringLiteral("/user"));
        return true;
    }

    // What the mediator gives the programs it starts here: the unit's ports
    // and home, a per-user folder of their own, the address to serve on.
    QStringList ProgramEnvironment() const
    {
        const QString user = Folder() + QStringLiteral("/user");
        return {QStringLiteral("ZAR_TEST_UNIT_PORTS=dmt=%1 kh=%2 discovery=%3").arg(unit->DmtPort()).arg(unit->KhPort()).arg(unit->DiscoveryPort()),
                "HOME=" + user, "XDG_DATA_HOME=" + user + "/data", "XDG_CONFIG_HOME=" + user + "/config",
                "XDG_CACHE_HOME=" + user + "/cache", "ZAR_TEST_LISTEN_HOST=" + ListenAddress(),
                "ZAR_TEST_UNIT_HOME=" + unit->HomeFolder()};
    }

    // A unit that was killed comes back, in the same storage; the mediator
    // passes its new ports on.
    bool RestartUnit(int stepMs, quint16 dmtPort = 0)
    {
        if (unit)
            unit->Kill();
        if (!StartUnit(stepMs, dmtPort))
            return false;
        mediator.SetClientEnvironment(ProgramEnvironment());
        return true;
    }

    bool StartMediator(quint16 port)
    {
        mediator.SetClientProgram(ZarTest::BinaryDir() + QStringLiteral("/bin/DruneClient"));
        mediator.SetMergentProgram(ZarTest::BinaryDir() + QStringLiteral("/bin/Mergent"));
        mediator.SetHostFolder(Folder());
        mediator.SetClientEnvironment(ProgramEnvironment());
        return mediator.Start(ListenAddress(), port);
    }
};

// The units' sessions folders are one, as the hosts of a synchronised
// capture share the capture data with the fusion tool, which reads every
// unit's raw captures on the master's host: b serves a's "HOME/sessions" as
// its own, as a share mounted there (the unit follows no link out of its
// storage), and on b's host "HOME/sessions" leads there too. B starts again
// to serve it.
inline bool ShareSessions(const Host& a, Host& b)
{
    const QString shared = a.unit->HomeFolder() + QStringLiteral("/sessions");
    const QString own = b.unit->HomeFolder() + QStringLiteral("/sessions");
    if (b.sessionsShare == shared)
        return true;
    b.sessionsShare = shared;
    if (!QFileInfo(own).isSymLink() && !(QDir(own).removeRecursively() && QFile::link(shared, own)))
        return false;
    return b.RestartUnit(b.stepMs, b.dmtPort);
}

// Both units on one management port number, each on its own address, as
// every unit serves on 5000: Halvern asks every unit on one port.
inline bool StartUnitsOnOnePort(Host& a, Host& b, int stepMsB = 5)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!a.StartUnit())
            return false;
        if (b.StartUnit(stepMsB, a.unit->DmtPort()))
            return true;
        a.unit->Kill();
    }
    return false;
}

// Both mediators on one port number, as every unit host serves its
// mediator on the same port: the first takes a free one, the second tries it.
inline bool StartMediators(Host& a, Host& b)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!a.StartMediator(0))
            return false;
        if (b.StartMediator(a.mediator.Port()))
            return true;
        a.mediator.Stop();
    }
    return false;
}

// A design project with one capture unit whose data group probes the
// unit's design signals of those names (the first ones trigger), sampled
// at samplingFrequency.
inline bool WriteDesignProject(const QString& path, const QString& serial, quint64 samplingFrequency)
{
    using namespace CaptureTestProject;
    CfgDB project;
    AddCaptureUnits(project, 1, {{"bus", 8, true, true}, {"counter", 16, true, true}}, serial, LogicalUnitUuid);
    // The design's clock and the cross-trigger counter's: the fusion aligns
    // the units' samples on them.
    project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->SetSamplingFrequency(samplingFrequency);
    project.CoreInsertion()->CaptureUnits()->SetClock(100000000);
    QDir().mkpath(QFileInfo(path).path());
    return project.Save(path) == 0;
}

// A unit with its IP on slot host.slot, connector 1, read from the design
// project.
inline HIp* AddUnit(HalvernCfg& project, const Host& host, const QString& projectFile)
{
    auto* unit = new HDrune(true);
    unit->SetName(host.name);
    unit->SetAddress(host.Address());
    auto* ip = new HIp(true);
    ip->SetName(QStringLiteral("ip") + host.name);
    ip->SetSlot(host.slot);
    ip->SetConnector(1);
    ip->SetProjectFile(projectFile);
    unit->Ips().Append(ip);
    project.Drunes().All().append(unit);
    project.Drunes().Selected().append(unit);
    return ip;
}

inline HSignal* SignalNamed(HIp* ip, const QString& name)
{
    for (HCaptureUnit* unit : ip->CaptureUnits())
        for (HDataGroup* group : unit->DataGroups())
            for (HSignal* signal : group->Signals().Items())
                if (signal->Name() == name)
                    return signal;
    return nullptr;
}

// Halvern's project of the two units (unit a's IP reads alpha.dpf, b's
// beta.dpf in the folder): the trigger is on a's bus, so a's capture unit is
// the cross-triggering master; both units' bus and counter are selected.
inline bool BuildRoadProject(HalvernCfg& project, const Host& a, const Host& b, const QString& folder,
                             HIp** ipA = nullptr, HIp** ipB = nullptr)
{
    project.SetMode(HalvernCfg::Drune);
    HIp* first = AddUnit(project, a, folder + QStringLiteral("/alpha.dpf"));
    HIp* second = AddUnit(project, b, folder + QStringLiteral("/beta.dpf"));
    for (HIp* ip : {first, second}) {
        const ZarRes read = HIpProject::Load(ip);
        if (read.HasError()) {
            qWarning("%s", qPrintable(ZarRes(read).MessagesText(false)));
            return false;
        }
    }
    project.RebuildIpList();
    HSignal* trigger = SignalNamed(first, QStringLiteral("bus"));
    trigger->SetTrigger(true);
    trigger->GetTrigger()->SetOperation(0);
    trigger->GetTrigger()->SetValue1(QStringLiteral("55"));
    trigger->GetTrigger()->SetValue1Radix(QStringLiteral("hex"));
    trigger->GetTrigger()->SetValue2Radix(QStringLiteral("hex"));
    project.TriggerSignals()->Append(trigger);
    for (HIp* ip : {first, second}) {
        for (const char* name : {"bus", "counter"}) {
            HSignal* signal = SignalNamed(ip, QString::fromLatin1(name));
            signal->SetSelected(true);
            project.SelectedSignals().Append(signal);
        }
    }
    if (ipA)
        *ipA = first;
    if (ipB)
        *ipB = second;
    return true;
}

// The digest of every file below a folder, by relative path.
inline QMap<QString, QByteArray> FileDigests(const QString& folder)
{
    QMap<QString, QByteArray> digests;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            digests.insert(QDir(folder).relativeFilePath(path),
                           QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    }
    return digests;
}

// Files that were there before and are now gone or changed.
inline QStringList LostOrChanged(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after)
{
    QStringList changed;
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        if (after.value(it.key()) != it.value())
            changed << it.key();
    }
    return changed;
}

// The road's two hosts: unit A (127.0.0.1, slot 1, 100 MHz) and unit B
// (::1, slot 2, 50 MHz), and the folder of the design projects.
struct RoadHosts
{
    Host hostA{QStringLiteral("A"), QStringLiteral("127.0.0.1"), QStringLiteral("DRS-0001"), 1, 100000000};
    Host hostB{QStringLiteral("B"), QStringLiteral("::1"), QStringLiteral("DRS-0002"), 2, 50000000};

    QString ProjectsFolder() const { return ZarTest::ScratchDir() + QStringLiteral("/projects"); }

    // Once the units and mediators run: Halvern's own unit client (the
    // embedded viewer's) reaches the master's unit A, Halvern asks A's
    // mediator port, and the design projects of both IPs are written.
    bool PointHalvernAtTheHosts()
    {
        qputenv("ZAR_TEST_UNIT_PORTS", QStringLiteral("dmt=%1 kh=%2 discovery=%3")
                                           .arg(hostA.unit->DmtPort())
                                           .arg(hostA.unit->KhPort())
                                           .arg(hostA.unit->DiscoveryPort())
                                           .toLatin1());
        qputenv("ZAR_TEST_LISTEN_HOST", "127.0.0.1");
        qputenv("ZAR_TEST_MEDIATOR_PORT", QByteArray::number(hostA.mediator.Port()));
        return WriteDesignProject(ProjectsFolder() + QStringLiteral("/alpha.dpf"), hostA.serial, hostA.samplingFrequency) &&
               WriteDesignProject(ProjectsFolder() + QStringLiteral("/beta.dpf"), hostB.serial, hostB.samplingFrequency);
    }
};

}  // namespace MultiUnitRoad
