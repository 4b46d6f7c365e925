// The capture road of a Python user, with real processes on loopback: the
// script capture_road.py (Debian's grpcio and protobuf, the modules protoc
// makes of Python.proto) starts the unit client edition headless, captures
// on a stand-in unit and checks every value it reads back. Then the same
// road with one of its processes killed (SIGKILL) at a known step: the road
// ends with a clear error within its deadline and no file that was there
// before is lost or half written.
#include "ZarTest.h"

#include "tests/debugging/CaptureTestProject.h"
#include "tests/scripting/PythonClient.h"
#include "tests/unitclient/StandinFixture.h"

#include "config/CfgDB.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

#include <signal.h>
#include <sys/stat.h>

using namespace StandinFixture;
using namespace CaptureTestProject;

namespace {

const QString Serial = QStringLiteral("DRS-0001");

// The script's user: the API joins the login's words with blanks, so this
// password has none.
const QString ScriptUser = QStringLiteral("carol");
const QString ScriptPassword = QStringLiteral("carol-secret");

// A stand-in whose capture states last stepMs each, with the script's user;
// with sliceDelayMs, file downloads come in 1 KiB slices that far apart.
QJsonObject UnitConfig(int stepMs, int sliceDelayMs = 0)
{
    QJsonObject config = StandinFixture::Config();
    if (sliceDelayMs > 0) {
        config[QStringLiteral("downloadSliceBytes")] = 1024;
        config[QStringLiteral("downloadSliceDelayMs")] = sliceDelayMs;
    }
    QJsonArray users = config.value(QStringLiteral("users")).toArray();
    users.append(DruneStandinProcess::User(ScriptUser, ScriptPassword, 0));
    config[QStringLiteral("users")] = users;
    config[QStringLiteral("captureStepMs")] = stepMs;
    return config;
}

// One capture unit probing the design: the bus (the trigger), a one-bit
// enable, the counter and the 64-bit signal.
bool WriteProject(const QString& path, QString& unitName)
{
    if (!WriteLocal(path, "<?xml version=\"1.0\"?>\n<Cfg VendorName=\"AMD\" TargetPlatform=\"Drune\" Flow=\"0\"/>\n"))
        return false;
    CfgDB project;
    if (project.Load(path, true) != 0)
        return false;
    AddCaptureUnits(project, 1,
                    {{QStringLiteral("bus"), 8, true, true},
                     {QStringLiteral("fast_en"), 1, true, false},
                     {QStringLiteral("counter"), 16, true, false},
                     {QStringLiteral("wide"), 64, true, false}},
                    Serial, qint32(LogicalUnitUuid));
    unitName = project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->DisplayName();
    return project.Save(path) == 0;
}

// What in the unit's storage another account of the machine could read or
// enter: every folder below the storage folder not 0700, every file not
// 0600, as "path mode" lines.
QStringList WiderThanTheUnitsOwn(const QString& storage)
{
    QStringList wider;
    QDirIterator it(storage, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info;
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || S_ISLNK(info.st_mode))
            continue;
        const mode_t mode = info.st_mode & 07777;
        if (mode != (S_ISDIR(info.st_mode) ? 0700u : 0600u))
            wider << QStringLiteral("%1 %2").arg(path).arg(mode, 4, 8, QLatin1Char('0'));
    }
    return wider;
}

QByteArray Digest(const QString& path)
{
    return QCryptographicHash::hash(ReadLocal(path), QCryptographicHash::Sha256).toHex();
}

// The script as a process, its output collected as it comes.
struct Script
{
    QProcess process;
    QByteArray out;
    QByteArray err;

