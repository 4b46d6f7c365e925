// The multi-unit road with real processes on loopback: Halvern's capture
// engine, with its embedded viewer, has the host mediators of two stand-in
// units start a unit-client instance of the client edition for each unit,
// connects their sessions and IPs, captures on both (the unit that holds the
// trigger is the cross-triggering master), has the fusion tool merge the
// raw captures and loads the merged waves. Then one process of the road is
// killed at a step: the road ends with a clear error in Halvern's log within
// its deadline, and no file that was there before is lost or changed.

#include "MultiUnitRoadFixture.h"

#include "halvern/HCaptureFsm.h"
#include "halvern/HSession.h"
#include "halvern/ui/HSyrinthWrapper.h"
#include "sdf/RawCaptureFiles.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"
#include "sdf/SignalValue.h"
#include "viewer/widgets/Syrinth.h"
#include "viewer/model/WaveDataBase.h"
#include "viewer/widgets/WavePanel.h"
#include "viewer/model/WavePanelRefresh.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>

#include <atomic>

#include <signal.h>

using namespace MultiUnitRoad;

namespace {

// Serves the engine's actions as the window's handlers do: the
// session-opened request turns on the session's message stream.
void Serve(HAction* action, QStringList& lines)
{
    if (action->Type() == HActionType::Capture) {
        auto* request = static_cast<HCaptureAction*>(action);
        if (request->startMsgStream && request->session)
            request->session->EnableMessages(true);
        if (request->sessionReady)
            lines << QStringLiteral("ready ok=%1").arg(request->sessionOk);
    } else if (action->Type() == HActionType::CaptureState) {
        auto* state = static_cast<HCaptureActionState*>(action);
        lines << QStringLiteral("state %1").arg(state->message);
    }
    action->SetDone(true);
    if (action->AutoDelete())
        delete action;
}

// The samples of a unit's raw capture (base: the files without suffix),
// per signal.
QMap<QString, QList<quint64>> RawSamples(const QString& base)
{
    QMap<QString, QList<quint64>> samples;
    RawCaptureFiles::InfoContent info;
    if (!RawCaptureFiles::ReadInfoFile(base + QStringLiteral(".rawi"), info).IsOk())
        return samples;
    quint64 widths = 0;
    for (const RawCaptureFiles::SignalField& field : info.signalFields)
        widths += field.width;
    const quint64 rowBytes = RawCaptureFiles::PaddedRowBytes(widths, info.capture.signalPadding);
    QFile file(base + QStringLiteral(".rawd"));
    if (rowBytes == 0 || !file.open(QIODevice::ReadOnly))
        return samples;
    const QByteArray rows = file.readAll();
    for (qint64 at = 0; at + qint64(rowBytes) <= rows.size(); at += qint64(rowBytes)) {
        for (const RawCaptureFiles::SignalField& field : info.signalFields) {
            quint64 value = 0;
            for (quint32 b = 0; b < field.width && b < 64; ++b) {
                const quint32 bit = field.bitOffset + b;
                if ((uchar(rows.at(int(at) + int(bit / 8))) >> (bit % 8)) & 1u)
                    value |= quint64(1) << b;
            }
            samples[field.name] << value;
        }
    }
    return samples;
}

const SdfSignal* SignalNamed(const SdfIntf& sdf, const QString& name)
{
    for (const SdfSignal* signal : sdf.Signals())
        if (signal->name == name)
            return signal;
    return nullptr;
}

// A signal's changes in the merged file: (time, value).
QList<QPair<quint64, quint64>> Changes(SdfIntf& sdf, quint32 id)
{
    QList<QPair<quint64, quint64>> changes;
    sdf.SelectSignal(id);
    sdf.SetFoldingLevel(0);
    const SdfSignal* signal = sdf.SignalById(id);
    for (SignalValue* v = sdf.ValueAt(0); v; v = sdf.NextTransition()) {
        const uchar* data = v->Data(SignalValue::Value);
        quint64 value = 0;
        for (int i = 0; i < signal->valueBytes && i < 8; ++i)
            value |= quint64(data[i]) << (8 * i);
        changes.append({v->Timestamp(), value});
    }
    return changes;
}

}  // namespace

class MultiUnitRoadTest : public QObject, private RoadHosts
{
    Q_OBJECT

