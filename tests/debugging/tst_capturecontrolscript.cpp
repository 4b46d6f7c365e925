// The capture_control script context as a script meets it: sets land in
// the capture settings panel's fields and the project's record, actions
// press the panel's buttons (and are refused without a valid debug IP or in
// the wrong run state), the status reads the latest progress; and a capture
// run by script commands alone on the stand-in unit, followed to its end.
#include "ZarTest.h"

#include "CaptureRoadFixture.h"
#include "CaptureTestProject.h"
#include "tests/scripting/ScriptRun.h"

#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/ScriptCmdExtensions.h"
#include "common/ZarMsgBox.h"
#include "debugging/CaptureControl.h"
#include "debugging/CaptureProgressTracking.h"
#include "debugging/CaptureSettingsWidget.h"
#include "debugging/chDdCaptureSettings.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>

using namespace CaptureTestProject;
using ScriptTest::Run;

namespace {

const QString Get = QStringLiteral("get_property");
const QString Set = QStringLiteral("set_property");
const QString Execute = QStringLiteral("execute");

// A project with one capture unit of 25 data bits (or none) and a panel
// bound to it; the panel's context answers.
struct ScriptPanel
{
    CfgDB project;
    CfgDBCaptureUnitSettings* unitSettings = nullptr;
    std::unique_ptr<CaptureSettingsWidget> panel;

    explicit ScriptPanel(bool withProbes = true, int fifoDepth = 1024, int counterWidth = 0)
    {
        QList<FixtureSignal> probes;
        if (withProbes)
            probes = {{"bus", 8, true, true}, {"counter", 16, true, true}, {"slow_en", 1, true, true}};
        AddCaptureUnits(project, 1, probes, CaptureRoad::Serial, CaptureRoad::LogicalUnit);
        CfgDBCaptureUnit* unit = project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0);
        unit->SetFifoDepth(fifoDepth);
        unit->SetCounterWidth(counterWidth);
        unitSettings = project.DesignDebugging()->CaptureUnitSettingsAt(0);
        panel = std::make_unique<CaptureSettingsWidget>();
        panel->SetCaptureUnit(project.CoreInsertion(), unit, unitSettings);
        panel->UpdateFromSettings();
    }
    CfgDBCaptureSettings& Settings() { return unitSettings->CaptureSettings(); }
    ScriptCmdHandler& Context() { return *panel->ScriptContext(); }
    ScriptCmdReply Cmd(const QString& verb, const QString& path, const QString& args = QString())
    {
        return Run(Context(), verb, path, args);
    }
};

// The reply and whether any context took the command.
bool Handled(ScriptCmdHandler& context, const QString& verb, const QString& path, const QString& args = QString())
{
    ScriptCmd cmd(verb, path, args);
    ScriptCmdReply reply;
    context.Handle(cmd, reply);
    return cmd.handled();
}

void SetIpValid(bool valid)
{
    AppState::Instance()->setValue(AppKey::IpValidId, valid);
}

}  // namespace

class CaptureControlScriptTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Message boxes off, as in a scripted run: their texts go to the log.
    void initTestCase() { ZarMsgBox::setGuiEnabled(false); }
    void init() { SetIpValid(true); }
    void cleanupTestCase()
    {
        AppState::Instance()->setValue(AppKey::IpValidId, QVariant());
        ZarMsgBox::setGuiEnabled(true);
    }

    void actionsNeedAValidIp_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QVariant>("ipValidId");
        for (const char* action : {"configure", "start", "single", "stop", "download_data"}) {
            QTest::addRow("%s without IP/ValidId", action) << QString::fromLatin1(action) << QVariant();
            QTest::addRow("%s with IP/ValidId false", action) << QString::fromLatin1(action) << QVariant(false);
        }
    }
    void actionsNeedAValidIp()
    {
        QFETCH(QString, action);
        QFETCH(QVariant, ipValidId);
        AppState::Instance()->setValue(AppKey::IpValidId, ipValidId);
        ScriptPanel f;
        f.panel->SetRunning(action == QLatin1String("stop"));
        QSignalSpy configure(f.panel.get(), &CaptureSettingsWidget::Configure);
        QSignalSpy start(f.panel.get(), &CaptureSettingsWidget::Start);
        QSignalSpy stop(f.panel.get(), &CaptureSettingsWidget::Stop);
        QSignalSpy download(f.panel.get(), &CaptureSettingsWidget::DownloadData);
        QElapsedTimer timer;
        timer.start();
        const ScriptCmdReply reply = f.Cmd(Execute, QStringLiteral("capture_control.") + action);
        QCOMPARE(reply.code(), -1);
        QCOMPARE(reply.message(), QStringLiteral("Zarnith IP is not connected."));
        QVERIFY(reply.result().isEmpty());
        QCOMPARE(configure.count() + start.count() + stop.count() + download.count(), 0);
        // Refused at once: no wait for a first progress report.
        QVERIFY(timer.elapsed() < 4000);
    }

    void runStateDecidesStartAndStop()
    {
        ScriptPanel f;
        QSignalSpy start(f.panel.get(), &CaptureSettingsWidget::Start);
        QSignalSpy stop(f.panel.get(), &CaptureSettingsWidget::Stop);
        ScriptCmdReply reply = f.Cmd(Execute, QStringLiteral("capture_control.stop"));
        QCOMPARE(reply.code(), -1);
        QCOMPARE(reply.message(), QStringLiteral("Failed to stop capture."));

        f.panel->SetRunning(true);
        for (const QString& action : {QStringLiteral("start"), QStringLiteral("single")}) {
            reply = f.Cmd(Execute, QStringLiteral("capture_control.") + action);
            QCOMPARE(reply.code(), -1);
            QCOMPARE(reply.message(), QStringLiteral("Failed to start capture because a capture is already running."));
        }
        QCOMPARE(start.count(), 0);
        reply = f.Cmd(Execute, QStringLiteral("capture_control.stop"));
        QCOMPARE(reply.code(), 0);
        QCOMPARE(reply.result(), QStringLiteral("Stopped capture."));
        QCOMPARE(stop.count(), 1);
    }

    // A unit that sends no progress: the wait ends after 5 s with the
    // error in the log, and the capture counts as started.
    void startWithoutProgressTimesOut()
    {
        ScriptPanel f;
        QSignalSpy start(f.panel.get(), &CaptureSettingsWidget::Start);
        QSignalSpy log(f.panel.get(), &CaptureSettingsWidget::Log);
        QElapsedTimer timer;
        timer.start();
        const ScriptCmdReply reply = f.Cmd(Execute, QStringLiteral("capture_control.start"));
        QVERIFY(timer.elapsed() >= 5000);
        QCOMPARE(reply.code(), 0);
        QCOMPARE(reply.result(), QStringLiteral("Started capture."));
        QCOMPARE(start.count(), 1);
        QCOMPARE(start.first().at(1).toBool(), false);
        QCOMPARE(log.count(), 1);
        QCOMPARE(log.first().at(0).toString(), QStringLiteral("Waiting for first progress feedback timed out."));
    }

    void singleStartsImmediately()
    {
        ScriptPanel f;
        QSignalSpy start(f.panel.get(), &CaptureSettingsWidget::Start);
        QObject::connect(f.panel.get(), &CaptureSettingsWidget::Start, f.panel.get(),
                         [&] { f.panel->Progress(Report(CaptureProgress::Capturing, 0, 10)); });
        const ScriptCmdReply reply = f.Cmd(Execute, QStringLiteral("capture_control.single"));
        QCOMPARE(reply.result(), QStringLiteral("Started capture."));
        QCOMPARE(start.count(), 1);
        QCOMPARE(start.first().at(1).toBool(), true);
    }

    // Without probes the panel warns (logged while boxes are off) and sends
    // nothing: configure, start and single fail with that warning, and a
    // start waits for no progress.
    void withoutProbesNothingIsSent_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("configure") << QStringLiteral("capture_control.configure");
        QTest::newRow("start") << QStringLiteral("capture_control.start");
        QTest::newRow("single") << QStringLiteral("capture_control.single");
    }
    void withoutProbesNothingIsSent()
    {
        QFETCH(QString, action);
        ScriptPanel f(false);
        QSignalSpy configure(f.panel.get(), &CaptureSettingsWidget::Configure);
        QSignalSpy start(f.panel.get(), &CaptureSettingsWidget::Start);
        QSignalSpy log(f.panel.get(), &CaptureSettingsWidget::Log);
        QSignalSpy boxes(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel);
        const ScriptCmdReply reply = f.Cmd(Execute, action);
        QCOMPARE(reply.code(), -1);
        QCOMPARE(reply.message(), QStringLiteral("A capture can not be started if no probes are defined."));
        QCOMPARE(configure.count(), 0);
        QCOMPARE(start.count(), 0);
        QCOMPARE(boxes.count(), 1);
        QVERIFY(boxes.first().at(0).toString().contains(QStringLiteral("no probes are defined")));
        // No wait for a progress that cannot come.
        QCOMPARE(log.count(), 0);
    }

    void configureSendsWithProbes()
    {
        ScriptPanel g;
        QSignalSpy configured(g.panel.get(), &CaptureSettingsWidget::Configure);
        QCOMPARE(g.Cmd(Execute, QStringLiteral("capture_control.configure")).result(),
                 QStringLiteral("Configured capture."));
        QCOMPARE(configured.count(), 1);
    }

    void downloadFollowsTheButton()
    {
        ScriptPanel f;
        f.Settings().SetManualDataDownload(true);
        QSignalSpy download(f.panel.get(), &CaptureSettingsWidget::DownloadData);
        ScriptCmdReply reply = f.Cmd(Execute, QStringLiteral("capture_control.download_data"));
        QCOMPARE(reply.code(), -1);
        QVERIFY(!reply.message().isEmpty());
        f.panel->ResetStatus();
        f.panel->SetRunning(false);
        reply = f.Cmd(Execute, QStringLiteral("capture_control.download_data"));
        QCOMPARE(reply.code(), 0);
        QVERIFY(!reply.result().isEmpty());
        QCOMPARE(download.count(), 1);
        QCOMPARE(f.Cmd(Execute, QStringLiteral("capture_control.download_data")).code(), -1);
    }

    // Each row: a set, its reply, and what a get reads afterwards.
    void setsAndGets_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("readBack");
        const QString flagUsage = QStringLiteral("Command %1 accepts two paramaters: true or false.");
        QTest::newRow("stream mode") << "data.transfer_mode" << "stream" << 0 << "Set transfer mode to stream."
                                     << "stream";
        QTest::newRow("mode names are case-sensitive")
            << "data.transfer_mode" << "Burst" << -1 << "Command transfer_mode accepts two paramaters: burst or stream."
            << "burst";
        QTest::newRow("number of captures") << "data.number_of_captures" << "7" << 0
                                            << "Set number of captures to 7." << "7";
        QTest::newRow("no number reads as 0") << "data.number_of_captures" << "many" << 0
                                              << "Set number of captures to 0." << "0";
        QTest::newRow("burst size offered") << "data.samples_per_capture" << "256" << 0
                                            << "Set samples per capture to 256." << "256";
        QTest::newRow("burst size not offered")
            << "data.samples_per_capture" << "300" << -1 << "Failed to set samples per capture to 300." << "32";
        QTest::newRow("manual download on") << "data.manual_data_download" << "true" << 0
                                            << "Manual data download : true." << "true";
        QTest::newRow("flags are exact texts") << "data.manual_data_download" << "1" << -1
                                               << flagUsage.arg("manual_data_download") << "false";
        QTest::newRow("wave encoding off") << "data.disable_wave_encoding" << "true" << 0
                                           << "Disable wave encoding : true." << "true";
        QTest::newRow("upper-case flag refused") << "data.disable_wave_encoding" << "TRUE" << -1
                                                 << flagUsage.arg("disable_wave_encoding") << "false";
        QTest::newRow("trigger position") << "trigger.trigger_position" << "100" << 0
                                          << "Set trigger position to 100." << "100";
        QTest::newRow("trigger counter on") << "trigger.trigger_counter_enable" << "true" << 0
                                            << "Trigger counter enabled : true." << "true";
        QTest::newRow("trigger counter value") << "trigger.trigger_counter_value" << "12" << 0
                                               << "Set trigger counter value to 12." << "12";
        QTest::newRow("counter value above the counter's range")
            << "trigger.trigger_counter_value" << "70000" << 0 << "Set trigger counter value to 65536." << "65536";
        QTest::newRow("counter value no number: the field's correction answers")
            << "trigger.trigger_counter_value" << "abc" << 0 << "Set trigger counter value to 1." << "1";
        QTest::newRow("qualification counter value") << "trigger.qualification_counter_value" << "5" << 0
                                                     << "Set qualification counter value to 5." << "5";
        QTest::newRow("cross-triggering mode unknown")
            << "trigger.cross_triggering" << "sideways" << -1 << "Cross-triggering type 'sideways' is invalid." << "";
        QTest::newRow("auto export on") << "auto_export.enable" << "true" << 0 << "Set enable auto export to true."
                                        << "true";
        QTest::newRow("auto export flag refused") << "auto_export.enable" << "yes" << -1
                                                  << "Command enable accepts two paramaters: true or false." << "false";
        QTest::newRow("vcd export") << "auto_export.file_format" << "vcd_format" << 0
                                    << "Set export file format to vcd_format." << "vcd_format";
        QTest::newRow("a radix is no file format")
            << "auto_export.file_format" << "binary" << -1
            << "Command file_format accepts four parameters: comma_separated, "
               "comma_separated_value_transitions_only, vcd_format and raw."
            << "comma_separated";
        QTest::newRow("a format the form does not offer")
            << "auto_export.file_format" << "raw" << -1 << "Export file format raw is not available."
            << "comma_separated";
        QTest::newRow("radix") << "auto_export.radix" << "signed_sign_bit" << 0
                               << "Set export radix to signed_sign_bit." << "signed_sign_bit";
        QTest::newRow("radix unknown") << "auto_export.radix" << "octal" << -1
                                       << "Command radix accepts t paramaters: binary, hexadecimal, unsigned, "
                                          "signed_twos_complement and signed_sign_bit."
                                       << "hexadecimal";
    }
    void setsAndGets()
    {
        QFETCH(QString, path);
        QFETCH(QString, value);
        QFETCH(int, code);
        QFETCH(QString, answer);
        QFETCH(QString, readBack);
        ScriptPanel f(true, 1024, 16);
        const QString full = QStringLiteral("capture_control.") + path;
        const ScriptCmdReply reply = f.Cmd(Set, full, value);
        QCOMPARE(reply.code(), code);
        QCOMPARE(code == 0 ? reply.result() : reply.message(), answer);
        // A refused cross-triggering text reads back whatever the box
        // showed before: the test checks that it is not the refused one.
        if (path == QLatin1String("trigger.cross_triggering"))
            QVERIFY(f.Cmd(Get, full).result() != value);
        else
            QCOMPARE(f.Cmd(Get, full).result(), readBack);
    }

    // A counter the capture unit does not have is refused when it is
    // switched on, with the reason, and the record stays off (the page's
    // load would switch it off); switching it off is taken.
    void countersTheCaptureUnitDoesNotHave_data()
    {
        QTest::addColumn<int>("counterWidth");
        QTest::addColumn<bool>("storageQualification");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("trigger counter without a counter width")
            << 0 << true << "trigger.trigger_counter_enable"
            << "Capture unit \"%1\" has no trigger counter: its event counter width is 0.";
        QTest::newRow("qualification counter without a counter width")
            << 0 << true << "trigger.qualification_counter_enable"
            << "Capture unit \"%1\" has no qualification counter: its event counter width is 0.";
        QTest::newRow("qualification counter without storage qualification")
            << 16 << false << "trigger.qualification_counter_enable"
            << "Capture unit \"%1\" has no qualification counter: it has no storage qualification.";
    }
    void countersTheCaptureUnitDoesNotHave()
    {
        QFETCH(int, counterWidth);
        QFETCH(bool, storageQualification);
        QFETCH(QString, path);
        QFETCH(QString, refusal);
        CfgDB project;
        AddCaptureUnits(project, 1, {{"bus", 8, true, true}}, CaptureRoad::Serial, CaptureRoad::LogicalUnit);
        CfgDBCaptureUnit* unit = project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0);
        unit->SetCounterWidth(counterWidth);
        unit->SetStorageQualification(storageQualification);
        CfgDBCaptureSettings& settings = project.DesignDebugging()->CaptureUnitSettingsAt(0)->CaptureSettings();
        CaptureSettingsWidget panel;
        panel.SetCaptureUnit(project.CoreInsertion(), unit, project.DesignDebugging()->CaptureUnitSettingsAt(0));
        panel.UpdateFromSettings();
        const QString full = QStringLiteral("capture_control.") + path;
        ScriptCmdReply reply = Run(*panel.ScriptContext(), Set, full, QStringLiteral("true"));
        QCOMPARE(reply.code(), -1);
        QCOMPARE(reply.message(), refusal.arg(unit->DisplayName()));
        QCOMPARE(Run(*panel.ScriptContext(), Get, full).result(), QStringLiteral("false"));
        QVERIFY(!settings.TriggerCounterEnable());
        QVERIFY(!settings.QualificationCounterEnable());
        reply = Run(*panel.ScriptContext(), Set, full, QStringLiteral("false"));
        QCOMPARE(reply.code(), 0);
    }

    // Sets reach the project's record, as the panel's own edits do.
    void setsReachTheRecord()
    {
        ScriptPanel f(true, 1024, 16);
        f.Cmd(Set, QStringLiteral("capture_control.data.manual_data_download"), QStringLiteral("true"));
        f.Cmd(Set, QStringLiteral("capture_control.trigger.trigger_counter_enable"), QStringLiteral("true"));
        f.Cmd(Set, QStringLiteral("capture_control.data.number_of_captures"), QStringLiteral("4"));
        f.Cmd(Set, QStringLiteral("capture_control.auto_export.file_format"), QStringLiteral("vcd_format"));
        QVERIFY(f.Settings().ManualDataDownload());
        QVERIFY(f.Settings().TriggerCounterEnable());
        QCOMPARE(f.Settings().NumberOfSegments(), quint64(4));
        QCOMPARE(f.Settings().AutoExportFileFormat(), 2);
    }

    void statusReadsTheLatestProgress()
    {
        ScriptPanel f;
        f.Settings().SetNumberOfSegments(6);
        f.Settings().SetSamplesPerSegmentBurst(512);
        f.panel->UpdateFromSettings();
        QCOMPARE(f.Cmd(Get, QStringLiteral("capture_control.status.capture")).result(), QStringLiteral("0 of 6"));
        QCOMPARE(f.Cmd(Get, QStringLiteral("capture_control.status.capture_samples")).result(),
                 QStringLiteral("0 of 512"));
        f.panel->Progress(Report(CaptureProgress::Transferring, 3, 200, 42));
        QCOMPARE(f.Cmd(Get, QStringLiteral("capture_control.status.capture")).result(), QStringLiteral("3 of 6"));
        QCOMPARE(f.Cmd(Get, QStringLiteral("capture_control.status.capture_samples")).result(),
                 QStringLiteral("200 of 512"));
        QCOMPARE(f.Cmd(Get, QStringLiteral("capture_control.status.transfer_progress")).result(), QStringLiteral("42"));
        QCOMPARE(f.Cmd(Get, QStringLiteral("capture_control.status.status")).result(), f.panel->StatusText());
    }

    void statusTextLosesItsMarkup_data()
    {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<QString>("plain");
        QTest::newRow("plain") << "Done" << "Done";
        QTest::newRow("coloured") << "<font color=\"red\">Done</font> with overflow" << "Done with overflow";
        QTest::newRow("line break") << "Capturing<br>2 of 3" << "Capturing2 of 3";
        QTest::newRow("a lone bracket stays") << "a < b" << "a < b";
    }
    void statusTextLosesItsMarkup()
    {
        QFETCH(QString, markup);
        QFETCH(QString, plain);
        QCOMPARE(chDdCaptureSettings::PlainText(markup), plain);
    }

    // What the context does not know is left for the tree's generic reply.
    void unknownNamesStayUnhandled_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("path");
        QTest::newRow("auto_export file_name") << Get << "capture_control.auto_export.file_name";
        QTest::newRow("auto_export output_folder") << Set << "capture_control.auto_export.output_folder";
        QTest::newRow("status is read-only") << Set << "capture_control.status.capture";
        QTest::newRow("an action is no property") << Get << "capture_control.start";
        QTest::newRow("unknown action") << Execute << "capture_control.launch";
        QTest::newRow("another context") << Get << "trigger.trigger_position";
    }
    void unknownNamesStayUnhandled()
    {
        QFETCH(QString, verb);
        QFETCH(QString, path);
        ScriptPanel f;
        QVERIFY(!Handled(f.Context(), verb, path, QStringLiteral("x")));
    }

    void captureRangeGoesToTheCallersRecord()
    {
        ScriptPanel f;
        SceGetCaptureRange range;
        ScriptCmd cmd(Execute, QStringLiteral("capture_control.get_capture_range"), QString());
        cmd.setExtension(&range);
        ScriptCmdReply reply;
        // No connection needed to read what the panel holds.
        SetIpValid(false);
        f.Context().Handle(cmd, reply);
        QVERIFY(cmd.handled());
        QCOMPARE(reply.code(), 0);
        QCOMPARE(range.NrOfCaptures(), f.panel->CaptureRanges().nrOfCaptures);

        CaptureRangesReply ranges;
        ranges.nrOfCapturesRange = {1, 64};
        ranges.nrOfCaptures = 10;
        ranges.samplesPerCaptureRange = {32, 4096};
        ranges.samplesPerCaptureList = {32, 64};
        ranges.samplesPerCapture = 64;
        ranges.triggerPositionRange = {0, 63};
        ranges.triggerPosition = 16;
        const CaptureRangeRecord record = chDdCaptureSettings::RangeRecord(ranges);
        QCOMPARE(record.nrOfCapturesMin, quint64(1));
        QCOMPARE(record.nrOfCapturesMax, quint64(64));
        QCOMPARE(record.nrOfCaptures, quint64(10));
        QCOMPARE(record.samplesPerCaptureMin, quint64(32));
        QCOMPARE(record.samplesPerCaptureMax, quint64(4096));
        QCOMPARE(record.samplesPerCaptureList, (QList<quint64>{32, 64}));
        QCOMPARE(record.samplesPerCapture, quint64(64));
        QCOMPARE(record.triggerPositionMin, quint64(0));
        QCOMPARE(record.triggerPositionMax, quint64(63));
        QCOMPARE(record.triggerPosition, quint64(16));

        // The Tcl shell attaches nothing.
        const ScriptCmdReply bare = f.Cmd(Execute, QStringLiteral("capture_control.get_capture_range"));
        QCOMPARE(bare.code(), -1);
    }
};