    void Start(const DruneStandinProcess& unit, const QString& project, const QString& unitName,
               const QString& outFolder, bool captureOnly = false, const QStringList& more = QStringList())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The start-up version check asks a closed local port.
        env.insert(QStringLiteral("ZAR_TEST_VERSION_URL"), QStringLiteral("https://127.0.0.1:1/ZdVersion.xml"));
        env.insert(QStringLiteral("ZAR_TEST_VERSION_TIMEOUT_MS"), QStringLiteral("2000"));
        env.insert(QStringLiteral("ZAR_TEST_UNIT_PORTS"), QStringLiteral("dmt=%1 kh=%2 discovery=%3")
                                                              .arg(unit.DmtPort())
                                                              .arg(unit.KhPort())
                                                              .arg(unit.DiscoveryPort()));
        env.insert(QStringLiteral("ZAR_TEST_LISTEN_HOST"), QStringLiteral("127.0.0.1"));
        process.setProcessEnvironment(env);
        QObject::connect(&process, &QProcess::readyReadStandardOutput,
                         [this] { out += process.readAllStandardOutput(); });
        QObject::connect(&process, &QProcess::readyReadStandardError,
                         [this] { err += process.readAllStandardError(); });
        process.start(PythonClient::PythonWithGrpc(),
                      QStringList{ZarTest::SourceDir() + QStringLiteral("/tests/roads/capture_road.py"), QStringLiteral("--modules"),
                       ZarTest::BinaryDir() + QStringLiteral("/tests/scripting/python"), QStringLiteral("--client"),
                       ZarTest::BinaryDir() + QStringLiteral("/bin/DruneClient"), QStringLiteral("--project"), project,
                       QStringLiteral("--unit"), unitName,
                       QStringLiteral("--user"), ScriptUser, QStringLiteral("--password"), ScriptPassword,
                       QStringLiteral("--session"), QString::number(SessionUuid), QStringLiteral("--out"), outFolder,
                       QStringLiteral("--deadline"), QStringLiteral("150")} +
                          (captureOnly ? QStringList{QStringLiteral("--capture-only")} : QStringList()) + more);
    }
    bool Finished(int ms)
    {
        return ZarTest::WaitFor([this] { return process.state() == QProcess::NotRunning; }, ms);
    }
    bool Saw(const QString& line, int ms)
    {
        return ZarTest::WaitFor([&] { return out.contains(line.toUtf8()); }, ms);
    }
    qint64 ClientPid() const
    {
        const int at = out.indexOf("client pid ");
        return at < 0 ? 0 : out.mid(at + 11, out.indexOf('\n', at) - at - 11).toLongLong();
    }
    // The output, and the program's log beside the project. The reason the
    // road gives comes first: a failure message is cut after some lines.
    QByteArray Text(const QString& project = QString()) const
    {
        QByteArray text;
        for (const QByteArray& line : err.split('\n'))
            if (line.startsWith("road failed"))
                text += line + '\n';
        text += out + "\n--- stderr:\n" + err;
        if (!project.isEmpty()) {
            const QFileInfo info(project);
            for (const QString& log : QDir(info.path()).entryList({QStringLiteral("*.log"), QStringLiteral("*.html")}, QDir::Files))
                text += "\n--- " + log.toUtf8() + ":\n" +
                        QString::fromUtf8(ReadLocal(info.path() + QLatin1Char('/') + log))
                            .replace(QStringLiteral("<br>"), QStringLiteral("\n"))
                            .remove(QRegularExpression(QStringLiteral("<[^>]*>")))
                            .right(4000)
                            .toUtf8();
        }
        return text;
    }
};

}  // namespace

class CaptureRoadTest : public QObject
{
    Q_OBJECT
    QString project;
    QString unitName;

    QString SdfOnTheUnit(const DruneStandinProcess& unit) const
    {
        return unit.HomeFolder() + QStringLiteral("/sessions/session_%1/road/cu0_dg0.sdf").arg(SessionUuid);
    }

