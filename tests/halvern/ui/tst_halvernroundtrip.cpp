// A Halvern project kept true through its window and the program: every
// setting of the project file at an unusual value (odd names, the top of
// each range, a probe that sits in two data groups with a trigger condition
// on each), opened by the window and saved, opened by the program in a new
// process and saved again byte for byte; and an IP's design project that
// lost signals, which the log names before anything is saved.

#include "ZarTest.h"

#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBProbesDictionary.h"
#include "halvern/HProjectItems.h"
#include "halvern/HTrigger.h"
#include "halvern/HalvernCfg.h"
#include "halvern/ui/HCommandLine.h"
#include "halvern/ui/HWelcomeDialog.h"
#include "halvern/ui/Halvern.h"

#include "common/ZarLog.h"
#include "common/ZarLogWidget.h"

#include "HalvernApiGrpc.grpc.pb.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <memory>

namespace {

// The port of a listener that has just been closed: the program under test
// takes it at once.
quint16 UnusedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct IpProject
{
    qint32 shared = -1;  // in both data groups
    qint32 trig = -1;
    qint32 other = -1;
};

// Capture unit "cu" with data groups "dgA" (shared, trig) and "dgB"
// (shared, other); without trig when told so, as after a change of the
// design project.
IpProject WriteIpProject(const QString& path, bool withTrig)
{
    CfgDB project;
    project.SetVendorName(QStringLiteral("AMD"));
    CfgDBProbesDictionary* dict = project.ProbesDictionary();
    CfgDBCaptureUnit* unit = project.CoreInsertion()->CaptureUnits()->AddCaptureUnit(true);
    unit->SetName(QStringLiteral("cu"));
    unit->SetSamplingClock(QStringLiteral("clk"));
    unit->SetSamplingFrequency(Q_UINT64_C(250000000));
    IpProject ids;
    CfgDBProbe* shared = dict->AddProbe(QStringLiteral("top/shared"), 8);
    ids.shared = shared->Id();
    CfgDBDataGroup* first = unit->DataGroupAt(0);
    first->SetName(QStringLiteral("dgA"));
    first->AddSignal(new CfgDBCaptureUnitSignal(shared));
    CfgDBProbe* trig = dict->AddProbe(QStringLiteral("top/trig"), 1);
    ids.trig = trig->Id();
    if (withTrig)
        first->AddSignal(new CfgDBCaptureUnitSignal(trig, false, true));
    CfgDBDataGroup* second = unit->AddDataGroup();
    second->SetName(QStringLiteral("dgB"));
    second->AddSignal(new CfgDBCaptureUnitSignal(shared));
    CfgDBProbe* other = dict->AddProbe(QStringLiteral("top/other"), 4);
    ids.other = other->Id();
    second->AddSignal(new CfgDBCaptureUnitSignal(other));
    unit->UpdateMaxGroupWidths();
    return project.Save(path) == 0 ? ids : IpProject();
}

// A project as an earlier Halvern wrote it: the signals named by IP and
// sigId only, the shared probe twice in each list.
QByteArray EarlierProject(const IpProject& ids)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<Halvern uuid=\"60939832-0928-4271-a0db-16a51cba5eb3\" mode=\"1\">\n"
               "  <Drunes>\n"
               "    <All>\n"
               "      <Drune name=\"Unit &amp; &quot;one&quot; \u00fc\" ipAddress=\"127.0.0.1\"/>\n"
               "      <Drune name=\"spare &lt;2&gt;\" ipAddress=\"::1\"/>\n"
               "    </All>\n"
               "    <Selected>\n"
               "      <Drune name=\"Unit &amp; &quot;one&quot; \u00fc\" ipAddress=\"127.0.0.1\">\n"
               "        <IP id=\"41\" name=\"ip &lt;A&gt;\" projectFile=\"ip.dpf\" slot=\"255\" connector=\"7\"/>\n"
               "      </Drune>\n"
               "    </Selected>\n"
               "  </Drunes>\n"
               "  <SelectedSignals>\n"
               "    <Signal ip=\"41\" sigId=\"%1\"/>\n"
               "    <Signal ip=\"41\" sigId=\"%1\"/>\n"
               "    <Signal ip=\"41\" sigId=\"%2\"/>\n"
               "  </SelectedSignals>\n"
               "  <TriggerSignals>\n"
               "    <Signal ip=\"41\" sigId=\"%1\">\n"
               "      <Trigger enabled=\"false\" operation=\"7\" value1=\"0f\" value1Radix=\"hex\" value2=\"200\" "
               "value2Radix=\"dec\"/>\n"
               "    </Signal>\n"
               "    <Signal ip=\"41\" sigId=\"%1\">\n"
               "      <Trigger enabled=\"true\" operation=\"3\" value1=\"11111111\" value1Radix=\"bin\" value2=\"\" "
               "value2Radix=\"hex\"/>\n"
               "    </Signal>\n"
               "    <Signal ip=\"41\" sigId=\"%2\">\n"
               "      <Trigger enabled=\"true\" operation=\"0\" value1=\"1\" value1Radix=\"bin\" value2=\"\" "
               "value2Radix=\"hex\"/>\n"
               "    </Signal>\n"
               "  </TriggerSignals>\n"
               "  <TriggerEquation equation=\"1\"/>\n"
               "  <CaptureCfg captureMode=\"1\" nrOfCaptures=\"18446744073709551615\" captureScale=\"Log\" "
               "captureLength=\"123.457\" captureUnit=\"ms\" triggerPosition=\"255\"/>\n"
               "</Halvern>\n")
        .arg(ids.shared)
        .arg(ids.trig)
        .toUtf8();
}

