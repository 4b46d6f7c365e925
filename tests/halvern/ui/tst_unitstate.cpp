// Unit state rechecks against the probe server stand-in (ZpServer, a real
// process on loopback): state texts and their announcements, the probe
// server's start in Probe mode and its shut-down, which only ever goes to
// loopback; and a stand-in unit that refuses the login.

#include "UnitPanelFixture.h"

#include "halvern/HCapture.h"
#include "halvern/HCaptureActions.h"
#include "halvern/HalvernSettings.h"
#include "halvern/ui/HDrunesCheckState.h"
#include "standins/unit/DruneStandinProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>

#include <memory>

namespace {

// A probe server stand-in on a port of its own. Under another name it is
// the probe server of a handler told that name.
class ProbeServer
{
public:
    explicit ProbeServer(const QString& program = ZarTest::BinaryDir() + QStringLiteral("/bin/ZpServer"))
        : program(program)
    {
    }
    ~ProbeServer()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    bool Start(const QStringList& arguments)
    {
        process.start(program, QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
        if (!process.waitForStarted(10000))
            return false;
        const QRegularExpression ready(QStringLiteral("ZpServer ready port=(\\d+)"));
        return ZarTest::WaitFor(
            [&] {
                output += process.readAllStandardOutput();
                const QRegularExpressionMatch match = ready.match(QString::fromUtf8(output));
                port = match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
                return port != 0 || process.state() == QProcess::NotRunning;
            },
            15000) &&
               port != 0;
    }
    bool Running() const { return process.state() == QProcess::Running; }
    bool WaitForExit(int ms) { return process.state() == QProcess::NotRunning || process.waitForFinished(ms); }

    quint16 port = 0;

private:
    QString program;
    QProcess process;
    QByteArray output;
};

// A copy of the stand-in under a name no other test uses, so that the
// process lookup by name sees only this test's server.
QString CopyUnderOwnName(const QString& folder)
{
    const QString name = QStringLiteral("ZpT%1").arg(QCoreApplication::applicationPid());
    QFile::copy(ZarTest::BinaryDir() + QStringLiteral("/bin/ZpServer"), folder + QLatin1Char('/') + name);
    QFile::setPermissions(folder + QLatin1Char('/') + name, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    return name;
}

// Pixels of the label's picture near that colour (its text, anti-aliased
// around the edges).
int TextPixels(QLabel* label, const QColor& colour)
{
    const QImage image = label->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) < 40 && qAbs(c.green() - colour.green()) < 40 &&
                qAbs(c.blue() - colour.blue()) < 40)
                ++count;
        }
    return count;
}

}  // namespace

class UnitStateTest : public QObject
{
    Q_OBJECT

    // Runs one check of the list and records what it announced.
    static ZarRes Check(HalvernCfg& project, const QList<HDrune*>& units, quint16 port, bool* running,
                        QList<qint32>* announced)
    {
        HDrunesCheckState check(&project, nullptr, port);
        QObject::connect(&check, &HDrunesCheckState::Action, &check, [announced](HAction* action) {
            announced->append(action->Type());
            delete action;
        });
        return check.CheckStates(units, false, running);
    }

private Q_SLOTS:
    void emptyListAnnouncesNothing()
    {
        HalvernCfg project;
        bool running = true;
        QList<qint32> announced;
        QVERIFY(Check(project, {}, 1, &running, &announced).IsEmpty());
        QVERIFY(running);
        QVERIFY(announced.isEmpty());
    }

    void silentProbe_data()
    {
        QTest::addColumn<qint32>("mode");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("secondAnnouncements");
        // In Probe mode the empty answer becomes "Probe not found.", which
        // the next check turns empty again: announced every time.
        QTest::newRow("Probe mode") << qint32(HalvernCfg::Probe) << "Probe not found." << 2;
        QTest::newRow("Drune mode") << qint32(HalvernCfg::Drune) << "" << 0;
    }
    void silentProbe()
    {
        QFETCH(qint32, mode);
        QFETCH(QString, state);
        QFETCH(int, secondAnnouncements);
        ProbeServer server;
        QVERIFY(server.Start({QStringLiteral("--no-probe"), QStringLiteral("--message"), QString()}));
        HalvernCfg project;
        project.SetMode(mode);
        auto* probe = new HDrune(true);
        probe->SetAddress(QHostAddress::LocalHost);
        project.Drunes().All().append(probe);
        bool running = true;
        QList<qint32> announced;
        ZarRes res = Check(project, {probe}, server.port, &running, &announced);
        QVERIFY2(res.IsEmpty(), qPrintable(res.MessagesText(false)));
        QVERIFY(!running);
        QCOMPARE(probe->StateText(), state);
        QCOMPARE(announced, QList<qint32>({HDruneKind::StateChanged, HActionType::Capture}));
        announced.clear();
        QVERIFY(Check(project, {probe}, server.port, &running, &announced).IsEmpty());
        QCOMPARE(announced.size(), secondAnnouncements);
    }