    // The whole road; every value read back is the stand-in's. Capture
    // only: the road ends once the unit has stored the capture.
    void RunWholeRoad(const DruneStandinProcess& unit, const QString& name, bool captureOnly = false,
                      const QStringList& more = QStringList())
    {
        const QString outFolder = ZarTest::ScratchDir() + QStringLiteral("/") + name + QStringLiteral("-out");
        QVERIFY(QDir().mkpath(outFolder));
        Script script;
        script.Start(unit, project, unitName, outFolder, captureOnly, more);
        QVERIFY2(script.Finished(200000), script.Text().constData());
        QVERIFY2(script.process.exitStatus() == QProcess::NormalExit && script.process.exitCode() == 0,
                 script.Text(project).constData());
        QVERIFY2(script.out.contains(captureOnly ? "road ok capture stored" : "road ok 512 samples checked"),
                 script.Text().constData());
    }

private Q_SLOTS:
    void initTestCase()
    {
        project = ZarTest::ScratchDir() + QStringLiteral("/road/road.dpf");
        QVERIFY(QDir().mkpath(QFileInfo(project).path()));
        QVERIFY(WriteProject(project, unitName));
    }

    // Two captures of 256 samples, the trigger at 32: the script checks the
    // bus, a one-bit probe, the counter and the 64-bit probe in each of the
    // 512 samples; the project still loads afterwards. On the way it asks
    // for the raw capture files, and fetches every file named.
    void pythonRoadReadsBackWhatTheUnitStored()
    {
        auto unit = Start(QStringLiteral("python-road"), UnitConfig(5));
        QVERIFY(unit);
        RunWholeRoad(*unit, QStringLiteral("python-road"), false, {QStringLiteral("--raw-export")});
        QVERIFY(QFile::exists(SdfOnTheUnit(*unit)));
        // Captures, exports, projects, the unit's log and its records: the
        // unit's users' alone.
        QCOMPARE(WiderThanTheUnitsOwn(unit->StorageFolder()), QStringList());
        CfgDB reread;
        QCOMPARE(reread.Load(project, true), 0u);
    }

    // Lab automation: eight clients poll the capture state all the while a
    // ninth starts twenty captures; every capture starts and ends Done, and
    // every poll is answered with a state (no client's command runs in the
    // context another one chose).
    void pollingClientsWhileCapturing()
    {
        auto unit = Start(QStringLiteral("pollers"), UnitConfig(5));
        QVERIFY(unit);
        Script script;
        script.Start(*unit, project, unitName, ZarTest::ScratchDir(), true,
                     {QStringLiteral("--pollers"), QStringLiteral("8"), QStringLiteral("--repeat"), QStringLiteral("20")});
        QVERIFY2(script.Finished(200000), script.Text().constData());
        QVERIFY2(script.process.exitStatus() == QProcess::NormalExit && script.process.exitCode() == 0,
                 script.Text(project).constData());
        QVERIFY2(script.out.contains("step capture 20"), script.Text().constData());
        QVERIFY2(script.out.contains("pollers got "), script.Text().constData());
        QVERIFY2(script.out.contains("road ok capture stored"), script.Text().constData());
    }

    // A client that leaves its captures waiting for their manual download
    // and closes; the first client's captures are not thrown away (the unit
    // transfers and encodes them once the session is released); then a
    // second client, a new process, captures on the same unit: its
    // configuration and start reach the unit (its log shows both) and the
    // capture ends Done with its captures stored.
    void captureLeftPendingByAClosedClient()
    {
        auto unit = Start(QStringLiteral("left-pending"), UnitConfig(5));
        QVERIFY(unit);
        Script first;
        first.Start(*unit, project, unitName, ZarTest::ScratchDir(), true,
                    {QStringLiteral("--manual-download"), QStringLiteral("--leave-pending")});
        QVERIFY2(first.Finished(200000), first.Text().constData());
        QVERIFY2(first.process.exitCode() == 0 && first.out.contains("road ok capture left pending"),
                 first.Text(project).constData());
        // Nothing of them is lost: the unit transferred and encoded them.
        QVERIFY2(ZarTest::WaitFor([&] { return QFile::exists(SdfOnTheUnit(*unit)); }, 20000),
                 ReadLocal(unit->LogFile()).constData());
        const QString log = unit->LogFile();
        const int configsBefore = QString::fromUtf8(ReadLocal(log)).count(QStringLiteral("Capture configuration stored"));
        const int startsBefore = QString::fromUtf8(ReadLocal(log)).count(QStringLiteral("Capture started"));

        Script second;
        second.Start(*unit, project, unitName, ZarTest::ScratchDir(), true);
        QVERIFY2(second.Finished(200000), second.Text().constData());
        QVERIFY2(second.process.exitCode() == 0 && second.out.contains("road ok capture stored"),
                 (second.Text(project) + "\n--- unit log:\n" + ReadLocal(log)).constData());
        const QString after = QString::fromUtf8(ReadLocal(log));
        // The configure and the start each send the configuration.
        QCOMPARE(after.count(QStringLiteral("Capture configuration stored")), configsBefore + 2);
        QCOMPARE(after.count(QStringLiteral("Capture started")), startsBefore + 1);
    }

