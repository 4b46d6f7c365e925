// The scripting API's calls over loopback: each call's commands as the
// contexts receive them, and each answer read back into the response, with
// a scripted context in place of the program's contexts. The event stream
// and the acceptance cases also run through the Python client.

#include "ApiFixture.h"
#include "PythonClient.h"

#include "common/ScriptCmdExtensions.h"
#include "common/ZarGuiRequest.h"
#include "scripting/PythonMsgStream.h"
#include "scripting/SceStreams.h"

#include <QElapsedTimer>
#include <atomic>
#include <thread>
#include <vector>
#include <QSignalSpy>

// QtCore's count of the events posted to the calling thread that still wait
// for delivery (exported, but declared only in Qt's private headers).
uint qGlobalPostedEventsCount();

using namespace ApiFixture;
using namespace pythonGrpc;

namespace {

using Stub = PythonGrpc::Stub;
using CallText = std::function<QString(Stub& stub, grpc::ClientContext& context)>;

QString Text(const google::protobuf::Message& message)
{
    return QString::fromStdString(message.ShortDebugString());
}

// Every message of a server stream, " / " between them.
template <class Reply>
QString ReadAll(grpc::ClientReader<Reply>& reader)
{
    QStringList texts;
    Reply message;
    while (reader.Read(&message))
        texts << Text(message);
    reader.Finish();
    return texts.join(QStringLiteral(" / "));
}

const QString Cu = QStringLiteral("design_debugging.capture_unit");
const QString TriggerSelected = QStringLiteral("get_property design_debugging.capture_unit.trigger.selected");
const QString QualificationSelected =
    QStringLiteral("get_property design_debugging.capture_unit.qualification.selected");

struct Row
{
    const char* name;
    std::function<void(ScriptedContexts&)> script;
    CallText call;
    QStringList received;
    QString response;
};

}  // namespace

class PythonApiTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row: what the contexts receive and what the client gets back.
    void callsBecomeCommands()
    {
        Server server;
        QVERIFY(server.Serving());
        const auto none = [](ScriptedContexts&) {};
        const auto triggerAndSelected = [](ScriptedContexts& c) { c.On(TriggerSelected, Result("true")); };
        const QList<Row> rows = {
            {"session connect with closeClient true", none,
             [](Stub& s, grpc::ClientContext& c) {
                 SessionConnectionRequest r;
                 r.set_connect(true);
                 r.set_uuid(7);
                 r.set_closeclient(true);
                 Success a;
                 s.SessionConnection(&c, r, &a);
                 return Text(a);
             },
             {"execute drune.session.connect|7 closeClient"}, "success: true"},
            {"session connect with closeClient false sends the uuid alone", none,
             [](Stub& s, grpc::ClientContext& c) {
                 SessionConnectionRequest r;
                 r.set_connect(true);
                 r.set_uuid(7);
                 r.set_closeclient(false);
                 Success a;
                 s.SessionConnection(&c, r, &a);
                 return Text(a);
             },
             {"execute drune.session.connect|7"}, "success: true"},
            {"session reconnect without closeClient", none,
             [](Stub& s, grpc::ClientContext& c) {
                 SessionConnectionRequest r;
                 r.set_reconnect(true);
                 r.set_uuid(7);
                 Success a;
                 s.SessionConnection(&c, r, &a);
                 return Text(a);
             },
             {"execute drune.session.reconnect|7"}, "success: true"},
            {"no action flag sends nothing and answers the default", none,
             [](Stub& s, grpc::ClientContext& c) {
                 SessionConnectionRequest r;
                 r.set_uuid(7);
                 Success a;
                 s.SessionConnection(&c, r, &a);
                 return Text(a);
             },
             {}, ""},
            {"project open wins over save", none,
             [](Stub& s, grpc::ClientContext& c) {
                 ProjectFileAction r;
                 r.set_open(true);
                 r.set_save(true);
                 r.set_filename("/p/top.zpr");
                 Success a;
                 s.ProjectFile(&c, r, &a);
                 return Text(a);
             },
             {"execute project.open|/p/top.zpr"}, "success: true"},
            {"unit connect joins address, user and password",
             [](ScriptedContexts& c) { c.On("execute drune.connect", Fail(-1, "Login refused.")); },
             [](Stub& s, grpc::ClientContext& c) {
                 DruneConnectionRequest r;
                 r.set_connect(true);
                 r.set_ipaddress("127.0.0.1");
                 r.set_username("eve");
                 r.set_userpassword("secret");
                 Success a;
                 s.DruneConnection(&c, r, &a);
                 return Text(a);
             },
             {"execute drune.connect|127.0.0.1 eve secret"}, "errCode: -1 errMsg: \"Login refused.\""},
            {"unit connect quotes a password with blanks", none,
             [](Stub& s, grpc::ClientContext& c) {
                 DruneConnectionRequest r;
                 r.set_connect(true);
                 r.set_ipaddress("127.0.0.1");
                 r.set_username("eve");
                 r.set_userpassword("open  sesame ");
                 Success a;
                 s.DruneConnection(&c, r, &a);
                 return Text(a);
             },
             {"execute drune.connect|127.0.0.1 eve \"open  sesame \""}, "success: true"},
            {"IP link up reads the word up", [](ScriptedContexts& c) { c.On("execute drune.session.ip.up", Result("up")); },
             [](Stub& s, grpc::ClientContext& c) {
                 LinkUp a;
                 s.IpLinkUp(&c, Empty(), &a);
                 return Text(a);
             },
             {"execute drune.session.ip.up|"}, "up: true"},
            {"delete files: each name followed by a blank", none,
             [](Stub& s, grpc::ClientContext& c) {
                 DeleteDruneFilesRequest r;
                 r.add_filenames("a");
                 r.add_filenames("b");
                 Success a;
                 s.DeleteDruneFiles(&c, r, &a);
                 return Text(a);
             },
             {"execute drune.remove_files|a b "}, "success: true"},
            {"multi capture start joins the names with commas", none,
             [](Stub& s, grpc::ClientContext& c) {
                 CaptureStartMultiRequest r;
                 r.add_cunames("cu0");
                 r.add_cunames("cu1");
                 Success a;
                 s.CaptureStartMulti(&c, r, &a);
                 return Text(a);
             },
             {"execute design_debugging.capture_control.multi_capture.start|cu0,cu1"}, "success: true"},
            {"forced capture start runs single after selecting the unit", none,
             [](Stub& s, grpc::ClientContext& c) {
                 CaptureStartRequest r;
                 r.set_cuname("cu1");
                 r.set_forced(true);
                 Success a;
                 s.CaptureStart(&c, r, &a);
                 return Text(a);
             },
             {"execute design_debugging.capture_unit.select|cu1",
              "execute design_debugging.capture_unit.capture_control.single|"},
             "success: true"},
            {"a capture unit that cannot be selected starts nothing",
             [](ScriptedContexts& c) {
                 c.On("execute design_debugging.capture_unit.select", Fail(-1, "No capture unit cu9."));
             },
             [](Stub& s, grpc::ClientContext& c) {
                 Name r;
                 r.set_name("cu9");
                 Success a;
                 s.CaptureStop(&c, r, &a);
                 return Text(a);
             },
             {"execute design_debugging.capture_unit.select|cu9"}, "errCode: -1 errMsg: \"No capture unit cu9.\""},
            {"cross triggering word of PassThrough", none,
             [](Stub& s, grpc::ClientContext& c) {
                 CrossTriggeringRequest r;
                 r.set_type(PassThrough);
                 Success a;
                 s.SetCrossTriggering(&c, r, &a);
                 return Text(a);
             },
             {"set_property design_debugging.capture_unit.capture_control.trigger.cross_triggering|Pass-through"},
             "success: true"},
            {"cross triggering read backwards",
             [](ScriptedContexts& c) {
                 c.On("get_property design_debugging.capture_unit.capture_control.trigger.cross_triggering",
                      Result("Bypass"));
             },
             [](Stub& s, grpc::ClientContext& c) {
                 CrossTriggeringReply a;
                 s.GetCrossTriggering(&c, Empty(), &a);
                 return Text(a);
             },
             {"get_property design_debugging.capture_unit.capture_control.trigger.cross_triggering|"}, "type: Bypass"},
            {"samples per capture read back from the answer's last word",
             [](ScriptedContexts& c) {
                 c.On("set_property design_debugging.capture_unit.capture_control.data.samples_per_capture",
                      Result("Samples per capture set to 4096."));
             },
             [](Stub& s, grpc::ClientContext& c) {
                 ValueLong r;
                 r.set_value(4000);
                 SetSamplesPerCaptureReply a;
                 s.SetSamplesPerCapture(&c, r, &a);
                 return Text(a);
             },
             {"set_property design_debugging.capture_unit.capture_control.data.samples_per_capture|4000"},
             "success { success: true } value: 4096"},
            {"trigger position at 64 bits",
             [](ScriptedContexts& c) {
                 c.On("get_property design_debugging.capture_unit.capture_control.trigger.trigger_position",
                      Result("3000000000"));
             },
             [](Stub& s, grpc::ClientContext& c) {
                 ValueLong a;
                 s.GetTriggerPosition(&c, Empty(), &a);
                 return Text(a);
             },
             {"get_property design_debugging.capture_unit.capture_control.trigger.trigger_position|"},
             "value: 3000000000"},
            {"stored captures: the number before the first blank",
             [](ScriptedContexts& c) {
                 c.On("get_property design_debugging.capture_unit.capture_control.status.capture",
                      Result("12 of 16"));
             },
             [](Stub& s, grpc::ClientContext& c) {
                 ValueLong a;
                 s.GetStoredCaptures(&c, Empty(), &a);
                 return Text(a);
             },
             {"get_property design_debugging.capture_unit.capture_control.status.capture|"}, "value: 12"},
            {"capture state: the status text",
             [](ScriptedContexts& c) {
                 c.On("get_property design_debugging.capture_unit.capture_control.status.status", Result("-"));
             },
             [](Stub& s, grpc::ClientContext& c) {
                 CaptureState a;
                 s.GetCaptureState(&c, Empty(), &a);
                 return Text(a);
             },
             {"get_property design_debugging.capture_unit.capture_control.status.status|"},
             "state: \"-\" success { success: true }"},
            {"capture state that cannot be read: no state, the failure",
             [](ScriptedContexts& c) {
                 c.On("get_property design_debugging.capture_unit.capture_control.status.status",
                      Fail(-1, "not here"));
             },
             [](Stub& s, grpc::ClientContext& c) {
                 CaptureState a;
                 s.GetCaptureState(&c, Empty(), &a);
                 return Text(a);
             },
             {"get_property design_debugging.capture_unit.capture_control.status.status|"},
             "success { errCode: -1 errMsg: \"not here\" }"},
            {"trigger counter of the qualification equation", none,
             [](Stub& s, grpc::ClientContext& c) {
                 SetTriggerCounterRequest r;
                 r.set_type(Qualification);
                 r.set_enable(true);
                 r.set_value(300);
                 Success a;
                 s.SetTriggerCounter(&c, r, &a);
                 return Text(a);
             },
             {"set_property design_debugging.capture_unit.capture_control.trigger.qualification_counter_enable|true",
              "set_property design_debugging.capture_unit.capture_control.trigger.qualification_counter_value|300"},
             "success: true"},
            {"trigger operation without a second value",
             [](ScriptedContexts& c) {
                 c.On(TriggerSelected, Result("true"));
             },
             [](Stub& s, grpc::ClientContext& c) {
                 TriggerOperationRequest r;
                 r.set_signalname("top.valid");
                 r.set_operation("equal");
                 r.set_value1("0x1");
                 Success a;
                 s.SetTriggerOperation(&c, r, &a);
                 return Text(a);
             },
             {TriggerSelected + "|", QualificationSelected + "|",
              "execute design_debugging.capture_unit.trigger.and.signal.select|top.valid",
              "set_property design_debugging.capture_unit.trigger.and.signal.operation|equal 0x1"},
             "success: true"},
            {"trigger operation read back in three parts",
             [](ScriptedContexts& c) {
                 c.On(TriggerSelected, Result("true"));
                 c.On("get_property design_debugging.capture_unit.trigger.and.signal.operation",
                      Result("\"in_range\", \"0x10\", \"0x20\""));
             },
             [](Stub& s, grpc::ClientContext& c) {
                 Name r;
                 r.set_name("top.data");
                 TriggerOperationReply a;
                 s.GetTriggerOperation(&c, r, &a);
                 return Text(a);
             },
             {TriggerSelected + "|", QualificationSelected + "|",
              "execute design_debugging.capture_unit.trigger.and.signal.select|top.data",
              "get_property design_debugging.capture_unit.trigger.and.signal.operation|"},
             "success { success: true } operation: \"in_range\" value1: \"0x10\" value2: \"0x20\""},
            {"trigger radix with an empty second radix keeps its blank", triggerAndSelected,
             [](Stub& s, grpc::ClientContext& c) {
                 TriggerRadixRequest r;
                 r.set_signalname("top.data");
                 r.set_radix1("hex");
                 Success a;
                 s.SetTriggerRadix(&c, r, &a);
                 return Text(a);
             },
             {TriggerSelected + "|", QualificationSelected + "|",
              "execute design_debugging.capture_unit.trigger.and.signal.select|top.data",
              "set_property design_debugging.capture_unit.trigger.and.signal.radix|hex "},
             "success: true"},
            {"remove all triggers with nothing selected", none,
             [](Stub& s, grpc::ClientContext& c) {
                 Success a;
                 s.RemoveAllTriggers(&c, Empty(), &a);
                 return Text(a);
             },
             {TriggerSelected + "|", QualificationSelected + "|"},
             "errCode: -2147315707 errMsg: \"No capture unit selected.\""},
            {"remove all triggers stops at the first equation that fails",
             [](ScriptedContexts& c) {
                 c.On(QualificationSelected, Result("true"));
                 c.On("execute design_debugging.capture_unit.qualification.and.remove_all",
                      Fail(-1, "Equation locked."));
             },
             [](Stub& s, grpc::ClientContext& c) {
                 Success a;
                 s.RemoveAllTriggers(&c, Empty(), &a);
                 return Text(a);
             },
             {TriggerSelected + "|", QualificationSelected + "|",
              "execute design_debugging.capture_unit.trigger.and.remove_all|",
              "execute design_debugging.capture_unit.trigger.or.remove_all|",
              "execute design_debugging.capture_unit.qualification.and.remove_all|"},
             "errCode: -1 errMsg: \"Equation locked.\""},
            {"output equation: a failed setting ends the settings",
             [](ScriptedContexts& c) {
                 c.On("set_property design_debugging.capture_unit.trigger.output.or_invert",
                      Fail(-1, "Not allowed."));
             },
             [](Stub& s, grpc::ClientContext& c) {
                 OutputEquation r;
                 r.set_andinvert(true);
                 r.set_combinetype(OutputEquation::OR);
                 Success a;
                 s.SetOutputEquation(&c, r, &a);
                 return Text(a);
             },
             {"set_property design_debugging.capture_unit.trigger.output.and_invert|true",
              "set_property design_debugging.capture_unit.trigger.output.or_invert|false"},
             "errCode: -1 errMsg: \"Not allowed.\""},
            {"probe bus from offset, width and name", none,
             [](Stub& s, grpc::ClientContext& c) {
                 MakeProbeBusRequest r;
                 r.set_probeoffset(4);
                 r.set_buswidth(8);
                 r.set_busname("data");
                 Success a;
                 s.MakeProbeBus(&c, r, &a);
                 return Text(a);
             },
             {"execute design_debugging.capture_unit.data_group.edit_probes.make_bus|4 8 data"}, "success: true"},
            {"export format word", none,
             [](Stub& s, grpc::ClientContext& c) {
                 WavesExportFormat r;
                 r.set_type(WavesExportFormat::CsvDiff);
                 Success a;
                 s.SetExportWavesFormat(&c, r, &a);
                 return Text(a);
             },
             {"set_property design_debugging.capture_unit.wave_viewer.export_waves.file_format|"
              "comma_separated_value_transitions_only"},
             "success: true"},
            {"export samples read backwards",
             [](ScriptedContexts& c) {
                 c.On("get_property design_debugging.capture_unit.wave_viewer.export_waves.samples",
                      Result("range_of_samples"));
             },
             [](Stub& s, grpc::ClientContext& c) {
                 WavesExportSamples a;
                 s.GetExportWavesSamples(&c, Empty(), &a);
                 return Text(a);
             },
             {"get_property design_debugging.capture_unit.wave_viewer.export_waves.samples|"},
             "type: RangeOfSamples"},
            {"raw export lists its files",
             [](ScriptedContexts& c) {
                 c.On("execute design_debugging.capture_unit.wave_viewer.export_waves.export_raw",
                      [](ScriptCmd& cmd, ScriptCmdReply& reply) {
                          if (qobject_cast<SceExportRawWaves*>(cmd.extension()))
                              reply.setResult("a.rawi - b.rawi - c.rawi");
                      });
             },
             [](Stub& s, grpc::ClientContext& c) {
                 ExportRawWavesReply a;
                 s.ExportRawWaves(&c, ExportRawWavesRequest(), &a);
                 return Text(a);
             },
             {"execute design_debugging.capture_unit.wave_viewer.export_waves.export_raw|SESSION_FOLDER"},
             "success { success: true } fileName: \"a.rawi\" fileName: \"b.rawi\" fileName: \"c.rawi\""},
            // With a database open in the viewer the context finds no raw
            // files and leaves the reply's text alone: no file is named,
            // least of all the context's path that the step before echoed.
            {"raw export that finds nothing names no file", none,
             [](Stub& s, grpc::ClientContext& c) {
                 ExportRawWavesReply a;
                 s.ExportRawWaves(&c, ExportRawWavesRequest(), &a);
                 return Text(a);
             },
             {"execute design_debugging.capture_unit.wave_viewer.export_waves.export_raw|SESSION_FOLDER"},
             "success { success: true }"},
            {"capture range of an unknown capture unit stays empty",
             [](ScriptedContexts& c) {
                 c.On("execute design_debugging.capture_unit.select", Fail(-1, "No capture unit cu9."));
             },
             [](Stub& s, grpc::ClientContext& c) {
                 GetCaptureRangeRequest r;
                 r.set_cuname("cu9");
                 r.set_samplespercapture(1024);
                 GetCaptureRangeReply a;
                 s.GetCaptureRange(&c, r, &a);
                 return Text(a);
             },
             // Nothing reaches the capture unit selected before.
             {"execute design_debugging.capture_unit.select|cu9"},
             "success { errCode: -1 errMsg: \"No capture unit cu9.\" }"},
            {"an equation query that fails asks nothing more",
             [](ScriptedContexts& c) { c.On(TriggerSelected, Fail(-1, "No capture unit selected.")); },
             [](Stub& s, grpc::ClientContext& c) {
                 SelectEquationInfo a;
                 s.SelectedEquation(&c, Empty(), &a);
                 return Text(a);
             },
             {TriggerSelected + "|"}, ""},
            {"capture range as the capture control fills it",
             [](ScriptedContexts& c) {
                 c.On("execute design_debugging.capture_unit.capture_control.get_capture_range",
                      [](ScriptCmd& cmd, ScriptCmdReply&) {
                          auto* range = qobject_cast<SceGetCaptureRange*>(cmd.extension());
                          if (!range)
                              return;
                          CaptureRangeRecord record;
                          record.nrOfCapturesMin = 1;
                          record.nrOfCapturesMax = 64;
                          record.nrOfCaptures = 8;
                          record.samplesPerCaptureMin = 1024;
                          record.samplesPerCaptureMax = 4096;
                          record.samplesPerCaptureList = {1024, 4096};
                          record.samplesPerCapture = 4096;
                          record.triggerPositionMax = 4095;
                          record.triggerPosition = 100;
                          *range = record;
                      });
             },
             [](Stub& s, grpc::ClientContext& c) {
                 GetCaptureRangeRequest r;
                 r.set_cuname("cu0");
                 r.mutable_transfertype()->set_type(TransferType::Stream);
                 r.set_samplespercapture(4096);
                 GetCaptureRangeReply a;
                 s.GetCaptureRange(&c, r, &a);
                 return Text(a);
             },
             {"execute design_debugging.capture_unit.select|cu0",
              "set_property design_debugging.capture_unit.capture_control.data.transfer_mode|stream",
              "set_property design_debugging.capture_unit.capture_control.data.samples_per_capture|4096",
              "execute design_debugging.capture_unit.capture_control.get_capture_range|"},
             "success { success: true } nrOfCapturesRange { min: 1 max: 64 } nrOfCaptures: 8 "
             "samplesPerCaptureRange { min: 1024 max: 4096 } samplesPerCaptureList: 1024 "
             "samplesPerCaptureList: 4096 samplesPerCapture: 4096 triggerPositionRange { max: 4095 } "
             "triggerPosition: 100"},
        };
        for (const Row& row : rows) {
            server.Reset();
            row.script(server.contexts);
            QString response;
            QVERIFY2(server.Call([&](Stub& s, grpc::ClientContext& c) { response = row.call(s, c); }), row.name);
            QVERIFY2(server.contexts.received == row.received,
                     qPrintable(QStringLiteral("%1: %2").arg(row.name, server.contexts.received.join(" ; "))));
            QVERIFY2(response == row.response, qPrintable(QStringLiteral("%1: %2").arg(row.name, response)));
        }
    }

    // The selected equation and the remembered function steer the signal
    // commands of later calls; the function stays even when the selection
    // fails.
    void equationSelectionIsRemembered()
    {
        Server server;
        QVERIFY(server.Serving());
        server.contexts.On("execute design_debugging.capture_unit.qualification.select", Fail(-1, "No unit."));
        server.contexts.On(QualificationSelected, Result("true"));
        Success selected;
        QVERIFY(server.Call([&](Stub& s, grpc::ClientContext& c) {
            SelectEquationInfo r;
            r.set_type(SelectEquationInfo::Qualification);
            r.set_function(SelectEquationInfo::OR);
            s.SelectEquation(&c, r, &selected);
        }));
        QVERIFY(!selected.success());
        SelectEquationInfo info;
        QVERIFY(server.Call([&](Stub& s, grpc::ClientContext& c) { s.SelectedEquation(&c, Empty(), &info); }));
        QCOMPARE(info.type(), SelectEquationInfo::Qualification);
        QCOMPARE(info.function(), SelectEquationInfo::OR);

        server.Reset();
        server.contexts.On(QualificationSelected, Result("true"));
        Success added;
        QVERIFY(server.Call([&](Stub& s, grpc::ClientContext& c) {
            Name r;
            r.set_name("top.valid");
            s.AddTrigger(&c, r, &added);
        }));
        QVERIFY(added.success());
        QCOMPARE(server.contexts.received.last(),
                 QStringLiteral("execute design_debugging.capture_unit.qualification.or.signal.add|top.valid"));
    }

    // Close reaches the root's close even from deep in the tree, since the
    // call clears the stored context first.
    void closeFromADeepContext()
    {
        Server server;
        QVERIFY(server.Serving());
        QSignalSpy closes(&server.root, &chMain::CloseApp);
        Success closed;
        QVERIFY(server.Call([&](Stub& s, grpc::ClientContext& c) {
            grpc::ClientContext first;
            first.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
            Success ignored;
            s.SetTriggerPosition(&first, ValueLong(), &ignored);
            s.Close(&c, Empty(), &closed);
        }));
        QVERIFY(closed.success());
        QCOMPARE(closes.count(), 1);
        QCOMPARE(server.root.sent.mid(server.root.sent.size() - 2),
                 (QStringList{"set_property context|", "execute close|"}));
    }

    void ipValidWaitsForTheIdentification()
    {
        Server server;
        QVERIFY(server.Serving());
        int reads = 0;
        server.contexts.On("execute drune.session.ip.id_read", [&](ScriptCmd&, ScriptCmdReply& reply) {
            reply.setResult(++reads < 3 ? "false" : "true");
        });
        server.contexts.On("execute drune.session.ip.valid", Result("true"));
        IpValidReply valid;
        QVERIFY(server.Call([&](Stub& s, grpc::ClientContext& c) { s.IpValid(&c, Empty(), &valid); }));
        QVERIFY(valid.valid());
        QCOMPARE(reads, 3);
    }

    // An identification that never reads true: about 3 s of attempts every
    // 50 ms, failed ones included, then not valid.
    void ipValidGivesUp()
    {
        Server server;
        QVERIFY(server.Serving());
        int reads = 0;
        server.contexts.On("execute drune.session.ip.id_read", [&](ScriptCmd&, ScriptCmdReply& reply) {
            ++reads;
            if (reads % 2)
                reply.setError(-1, "No IP.");
        });
        IpValidReply valid;
        valid.set_valid(true);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(server.Call([&](Stub& s, grpc::ClientContext& c) { s.IpValid(&c, Empty(), &valid); }));
        QVERIFY(!valid.valid());
        QVERIFY(timer.elapsed() >= 3000);
        QVERIFY2(reads >= 10, qPrintable(QString::number(reads)));
        QVERIFY(!server.contexts.received.contains("execute drune.session.ip.valid|"));
    }

    void waitGuiClosedWithoutTimeAnswersAtOnce()
    {
        Server server;
        QVERIFY(server.Serving());
        WaitGuiClosedReply waited;
        QVERIFY(server.Call([&](Stub& s, grpc::ClientContext& c) {
            WaitGuiClosedRequest r;
            r.set_timeout(0);
            s.WaitGuiClosed(&c, r, &waited);
        }));
        QVERIFY(waited.timeout());
    }

    // The probe list in pieces of 16 characters, ending with an empty one,
    // each with the outcome; names are quoted once.
    void probesStreamInPieces_data()
    {
        QTest::addColumn<QString>("captureUnit");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("40 characters") << "cu" << "\"cu\" \"dg\"" << 40 << QList<int>{16, 16, 8, 0};
        QTest::newRow("exactly 16") << "\"cu\"" << "\"cu\" \"dg\"" << 16 << QList<int>{16, 0};
        QTest::newRow("empty list") << "cu" << "\"cu\" \"dg\"" << 0 << QList<int>{0};
    }
    void probesStreamInPieces()
    {
        QFETCH(QString, captureUnit);
        QFETCH(QString, argument);
        QFETCH(int, length);
        QFETCH(QList<int>, sizes);
        Server server;
        QVERIFY(server.Serving());
        const QString list = QString(length, QLatin1Char('p'));
        server.contexts.On("execute design_debugging.capture_unit.data_group.edit_probes.get_probes", Result(list));
        QList<int> got;
        QString joined;
        bool allSucceeded = true;
        QVERIFY(server.Call([&](Stub& s, grpc::ClientContext& c) {
            GetProbesRequest r;
            r.set_captureunit(captureUnit.toStdString());
            r.set_datagroup("dg");
            auto reader = s.GetProbes(&c, r);
            GetProbesReply piece;
            while (reader->Read(&piece)) {
                got << int(piece.probes().size());
                joined += QString::fromStdString(piece.probes());
                allSucceeded = allSucceeded && piece.success().success();
            }
            reader->Finish();
        }));
        QCOMPARE(server.contexts.received,
                 QStringList{"execute design_debugging.capture_unit.data_group.edit_probes.get_probes|" + argument});
        QCOMPARE(got, sizes);
        QCOMPARE(joined, list);
        QVERIFY(allSucceeded);
    }

    void streamedFailuresEndWithOneMessage()
    {
        Server server;
        QVERIFY(server.Serving());
        server.contexts.On("execute design_debugging.capture_unit.data_group.edit_probes.get_probes",
                           Fail(-1, "No data group dg."));
        server.contexts.On("execute design_debugging.capture_unit.wave_viewer.export_waves.export",
                           Fail(-1, "No database."));
        server.contexts.On("execute drune.get_file", Fail(-1, "No such file."));
        QString probes;
        QString exported;
        QString fetched;
        QVERIFY(server.Call([&](Stub& s, grpc::ClientContext& c) {
            GetProbesRequest r;
            r.set_captureunit("cu");
            r.set_datagroup("dg");
            auto reader = s.GetProbes(&c, r);
            probes = ReadAll(*reader);
        }));
        QVERIFY(server.Call([&](Stub& s, grpc::ClientContext& c) {
            auto reader = s.ExportWaves(&c, ExportWavesRequest());
            exported = ReadAll(*reader);
        }));
        QVERIFY(server.Call([&](Stub& s, grpc::ClientContext& c) {
            GetDruneFileRequest r;
            r.set_filename("HOME/a.sdf");
            r.set_removefile(true);
            auto reader = s.GetDruneFile(&c, r);
            fetched = ReadAll(*reader);
        }));
        QCOMPARE(probes, QStringLiteral("success { errCode: -1 errMsg: \"No data group dg.\" }"));
        QCOMPARE(exported, QStringLiteral("success { errCode: -1 errMsg: \"No database.\" }"));
        QCOMPARE(fetched, QStringLiteral("success { errCode: -1 errMsg: \"No such file.\" }"));
        QCOMPARE(server.contexts.received.mid(1),
                 (QStringList{"execute design_debugging.capture_unit.wave_viewer.export_waves.export|SESSION_FOLDER",
                              "execute drune.get_file|HOME/a.sdf RemoveFile"}));
    }

    // The export context reports progress through the extension while the
    // call waits; the last message names the file in the unit's HOME form.
    void exportWavesStreamsProgress()
    {
        Server server;
        QVERIFY(server.Serving());
        server.contexts.On("execute design_debugging.capture_unit.wave_viewer.export_waves.export",
                           [](ScriptCmd& cmd, ScriptCmdReply& reply) {
                               auto* progress = dynamic_cast<SceExportWavesBase*>(cmd.extension());
                               if (!progress)
                                   return;
                               progress->SetProgress(40);
                               progress->SetProgress(80);
                               reply.setResult("/usr/share/drune/home/s1/waves.csv");
                           });
        QString messages;
        QVERIFY(server.Call([&](Stub& s, grpc::ClientContext& c) {
            ExportWavesRequest r;
            r.add_wavenames("top.a");
            r.add_wavenames("top.b");
            auto reader = s.ExportWaves(&c, r);
            messages = ReadAll(*reader);
        }));
        QCOMPARE(server.contexts.received,
                 QStringList{"execute design_debugging.capture_unit.wave_viewer.export_waves.export|"
                             "SESSION_FOLDER<<<***>>>top.a<<<***>>>top.b"});
        QCOMPARE(messages, QStringLiteral("success { success: true } progress: 40 / "
                                          "success { success: true } progress: 80 / "
                                          "success { success: true } progress: 100 filename: \"HOME/s1/waves.csv\""));
    }

    // The client's pieces are joined into the content, bytes as sent: the
    // data of the first message, which names the file, is its start, and a
    // character split between two pieces stays whole. A stream that the
    // client ended itself is complete.
    void projectFileArrivesWhole()
    {
        Server server;
        QVERIFY(server.Serving());
        QByteArray content;
        bool complete = false;
        server.contexts.On("execute project.transfer", [&](ScriptCmd& cmd, ScriptCmdReply&) {
            auto* file = qobject_cast<SceTransferProjectFile*>(cmd.extension());
            if (!file)
                return;
            content = file->Content();
            complete = file->Complete();
            file->SetFileName("/tmp/received/" + file->FileName());
        });
        const std::string text = "<project name=\"\xc3\xa9t\xc3\xa9\"/>";
        ProjectFileSendReply reply;
        QVERIFY(server.Call([&](Stub& s, grpc::ClientContext& c) {
            auto writer = s.ProjectFileSend(&c, &reply);
            ProjectFileSendRequest piece;
            piece.set_startoffile(true);
            piece.set_filename("top.zpr");
            piece.set_data(text.substr(0, 6));
            writer->Write(piece);
            piece.Clear();
            piece.set_data(text.substr(6, 10));
            writer->Write(piece);
            piece.set_data(text.substr(16));
            writer->Write(piece);
            writer->WritesDone();
            writer->Finish();
        }));
        QCOMPARE(content, QByteArray::fromStdString(text));
        QVERIFY(complete);
        QCOMPARE(Text(reply), QStringLiteral("success { success: true } fileName: \"/tmp/received/top.zpr\""));
        QCOMPARE(server.contexts.received, QStringList{"execute project.transfer|"});

        // A file sent in one message, name and data together, is not empty.
        content.clear();
        QVERIFY(server.Call([&](Stub& s, grpc::ClientContext& c) {
            auto writer = s.ProjectFileSend(&c, &reply);
            ProjectFileSendRequest piece;
            piece.set_startoffile(true);
            piece.set_filename("one.zpr");
            piece.set_data(text);
            writer->Write(piece);
            writer->WritesDone();
            writer->Finish();
        }));
        QCOMPARE(content, QByteArray::fromStdString(text));
    }

    // A client that breaks its stream off sends only the file's first part:
    // the transfer says so, and what came is not held in memory.
    void cutOffProjectFileIsMarkedIncomplete()
    {
        Server server;
        QVERIFY(server.Serving());
        qint64 size = -1;
        bool complete = true;
        server.contexts.On("execute project.transfer", [&](ScriptCmd& cmd, ScriptCmdReply&) {
            auto* file = qobject_cast<SceTransferProjectFile*>(cmd.extension());
            if (!file)
                return;
            size = file->ContentSize();
            complete = file->Complete();
        });
        const std::string mebibyte(1 << 20, 'p');
        QVERIFY(server.Call([&](Stub& s, grpc::ClientContext& c) {
            ProjectFileSendReply reply;
            auto writer = s.ProjectFileSend(&c, &reply);
            ProjectFileSendRequest piece;
            piece.set_startoffile(true);
            piece.set_filename("p.dpf");
            writer->Write(piece);
            piece.Clear();
            piece.set_data(mebibyte);
            writer->Write(piece);
            c.TryCancel();
            writer->Finish();
        }));
        QVERIFY(ZarTest::WaitFor([&] { return !server.contexts.received.isEmpty(); }));
        QCOMPARE(server.contexts.received, QStringList{"execute project.transfer|"});
        QVERIFY(!complete);
        QVERIFY(size >= 0 && size <= qint64(mebibyte.size()));
    }

    // Calls of several clients at once: each call's context step and the
    // commands after it stay together, so no client's command runs in the
    // context another client stored. Eight clients poll the capture state
    // while a ninth starts twenty captures.
    void concurrentClientsKeepTheirContexts()
    {
        Server server;
        QVERIFY(server.Serving());
        server.contexts.On("get_property design_debugging.capture_unit.capture_control.status.status",
                           Result("Done"));
        constexpr int Pollers = 8;
        constexpr int Polls = 60;
        constexpr int Captures = 20;
        std::atomic<int> running{Pollers + 1};
        std::atomic<int> failedStarts{0};
        std::atomic<int> notDone{0};
        std::vector<std::thread> clients;
        for (int i = 0; i < Pollers; ++i) {
            clients.emplace_back([&] {
                for (int n = 0; n < Polls; ++n) {
                    grpc::ClientContext context;
                    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
                    CaptureState state;
                    if (!server.stub->GetCaptureState(&context, Empty(), &state).ok() || state.state() != "Done")
                        ++notDone;
                }
                --running;
            });
        }
        clients.emplace_back([&] {
            for (int n = 0; n < Captures; ++n) {
                grpc::ClientContext context;
                context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
                CaptureStartRequest request;
                request.set_cuname("cu");
                Success success;
                if (!server.stub->CaptureStart(&context, request, &success).ok() || !success.success())
                    ++failedStarts;
            }
            --running;
        });
        const bool ended = ZarTest::WaitFor([&] { return running.load() == 0; }, 60000);
        for (std::thread& client : clients)
            client.join();
        QVERIFY(ended);
        QCOMPARE(failedStarts.load(), 0);
        QCOMPARE(notDone.load(), 0);
        const QString poll = QStringLiteral("get_property design_debugging.capture_unit.capture_control.status.status|");
        const QString select = QStringLiteral("execute design_debugging.capture_unit.select|cu");
        const QString start = QStringLiteral("execute design_debugging.capture_unit.capture_control.start|");
        QStringList elsewhere;
        for (const QString& command : server.contexts.received)
            if (command != poll && command != select && command != start)
                elsewhere << command;
        QVERIFY2(elsewhere.isEmpty(), qPrintable(elsewhere.join(QLatin1Char('\n'))));
        QCOMPARE(server.contexts.received.count(poll), Pollers * Polls);
        QCOMPARE(server.contexts.received.count(start), Captures);
    }

    // A capture start waits for its first progress report, serving events
    // meanwhile, as the capture page does: the polls of other clients are
    // answered during that wait, each from its own context, while a call
    // that changes a setting waits until the start is over and then runs
    // its steps in its own context.
    void pollsAreAnsweredWhileAStartWaits()
    {
        Server server;
        QVERIFY(server.Serving());
        const QString status = QStringLiteral("design_debugging.capture_unit.capture_control.status.status");
        const QString position = QStringLiteral("design_debugging.capture_unit.capture_control.trigger.trigger_position");
        const QString counter = QStringLiteral("design_debugging.capture_unit.capture_control.trigger.trigger_counter");
        server.contexts.On("get_property " + status, Result("Capturing..."));
        server.contexts.On("get_property " + position, Result("32"));
        constexpr int Pollers = 4;
        constexpr int PollsInStart = 40;
        std::atomic<int> answered{0};
        std::atomic<int> wrong{0};
        std::atomic<bool> stop{false};
        bool inStart = false;
        std::atomic<bool> startEntered{false};
        bool startReturned = false;
        int answeredInStart = 0;
        QStringList changedInStart;
        server.contexts.On("execute design_debugging.capture_unit.capture_control.start",
                           [&](ScriptCmd&, ScriptCmdReply& reply) {
                               inStart = true;
                               startEntered = true;
                               // Never reached without the polls: the wait ends on them.
                               ZarGuiRequest::ServeEventsUntil([&] { return answered.load() >= PollsInStart; }, 20000);
                               answeredInStart = answered.load();
                               inStart = false;
                               startReturned = true;
                               reply.setResult(QStringLiteral("Started capture."));
                           });
        for (const QString& setting : {position, counter + QStringLiteral("_enable"), counter + QStringLiteral("_value")})
            server.contexts.On("set_property " + setting, [&, setting](ScriptCmd&, ScriptCmdReply&) {
                if (inStart || !startReturned)
                    changedInStart << setting;
            });

        std::atomic<int> pollersDone{0};
        std::vector<std::thread> clients;
        for (int i = 0; i < Pollers; ++i) {
            clients.emplace_back([&] {
                while (!stop) {
                    grpc::ClientContext first;
                    first.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
                    CaptureState state;
                    const bool stateRead = server.stub->GetCaptureState(&first, Empty(), &state).ok();
                    grpc::ClientContext second;
                    second.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
                    ValueLong value;
                    const bool positionRead = server.stub->GetTriggerPosition(&second, Empty(), &value).ok();
                    if (!stateRead || state.state() != "Capturing..." || !positionRead || value.value() != 32)
                        ++wrong;
                    ++answered;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                ++pollersDone;
            });
        }
        Success started;
        Success positionSet;
        Success counterSet;
        std::atomic<int> writersDone{0};
        clients.emplace_back([&] {
            grpc::ClientContext context;
            context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
            CaptureStartRequest request;
            request.set_cuname("cu");
            server.stub->CaptureStart(&context, request, &started);
            ++writersDone;
        });
        // Sent while the start waits: they wait for it.
        clients.emplace_back([&] {
            while (!startEntered && !stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            grpc::ClientContext context;
            context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
            ValueLong request;
            request.set_value(7);
            server.stub->SetTriggerPosition(&context, request, &positionSet);
            grpc::ClientContext again;
            again.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
            SetTriggerCounterRequest counterRequest;
            counterRequest.set_enable(true);
            counterRequest.set_value(3);
            server.stub->SetTriggerCounter(&again, counterRequest, &counterSet);
            ++writersDone;
        });
        const bool ended = ZarTest::WaitFor([&] { return writersDone.load() == 2; }, 40000);
        stop = true;
        // Their last calls need this thread.
        ZarTest::WaitFor([&] { return pollersDone.load() == Pollers && writersDone.load() == 2; }, 40000);
        for (std::thread& client : clients)
            client.join();
        QVERIFY(ended);
        QVERIFY(started.success());
        QVERIFY(positionSet.success());
        QVERIFY(counterSet.success());
        QCOMPARE(wrong.load(), 0);
        QVERIFY2(answeredInStart >= PollsInStart, qPrintable(QString::number(answeredInStart)));
        QVERIFY2(changedInStart.isEmpty(), qPrintable(changedInStart.join(QLatin1Char(' '))));
        const QStringList& received = server.contexts.received;
        const int startAt = received.indexOf("execute design_debugging.capture_unit.capture_control.start|");
        QVERIFY(startAt >= 0);
        QVERIFY(received.indexOf("set_property " + position + "|7") > startAt);
        QVERIFY(received.indexOf("set_property " + counter + "_enable|true") > startAt);
        QVERIFY(received.indexOf("set_property " + counter + "_value|3") > startAt);
        // Every command reached the context its call chose.
        for (const QString& command : received)
            QVERIFY2(command.section(QLatin1Char('|'), 0, 0).contains(QLatin1String("design_debugging.capture_unit.")),
                     qPrintable(command));
    }

    // A poll that reaches the GUI thread while that thread is busy, right
    // behind a capture start's command, so that both wait there together, is
    // answered during the start's wait for its first progress report, not
    // once the start is over.
    void aPollQueuedBehindTheStartIsAnsweredInItsWait()
    {
        Server server;
        QVERIFY(server.Serving());
        const QString poll = QStringLiteral("get_property design_debugging.capture_unit.capture_control.status.status|");
        server.contexts.On("get_property design_debugging.capture_unit.capture_control.status.status",
                           Result("Capturing..."));
        int polledInStart = -1;
        server.contexts.On("execute design_debugging.capture_unit.capture_control.start",
                           [&](ScriptCmd&, ScriptCmdReply& reply) {
                               polledInStart = ZarGuiRequest::ServeEventsUntil(
                                                   [&] { return server.contexts.received.contains(poll); }, 20000)
                                                   ? 1
                                                   : 0;
                               reply.setResult(QStringLiteral("Started capture."));
                           });
        Success started;
        std::atomic<bool> startEnded{false};
        std::thread starter([&] {
            grpc::ClientContext context;
            context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
            CaptureStartRequest request;
            request.set_cuname("cu");
            server.stub->CaptureStart(&context, request, &started);
            startEnded = true;
        });
        // The start's steps before its command (context, select, context),
        // each delivered alone: a step is queued once the one before it has
        // been answered.
        const bool steps = ZarTest::WaitHoldingEvents(
            [&] {
                QCoreApplication::sendPostedEvents();
                return server.root.sent.size() >= 3;
            },
            20000);
        // Now the start's command is queued and waits, and the poll queues up
        // behind it.
        const bool startQueued = steps && ZarTest::WaitHoldingEvents([] { return qGlobalPostedEventsCount() >= 1; });
        CaptureState state;
        std::atomic<bool> pollEnded{false};
        std::thread poller([&] {
            grpc::ClientContext context;
            context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
            server.stub->GetCaptureState(&context, Empty(), &state);
            pollEnded = true;
        });
        const bool pollQueued =
            startQueued && ZarTest::WaitHoldingEvents([] { return qGlobalPostedEventsCount() >= 2; });
        const bool ended = ZarTest::WaitFor([&] { return startEnded.load() && pollEnded.load(); }, 40000);
        starter.join();
        poller.join();
        QVERIFY(steps);
        QVERIFY(startQueued);
        QVERIFY(pollQueued);
        QVERIFY(ended);
        QCOMPARE(server.root.sent.mid(0, 4),
                 QStringList({"set_property context|design_debugging.capture_unit",
                              "execute select|cu",
                              "set_property context|design_debugging.capture_unit.capture_control",
                              "execute start|"}));
        QCOMPARE(polledInStart, 1);
        QVERIFY(started.success());
        QCOMPARE(state.state(), std::string("Capturing..."));
    }

    void dirInfoCarriesThePath()
    {
        Server server;
        QVERIFY(server.Serving());
        QString path;
        server.contexts.On("execute drune.get_dir_info", [&](ScriptCmd& cmd, ScriptCmdReply& reply) {
            if (auto* info = qobject_cast<SceGetDirInfo*>(cmd.extension()))
                path = info->Path();
            reply.setError(qint32(0x80029004u), "Path HOME/none not found.");
        });
        GetDirInfoReply info;
        QVERIFY(server.Call([&](Stub& s, grpc::ClientContext& c) {
            GetDirInfoRequest r;
            r.set_path("HOME/none");
            s.GetDirInfo(&c, r, &info);
        }));
        QCOMPARE(path, QStringLiteral("HOME/none"));
        QCOMPARE(Text(info), QStringLiteral("success { errCode: -2147315708 errMsg: \"Path HOME/none not found.\" }"));
    }
};

// The event stream: it sends no script command, so the client runs on this
// thread and the test pushes the events itself, as the main window does.
class PythonMsgStreamTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pingIsAnsweredOnceAndEndsTheStream()
    {
        Server server;
        QVERIFY(server.Serving());
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
        auto stream = server.stub->MsgStream(&context);
        MsgStreamRequest ping;
        ping.set_ping(5);
        QVERIFY(stream->Write(ping));
        MsgStreamReply reply;
        QVERIFY(stream->Read(&reply));
        QCOMPARE(Text(reply), QStringLiteral("pong: 5"));
        QVERIFY(!stream->Read(&reply));
        QVERIFY(stream->Finish().ok());
        QVERIFY(server.root.sent.isEmpty());
    }

    // Events before the start are dropped, not queued; after it each one
    // is a message of its own; a stop is acknowledged and ends the stream.
    void linkStateFlowsOnlyWhileStarted()
    {
        Server server;
        QVERIFY(server.Serving());
        PythonMsgStream* pump = server.api.MsgStream();
        QVERIFY(pump);
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
        auto stream = server.stub->MsgStream(&context);
        // Neither ping, start nor stop: not answered, the stream stays open.
        QVERIFY(stream->Write(MsgStreamRequest()));
        pump->PushIpLinkState(9, 9, false);
        MsgStreamRequest start;
        start.set_start(true);
        QVERIFY(stream->Write(start));
        MsgStreamReply reply;
        QVERIFY(stream->Read(&reply));
        QCOMPARE(Text(reply), QStringLiteral("started: true"));
        pump->PushIpLinkState(1, 0, true);
        QVERIFY(stream->Read(&reply));
        QCOMPARE(Text(reply), QStringLiteral("ipLinkState { slotNr: 1 linkUp: true }"));
        pump->PushIpLinkState(2, 3, false);
        QVERIFY(stream->Read(&reply));
        QCOMPARE(Text(reply), QStringLiteral("ipLinkState { slotNr: 2 connectorNr: 3 }"));
        MsgStreamRequest stop;
        stop.set_stop(true);
        QVERIFY(stream->Write(stop));
        QVERIFY(stream->Read(&reply));
        QCOMPARE(Text(reply), QStringLiteral("stopped: true"));
        QVERIFY(!stream->Read(&reply));
        QVERIFY(stream->Finish().ok());
        QVERIFY(!pump->Running());
        // Nobody listens now: the event goes nowhere.
        pump->PushIpLinkState(1, 0, false);
    }

    // The stream that began last receives the events; an older one that
    // ends does not take them from it.
    void olderStreamEndingKeepsTheNewerOnesEvents()
    {
        Server server;
        QVERIFY(server.Serving());
        MsgStreamRequest start;
        start.set_start(true);
        MsgStreamReply reply;
        grpc::ClientContext older;
        older.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
        auto first = server.stub->MsgStream(&older);
        QVERIFY(first->Write(start));
        QVERIFY(first->Read(&reply));
        grpc::ClientContext newer;
        newer.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
        auto second = server.stub->MsgStream(&newer);
        QVERIFY(second->Write(start));
        QVERIFY(second->Read(&reply));
        QVERIFY(reply.started());

        QVERIFY(first->WritesDone());
        QVERIFY(!first->Read(&reply));
        QVERIFY(first->Finish().ok());

        server.api.MsgStream()->PushIpLinkState(1, 0, true);
        QVERIFY(second->Read(&reply));
        QCOMPARE(Text(reply), QStringLiteral("ipLinkState { slotNr: 1 linkUp: true }"));
        QVERIFY(second->WritesDone());
        QVERIFY(!second->Read(&reply));
        QVERIFY(second->Finish().ok());
    }

    // A client that closes its side ends the call; the stream stays
    // started for the next call.
    void halfCloseEndsTheCallAndKeepsRunning()
    {
        Server server;
        QVERIFY(server.Serving());
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
        auto stream = server.stub->MsgStream(&context);
        MsgStreamRequest start;
        start.set_start(true);
        QVERIFY(stream->Write(start));
        MsgStreamReply reply;
        QVERIFY(stream->Read(&reply));
        QVERIFY(stream->WritesDone());
        QVERIFY(!stream->Read(&reply));
        QVERIFY(stream->Finish().ok());
        QVERIFY(server.api.MsgStream()->Running());
        server.api.MsgStream()->PushIpLinkState(1, 0, true);
    }
};