    // A unit never reached keeps its "?", but is no longer up: its cards
    // are told (their colour turns), without a session rebuild, as nothing
    // was read from it.
    void unreachableUnitIsAnnouncedWithoutRebuild()
    {
        ProbeServer server;
        QVERIFY(server.Start({QStringLiteral("--no-probe")}));
        HalvernCfg project;
        project.SetMode(HalvernCfg::Drune);
        // The server listens on 127.0.0.1 only: nobody answers on ::1.
        auto* gone = new HDrune(true);
        gone->SetAddress(QHostAddress::LocalHostIPv6);
        auto* probe = new HDrune(true);
        probe->SetAddress(QHostAddress::LocalHost);
        project.Drunes().All() << gone << probe;
        bool running = true;
        QList<qint32> announced;
        ZarRes res = Check(project, {gone, probe}, server.port, &running, &announced);
        QVERIFY(res.HasError());
        QCOMPARE(gone->StateText(), QStringLiteral("?"));
        QVERIFY(!gone->Up());
        // The failure does not stop the next unit, which answered (with a
        // rebuild); the unreached one is told after it, alone.
        QCOMPARE(probe->StateText(), QStringLiteral("Probe connected."));
        QVERIFY(!running);
        QCOMPARE(announced,
                 QList<qint32>({HDruneKind::StateChanged, HActionType::Capture, HDruneKind::StateChanged}));
        // Nothing changed on a second check: nothing to tell.
        announced.clear();
        QVERIFY(Check(project, {gone}, server.port, &running, &announced).HasError());
        QVERIFY(announced.isEmpty());
    }

    // The unit in both lists, never reached: after the recheck its "?"
    // shows in the one colour of a unit that is not up, on both cards.
    void unreachedUnitShowsOneColourInBothLists()
    {
        ProbeServer server;
        QVERIFY(server.Start({QStringLiteral("--no-probe")}));
        UnitPanelFixture fx(HalvernCfg::Drune);
        // Nobody answers on ::1: the server listens on 127.0.0.1 only.
        fx.units.SetUnitPort(server.port);
        HDrune* unit = fx.AddUnit("gone", "::1");
        QVERIFY(fx.Drop(fx.Available(), 0, fx.Selected(), UnitPanelFixture::BelowCards(fx.Selected())));
        QVERIFY(fx.Settle());
        QCOMPARE(fx.Selected()->CardAt(0)->StateLabel()->text(), QStringLiteral("?"));
        fx.queue->Append(new HDruneActionCheckState);
        QVERIFY(fx.Settle());
        QVERIFY(fx.Settle());
        QVERIFY(!unit->Up());
        for (HDruneListWidget* list : {fx.Available(), fx.Selected()}) {
            QLabel* state = list->CardAt(0)->StateLabel();
            QCOMPARE(state->text(), QStringLiteral("?"));
            // What the user sees: the text's own pixels in the red of a unit
            // that is not up.
            QVERIFY2(TextPixels(state, QColor(0xCF, 0x00, 0x00)) > 0, qPrintable(list->objectName()));
            QCOMPARE(TextPixels(state, QColor(0x00, 0xCF, 0x00)), 0);
        }
    }

    // A unit that answered and then is gone: its card is told once ("?",
    // not running), without a rebuild of the sessions, as nothing new was
    // read from it.
    void goneUnitIsAnnouncedOnceWithoutRebuild()
    {
        auto server = std::make_unique<ProbeServer>();
        QVERIFY(server->Start({QStringLiteral("--no-probe")}));
        const quint16 port = server->port;
        HalvernCfg project;
        project.SetMode(HalvernCfg::Drune);
        auto* unit = new HDrune(true);
        unit->SetAddress(QHostAddress::LocalHost);
        project.Drunes().All().append(unit);
        bool running = true;
        QList<qint32> announced;
        QVERIFY(Check(project, {unit}, port, &running, &announced).IsEmpty());
        QCOMPARE(unit->StateText(), QStringLiteral("Probe connected."));
        QCOMPARE(announced, QList<qint32>({HDruneKind::StateChanged, HActionType::Capture}));

        server.reset();
        announced.clear();
        QVERIFY(Check(project, {unit}, port, &running, &announced).HasError());
        QCOMPARE(unit->StateText(), QStringLiteral("?"));
        QVERIFY(!unit->Up());
        QCOMPARE(announced, QList<qint32>({HDruneKind::StateChanged}));
        // Still gone: nothing changed, nothing to tell.
        announced.clear();
        QVERIFY(Check(project, {unit}, port, &running, &announced).HasError());
        QVERIFY(announced.isEmpty());
    }