struct Window
{
    QCommandLineParser parser;
    std::unique_ptr<Halvern> window;

    explicit Window(const QString& file)
    {
        BuildCommandLineParser(parser, {"Halvern", "--file", file});
        window = std::make_unique<Halvern>(&parser);
    }
    QString LogText() const { return window->Form().logging_widget->toPlainText(); }
    bool Loaded(const QString& file) const
    {
        return LogText().contains(QStringLiteral("Loaded project file '%1'.").arg(file)) ||
               LogText().contains(QStringLiteral("Failed to load project file '%1'.").arg(file));
    }
};

// "name@group" for each signal of the list, with "+operation" for the
// trigger condition when asked (a signal carries it in every list).
QStringList Entries(const HSignalList& list, bool withTrigger = false)
{
    QStringList entries;
    for (const HSignal* signal : list.Items()) {
        QString entry = signal->Name() + QLatin1Char('@') + signal->DataGroupName();
        if (withTrigger && signal->HasTrigger())
            entry += QStringLiteral("+%1").arg(signal->GetTrigger()->Operation());
        entries << entry;
    }
    return entries;
}

// Halvern run headless on the project, saved as target through its API,
// and closed: false when any of it did not happen.
bool SaveInAnotherProcess(const QString& project, const QString& target, QString* errors)
{
    const quint16 port = UnusedPort();
    QProcess program;
    program.start(ZarTest::BinaryDir() + "/bin/Halvern",
                  {"--headless", "--port", QString::number(port), "--file", project});
    if (!program.waitForStarted())
        return false;
    auto stub = halvernApiGrpc::HalvernApiGrpc::NewStub(grpc::CreateChannel(
        QStringLiteral("127.0.0.1:%1").arg(port).toStdString(), grpc::InsecureChannelCredentials()));
    // The project's IP answers once the project is loaded, its signals
    // with it (one action after the other).
    const bool loaded = ZarTest::WaitFor(
        [&] {
            grpc::ClientContext context;
            context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(2));
            halvernApiGrpc::GetIpSlotRequest request;
            request.set_drunename(QStringLiteral("Unit & \"one\" \u00fc").toStdString());
            request.set_ipname("ip <A>");
            halvernApiGrpc::GetIpSlotReply reply;
            return stub->GetIpSlot(&context, request, &reply).ok() && reply.success().success();
        },
        20000);
    bool saved = false;
    if (loaded) {
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
        halvernApiGrpc::SaveProjectRequest request;
        request.set_filename(target.toStdString());
        halvernApiGrpc::Success reply;
        saved = stub->SaveProject(&context, request, &reply).ok() && reply.success();
    }
    {
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(2));
        halvernApiGrpc::Success reply;
        stub->Close(&context, {}, &reply);
    }
    if (!program.waitForFinished(20000))
        program.kill();
    *errors = QString::fromLocal8Bit(program.readAllStandardError());
    return loaded && saved && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
}

}  // namespace

class HalvernRoundTripTest : public QObject
{
    Q_OBJECT

    QString folder;

private Q_SLOTS:
    void init()
    {
        static int count = 0;
        folder = ZarTest::ScratchDir() + QStringLiteral("/roundtrip%1").arg(++count);
        QVERIFY(QDir().mkpath(folder));
    }