// A capture on the stand-in unit, run by script commands alone: the form
// set through the context, the start pressed by it, the status read while
// the unit reports, up to "Done" and the capture's database on the unit.
class CaptureControlScriptRoadTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scriptedCapture()
    {
        CaptureRoad::RoadFixture road;
        AddCaptureUnits(road.project, 1,
                        {{"bus", 8, true, true}, {"counter", 16, true, true}, {"slow_en", 1, true, true}},
                        CaptureRoad::Serial, CaptureRoad::LogicalUnit);
        road.project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->SetFifoDepth(1024);
        QVERIFY(road.Start(QStringLiteral("script-capture")));
        AddTriggerCondition(road.project, 0, QStringLiteral("bus"), CfgDBEquationSignal::Equal, QStringLiteral("55"),
                            QStringLiteral("hex"));
        AppState* state = AppState::Instance();
        state->setValue(AppKey::ProbeConnected, true);
        state->setValue(AppKey::ProbeUsed, true);
        state->setValue(AppKey::IpValidId, true);
        auto restore = qScopeGuard([state] {
            for (const QString& key : {AppKey::ProbeConnected, AppKey::ProbeUsed, AppKey::IpValidId})
                state->setValue(key, QVariant());
        });

        CaptureControl control(&road.project, road.intf.get());
        CaptureSettingsWidget panel;
        panel.SetCaptureUnit(road.project.CoreInsertion(), road.project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0),
                             road.project.DesignDebugging()->CaptureUnitSettingsAt(0));
        connect(&panel, &CaptureSettingsWidget::GetCaptureRanges, &control, &CaptureControl::GetCaptureRanges);
        connect(&panel, &CaptureSettingsWidget::Configure, &control, &CaptureControl::ConfigureCapture);
        connect(&panel, &CaptureSettingsWidget::Start, &control, &CaptureControl::StartCapture);
        connect(&panel, &CaptureSettingsWidget::DeleteCapture, &control, &CaptureControl::DeleteCapture);
        connect(&control, &CaptureControl::Progress, &panel,
                [&panel](RunningCapture, CaptureProgress progress) { panel.Progress(progress); });
        QSignalSpy log(&control, &CaptureControl::Log);
        QSignalSpy panelLog(&panel, &CaptureSettingsWidget::Log);
        QSignalSpy progress(&control, &CaptureControl::Progress);
        panel.UpdateFromSettings();
        panel.SetRangesAvailable(true);

        ScriptCmdHandler& context = *panel.ScriptContext();
        QCOMPARE(Run(context, Set, QStringLiteral("capture_control.data.number_of_captures"), QStringLiteral("3")).result(),
                 QStringLiteral("Set number of captures to 3."));
        QCOMPARE(Run(context, Set, QStringLiteral("capture_control.data.samples_per_capture"), QStringLiteral("512"))
                     .result(),
                 QStringLiteral("Set samples per capture to 512."));
        QCOMPARE(Run(context, Set, QStringLiteral("capture_control.trigger.trigger_position"), QStringLiteral("100"))
                     .result(),
                 QStringLiteral("Set trigger position to 100."));
        CfgDBCaptureSettings& settings = road.project.DesignDebugging()->CaptureUnitSettingsAt(0)->CaptureSettings();
        QCOMPARE(settings.NumberOfSegments(), quint64(3));
        QCOMPARE(settings.SamplesPerSegmentBurst(), quint64(512));
        QCOMPARE(settings.TriggerPosition(), quint64(100));

        QCOMPARE(Run(context, Execute, QStringLiteral("capture_control.configure")).result(),
                 QStringLiteral("Configured capture."));
        QCOMPARE(Run(context, Execute, QStringLiteral("capture_control.start")).result(),
                 QStringLiteral("Started capture."));
        // The first report came within the wait.
        QVERIFY(!progress.isEmpty());
        QCOMPARE(panelLog.count(), 0);
        QVERIFY2(ZarTest::WaitFor(
                     [&] {
                         return Run(context, Get, QStringLiteral("capture_control.status.status")).result() ==
                                QStringLiteral("Done");
                     },
                     30000),
                 qPrintable(panel.StatusText() + QLatin1Char('\n') + CaptureRoad::LogText(log)));
        QCOMPARE(log.count(), 0);
        QCOMPARE(Run(context, Get, QStringLiteral("capture_control.status.capture")).result(), QStringLiteral("3 of 3"));
        CaptureProgress done;
        QVERIFY(CaptureRoad::LastProgress(progress, 0, done));
        bool exists = false;
        VERIFY_OK(road.intf->Exists(done.outputFolder + QStringLiteral("/cu0_dg0.sdf"), exists));
        QVERIFY(exists);
        QCOMPARE(Run(context, Execute, QStringLiteral("capture_control.stop")).message(),
                 QStringLiteral("Failed to stop capture."));
        QTRY_COMPARE_WITH_TIMEOUT(control.Tracking()->WorkerCount(), 0, 5000);
    }
};

ZAR_TEST(CaptureControlScriptTest)
ZAR_TEST(CaptureControlScriptRoadTest)

#include "tst_capturecontrolscript.moc"