    void shutDownGoesOnlyToLoopback()
    {
        ProbeServer server;
        QVERIFY(server.Start({QStringLiteral("--no-probe")}));
        UnitPanelFixture fx(HalvernCfg::Probe);
        fx.units.SetUnitPort(server.port);
        HDrune* first = fx.AddUnit("remote", "10.255.0.1");
        fx.AddUnit("probe", "127.0.0.1");
        QVERIFY(fx.units.ShutDownProbeServer().IsEmpty());
        QVERIFY(fx.logs.contains(QStringLiteral("More than one Probe detected! Considering only the first one.")));
        QVERIFY(!server.WaitForExit(300));
        QVERIFY(server.Running());
        first->SetAddress(QHostAddress::LocalHost);
        QVERIFY(fx.units.ShutDownProbeServer().IsEmpty());
        QVERIFY(server.WaitForExit(10000));
    }

    void probeRecheckWithServerRunning()
    {
        const QString name = CopyUnderOwnName(ZarTest::ScratchDir());
        ProbeServer server(ZarTest::ScratchDir() + QLatin1Char('/') + name);
        QVERIFY(server.Start({QStringLiteral("--no-probe"), QStringLiteral("--message"), QString()}));
        UnitPanelFixture fx(HalvernCfg::Probe);
        fx.units.SetProbeServer(ZarTest::ScratchDir(), name);
        fx.units.SetUnitPort(server.port);
        fx.AddUnit("probe", "127.0.0.1");
        fx.queue->Append(new HDruneActionCheckState);
        QVERIFY(fx.Settle());
        QVERIFY(fx.Settle());
        QCOMPARE(fx.logs.mid(0, 2), QStringList({QStringLiteral("%1 already running.").arg(name),
                                                 QStringLiteral("Successfully rechecked the Probe states.")}));
        QCOMPARE(fx.Available()->CardAt(0)->StateLabel()->text(), QStringLiteral("Probe not found."));
        QVERIFY(fx.Available()->CardAt(0)->StateLabel()->styleSheet().contains(QLatin1String("#CF0000")));
        // Not running after the check: the server was told to shut down.
        QVERIFY(server.WaitForExit(10000));
    }

    void failedProbeServerStart()
    {
        UnitPanelFixture fx(HalvernCfg::Probe);
        const QString name = QStringLiteral("ZpMissing%1").arg(QCoreApplication::applicationPid());
        fx.units.SetProbeServer(ZarTest::ScratchDir(), name);
        bool justStarted = false;
        ZarRes res = fx.units.StartZpServer(&justStarted);
        QVERIFY(justStarted);
        QVERIFY(res.HasCode(HDruneActionHandler::ErrStartProbeServer));
        QCOMPARE(fx.logs, QStringList({QStringLiteral("Starting %1...").arg(name),
                                       QStringLiteral("Failed to start %1.").arg(name)}));
        // A recheck then checks nothing and reports no outcome.
        fx.logs.clear();
        fx.queue->Append(new HDruneActionCheckState);
        QVERIFY(fx.Settle());
        QCOMPARE(fx.logs.size(), 2);
    }

    // A unit that refuses the stored account: the recheck says so and what
    // to do, the unit stays offline, and the Connect switch goes off.
    void refusedLoginTurnsConnectOff()
    {
        DruneStandinProcess unit(ZarTest::ScratchDir() + QStringLiteral("/refusing"));
        unit.config[QStringLiteral("users")] = QJsonArray{DruneStandinProcess::User("admin", "secret", 1)};
        QVERIFY(unit.Start());
        QVERIFY(HAccountStore::WritePassword(HalvernCfg::Drune, QStringLiteral("wrong")));
        UnitPanelFixture fx(HalvernCfg::Drune);
        HCapture capture(&fx.project);
        fx.units.Init(&fx.project.Drunes(), &capture, nullptr, fx.Available(), fx.Selected());
        fx.units.SetUnitPort(unit.DmtPort());
        HDrune* refusing = fx.AddUnit("A", "127.0.0.1");
        QSignalSpy switchedOff(&capture, &HCapture::ConnectSessionsFailed);
        fx.queue->Append(new HDruneActionCheckState);
        QVERIFY(fx.Settle());
        QVERIFY2(fx.logs.contains(QStringLiteral("Login refused by A: wrong user name or password")),
                 qPrintable(fx.logs.join('\n')));
        QVERIFY(fx.logs.contains(QStringLiteral("Failed to rechecked the Drune states.")));
        QVERIFY(ZarTest::WaitFor([&] { return switchedOff.count() == 1; }));
        QVERIFY(!refusing->Up());
        QCOMPARE(refusing->StateText(), QStringLiteral("Login refused."));
        QVERIFY(fx.logs.filter(QStringLiteral("wrong")).size() == 1);
    }

