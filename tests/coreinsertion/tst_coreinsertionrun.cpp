// A core configured and inserted from the core-insertion page, as a user
// and a script do it: the capture unit set up through the script contexts,
// the run started from the run step's button against the stand-in Vivados
// (the generation's own and the user's linked one, on loopback), a second
// start refused while it runs, and the project, saved and read back, holds
// the new IP.
#include "tests/insertion/Kintex7Project.h"
#include "tests/insertion/LinkedVivado.h"
#include "tests/ipgen/IpGenTestSupport.h"

#include "coreinsertion/CaptureUnits.h"
#include "coreinsertion/CoreInsertion.h"
#include "coreinsertion/IPTree.h"
#include "insertion/RunInsertion.h"
#include "insertion/RunInsertionThread.h"

#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/ScriptCmd.h"
#include "common/ZarMsgBox.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBRunInsertion.h"
#include "transceiver/Mgt.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>

namespace {

// The user's synthesized design: a clock net and a 4-bit counter.
QByteArray UserDesign()
{
    return "version 2022.2\nseparator /\n"
           "cells {\n"
           "    {NAME clk_BUFG_inst REF_NAME BUFG PRIMITIVE_LEVEL LEAF IS_PRIMITIVE 1 STATUS UNPLACED}\n"
           "}\n"
           "nets {\n"
           "    {NAME clk TYPE GLOBAL_CLOCK DRIVER_COUNT 1}\n"
           "    {NAME cnt[0] TYPE SIGNAL DRIVER_COUNT 1}\n"
           "    {NAME cnt[1] TYPE SIGNAL DRIVER_COUNT 1}\n"
           "    {NAME cnt[2] TYPE SIGNAL DRIVER_COUNT 1}\n"
           "    {NAME cnt[3] TYPE SIGNAL DRIVER_COUNT 1}\n"
           "}\n"
           "ports {\n}\n";
}

struct InsertionPage
{
    QTemporaryDir scratch{ZarTest::ScratchDir() + QStringLiteral("/ci-run-XXXXXX")};
    VivadoStandinFolder shellVivado{scratch.path() + QStringLiteral("/vivado")};
    LinkedVivado linked{QStringLiteral("ci-run-user")};
    CfgDB& cfg = linked.project;
    CoreInsertion page;
    ScriptCmdHandler root;
    QStringList logs;
    int saves = 0;

    InsertionPage()
    {
        ZarMsgBox::setGuiEnabled(false);
        CfgDBLinkSettings* link = cfg.CoreInsertion()->LinkSettings();
        SetKintex7Link(link);
        link->Downstream().SetMGTType(QStringLiteral("GTX"));
        link->Downstream().SetSymLink(false);
        cfg.SetFlow(CfgDB::FlowNetlist);
        cfg.CoreInsertion()->SetIpType(0);
        shellVivado.UseAsVivadoPath();
        cfg.CoreInsertion()->RunInsertion()->SetEdaToolPath(shellVivado.Folder());
        cfg.CoreInsertion()->RunInsertion()->SetUseCache(false);
        IpGenTest::WriteText(scratch.path() + QStringLiteral("/DbgCfg.ini"), QByteArray());

        page.SetVivadoIntf(&linked.program.intf);
        page.SetCfg(&cfg, false);
        page.RefreshCaptureUnits();
        page.RunInsertionPage()->SetWorkerSetup([this](RunInsertionThread* worker) {
            worker->SetDebugSwitchesFile(scratch.path() + QStringLiteral("/DbgCfg.ini"));
            worker->SetShellBackConnectTimeout(60000);
        });
        QObject::connect(&page, &CoreInsertion::Log, &page,
                         [this](const QString& text, quint32, bool) { logs << text; });
        // The main window saves the project when the run asks.
        QObject::connect(&page, &CoreInsertion::SaveProjectFile, &page, [this](bool* success) {
            ++saves;
            const bool saved = cfg.Save(ProjectFile()) == 0;
            if (success)
                *success = saved;
        });
        root.AddContext(page.ScriptContext());
        AppState::Instance()->setValue(AppKey::ProjectName, QStringLiteral("ci-run"));
    }
    ~InsertionPage()
    {
        AppState::Instance()->setValue(AppKey::ProjectName, QString());
        root.RemoveContext(page.ScriptContext());
        MgtXil::SetModelsCfg(MgtXil::Instances(), nullptr);
        ZarMsgBox::setGuiEnabled(true);
    }

    QString ProjectFile() const { return scratch.path() + QStringLiteral("/ci-run.zpr"); }

    ScriptCmdReply Send(const QString& verb, const QString& path, const QString& args = QString())
    {
        ScriptCmd cmd(verb, QStringLiteral("core_insertion.") + path, args);
        ScriptCmdReply reply;
        root.Handle(cmd, reply);
        return reply;
    }
    QString Ok(const QString& verb, const QString& path, const QString& args = QString())
    {
        const ScriptCmdReply reply = Send(verb, path, args);
        return reply.code() == 0 ? reply.result() : QStringLiteral("<failed: %1>").arg(reply.message());
    }
    QString Property(const QString& command)
    {
        QString reply;
        return linked.program.intf.SendCmd(command, &reply) == 0 ? reply
                                                                  : QStringLiteral("<failed: %1>").arg(reply);
    }
};

}  // namespace

class CoreInsertionRunTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OpenSampleDeviceDatabase(); }

    void configureInsertAndKeep()
    {
        InsertionPage f;
        QVERIFY(f.linked.folder.WriteDesign(QString::fromLatin1(UserDesign())));
        QVERIFY(f.linked.Link());

        // Configure the core as a script does.
        QCOMPARE(f.Ok("execute", "capture_configuration.select"), QStringLiteral("Selected capture configuration."));
        QCOMPARE(f.Ok("execute", "capture_configuration.capture_unit.add", "main"),
                 QStringLiteral("Added capture unit main."));
        QCOMPARE(f.Ok("execute", "capture_configuration.capture_unit.select", "main"),
                 QStringLiteral("Selected capture unit main."));
        QCOMPARE(f.Ok("set_property", "capture_configuration.capture_unit.sampling_clock", "clk"),
                 QStringLiteral("Set sampling clock to clk."));
        QCOMPARE(f.Ok("set_property", "capture_configuration.capture_unit.sampling_clock_frequency", "100000000"),
                 QStringLiteral("Selected sampling frequency: 100000000 Hz."));
        const QString group = f.cfg.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->DataGroupAt(0)->DisplayName();
        QCOMPARE(f.Ok("execute", "capture_configuration.data_group.select", group),
                 QStringLiteral("Selected data group %1.").arg(group));
        QCOMPARE(f.Ok("execute", "capture_configuration.data_group.probes.add", "cnt[3..0]"),
                 QStringLiteral("Added probe cnt[3..0]."));
        QCOMPARE(f.Ok("get_property", "capture_configuration.data_group.probes.all_names"),
                 QStringLiteral("\"cnt[3..0]\""));
        QCOMPARE(f.Ok("set_property", "run_insertion.instance_name", "dbg"),
                 QStringLiteral("Set Zarnith IP instance name to \"dbg\"."));
        QCOMPARE(f.Ok("get_property", "run_insertion.status"), QStringLiteral("Idle"));

        // Insert from the run step's button, as the user does.
        f.page.findChild<QPushButton*>(QStringLiteral("runInsertion_pushButton"))->click();
        QCOMPARE(f.page.Steps()->currentWidget(), f.page.RunInsertionPage());
        const QUuid before = f.cfg.CoreInsertion()->Uuid();
        f.page.RunInsertionPage()->InsertButton()->click();
        QCOMPARE(f.Ok("get_property", "run_insertion.running"), QStringLiteral("true"));
        const ScriptCmdReply again = f.Send("execute", "run_insertion.start");
        QCOMPARE(again.code(), -1);
        QCOMPARE(again.message(), QStringLiteral("Already running!"));
        QVERIFY(ZarTest::WaitFor([&] { return !f.page.RunInsertionPage()->IsRunning(); }, 240000));
        QVERIFY2(f.logs.contains(QStringLiteral("Zarnith IP insertion completed successfully.")),
                 qPrintable(f.logs.join(QLatin1Char('\n'))));
        QCOMPARE(f.Ok("get_property", "run_insertion.running"), QStringLiteral("false"));
        QCOMPARE(f.Ok("get_property", "run_insertion.status"), QStringLiteral("Idle"));

        // The core sits in the user's design, connected to what was set.
        QCOMPARE(f.Property(QStringLiteral("get_property NET [get_pins u0_dbg/cu0_Clk]")), QStringLiteral("clk"));
        QCOMPARE(f.Property(QStringLiteral("get_property NET [get_pins {u0_dbg/cu0_dg0_Trig[0]}]")),
                 QStringLiteral("cnt[0]"));

        // The project holds the new IP: saved by the run, read back whole.
        const QUuid inserted = f.cfg.CoreInsertion()->Uuid();
        QVERIFY(inserted != before);
        QCOMPARE(f.saves, 1);
        CfgDB reloaded;
        QCOMPARE(reloaded.Load(f.ProjectFile(), true), 0u);
        QCOMPARE(reloaded.CoreInsertion()->Uuid(), inserted);
        QCOMPARE(reloaded.Archives()->Count(), f.cfg.Archives()->Count());
        QVERIFY(reloaded.FindArchive(inserted, 0) >= 0);
        const CfgDBCaptureUnit* saved = reloaded.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0);
        QCOMPARE(saved->SamplingClock(), QStringLiteral("clk"));
        QCOMPARE(saved->DataGroupAt(0)->NrOfSignals(), 1);
        QCOMPARE(saved->DataGroupAt(0)->Signals().at(0)->Probe()->Name(), QStringLiteral("cnt[3..0]"));
    }
};

ZAR_TEST(CoreInsertionRunTest)
#include "tst_coreinsertionrun.moc"