// The acceptance cases through the Python client built from the .proto.
class PythonApiClientTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void callsFromPython()
    {
        Server server;
        QVERIFY(server.Serving());
        QSignalSpy logs(&server.api, &PythonIntf::Log);
        server.contexts.On("execute design_debugging.capture_unit.data_group.edit_probes.get_probes",
                           Result(QString(40, QLatin1Char('p'))));
        server.contexts.On("set_property design_debugging.capture_unit.capture_control.data.samples_per_capture",
                           Result("Samples per capture set to 4096."));
        server.contexts.On("get_property design_debugging.capture_unit.capture_control.trigger.trigger_position",
                           Result("3000000000"));
        server.contexts.On("execute design_debugging.capture_unit.wave_viewer.export_waves.export",
                           Result("/usr/share/drune/home/s1/waves.csv"));
        const PythonClient::PythonRun run = PythonClient::RunPythonClient(
            {QString::number(server.port), "calls",                                             //
             "SessionConnection", R"({"connect": true, "uuid": 7, "closeClient": true})",       //
             "DeleteDruneFiles", R"({"fileNames": ["a", "b"]})",                                //
             "CaptureStartMulti", R"({"cuNames": ["cu0", "cu1"], "forced": false})",            //
             "GetProbes", "{\"captureUnit\": \"cu\", \"dataGroup\": \"\\\"dg\\\"\"}",  // dg already quoted
             "SetSamplesPerCapture", R"({"value": "4000"})",                                    //
             "GetTriggerPosition", "{}",                                                        //
             "RemoveAllTriggers", "{}",                                                         //
             "ExportWaves", R"({"waveNames": ["top.a"]})",                                      //
             "Ping", R"({"pingId": 5})"});
        QVERIFY2(run.finished && run.exitCode == 0, run.err.constData());
        const QByteArray p16 = QByteArray(16, 'p');
        QCOMPARE(run.out.split('\n'),
                 (QList<QByteArray>{
                     R"(SessionConnection {"success":true})",
                     R"(DeleteDruneFiles {"success":true})",
                     R"(CaptureStartMulti {"success":true})",
                     R"(GetProbes {"probes":")" + p16 + R"(","success":{"success":true}})",
                     R"(GetProbes {"probes":")" + p16 + R"(","success":{"success":true}})",
                     R"(GetProbes {"probes":"pppppppp","success":{"success":true}})",
                     R"(GetProbes {"success":{"success":true}})",
                     R"(SetSamplesPerCapture {"success":{"success":true},"value":"4096"})",
                     R"(GetTriggerPosition {"value":"3000000000"})",
                     R"(RemoveAllTriggers {"errCode":-2147315707,"errMsg":"No capture unit selected."})",
                     R"(ExportWaves {"filename":"HOME/s1/waves.csv","progress":100,"success":{"success":true}})",
                     R"(Ping {"pongId":5})",
                     ""}));
        const QStringList received = server.contexts.received;
        QVERIFY(received.contains("execute drune.session.connect|7 closeClient"));
        QVERIFY(received.contains("execute drune.remove_files|a b "));
        QVERIFY(received.contains("execute design_debugging.capture_control.multi_capture.start|cu0,cu1"));
        QVERIFY(received.contains(
            "execute design_debugging.capture_unit.data_group.edit_probes.get_probes|\"cu\" \"dg\""));
        QCOMPARE(logs.count(), 1);
        QCOMPARE(logs.first().at(0).toString(), QStringLiteral("Received ping with id 0x00000005."));
    }

    void msgStreamFromPython()
    {
        Server server;
        QVERIFY(server.Serving());
        PythonClient::PythonRun run =
            PythonClient::RunPythonClient({QString::number(server.port), "msgstream-ping", "5"});
        QVERIFY2(run.finished && run.exitCode == 0, run.err.constData());
        QCOMPARE(run.out, QByteArray("MsgStream {\"pong\":5}\nMsgStream end\n"));

        PythonMsgStream* pump = server.api.MsgStream();
        bool pushed = false;
        run = PythonClient::RunPythonClient({QString::number(server.port), "msgstream-start"}, [&] {
            if (!pushed && pump->Running()) {
                pump->PushIpLinkState(1, 0, true);
                pushed = true;
            }
        });
        QVERIFY2(run.finished && run.exitCode == 0, run.err.constData());
        QCOMPARE(run.out, QByteArray("MsgStream {\"started\":true}\n"
                                     "MsgStream {\"ipLinkState\":[{\"linkUp\":true,\"slotNr\":1}]}\n"
                                     "MsgStream {\"stopped\":true}\n"
                                     "MsgStream end\n"));
    }
};

ZAR_TEST(PythonApiTest)
ZAR_TEST(PythonMsgStreamTest)
ZAR_TEST(PythonApiClientTest)
#include "tst_pythonapi.moc"