    std::unique_ptr<HalvernCfg> project;
    std::unique_ptr<HSyrinthWrapper> wrapper;
    std::unique_ptr<HCapture> capture;
    HIp* ipA = nullptr;
    HIp* ipB = nullptr;
    QStringList actions;
    QStringList logs;
    std::atomic<bool> killFusionTool{false};
    int stepMsB = 5;

    QString LogText() const { return logs.join(QLatin1Char('\n')); }
    bool Logged(const QString& part) const { return !logs.filter(part).isEmpty(); }

    // Halvern's project of the two units, the unit-side sessions read as
    // the unit panel's check reads them.
    bool BuildProject()
    {
        project = std::make_unique<HalvernCfg>();
        if (!BuildRoadProject(*project, hostA, hostB, ProjectsFolder(), &ipA, &ipB))
            return false;
        int n = 0;
        for (Host* host : {&hostA, &hostB}) {
            HDrune* unit = project->Drunes().All().at(n++);
            bool up = false;
            const ZarRes res = unit->CheckState(project.get(), host->Address(), true, &up, host->unit->DmtPort());
            if (res.HasError() || !up) {
                qWarning("unit %s: %s", qPrintable(host->name), qPrintable(ZarRes(res).MessagesText(false)));
                return false;
            }
        }
        return true;
    }

    // What must survive a failed run: the design projects, the projects the
    // unit clients were sent and the merged files of earlier runs (the
    // programs' own logs beside them go on growing).
    QMap<QString, QByteArray> KeptFiles() const
    {
        QMap<QString, QByteArray> files = FileDigests(ProjectsFolder());
        for (const Host* host : {&hostA, &hostB}) {
            const QMap<QString, QByteArray> sessions = FileDigests(host->unit->HomeFolder() + QStringLiteral("/sessions"));
            for (auto it = sessions.constBegin(); it != sessions.constEnd(); ++it) {
                if (it.key().endsWith(QLatin1String(".dpf")) || it.key().endsWith(QLatin1String(".sdf")))
                    files.insert(host->name + QStringLiteral(":") + it.key(), it.value());
            }
        }
        return files;
    }

    // Starts a capture that must fail: the start is refused, or the run
    // ends within its deadline with an error in the log; either way the
    // error is in the log (the window logs a refused start).
    void RunUntilFailed()
    {
        QElapsedTimer clock;
        clock.start();
        const ZarRes started = capture->StartCapture(1, 2000, false, 10);
        if (started.HasError()) {
            logs << QStringLiteral("%1 %2").arg(ZarLog::Error).arg(ZarRes(started).MessagesText(false));
        } else {
            const auto failed = [this] {
                return !logs.filter(QRegularExpression(QStringLiteral("^[23] "))).isEmpty() &&
                       !capture->Fsm()->IsRunning();
            };
            if (!ZarTest::WaitFor(failed, 60000))
                for (const QString& line : logs)
                    qDebug("%s", qPrintable(line));
            QVERIFY(!capture->Fsm()->IsRunning());
        }
        QVERIFY(!logs.filter(QRegularExpression(QStringLiteral("^[23] "))).isEmpty());
        QVERIFY(!Logged(QStringLiteral("Waves loaded.")));
        qDebug("ended with an error after %lld ms: %s", clock.elapsed(),
               qPrintable(logs.filter(QRegularExpression(QStringLiteral("^[23] "))).first()));
    }

    bool ConnectAll()
    {
        capture = std::make_unique<HCapture>(project.get());
        capture->SetSyrinthWrapper(wrapper.get());
        connect(capture.get(), &HCapture::Action, this, [this](HAction* action) { Serve(action, actions); });
        connect(capture.get(), &HCapture::Log, this,
                [this](const QString& text, ZarLog::MessageType type, bool) { logs << QStringLiteral("%1 %2").arg(type).arg(text); });
        if (!capture->CreateSessions().IsEmpty() || capture->ConnectSessions().HasError())
            return false;
        return ZarTest::WaitFor([this] { return actions.count(QStringLiteral("ready ok=1")) == 2; }, 90000) &&
               capture->AllLinksUpAndValid();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(HAccountStore::WritePassword(HalvernCfg::Drune, Password));
        QVERIFY(hostA.StartUnit());
        QVERIFY(hostB.StartUnit());
        QVERIFY(ShareSessions(hostA, hostB));
        // Ends the fusion tool at its start when the case asks for it.
        hostA.mediator.SetStartedCallback([this](const QString& program, qint64 pid) {
            if (killFusionTool && program.endsWith(QLatin1String("/Mergent")))
                ::kill(pid_t(pid), SIGKILL);
        });
        QVERIFY(StartMediators(hostA, hostB));
        QVERIFY(PointHalvernAtTheHosts());
    }

