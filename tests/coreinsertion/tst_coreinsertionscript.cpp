// The script vocabulary of the core-insertion page, sent as a script sends
// it: through a root context holding core_insertion, with the full dotted
// path. Link configuration on the small device database, capture
// configuration on a project of the RTL flow, and the refusals of the whole
// family without a project.
#include "CaptureFixture.h"
#include "LinkCfgFixture.h"

#include "tests/scripting/ScriptRun.h"

#include "coreinsertion/CaptureUnits.h"
#include "coreinsertion/CiLinkCfg.h"
#include "coreinsertion/CoreInsertion.h"
#include "coreinsertion/GenerateWrapper.h"
#include "coreinsertion/IPTree.h"
#include "coreinsertion/chCiCaptureCfg.h"
#include "insertion/RunInsertion.h"

#include "common/AppKeys.h"
#include "common/AppState.h"
#include "insertion/NetlistExplorer.h"

#include <QStackedWidget>

namespace {

const QString NoProject = QStringLiteral(
    "No project defined.\n"
    "Please create a project with command:\n"
    "   execute project.new <project_type> <project_name> <destination_folder>\n"
    "or load a project with command:\n"
    "   execute project.open <project_file>\n");

// The core-insertion page on a project of its own, its context under a
// root as the main window puts it, and a project name in the run-time
// state while it lives.
struct ScriptedPage
{
    explicit ScriptedPage(int flow = 1, bool projectOpen = true)
    {
        OpenTestDeviceDatabase();
        ZarMsgBox::setGuiEnabled(false);
        project.SetFlow(flow);
        project.SetTargetPlatform(3);
        page.SetCfg(&project, true);
        page.RefreshCaptureUnits();
        root.AddContext(page.ScriptContext());
        AppState::Instance()->setValue(AppKey::ProjectName, projectOpen ? QStringLiteral("p") : QString());
    }
    ~ScriptedPage()
    {
        AppState::Instance()->setValue(AppKey::ProjectName, QString());
        root.RemoveContext(page.ScriptContext());
    }

    // The reply to one command; handled tells whether any context took it.
    ScriptCmdReply Send(const QString& verb, const QString& path, const QString& args = QString(),
                        bool* handled = nullptr)
    {
        ScriptCmd cmd(verb, QStringLiteral("core_insertion.") + path, args);
        ScriptCmdReply reply;
        root.Handle(cmd, reply);
        if (handled)
            *handled = cmd.handled();
        return reply;
    }
    // The result of a command that must succeed.
    QString Ok(const QString& verb, const QString& path, const QString& args = QString())
    {
        const ScriptCmdReply reply = Send(verb, path, args);
        if (reply.code() != 0)
            qWarning("%s %s: %s", qPrintable(verb), qPrintable(path), qPrintable(reply.message()));
        return reply.code() == 0 ? reply.result() : QStringLiteral("<failed>");
    }
    // The message of a command that must fail with -1.
    QString Refused(const QString& verb, const QString& path, const QString& args = QString())
    {
        const ScriptCmdReply reply = Send(verb, path, args);
        return reply.code() == -1 ? reply.message() : QStringLiteral("<code %1>").arg(reply.code());
    }
    CfgDBCaptureUnits* Units() { return project.CoreInsertion()->CaptureUnits(); }

    CfgDB project;
    CoreInsertion page;
    ScriptCmdHandler root;
};

}  // namespace

class CoreInsertionScriptTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { ZarMsgBox::setGuiEnabled(true); }

    void withoutProjectEveryCommandIsRefused_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("path");
        QTest::newRow("wrapper name") << "get_property" << "core_insertion.generate_wrapper.instance_name";
        QTest::newRow("unknown path") << "get_property" << "core_insertion.no_such_step.thing";
        QTest::newRow("the context alone") << "execute" << "core_insertion";
        QTest::newRow("link") << "set_property" << "core_insertion.link_configuration.family";
        QTest::newRow("capture") << "set_property" << "core_insertion.capture_configuration.capture_unit.fifo_depth";
        QTest::newRow("run") << "execute" << "core_insertion.run_insertion.start";
    }
    void withoutProjectEveryCommandIsRefused()
    {
        QFETCH(QString, verb);
        QFETCH(QString, path);
        ScriptedPage f(1, false);
        const int units = f.Units()->Count();
        ScriptCmd cmd(verb, path, QStringLiteral("4096"));
        ScriptCmdReply reply;
        f.root.Handle(cmd, reply);
        QVERIFY(cmd.handled());
        QCOMPARE(reply.code(), -1);
        QCOMPARE(reply.message(), NoProject);
        QCOMPARE(f.Units()->Count(), units);
        QVERIFY(!f.page.RunInsertionPage()->IsRunning());
    }

    // Names and verbs that no entry lists end at the root as unknown.
    void unlistedNamesAndVerbsStayUnhandled_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("path");
        QTest::newRow("the context alone") << "get_property" << "core_insertion";
        QTest::newRow("read-only pll type") << "set_property" << "core_insertion.link_configuration.clock_pll_type";
        QTest::newRow("read-only running") << "set_property" << "core_insertion.run_insertion.running";
        QTest::newRow("execute a property") << "execute" << "core_insertion.generate_wrapper.instance_name";
        QTest::newRow("get an action") << "get_property" << "core_insertion.link_configuration.select";
        QTest::newRow("unknown unit property") << "get_property"
                                               << "core_insertion.capture_configuration.capture_unit.colour";
        QTest::newRow("unit level alone") << "get_property" << "core_insertion.capture_configuration.capture_unit";
        QTest::newRow("set a list") << "set_property" << "core_insertion.capture_configuration.capture_unit.all_names";
    }
    void unlistedNamesAndVerbsStayUnhandled()
    {
        QFETCH(QString, verb);
        QFETCH(QString, path);
        ScriptedPage f;
        ScriptCmd cmd(verb, path, QStringLiteral("x"));
        ScriptCmdReply reply;
        f.root.Handle(cmd, reply);
        QVERIFY(!cmd.handled());
        QCOMPARE(reply.code(), 0);
        // The parent finds the cursor where it left it.
        QCOMPARE(cmd.Cursor(), 0);
    }

    void stepsAreSelectedByScript()
    {
        ScriptedPage f;
        QCOMPARE(f.Ok("execute", "capture_configuration.select"), QStringLiteral("Selected capture configuration."));
        QCOMPARE(f.page.Steps()->currentWidget(), f.page.CaptureUnitsPage());
        QCOMPARE(f.Ok("execute", "run_insertion.select"), QStringLiteral("Selected run insertion."));
        QCOMPARE(f.page.Steps()->currentWidget(), f.page.RunInsertionPage());
        QCOMPARE(f.Ok("execute", "link_configuration.select"), QStringLiteral("Selected link configuration."));
        QCOMPARE(f.page.Steps()->currentWidget(), f.page.LinkCfgPage());
        QCOMPARE(f.Ok("execute", "generate_wrapper.select"), QStringLiteral("Selected generate wrapper."));
        QCOMPARE(f.page.Steps()->currentWidget(), f.page.GenerateWrapperPage());
    }

    // The wrapper page and the run page edit one record: a name set on one
    // reads back on the other, quotes and blanks kept, whatever the part
    // (the wrapper step is a Versal step, its context is not).
    void wrapperAndRunShareTheInstanceName_data()
    {
        QTest::addColumn<QString>("part");
        QTest::newRow("Versal part") << "xcvm1802";
        QTest::newRow("UltraScale+ part") << "xcku5p-ffvb676-2-e";
    }
    void wrapperAndRunShareTheInstanceName()
    {
        QFETCH(QString, part);
        ScriptedPage f(0);
        QCOMPARE(f.Ok("set_property", "link_configuration.part", part), QStringLiteral("Selected part \"%1\".").arg(part));
        const QString name = QStringLiteral("my \"dbg\" ip");
        QCOMPARE(f.Ok("set_property", "generate_wrapper.instance_name", name),
                 QStringLiteral("Set Zarnith IP instance name to \"my \"dbg\" ip\"."));
        QCOMPARE(f.Ok("get_property", "run_insertion.instance_name"), name);
        QCOMPARE(f.project.CoreInsertion()->RunInsertion()->IpInstanceName(), name);
        QCOMPARE(f.Ok("set_property", "generate_wrapper.output_folder", QString()),
                 QStringLiteral("Set output folder to \"\"."));
        QCOMPARE(f.Ok("get_property", "run_insertion.output_folder"), QString());
    }

    void runStateWithoutARun()
    {
        ScriptedPage f;
        QCOMPARE(f.Refused("execute", "run_insertion.stop"), QStringLiteral("Not running!"));
        QCOMPARE(f.Ok("get_property", "run_insertion.status"), QStringLiteral("Idle"));
        QCOMPARE(f.Ok("get_property", "run_insertion.running"), QStringLiteral("false"));
        // The RTL flow has no implementation row.
        QCOMPARE(f.Ok("set_property", "run_insertion.implement_design", "true"),
                 QStringLiteral("An design implementation can't be selected in RTL mode."));
    }

    // --- link_configuration ---

    void partFamilyAndConnector()
    {
        ScriptedPage f;
        QCOMPARE(f.Ok("set_property", "link_configuration.part", "XCKU5P"), QStringLiteral("Selected part \"XCKU5P\"."));
        QCOMPARE(f.Ok("get_property", "link_configuration.part"), QStringLiteral("xcku5p-ffvb676-2-e"));
        QCOMPARE(f.Ok("get_property", "link_configuration.family"), QStringLiteral("Kintex UltraScale+"));
        QCOMPARE(f.Refused("set_property", "link_configuration.part", "xcq"), QStringLiteral("\"xcq\" is not a valid part!"));
        QCOMPARE(f.Refused("set_property", "link_configuration.family", "Nope"),
                 QStringLiteral("\"Nope\" is not a valid family!"));
        QCOMPARE(f.Refused("set_property", "link_configuration.up_transceiver_bank", "999"),
                 QStringLiteral("Selected upstream transceiver bank 999 is invalid!"));

        // Only the exact text SFP means SFP.
        QCOMPARE(f.Ok("set_property", "link_configuration.connector_type", "sfp"),
                 QStringLiteral("Selected HDMI connector."));
        QCOMPARE(f.Ok("get_property", "link_configuration.connector_type"), QStringLiteral("HDMI"));
        QCOMPARE(f.Ok("set_property", "link_configuration.connector_type", "SFP"),
                 QStringLiteral("Selected SFP connector."));
        QCOMPARE(f.Ok("get_property", "link_configuration.connector_type"), QStringLiteral("SFP"));
        QCOMPARE(f.project.CoreInsertion()->LinkSettings()->Connector().Type(), 1);
    }

    void lanesReadOppositeWays()
    {
        ScriptedPage f;
        QVERIFY(f.page.LinkCfgPage()->SetPart(QStringLiteral("xcku5p-ffvb676-2-e")));
        QCOMPARE(f.Ok("set_property", "link_configuration.up_transceiver_lanes", "0011"),
                 QStringLiteral("Selected upstream lanes 0011."));
        QCOMPARE(f.Ok("get_property", "link_configuration.up_transceiver_lanes"), QStringLiteral("1100"));
        const std::array<bool, 4> up = f.project.CoreInsertion()->LinkSettings()->Upstream().MgtEnables();
        QCOMPARE(up, (std::array<bool, 4>{true, true, false, false}));

        // Downstream lane 1 on upstream lane 1, then upstream lane 1 goes:
        // the downstream lane goes with it, and the reply says so.
        QCOMPARE(f.Ok("set_property", "link_configuration.down_transceiver_lane", "0010"),
                 QStringLiteral("Selected downstream lane 0010."));
        QCOMPARE(f.Ok("get_property", "link_configuration.down_transceiver_lane"), QStringLiteral("0010"));
        QCOMPARE(f.Ok("set_property", "link_configuration.up_transceiver_lanes", "01"),
                 QStringLiteral("Selected upstream lanes 01.\n"
                                "Downstream lane 1 was disabled because no upstream lane is matching.\n"
                                "Please select a downstream lane matching one of the upstream lanes."));
        QCOMPARE(f.Ok("get_property", "link_configuration.down_transceiver_lane"), QStringLiteral("0000"));

        // A lane without its upstream lane is refused and cleared again.
        QCOMPARE(f.Ok("set_property", "link_configuration.up_transceiver_lanes", "0011"),
                 QStringLiteral("Selected upstream lanes 0011."));
        QCOMPARE(f.Refused("set_property", "link_configuration.down_transceiver_lane", "0100"),
                 QStringLiteral("Please select a downstream lane matching one of the upstream lanes."));
        QCOMPARE(f.Ok("get_property", "link_configuration.down_transceiver_lane"), QStringLiteral("0000"));
        QCOMPARE(f.Refused("set_property", "link_configuration.down_transceiver_lane", "00"),
                 QStringLiteral("Selected downstream lane 00 is invalid!"));
    }

    void i2cPairsAndEqualization_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        const QString missing = QStringLiteral("Missing parameters.\nCommand %1 requires two paramaters, SCL and SDA "
                                               "respectively.");
        QTest::newRow("both pins") << "down_i2c_pins" << "A10 A11" << 0
                                   << "Set I2C pin configuration to: SCL = A10, SDA = A11";
        QTest::newRow("one word") << "down_i2c_pins" << "A10" << -1 << missing.arg("down_i2c_pins");
        QTest::newRow("two blanks make three words")
            << "down_i2c_pins" << "A10  A11" << -1 << missing.arg("down_i2c_pins");
        QTest::newRow("unknown pin") << "down_i2c_pins" << "A10 Z99" << -1
                                     << "Failed to set I2C pin configuration to: SCL = A10, SDA = Z99!";
        QTest::newRow("standard one word") << "down_i2c_io_standard" << "LVCMOS18" << -1
                                           << missing.arg("down_i2c_io_standard");
        QTest::newRow("unknown standard") << "down_i2c_io_standard" << "NONE NONE" << -1
                                          << "Failed to set I2C standard configuration to: SCL = NONE, SDA = NONE!";
        QTest::newRow("equalization") << "down_equalization" << "DFE" << 0 << "Selected DFE equalization.";
        QTest::newRow("equalization is case-sensitive") << "down_equalization" << "dfe" << -1
                                                        << "Equalization type dfe is invalid!";
        QTest::newRow("clock input 1") << "clock_input" << "10" << 0 << "Selected clock lane 10.";
        QTest::newRow("no 1 changes nothing") << "clock_input" << "00" << 0 << "Selected clock lane 00.";
        QTest::newRow("ends before a 1") << "clock_input" << "0" << -1 << "Selected clock lane 0 is invalid!";
        QTest::newRow("empty clock input") << "clock_input" << "" << -1 << "Selected clock lane  is invalid!";
    }
    void i2cPairsAndEqualization()
    {
        QFETCH(QString, property);
        QFETCH(QString, value);
        QFETCH(int, code);
        QFETCH(QString, text);
        ScriptedPage f;
        QVERIFY(f.page.LinkCfgPage()->SetPart(QStringLiteral("xcku5p-ffvb676-2-e")));
        const ScriptCmdReply reply = f.Send("set_property", "link_configuration." + property, value);
        QCOMPARE(reply.code(), code);
        QCOMPARE(code == 0 ? reply.result() : reply.message(), text);
    }

    void readBackAfterSets()
    {
        ScriptedPage f;
        QVERIFY(f.page.LinkCfgPage()->SetPart(QStringLiteral("xcku5p-ffvb676-2-e")));
        f.Ok("set_property", "link_configuration.down_i2c_pins", "B2 C3");
        QCOMPARE(f.Ok("get_property", "link_configuration.down_i2c_pins"), QStringLiteral("B2 C3"));
        f.Ok("set_property", "link_configuration.down_equalization", "LPM");
        QCOMPARE(f.Ok("get_property", "link_configuration.down_equalization"), QStringLiteral("LPM"));
        f.Ok("set_property", "link_configuration.clock_input", "10");
        QCOMPARE(f.Ok("get_property", "link_configuration.clock_input"), QStringLiteral("10"));
    }

    void clockAndRates()
    {
        ScriptedPage f;
        QVERIFY(f.page.LinkCfgPage()->SetPart(QStringLiteral("xcku5p-ffvb676-2-e")));
        QCOMPARE(f.Ok("set_property", "link_configuration.clock_frequency", "156250000"),
                 QStringLiteral("Selected frequency: 1.5625e+08 Hz."));
        QCOMPARE(f.Ok("get_property", "link_configuration.clock_frequency"), QStringLiteral("156250000"));
        QCOMPARE(f.Refused("set_property", "link_configuration.clock_frequency", "200000000"),
                 QStringLiteral("Selected clock frequency of 2e+08 Hz is invalid!"));
        QCOMPARE(f.Refused("set_property", "link_configuration.clock_frequency", "fast"),
                 QStringLiteral("Selected clock frequency of 0 Hz is invalid!"));
        QCOMPARE(f.Ok("set_property", "link_configuration.up_line_rate", "6250000000"),
                 QStringLiteral("Selected line rate: 6250000000 bits/s."));
        QCOMPARE(f.Refused("set_property", "link_configuration.up_line_rate", "6250000001"),
                 QStringLiteral("Selected line rate of 6250000001 bits/s is invalid!"));
        f.Ok("set_property", "link_configuration.up_transceiver_lanes", "0011");
        QCOMPARE(f.Ok("get_property", "link_configuration.up_line_rate"), QStringLiteral("6250000000"));
        QCOMPARE(f.Ok("get_property", "link_configuration.up_link_rate"), QStringLiteral("12500000000"));
        QVERIFY(!f.Ok("get_property", "link_configuration.clock_pll_type").isEmpty());
    }

    // --- capture_configuration ---

    void captureUnitValues_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("fifo depth") << "fifo_depth" << "4096" << 0 << "Set fifo depth to 4096." << "4096";
        QTest::newRow("fifo depth not offered") << "fifo_depth" << "3000" << -1 << "Fifo depth 3000 is invalid!"
                                                << "";
        QTest::newRow("fifo depth no number") << "fifo_depth" << "deep" << -1 << "Parameter deep is invalid!" << "";
        QTest::newRow("counter width 0 is disabled") << "event_counter_width" << "0" << 0
                                                     << "Set event counter width to 0." << "0";
        QTest::newRow("counter width 33") << "event_counter_width" << "33" << -1
                                          << "Event counter width 33 is invalid!" << "";
        QTest::newRow("counter width no number") << "event_counter_width" << "x" << -1 << "Parameter x is invalid!"
                                                 << "";
        QTest::newRow("pipes disabled") << "nr_of_pipes" << "disabled" << 0 << "Set number of pipes to disabled."
                                        << "disabled";
        QTest::newRow("pipes 8") << "nr_of_pipes" << "8" << 0 << "Set number of pipes to 8." << "8";
        QTest::newRow("pipes 9") << "nr_of_pipes" << "9" << -1 << "Number of pipes 9 is invalid!" << "";
        QTest::newRow("flags are case-sensitive") << "data_input_resync" << "TRUE" << -1
                                                  << "Parameter TRUE is invalid!" << "";
        QTest::newRow("storage qualification") << "storage_qualification" << "true" << 0
                                               << "Set storage qualification to true." << "true";
        QTest::newRow("link bandwidth") << "link_bandwith_optimization" << "true" << 0
                                        << "Set link bandwith optimization to true." << "true";
        QTest::newRow("data groups 17") << "nr_of_data_groups" << "17" << -1
                                        << "17 is an invalid number of data groups!" << "";
        QTest::newRow("data groups 3") << "nr_of_data_groups" << "3" << 0 << "Set number of data groups to 3."
                                       << "3";
        QTest::newRow("data probes 0") << "nr_of_data_probes" << "0" << -1
                                       << "0 is an invalid number of data probes!" << "";
        QTest::newRow("trigger probes on the standard IP")
            << "nr_of_trigger_probes" << "4" << -1
            << "'set_nr_of_tigger_probes' is only usable with the extended width IP." << "";
        QTest::newRow("sampling clock") << "sampling_clock" << "clk_a" << 0 << "Set sampling clock to clk_a."
                                        << "clk_a";
        QTest::newRow("sampling frequency") << "sampling_clock_frequency" << "125000000" << 0
                                            << "Selected sampling frequency: 125000000 Hz." << "125000000";
        QTest::newRow("sampling frequency no number")
            << "sampling_clock_frequency" << "fast" << -1 << "Selected sampling clock frequency of 0 Hz is invalid!"
            << "";
    }
    void captureUnitValues()
    {
        QFETCH(QString, property);
        QFETCH(QString, value);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QString, readBack);
        ScriptedPage f;
        const QString path = "capture_configuration.capture_unit." + property;
        const ScriptCmdReply reply = f.Send("set_property", path, value);
        QCOMPARE(reply.code(), code);
        QCOMPARE(code == 0 ? reply.result() : reply.message(), text);
        if (!readBack.isEmpty())
            QCOMPARE(f.Ok("get_property", path), readBack);
    }

    void ipTypeDecidesTheCounts()
    {
        ScriptedPage f;
        QCOMPARE(f.Ok("get_property", "capture_configuration.ip_type"), QStringLiteral("standard_ip"));
        QCOMPARE(f.Refused("set_property", "capture_configuration.ip_type", "wide"),
                 QStringLiteral("IP type \"wide\" is not valid.\nPlease select \"standard_ip\" or \"extended_width_ip\"."));
        QCOMPARE(f.Ok("set_property", "capture_configuration.ip_type", "extended_width_ip"),
                 QStringLiteral("Selected extended_width_ip."));
        QCOMPARE(f.project.CoreInsertion()->IpType(), 1u);
        QCOMPARE(f.Refused("get_property", "capture_configuration.capture_unit.nr_of_data_only_probes"),
                 QStringLiteral("'get_nr_of_data_only_probes' is only usable with the standard width IP."));
        QCOMPARE(f.Refused("set_property", "capture_configuration.capture_unit.nr_of_data_only_probes", "oops"),
                 QStringLiteral("'set_nr_of_data_only_probes' is only usable with the standard width IP."));
        QVERIFY(f.Ok("get_property", "capture_configuration.capture_unit.nr_of_pipes") != QLatin1String("disabled"));
        QCOMPARE(f.Refused("set_property", "capture_configuration.capture_unit.nr_of_pipes", "disabled"),
                 QStringLiteral("Number of pipes disabled is invalid!"));
        QCOMPARE(f.Ok("set_property", "capture_configuration.capture_unit.nr_of_pipes", "8"),
                 QStringLiteral("Set number of pipes to 8."));
        // A unit of this type holds one group, which the group entries find.
        f.Ok("execute", "capture_configuration.capture_unit.select", f.Units()->CaptureUnitAt(0)->DisplayName());
        const QString group = f.Units()->CaptureUnitAt(0)->DataGroupAt(0)->DisplayName();
        QCOMPARE(f.Ok("get_property", "capture_configuration.data_group.all_names"), "\"" + group + "\"");
        QCOMPARE(f.Ok("execute", "capture_configuration.data_group.select", group),
                 QStringLiteral("Selected data group %1.").arg(group));
        QCOMPARE(f.Ok("get_property", "capture_configuration.data_group.name"), group);
        QCOMPARE(f.Refused("execute", "capture_configuration.data_group.add", "more"),
                 QStringLiteral("Failed to add data group more."));
        QCOMPARE(f.Units()->CaptureUnitAt(0)->NrOfDataGroups(), 1);
    }

    void crossTriggeringSettings()
    {
        ScriptedPage f;
        f.project.CoreInsertion()->LinkSettings()->Fpga().SetFamily(QStringLiteral("Virtex UltraScale+"));
        f.page.CaptureUnitsPage()->DeviceChanged();
        const QString base = QStringLiteral("capture_configuration.capture_units.");
        QCOMPARE(f.Ok("set_property", base + "cross_triggering", "true"), QStringLiteral("Set cross-triggering to true."));
        QCOMPARE(f.Ok("get_property", base + "cross_triggering"), QStringLiteral("true"));
        QVERIFY(f.Units()->CrossTriggeringEnabled());
        QCOMPARE(f.Ok("set_property", base + "cross_triggering_gated_clock_support", "true"),
                 QStringLiteral("Set cross-triggering gated clock support to true."));
        QCOMPARE(f.Ok("get_property", base + "cross_triggering_gated_clock_support"), QStringLiteral("true"));
        QCOMPARE(f.Refused("set_property", base + "cross_triggering_topology", "ring"),
                 QStringLiteral("Parameter ring is invalid!\nPlease select \"single_ip\" or \"multiple_ips\"."));
        QCOMPARE(f.Ok("set_property", base + "cross_triggering_topology", "multiple_ips"),
                 QStringLiteral("Set cross-triggering topology to multiple_ips."));
        QCOMPARE(f.Ok("get_property", base + "cross_triggering_topology"), QStringLiteral("multiple_ips"));
        QCOMPARE(f.Ok("set_property", base + "cross_triggering_counter", "156.25"),
                 QStringLiteral("Set cross-triggering counter frequency to 156.25MHz."));
        QCOMPARE(f.Ok("get_property", base + "cross_triggering_counter"), QStringLiteral("156.25"));
        QCOMPARE(f.Refused("set_property", base + "cross_triggering_counter", "fast"),
                 QStringLiteral("Parameter fast is invalid!"));
        QCOMPARE(f.Refused("set_property", base + "cross_triggering", "1"), QStringLiteral("Parameter 1 is invalid!"));
    }

    // What the project cannot hold is refused with the reason the page
    // applies when it loads it, and the records keep what they held; what
    // it can hold is taken.
    void crossTriggeringTheProjectCannotHold()
    {
        ScriptedPage f(0);
        f.project.CoreInsertion()->LinkSettings()->Fpga().SetFamily(QStringLiteral("Artix-7"));
        f.page.CaptureUnitsPage()->DeviceChanged();
        const QString base = QStringLiteral("capture_configuration.capture_units.");
        QCOMPARE(f.Refused("set_property", base + "cross_triggering", "true"),
                 QStringLiteral("Cross-triggering is not available for the Artix-7 family: it needs an UltraScale, "
                                "UltraScale+ or Versal device."));
        QCOMPARE(f.Ok("get_property", base + "cross_triggering"), QStringLiteral("false"));
        QVERIFY(!f.Units()->CrossTriggeringEnabled());
        QCOMPARE(f.Refused("set_property", base + "cross_triggering_topology", "multiple_ips"),
                 QStringLiteral("The netlist flow has the single_ip cross-triggering topology only."));
        QCOMPARE(f.Ok("get_property", base + "cross_triggering_topology"), QStringLiteral("single_ip"));
        QCOMPARE(f.Units()->IpTopology(), 0);
        QCOMPARE(f.Ok("set_property", base + "cross_triggering", "false"), QStringLiteral("Set cross-triggering to false."));
        QCOMPARE(f.Ok("set_property", base + "cross_triggering_topology", "single_ip"),
                 QStringLiteral("Set cross-triggering topology to single_ip."));
    }

    void captureUnitsByName()
    {
        ScriptedPage f;
        BoxTexts boxes;
        const QString unit = QStringLiteral("capture_configuration.capture_unit.");
        // Quotes go from the stored name; the reply repeats them.
        QCOMPARE(f.Ok("execute", unit + "add", "\"fast one\""), QStringLiteral("Added capture unit \"fast one\"."));
        QCOMPARE(f.Units()->CaptureUnitAt(1)->DisplayName(), QStringLiteral("fast one"));
        QCOMPARE(f.Ok("get_property", unit + "name"), QStringLiteral("fast one"));
        QCOMPARE(f.Ok("set_property", unit + "name", "fast"), QStringLiteral("Set capture unit name to fast."));
        const QString first = f.Units()->CaptureUnitAt(0)->DisplayName();
        QCOMPARE(f.Ok("get_property", unit + "all_names"), QStringLiteral("\"%1\" \"fast\"").arg(first));
        QCOMPARE(f.Refused("execute", unit + "select", "slow"), QStringLiteral("Failed to select capture unit slow."));
        QCOMPARE(f.Ok("execute", unit + "remove", "fast"), QStringLiteral("Removed capture unit fast."));
        QCOMPARE(f.Refused("execute", unit + "remove", first), QStringLiteral("Failed to remove capture unit %1.").arg(first));
        QCOMPARE(f.Units()->Count(), 1);

        // A data group current: the unit entries refuse the name.
        f.Ok("execute", "capture_configuration.data_group.select", f.Units()->CaptureUnitAt(0)->DataGroupAt(0)->DisplayName());
        QCOMPARE(f.Refused("get_property", unit + "name"), QStringLiteral("No capture unit selected!"));

        // Sixteen units are the tree's limit: the seventeenth add warns and
        // is refused.
        for (int i = 2; i <= 16; ++i)
            QCOMPARE(f.Send("execute", unit + "add", QStringLiteral("cu%1").arg(i)).code(), 0);
        QCOMPARE(f.Units()->Count(), 16);
        boxes.texts.clear();
        QCOMPARE(f.Refused("execute", unit + "add", "cu17"), QStringLiteral("Failed to add capture unit cu17."));
        QCOMPARE(f.Units()->Count(), 16);
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(boxes.texts.first().contains(QStringLiteral("The maximum number of capture units has been reached.")));
    }

    void dataGroupsAndProbes()
    {
        ScriptedPage f(0);
        const QString group = QStringLiteral("capture_configuration.data_group.");
        f.Ok("execute", "capture_configuration.capture_unit.select", f.Units()->CaptureUnitAt(0)->DisplayName());
        QCOMPARE(f.Refused("get_property", group + "name"), QStringLiteral("No data group selected!"));
        QCOMPARE(f.Refused("execute", group + "add", QString()), QStringLiteral("Please specify a probe name."));
        QCOMPARE(f.Ok("execute", group + "add", "\"g 2\""), QStringLiteral("Added data group \"g 2\"."));
        CfgDBCaptureUnit* unit = f.Units()->CaptureUnitAt(0);
        QCOMPARE(unit->NrOfDataGroups(), 2);
        QCOMPARE(f.Ok("get_property", group + "name"), QStringLiteral("g 2"));
        QCOMPARE(f.Ok("get_property", group + "all_names"),
                 QStringLiteral("\"%1\" \"g 2\"").arg(unit->DataGroupAt(0)->DisplayName()));

        // Probes of the shown group, names used as given.
        const QString probes = group + QStringLiteral("probes.");
        QCOMPARE(f.Ok("get_property", probes + "all_names"), QStringLiteral("No probes defined."));
        QCOMPARE(f.Ok("execute", probes + "add", "d[3..0]"), QStringLiteral("Added probe d[3..0]."));
        QCOMPARE(f.Ok("execute", probes + "add", "e"), QStringLiteral("Added probe e."));
        QCOMPARE(f.Ok("get_property", probes + "all_names"), QStringLiteral("\"d[3..0]\" \"e\""));
        QCOMPARE(f.Ok("get_property", probes + "name"), QString());
        QCOMPARE(f.Ok("get_property", probes + "trigger"), QStringLiteral("false"));
        QCOMPARE(f.Ok("execute", probes + "select", "e"), QStringLiteral("Selected probe e."));
        QCOMPARE(f.Ok("get_property", probes + "name"), QStringLiteral("e"));
        QCOMPARE(f.Refused("set_property", probes + "trigger", "yes"), QStringLiteral("Parameter yes is invalid!"));
        QCOMPARE(f.Ok("set_property", probes + "trigger", "true"), QStringLiteral("Set trigger to true."));
        QCOMPARE(f.Ok("get_property", probes + "trigger"), QStringLiteral("true"));
        QCOMPARE(unit->DataGroupAt(1)->NrOfSignals(), 2);
        QVERIFY(unit->DataGroupAt(1)->Signals().at(1)->Trigger());
        QCOMPARE(f.Refused("execute", probes + "select", "f"), QStringLiteral("Failed to select probe f!"));
        QCOMPARE(f.Refused("execute", probes + "remove", "f"), QStringLiteral("Failed to remove probe f!"));
        QCOMPARE(f.Ok("execute", probes + "remove", "d[3..0]"), QStringLiteral("Removed probe d[3..0]."));
        QCOMPARE(f.Ok("get_property", probes + "all_names"), QStringLiteral("\"e\""));

        QCOMPARE(f.Refused("execute", group + "select", "none"), QStringLiteral("Failed to select data group none."));
        QCOMPARE(f.Ok("execute", group + "remove", "g 2"), QStringLiteral("Removed data group g 2."));
        const QString last = unit->DataGroupAt(0)->DisplayName();
        QCOMPARE(f.Refused("execute", group + "remove", last), QStringLiteral("Failed to remove data group %1.").arg(last));
        QCOMPARE(unit->NrOfDataGroups(), 1);
    }

    // Without a design in Vivado the queries answer with texts, code 0.
    void netlistQueriesWithoutADesign()
    {
        ScriptedPage f(0);
        QCOMPARE(f.Ok("execute", "capture_configuration.data_group.cells.get_top"),
                 QStringLiteral("Unable to find top cell."));
        QCOMPARE(f.Ok("execute", "capture_configuration.data_group.cells.get_cells", "top/u1"),
                 QStringLiteral("Unable to find cells for path top/u1."));
        QCOMPARE(f.Refused("execute", "capture_configuration.data_group.cells.get_nets", "-nocase -regexp a.*"),
                 QStringLiteral("Option '-nocase' can only be used in combination with option '-regexp'\n"));
    }

    void getNetsOptions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("clocks");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<int>("matchType");
        QTest::addColumn<QString>("namePattern");
        QTest::addColumn<QString>("filterPattern");
        QTest::addColumn<QString>("errors");
        QTest::newRow("nothing searches the top") << "" << false << "" << 0 << "" << "" << "";
        QTest::newRow("clock nets below a cell") << "-clock -cell u1/u2 clk*" << true << "u1/u2" << 0 << "clk*" << ""
                                                 << "";
        QTest::newRow("later pattern wins") << "a* b*" << false << "" << 0 << "b*" << "" << "";
        QTest::newRow("wildcard filter") << "-filter d*" << false << "" << 0 << "" << "d*" << "";
        QTest::newRow("nocase after regexp") << "-regexp d.* -nocase" << false << "" << 2 << "" << "d.*" << "";
        QTest::newRow("nocase before regexp")
            << "-nocase -regexp d.*" << false << "" << 1 << "" << "d.*"
            << "Option '-nocase' can only be used in combination with option '-regexp'\n";
        QTest::newRow("nocase after a wildcard filter")
            << "-regexp a -filter b -nocase" << false << "" << 0 << "" << "b"
            << "Option '-nocase' can only be used in combination with option '-regexp'\n";
        QTest::newRow("value that is an option") << "-cell -mark_debug" << false << "" << 0 << "" << ""
                                                 << "Missing value for option '-cell'\n";
        QTest::newRow("both values missing") << "-filter -cell" << false << "" << 0 << "" << ""
                                             << "Missing value for option '-filter'\n"
                                                "Missing value for option '-cell'\n";
        QTest::newRow("regexp value missing") << "-regexp" << false << "" << 1 << "" << ""
                                              << "Missing value for option '-filter'\n";
        QTest::newRow("one quoted word") << "\"-cell u1 n*\"" << false << "u1" << 0 << "n*" << "" << "";
    }
    void getNetsOptions()
    {
        QFETCH(QString, text);
        const GetNetsOptions options = ParseGetNetsOptions(text);
        QTEST(options.clocks, "clocks");
        QTEST(options.cell, "cell");
        QTEST(options.matchType, "matchType");
        QTEST(options.namePattern, "namePattern");
        QTEST(options.filterPattern, "filterPattern");
        QTEST(options.errors, "errors");
    }

    void flagsOfGetNets()
    {
        const GetNetsOptions options = ParseGetNetsOptions(QStringLiteral("-mark_debug -regs_only -hierarchical x"));
        QVERIFY(options.markDebugOnly);
        QVERIFY(options.registersOnly);
        QVERIFY(options.hierarchical);
        QVERIFY(!options.filterGiven);
        QVERIFY(ParseGetNetsOptions(QStringLiteral("-filter a")).filterGiven);
    }
};

ZAR_TEST(CoreInsertionScriptTest)
#include "tst_coreinsertionscript.moc"