    // A configuration or a start that the unit refuses is a failure of the
    // script's call, with the unit's reason, not a success that left the
    // unit as it was.
    void unitRefusalReachesTheScript_data()
    {
        QTest::addColumn<QByteArray>("faults");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("reason");
        QTest::newRow("configuration refused") << QByteArray("{\"refuseConfig\":[0]}") << "CaptureConfig"
                                               << "refused on request";
        QTest::newRow("start refused") << QByteArray("{\"failStarts\":1}") << "CaptureStart"
                                       << "start failed on request";
    }
    void unitRefusalReachesTheScript()
    {
        QFETCH(QByteArray, faults);
        QFETCH(QString, call);
        QFETCH(QString, reason);
        auto unit = Start(QStringLiteral("refused-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')),
                          UnitConfig(5));
        QVERIFY(unit);
        QVERIFY(WriteLocal(unit->StorageFolder() + QStringLiteral("/capture-faults.json"), faults));
        Script script;
        script.Start(*unit, project, unitName, ZarTest::ScratchDir(), true);
        QVERIFY2(script.Finished(200000), script.Text().constData());
        QCOMPARE(script.process.exitCode(), 1);
        QVERIFY2(script.err.contains(QStringLiteral("road failed: %1 failed").arg(call).toUtf8()),
                 script.Text(project).constData());
        QVERIFY2(script.err.contains(reason.toUtf8()), script.Text(project).constData());
        QVERIFY2(!ReadLocal(unit->LogFile()).contains("Capture started"), ReadLocal(unit->LogFile()).constData());
    }

    // A unit whose disk takes no file of the capture's size (its file size
    // limit): the capture ends "Done (transfer aborted)", the unit's log
    // gives the system's reason, no raw file is left and none of the
    // captures counts as stored.
    void rawFilesThatDoNotFit()
    {
        auto unit = std::make_unique<DruneStandinProcess>(ZarTest::ScratchDir() + QStringLiteral("/no-room"));
        unit->config = UnitConfig(5);
        unit->fileSizeLimit = 64 * 1024;
        QVERIFY2(unit->Start(), qPrintable(unit->Output()));
        Script script;
        script.Start(*unit, project, unitName, ZarTest::ScratchDir(), true,
                     {QStringLiteral("--captures"), QStringLiteral("16"), QStringLiteral("--samples"),
                      QStringLiteral("1024"), QStringLiteral("--end-state"),
                      QStringLiteral("Done (transfer aborted)")});
        QVERIFY2(script.Finished(200000), script.Text().constData());
        const QByteArray log = ReadLocal(unit->LogFile());
        QVERIFY2(script.process.exitCode() == 0 && script.out.contains("road ok capture ended"),
                 (script.Text(project) + "\n--- unit log:\n" + log).constData());
        QVERIFY2(script.out.contains("stored captures 0"), script.Text().constData());
        QVERIFY2(log.contains("Failed to write the raw capture files") && log.contains(strerror(EFBIG)),
                 log.constData());
        const QDir folder(QFileInfo(SdfOnTheUnit(*unit)).path());
        QCOMPARE(folder.entryList({QStringLiteral("cu0_dg0.*")}, QDir::Files | QDir::Hidden | QDir::System),
                 QStringList());
    }

    void killedOnTheWay_data()
    {
        QTest::addColumn<QString>("victim");
        QTest::addColumn<QString>("atLine");
        QTest::addColumn<QString>("reason");
        // The unit state the second capture holds in until the kill (0:
        // none), so that the kill lands there however late the test sees
        // the line.
        QTest::addColumn<int>("hold");
        const QString notReceived =
            QStringLiteral("the capture ended in state \"Not received: the Drune could not be reached\"");
        QTest::newRow("unit killed while capturing") << "unit" << "state Capturing..." << notReceived << 3;
        QTest::newRow("unit killed during the download") << "unit" << "state Transferring data..." << notReceived << 5;
        QTest::newRow("unit killed while the export is fetched")
            << "unit" << "step fetch" << "GetDruneFile failed" << 0;
        QTest::newRow("unit client killed while the script waits")
            << "client" << "state Capturing..." << "the unit client did not answer (UNAVAILABLE)" << 3;
    }
    void killedOnTheWay()
    {
        QFETCH(QString, victim);
        QFETCH(QString, atLine);
        QFETCH(QString, reason);
        QFETCH(int, hold);
        const QString name = QStringLiteral("kill-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        // A held run needs no slow states; the fetch is slowed by its slices.
        auto unit = Start(name, UnitConfig(hold != 0 ? 5 : 400, atLine == QLatin1String("step fetch") ? 150 : 0));
        QVERIFY(unit);
        // A capture made before: its database must survive the kill.
        RunWholeRoad(*unit, name + QStringLiteral("-first"), true);
        if (QTest::currentTestFailed())
            return;
        const QString sdf = SdfOnTheUnit(*unit);
        const QByteArray sdfBefore = Digest(sdf);
        QVERIFY(!ReadLocal(sdf).isEmpty());
        const QByteArray projectBefore = Digest(project);
        if (hold != 0)
            QVERIFY(WriteLocal(unit->StorageFolder() + QStringLiteral("/capture-faults.json"),
                               QByteArray("{\"holdInState\":") + QByteArray::number(hold) + '}'));

        Script script;
        script.Start(*unit, project, unitName, ZarTest::ScratchDir());
        QVERIFY2(script.Saw(atLine, 120000), script.Text().constData());
        QElapsedTimer sinceKill;
        sinceKill.start();
        if (victim == QLatin1String("unit")) {
            unit->Kill();
        } else {
            const qint64 pid = script.ClientPid();
            QVERIFY(pid > 0);
            QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        }
        // The road ends by itself, with the reason, well within its deadline.
        QVERIFY2(script.Finished(60000), script.Text().constData());
        QVERIFY2(sinceKill.elapsed() < 45000, script.Text().constData());
        QCOMPARE(script.process.exitCode(), 1);
        QVERIFY2(script.err.contains("road failed: " + reason.toUtf8()), script.Text().constData());
        QVERIFY2(!script.out.contains("road ok"), script.Text().constData());

        QCOMPARE(Digest(project), projectBefore);
        CfgDB reread;
        QCOMPARE(reread.Load(project, true), 0u);
        if (atLine == QLatin1String("step fetch")) {
            // The second capture had ended: its database replaced the first
            // one whole.
            SdfIntf reopened;
            QCOMPARE(reopened.Open(new SdfFileLocal(sdf)), 0);
            reopened.Lock(false);
            const quint64 samples = reopened.NrOfSamples();
            reopened.Unlock();
            QCOMPARE(samples, quint64(512));
        } else if (victim == QLatin1String("unit")) {
            QCOMPARE(Digest(sdf), sdfBefore);
        }
    }
};

ZAR_TEST(CaptureRoadTest)
#include "tst_captureroad.moc"