    void init()
    {
        // The cases that kill a process while unit B captures want B's steps
        // slow enough to be caught in; a killed B comes back.
        const bool slow = QLatin1String(QTest::currentTestFunction()) == QLatin1String("killedMidCaptureFailsTheRun");
        if (!hostB.unit->IsRunning() || slow != (stepMsB != 5)) {
            stepMsB = slow ? 300 : 5;
            QVERIFY(hostB.RestartUnit(stepMsB));
        }
        actions.clear();
        logs.clear();
        wrapper = std::make_unique<HSyrinthWrapper>();
        wrapper->resize(800, 600);
        wrapper->show();
        QVERIFY(BuildProject());
    }

    void cleanup()
    {
        capture.reset();
        wrapper.reset();
        project.reset();
    }

    void sessionsConnectAndBothUnitsCapture()
    {
        const bool connected = ConnectAll();
        if (!connected)
            qDebug("%s", qPrintable(LogText()));
        QVERIFY(connected);
        QCOMPARE(capture->MediatorPort(), hostA.mediator.Port());
        // Each host started one unit client, for its own unit.
        QCOMPARE(hostA.mediator.StartedProcesses().size(), 1);
        QCOMPARE(hostB.mediator.StartedProcesses().size(), 1);

        // One capture of 2 us on both; the master triggers on its bus. The
        // run goes through the capture to the fusion tool, started on the
        // master's host.
        const ZarRes started = capture->StartCapture(1, 2000, false, 10);
        QVERIFY2(!started.HasError(), qPrintable(ZarRes(started).MessagesText(false)));
        QVERIFY2(ZarTest::WaitFor([this] { return !capture->Fsm()->IsRunning(); }, 120000), qPrintable(LogText()));
        for (const char* line : {"0 Capture done.", "0 Starting Mergent...", "0 Mergent running..."})
            QVERIFY2(logs.contains(QLatin1String(line)), line);
        QCOMPARE(hostA.mediator.StartedProcesses().size(), 2);
    }