    // Units of this machine on the ports Halvern was given
    // (ZAR_TEST_UNIT_PORTS), each on an address of its own and both on one
    // management port, as real units all serve on 5000: the recheck asks
    // each of them there, and reads its sessions.
    void recheckAsksTheUnitsOnTheGivenPort()
    {
        QJsonObject logical{{"uuid", 17}, {"name", "lu"}, {"notes", ""}, {"connectors", QJsonArray{QJsonArray{1, 1}}},
                            {"memory", 1024}, {"usedLanes", QJsonArray{0}}, {"linkUp", true}};
        QJsonObject session{{"uuid", 7},           {"name", "s7"},    {"notes", ""},
                            {"allowAllUsers", true}, {"allowedUsers", QJsonArray()}, {"isFunctional", true},
                            {"statusMessage", ""},  {"logicalUnits", QJsonArray{logical}}};
        std::unique_ptr<DruneStandinProcess> units[2];
        const QStringList addresses{QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")};
        for (int attempt = 0; attempt < 10 && !(units[1] && units[1]->IsRunning()); ++attempt) {
            for (int i = 0; i < 2; ++i) {
                units[i] = std::make_unique<DruneStandinProcess>(
                    ZarTest::ScratchDir() + QStringLiteral("/given-port-%1-%2").arg(attempt).arg(i));
                units[i]->address = addresses.at(i);
                units[i]->wantedDmtPort = i == 0 ? 0 : units[0]->DmtPort();
                QJsonObject nic = units[i]->config.value(QStringLiteral("nics")).toArray().at(0).toObject();
                nic[QStringLiteral("address")] = addresses.at(i);
                units[i]->config[QStringLiteral("nics")] = QJsonArray{nic};
                units[i]->config[QStringLiteral("users")] =
                    QJsonArray{DruneStandinProcess::User("admin", "secret", 1)};
                units[i]->config[QStringLiteral("sessions")] = QJsonArray{session};
                if (!units[i]->Start())
                    break;
            }
        }
        QVERIFY(units[1] && units[1]->IsRunning());
        const QByteArray before = qgetenv("ZAR_TEST_UNIT_PORTS");
        const auto restore = qScopeGuard([&] { qputenv("ZAR_TEST_UNIT_PORTS", before); });
        qputenv("ZAR_TEST_UNIT_PORTS", QStringLiteral("dmt=%1").arg(units[0]->DmtPort()).toLatin1());
        QVERIFY(HAccountStore::WritePassword(HalvernCfg::Drune, QStringLiteral("secret")));

        UnitPanelFixture fx(HalvernCfg::Drune);
        HDrune* a = fx.AddUnit("A", "127.0.0.2");
        HDrune* b = fx.AddUnit("B", "127.0.0.3");
        fx.logs.clear();
        fx.queue->Append(new HDruneActionCheckState);
        QVERIFY(fx.Settle());
        QVERIFY2(fx.logs.contains(QStringLiteral("Successfully rechecked the Drune states.")),
                 qPrintable(fx.logs.join('\n')));
        for (HDrune* unit : {a, b}) {
            QVERIFY(unit->Up());
            qint32 sessionId = 0;
            HIp ip(true);
            ip.SetSlot(1);
            ip.SetConnector(1);
            QVERIFY(unit->SessionOfIp(&ip, &sessionId, nullptr));
            QCOMPARE(sessionId, 7);
        }
    }

    void driveModeRecheckLeavesTheProbeServerAlone()
    {
        ProbeServer server;
        QVERIFY(server.Start({QStringLiteral("--no-probe")}));
        UnitPanelFixture fx(HalvernCfg::Drune);
        fx.units.SetProbeServer(ZarTest::ScratchDir(), QStringLiteral("ZpNeverStarted"));
        fx.units.SetUnitPort(server.port);
        fx.AddUnit("unit", "127.0.0.1");
        fx.queue->Append(new HDruneActionCheckState);
        QVERIFY(fx.Settle());
        QCOMPARE(fx.logs.first(), QStringLiteral("Successfully rechecked the Drune states."));
        QVERIFY(server.Running());
    }
};

ZAR_TEST(UnitStateTest)
#include "tst_unitstate.moc"