    void everySettingSurvivesWindowAndProgram()
    {
        const IpProject ids = WriteIpProject(folder + "/ip.dpf", true);
        QVERIFY(ids.shared >= 0);
        const QString earlier = folder + "/earlier.hvn";
        QVERIFY(WriteAll(earlier, EarlierProject(ids)));

        const QString first = folder + "/first.hvn";
        {
            Window start(earlier);
            QVERIFY(ZarTest::WaitFor([&] { return start.Loaded(earlier); }, 20000));
            const QString log = start.LogText();
            QVERIFY2(log.contains(QStringLiteral("Loaded project file '%1'.").arg(earlier)), qPrintable(log));
            QVERIFY2(!log.contains("dropped"), qPrintable(log));
            HalvernCfg* project = start.window->Project();
            // Both entries of the shared probe come back, one per data group,
            // each with its own trigger condition.
            QCOMPARE(Entries(project->SelectedSignals()),
                     QStringList({"top/shared@dgA", "top/shared@dgB", "top/trig@dgA"}));
            QCOMPARE(Entries(*project->TriggerSignals(), true),
                     QStringList({"top/shared@dgA+7", "top/shared@dgB+3", "top/trig@dgA+0"}));
            const Trigger* range = project->TriggerSignals()->At(0)->GetTrigger();
            QVERIFY(!range->Enabled());
            QCOMPARE(range->Value1(), QStringLiteral("0f"));
            QCOMPARE(range->Value2(), QStringLiteral("200"));
            QCOMPARE(range->Value2Radix(), QStringLiteral("dec"));
            QCOMPARE(project->TriggerEquation(), 1u);
            QCOMPARE(project->CaptureCfg()->NrOfCaptures(), Q_UINT64_C(18446744073709551615));
            QCOMPARE(project->Drunes().All().size(), 2);
            const HIp* ip = project->Ips().Items().value(0);
            QVERIFY(ip);
            QCOMPARE(ip->Name(), QStringLiteral("ip <A>"));
            QCOMPARE(ip->Slot(), 255);
            QCOMPARE(ip->Connector(), 7);

            start.window->SetFileQuestion([&](bool save, const QString&, const QString&, const QString&) {
                return save ? first : QString();
            });
            start.window->Form().action_Save_Project_As->trigger();
            QVERIFY(ZarTest::WaitFor([&] { return QFile::exists(first); }));
        }
        const QByteArray saved = ReadAll(first);
        // The entries now name their data groups.
        QVERIFY2(saved.contains(QStringLiteral("<Signal ip=\"41\" sigId=\"%1\" captureUnit=\"cu\" dataGroup=\"dgB\">")
                                    .arg(ids.shared)
                                    .toUtf8()),
                 saved.constData());
        QVERIFY2(saved.contains("nrOfCaptures=\"18446744073709551615\""), saved.constData());

        // A new process reads it and writes the same bytes; so does the next.
        const QString second = folder + "/second.hvn";
        QString errors;
        QVERIFY2(SaveInAnotherProcess(first, second, &errors), qPrintable(errors));
        QCOMPARE(ReadAll(second), saved);
        const QString third = folder + "/third.hvn";
        QVERIFY2(SaveInAnotherProcess(second, third, &errors), qPrintable(errors));
        QCOMPARE(ReadAll(third), saved);
    }

    // The IP's design project lost the trigger probe: its selected entry and
    // its trigger condition are gone, and the log says which and why as the
    // project is opened, before anything could be saved without them.
    void droppedSignalsAreNamedInTheLog()
    {
        const IpProject ids = WriteIpProject(folder + "/ip.dpf", true);
        QVERIFY(ids.trig >= 0);
        const QString path = folder + "/p.hvn";
        QVERIFY(WriteAll(path, EarlierProject(ids)));
        QVERIFY(WriteIpProject(folder + "/ip.dpf", false).shared == ids.shared);

        Window start(path);
        QVERIFY(ZarTest::WaitFor([&] { return start.Loaded(path); }, 20000));
        const QString dpf = folder + "/ip.dpf";
        // The window's log and the project's log file, which takes the log
        // once the project file read, before its IPs' design projects are.
        const QString file = ZarLog::HtmlToPlain(QString::fromUtf8(ReadAll(folder + "/p.html")));
        for (const QString& log : {start.LogText(), file}) {
            QVERIFY2(log.contains(QStringLiteral("Selected signal %1 of IP 'ip <A>' is dropped: the IP's design "
                                                 "project '%2' no longer has it.")
                                      .arg(ids.trig)
                                      .arg(dpf)),
                     qPrintable(log));
            QVERIFY2(log.contains(QStringLiteral("Trigger signal %1 of IP 'ip <A>' and its trigger condition == 1 "
                                                 "(bin) are dropped: the IP's design project '%2' no longer has it.")
                                      .arg(ids.trig)
                                      .arg(dpf)),
                     qPrintable(log));
        }
        QCOMPARE(Entries(start.window->Project()->SelectedSignals()),
                 QStringList({"top/shared@dgA", "top/shared@dgB"}));
        QVERIFY(!QFileInfo(path).lastModified().isNull());
        QCOMPARE(ReadAll(path), EarlierProject(ids));
    }
};

ZAR_TEST(HalvernRoundTripTest)
#include "tst_halvernroundtrip.moc"