    // The run ends with the merged waves: every signal of both units, at
    // each unit's own sample times, holds the values the unit captured.
    void mergedWavesEqualEachUnitsValues()
    {
        QSignalSpy shown(wrapper->Viewer(), &Syrinth::DataBaseChanged);
        QVERIFY2(ConnectAll(), qPrintable(LogText()));
        const ZarRes started = capture->StartCapture(1, 2000, false, 10);
        QVERIFY2(!started.HasError(), qPrintable(ZarRes(started).MessagesText(false)));
        QVERIFY2(ZarTest::WaitFor([this] { return !capture->Fsm()->IsRunning(); }, 120000), qPrintable(LogText()));
        if (!Logged(QStringLiteral("Waves loaded.")))
            for (const QString& line : logs)
                qDebug("%s", qPrintable(line));
        QVERIFY(Logged(QStringLiteral("Waves loaded.")));

        // The merged file lies in the master's capture data folder on its
        // host; each unit's raw captures in its own.
        const QString sessionFolder = QStringLiteral("/sessions/session_%1/").arg(SessionUuid);
        const QString merged = hostA.unit->HomeFolder() + sessionFolder + QStringLiteral("alpha/merged.sdf");
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(merged)), 0);
        int compared = 0;
        QStringList lost;
        for (const auto& unit : {qMakePair(&hostA, QStringLiteral("alpha")), qMakePair(&hostB, QStringLiteral("beta"))}) {
            const QString raw = unit.first->unit->HomeFolder() + sessionFolder + unit.second + QStringLiteral("/cu0_dg0");
            const QMap<QString, QList<quint64>> samples = RawSamples(raw);
            QVERIFY2(!samples.isEmpty(), qPrintable(raw));
            for (auto it = samples.constBegin(); it != samples.constEnd(); ++it) {
                const QString name = QStringLiteral("ip%1/%2").arg(unit.first->name, it.key());
                const SdfSignal* signal = SignalNamed(sdf, name);
                QVERIFY2(signal, qPrintable(name));
                const QList<QPair<quint64, quint64>> changes = Changes(sdf, signal->id);
                QVERIFY2(changes.size() >= 2, qPrintable(name));
                // The merged file holds the time both units captured: each
                // signal starts there, and from some sample of the unit on
                // it changes where the unit's samples change, one sample
                // period of the unit's clock apart.
                // From some sample of the unit on, the signal changes where
                // the unit's samples change, one period of the unit's clock
                // apart, from its own start in the merged time.
                const QList<quint64>& values = it.value();
                const quint64 period = 1000000000ull / unit.first->samplingFrequency;
                const quint64 start = changes.first().first;
                const quint64 last = changes.last().first;
                bool matched = false;
                int lastChange = 0;
                for (int k = 1; k < values.size(); ++k)
                    if (values[k] != values[k - 1])
                        lastChange = k;
                for (int first = 0; first < values.size() && !matched; ++first) {
                    QList<QPair<quint64, quint64>> expected;
                    for (int k = first; k < values.size(); ++k) {
                        const quint64 time = start + quint64(k - first) * period;
                        if (time > last)
                            break;
                        if (k == first || values[k] != values[k - 1])
                            expected.append({time, values[k]});
                    }
                    matched = expected == changes;
                    if (matched && start + quint64(lastChange - first) * period > last)
                        lost << QStringLiteral("%1 (%2 of %3 samples)").arg(name).arg((last - start) / period + 1).arg(values.size());
                }
                QVERIFY2(matched, qPrintable(name));
                ++compared;
            }
        }
        QCOMPARE(compared, 4);
        // Every sample of each unit is in the merged file.
        QCOMPARE(lost, QStringList());

        // The embedded viewer shows the merged waves: it opened them on the
        // master's unit through a pointer file, with a unit connection of
        // its own, and reads there what the file holds.
        QCOMPARE(wrapper->Viewer()->DataBase(), capture->Fsm()->MergedFile());
        QVERIFY(!shown.isEmpty());
        QVERIFY2(shown.last().at(0).toString().endsWith(QLatin1String(".rsdf")), qPrintable(shown.last().at(0).toString()));
        QCOMPARE(shown.last().at(1).toBool(), true);
        WavePanel* panel = wrapper->Viewer()->findChild<WavePanel*>();
        QVERIFY(panel);
        panel->WaitIdle();
        for (const char* name : {"ipA/bus", "ipB/counter"}) {
            const SdfSignal* signal = SignalNamed(sdf, QString::fromLatin1(name));
            QVERIFY2(signal, name);
            QMutexLocker lock(&panel->RefreshEngine().RefreshLock());
            SdfIntf& remote = panel->DataBaseState().Sdf();
            const bool holdCache = false;
            remote.Lock(holdCache);
            const QList<QPair<quint64, quint64>> viewed = Changes(remote, signal->id);
            remote.Unlock();
            QCOMPARE(viewed, Changes(sdf, signal->id));
        }
    }

    // The unit client of unit B ends (SIGKILL) once the sessions are up:
    // the capture started next ends with an error in the log.
    void killedUnitClientEndsTheRun()
    {
        QVERIFY2(ConnectAll(), qPrintable(LogText()));
        const QMap<QString, QByteArray> before = KeptFiles();
        const qint64 pid = hostB.mediator.StartedProcesses().last();
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        RunUntilFailed();
        QCOMPARE(LostOrChanged(before, KeptFiles()), QStringList());
    }

    // The fusion tool ends (SIGKILL) right after it reported its port: the
    // run ends with the fusion's failure, and the merged file of the run
    // before stays as it was.
    void killedFusionToolEndsTheRun()
    {
        QVERIFY2(ConnectAll(), qPrintable(LogText()));
        const QMap<QString, QByteArray> before = KeptFiles();
        killFusionTool = true;
        RunUntilFailed();
        killFusionTool = false;
        QVERIFY2(Logged(QStringLiteral("Mergent failed.")), qPrintable(LogText()));
        for (const QString& line : logs.filter(QRegularExpression(QStringLiteral("^[23] "))))
            qDebug("%s", qPrintable(line));
        QCOMPARE(LostOrChanged(before, KeptFiles()), QStringList());
    }

    // A process of unit B ends (SIGKILL) while the run follows the units:
    // as soon as the units were started, or while B transfers its capture.
    // The run ends failed within its deadline, naming B in the log and the
    // status; nothing is fused (no fusion tool starts, the merged file of
    // the run before stays) and no earlier file is lost or changed.
    void killedMidCaptureFailsTheRun_data()
    {
        QTest::addColumn<QString>("victim");
        QTest::addColumn<QString>("at");
        QTest::newRow("unit killed at the capture's start") << "unit" << "start";
        QTest::newRow("unit killed during the download") << "unit" << "download";
        QTest::newRow("unit client killed at the capture's start") << "client" << "start";
        QTest::newRow("unit client killed during the download") << "client" << "download";
    }
    void killedMidCaptureFailsTheRun()
    {
        QFETCH(QString, victim);
        QFETCH(QString, at);
        QVERIFY2(ConnectAll(), qPrintable(LogText()));
        const QMap<QString, QByteArray> before = KeptFiles();
        const QString rawB = hostA.unit->HomeFolder() + QStringLiteral("/sessions/session_%1/beta").arg(SessionUuid);
        const QMap<QString, QByteArray> rawBefore = FileDigests(rawB);
        const qint64 client = hostB.mediator.StartedProcesses().last();
        const int startsMediatedBefore = hostA.mediator.StartedProcesses().size();

        // All units started: the run follows them from here.
        const ZarRes started = capture->StartCapture(1, 2000, false, 10);
        QVERIFY2(!started.HasError(), qPrintable(ZarRes(started).MessagesText(false)));
        if (at == QLatin1String("download")) {
            // Unit A, the master, is followed first and is quick; then B's
            // transfer shows.
            const auto transferringAfterA = [this] {
                const int aDone = actions.indexOf(QStringLiteral("state Done"));
                return aDone >= 0 && actions.indexOf(QStringLiteral("state Transferring data..."), aDone) > aDone;
            };
            QVERIFY2(ZarTest::WaitFor(transferringAfterA, 30000), qPrintable(actions.join('\n')));
        }
        if (victim == QLatin1String("unit"))
            hostB.unit->Kill();
        else
            QCOMPARE(::kill(pid_t(client), SIGKILL), 0);

        QElapsedTimer clock;
        clock.start();
        QVERIFY2(ZarTest::WaitFor([this] { return !capture->Fsm()->IsBusy(); }, 30000), qPrintable(LogText()));
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(logs.contains(QStringLiteral("%1 Capture failed: lost Drune 'B'.").arg(ZarLog::CriticalError)),
                 qPrintable(LogText()));
        QVERIFY(actions.contains(QStringLiteral("state Capture failed: lost Drune 'B'.")));
        QVERIFY(!Logged(QStringLiteral("Capture done.")));
        QVERIFY(!Logged(QStringLiteral("Starting Mergent...")));
        QCOMPARE(hostA.mediator.StartedProcesses().size(), startsMediatedBefore);
        QCOMPARE(LostOrChanged(before, KeptFiles()), QStringList());
        // B's unit died before it captured anything: its raw files are
        // those of the run before.
        if (victim == QLatin1String("unit") && at == QLatin1String("start"))
            QCOMPARE(LostOrChanged(rawBefore, FileDigests(rawB)), QStringList());
        // B's session is offline, A's is not.
        QCOMPARE(capture->Sessions()->Items().at(1)->GetState(), qint32(HSession::Disconnected));
        QVERIFY(capture->Sessions()->Items().at(0)->GetState() != HSession::Disconnected);
    }

    // Unit B ends (SIGKILL) once the sessions are up; last, as the unit is
    // gone for good.
    void killedUnitEndsTheRun()
    {
        QVERIFY2(ConnectAll(), qPrintable(LogText()));
        const QMap<QString, QByteArray> before = KeptFiles();
        hostB.unit->Kill();
        RunUntilFailed();
        QCOMPARE(LostOrChanged(before, KeptFiles()), QStringList());
    }
};

ZAR_TEST(MultiUnitRoadTest)
#include "tst_multiunitroad.moc"
