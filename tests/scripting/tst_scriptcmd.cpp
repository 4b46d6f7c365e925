#include "ZarTest.h"

#include "ScriptRun.h"

#include "common/ScriptCmd.h"
#include "scripting/chMain.h"
#include "scripting/chProject.h"

#include "common/AppState.h"
#include "common/ZarMsgBox.h"
#include "unitclient/DruneIntf.h"

#include <QSignalSpy>

namespace {

// A context that answers one property with its own name, to see paths the
// root hands on.
class EchoContext : public ScriptCmdHandler
{
public:
    explicit EchoContext(const QString& name) : name(name) {}
    void Handle(ScriptCmd& cmd, ScriptCmdReply& reply) override
    {
        if (cmd.CurrentContext() != name)
            return;
        reply.setResult(cmd.FullPath());
        cmd.setHandled(true);
    }
    QString name;
};

using ScriptTest::Run;

}  // namespace

class ScriptContextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showDialogs_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("true") << QStringLiteral("true") << true;
        QTest::newRow("capital") << QStringLiteral("True") << false;
        QTest::newRow("upper") << QStringLiteral("TRUE") << false;
        QTest::newRow("false") << QStringLiteral("false") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("padded") << QStringLiteral("true ") << false;
    }

    void showDialogs()
    {
        QFETCH(QString, value);
        QFETCH(bool, enabled);
        chMain root(nullptr, nullptr);
        // Start from the opposite state, so every row changes something.
        ZarMsgBox::setGuiEnabled(!enabled);
        const ScriptCmdReply set = Run(root, QStringLiteral("set_property"), QStringLiteral("show_dialogs"), value);
        QCOMPARE(set.code(), 0);
        QCOMPARE(set.result(), enabled ? QStringLiteral("true") : QStringLiteral("false"));
        QCOMPARE(ZarMsgBox::guiEnabled(), enabled);
        const ScriptCmdReply get = Run(root, QStringLiteral("get_property"), QStringLiteral("show_dialogs"));
        QCOMPARE(get.result(), enabled ? QStringLiteral("true") : QStringLiteral("false"));
        const ScriptCmdReply wrongVerb = Run(root, QStringLiteral("execute"), QStringLiteral("show_dialogs"));
        QCOMPARE(wrongVerb.code(), -1);
        QCOMPARE(wrongVerb.message(),
                 QStringLiteral("Command 'execute' is not supported for context 'show_dialogs'."));
        ZarMsgBox::setGuiEnabled(true);
    }

    void storedContextPrefixesRelativePaths()
    {
        chMain root(nullptr, nullptr);
        EchoContext project(QStringLiteral("project"));
        EchoContext core(QStringLiteral("core_insertion"));
        root.AddContext(&project);
        root.AddContext(nullptr);
        root.AddContext(&core);
        QCOMPARE(root.Contexts().size(), 2);

        QCOMPARE(Run(root, QStringLiteral("set_property"), QStringLiteral("context"),
                     QStringLiteral("core_insertion.link_configuration"))
                     .result(),
                 QStringLiteral("core_insertion.link_configuration"));
        QCOMPARE(Run(root, QStringLiteral("set_property"), QStringLiteral("clock_frequency"), QStringLiteral("1"))
                     .result(),
                 QStringLiteral("core_insertion.link_configuration.clock_frequency"));
        // Paths that start with project stay absolute.
        QCOMPARE(Run(root, QStringLiteral("execute"), QStringLiteral("project.save")).result(),
                 QStringLiteral("project.save"));

        // close under a stored context is not the program's close.
        QSignalSpy closes(&root, &chMain::CloseApp);
        const ScriptCmdReply prefixed = Run(root, QStringLiteral("execute"), QStringLiteral("close"));
        QCOMPARE(prefixed.result(), QStringLiteral("core_insertion.link_configuration.close"));
        QCOMPARE(closes.count(), 0);

        Run(root, QStringLiteral("set_property"), QStringLiteral("context"), QString());
        const ScriptCmdReply close = Run(root, QStringLiteral("execute"), QStringLiteral("close"));
        QCOMPARE(close.result(), QStringLiteral("Closing..."));
        QCOMPARE(closes.count(), 1);
    }

    void unknownPathsEndAtTheRoot()
    {
        chMain root(nullptr, nullptr);
        chProject project(nullptr);
        root.AddContext(&project);
        const ScriptCmdReply unknown = Run(root, QStringLiteral("execute"), QStringLiteral("nowhere.at_all"));
        QCOMPARE(unknown.code(), -1);
        QCOMPARE(unknown.message(), QStringLiteral("Unknown context \"nowhere.at_all\""));
        // show_gui answers only set_property.
        const ScriptCmdReply showGui = Run(root, QStringLiteral("get_property"), QStringLiteral("show_gui"));
        QCOMPARE(showGui.message(), QStringLiteral("Unknown context \"show_gui\""));
        const ScriptCmdReply projectOpen = Run(root, QStringLiteral("get_property"), QStringLiteral("project.open"));
        QCOMPARE(projectOpen.code(), -1);
        QCOMPARE(projectOpen.message(),
                 QStringLiteral("Command 'get_property' is not supported for context 'project.open'."));
    }

    void ipLinkUpAndShowGui()
    {
        QWidget window;
        chMain root(&window, nullptr);
        AppState::Instance()->setValue(QStringLiteral("IP/Connected"), true);
        QCOMPARE(Run(root, QStringLiteral("execute"), QStringLiteral("ip_link_up")).result(), QStringLiteral("true"));
        AppState::Instance()->setValue(QStringLiteral("IP/Connected"), false);
        QCOMPARE(Run(root, QStringLiteral("execute"), QStringLiteral("ip_link_up")).result(), QStringLiteral("false"));

        QCOMPARE(Run(root, QStringLiteral("set_property"), QStringLiteral("show_gui"), QStringLiteral("true")).result(),
                 QStringLiteral("Enabled the GUI."));
        QVERIFY(window.isVisible());
        QCOMPARE(Run(root, QStringLiteral("set_property"), QStringLiteral("show_gui"), QStringLiteral("yes")).result(),
                 QStringLiteral("Disabled the GUI."));
        QVERIFY(!window.isVisible());
        QCOMPARE(Run(root, QStringLiteral("set_property"), QStringLiteral("show_gui"), QStringLiteral("a b")).code(),
                 -1);
    }

    // The register commands refuse wrong counts and arguments that are not
    // hexadecimal numbers before they ask the unit anything; with no unit
    // connected, a well-formed command fails naming the address as typed.
    void registerCommandsWithoutAUnit_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("message");
        auto row = [](const char* name, const char* path, const char* args, const char* message) {
            QTest::newRow(name) << QString::fromLatin1(path) << QString::fromLatin1(args)
                                << QString::fromLatin1(message);
        };
        const char* rdUsage = "This command takes exactly 1 argument : the register address.";
        const char* wrUsage = "This command take 2 to 3 arguments: register address, value and optionally mask.";
        const char* probeUsage =
            "This command take 6 to 7 arguments: bank, index, type, mode, address, data and optionally mask.";
        const char* ipUsage =
            "This command take 5 to 6 arguments: linkIndex, type, mode, address, data and optionally mask.";
        row("rd without argument", "mmr_rd", "", rdUsage);
        row("rd with two", "mmr_rd", "10 20", rdUsage);
        row("rd trailing space counts", "mmr_rd", "10 ", rdUsage);
        row("wr with one", "mmr_wr", "10", wrUsage);
        row("wr with four", "mmr_wr", "10 ff f0 1", wrUsage);
        row("probe with five", "mmr_access_probe", "0 0 0 0 10", probeUsage);
        row("probe with eight", "mmr_access_probe", "0 0 0 0 10 ff f0 1", probeUsage);
        row("ip with four", "mmr_access_ip", "0 0 0 10", ipUsage);
        row("ip with seven", "mmr_access_ip", "0 2 0 10 ff f0 1", ipUsage);

        row("rd address not hex", "mmr_rd", "1g", "The address argument \"1g\" is not a hexadecimal number.");
        row("rd bare prefix", "mmr_rd", "0x", "The address argument \"0x\" is not a hexadecimal number.");
        row("rd above 32 bits", "mmr_rd", "100000000",
            "The address argument \"100000000\" is not a hexadecimal number.");
        row("rd sign", "mmr_rd", "-1", "The address argument \"-1\" is not a hexadecimal number.");
        row("wr empty value", "mmr_wr", "10  ff", "The value argument \"\" is not a hexadecimal number.");
        row("wr empty mask", "mmr_wr", "10 ff ", "The mask argument \"\" is not a hexadecimal number.");
        row("probe bad bank", "mmr_access_probe", "b0x 0 0 0 10 ff",
            "The bank argument \"b0x\" is not a hexadecimal number.");
        row("ip bad type", "mmr_access_ip", "0 two 0 10 ff", "The type argument \"two\" is not a hexadecimal number.");
        row("ip bad data", "mmr_access_ip", "0 1 0 10 0xfg",
            "The data argument \"0xfg\" is not a hexadecimal number.");

        row("rd no unit", "mmr_rd", "0x10", "Failed to read register at address 0x10");
        row("rd capitals", "mmr_rd", "0XABCDEF01", "Failed to read register at address 0XABCDEF01");
        row("wr no unit", "mmr_wr", "10 ff", "Failed to write register at address 10");
        row("probe read no unit", "mmr_access_probe", "1 2 0 0 20 0", "Failed to write register at address 20");
        row("ip write no unit", "mmr_access_ip", "0 2 0 30 ff f0", "Failed to write register at address 30");
    }

    void registerCommandsWithoutAUnit()
    {
        QFETCH(QString, path);
        QFETCH(QString, args);
        QFETCH(QString, message);
        DruneIntf alone(false, nullptr);
        chMain root(nullptr, &alone);
        const ScriptCmdReply reply = Run(root, QStringLiteral("execute"), path, args);
        QCOMPARE(reply.code(), -1);
        QCOMPARE(reply.message(), message);
        QCOMPARE(reply.result(), QString());

        const ScriptCmdReply wrongVerb = Run(root, QStringLiteral("get_property"), path, args);
        QCOMPARE(wrongVerb.message(),
                 QStringLiteral("Command 'get_property' is not supported for context '%1'.").arg(path));
    }

    // The root without a unit interface (it was deleted, or never given)
    // answers register commands as failures.
    void registerCommandsAfterTheUnitInterfaceWent()
    {
        auto* intf = new DruneIntf(false, nullptr);
        chMain root(nullptr, intf);
        delete intf;
        QVERIFY(!root.Unit());
        QCOMPARE(Run(root, QStringLiteral("execute"), QStringLiteral("mmr_rd"), QStringLiteral("10")).message(),
                 QStringLiteral("Failed to read register at address 10"));
    }

    // close answers first; the window closes once the command has returned
    // and events run.
    void closeRunsAfterTheCommandReturned()
    {
        QWidget window;
        window.show();
        chMain root(&window, nullptr);
        connect(&root, &chMain::CloseApp, &window, &QWidget::close, Qt::QueuedConnection);
        Run(root, QStringLiteral("set_property"), QStringLiteral("context"), QStringLiteral("project"));
        Run(root, QStringLiteral("set_property"), QStringLiteral("context"), QString());
        QCOMPARE(Run(root, QStringLiteral("get_property"), QStringLiteral("context")).result(), QString());
        const ScriptCmdReply close = Run(root, QStringLiteral("execute"), QStringLiteral("close"));
        QCOMPARE(close.code(), 0);
        QCOMPARE(close.result(), QStringLiteral("Closing..."));
        QVERIFY(window.isVisible());
        QVERIFY(ZarTest::WaitFor([&] { return !window.isVisible(); }));
    }

    // One root per process: a later window gets the same root, acting on
    // that window once the first one is gone (and not before).
    void oneRootServesTheWindowThatExists()
    {
        auto* first = new QWidget;
        chMain* root = chMain::Instance(first, nullptr);
        Run(*root, QStringLiteral("set_property"), QStringLiteral("context"), QStringLiteral("project"));
        QWidget second;
        QCOMPARE(chMain::Instance(&second, nullptr), root);
        QCOMPARE(root->MainWindow(), first);
        delete first;
        DruneIntf intf(false, nullptr);
        QCOMPARE(chMain::Instance(&second, &intf), root);
        QCOMPARE(root->MainWindow(), &second);
        QCOMPARE(root->Unit(), &intf);
        QCOMPARE(root->StoredContext(), QStringLiteral("project"));
        QCOMPARE(chMain::Instance(), root);
        QCOMPARE(root->MainWindow(), &second);
        Run(*root, QStringLiteral("set_property"), QStringLiteral("context"), QString());
    }

    // With boxes off (show_dialogs false), a box's text comes out of the
    // root, where the Tcl console listens.
    void unshownBoxesReachTheRoot()
    {
        chMain root(nullptr, nullptr);
        QSignalSpy channel(&root, &chMain::MessageChannel);
        Run(root, QStringLiteral("set_property"), QStringLiteral("show_dialogs"), QStringLiteral("false"));
        ZarMsgBox::information(nullptr, QStringLiteral("T"), QStringLiteral("Nothing to do."));
        Run(root, QStringLiteral("set_property"), QStringLiteral("show_dialogs"), QStringLiteral("true"));
        QCOMPARE(channel.count(), 1);
        QCOMPARE(channel.at(0).at(0).toString(), QStringLiteral("Nothing to do."));
    }

    void rootNamesWinOverTheStoredContext()
    {
        chMain root(nullptr, nullptr);
        EchoContext core(QStringLiteral("core_insertion"));
        root.AddContext(&core);
        Run(root, QStringLiteral("set_property"), QStringLiteral("context"), QStringLiteral("core_insertion"));
        AppState::Instance()->setValue(QStringLiteral("IP/Connected"), true);
        QCOMPARE(Run(root, QStringLiteral("execute"), QStringLiteral("ip_link_up")).result(), QStringLiteral("true"));
        AppState::Instance()->setValue(QStringLiteral("IP/Connected"), false);
        // A root name with a verb it leaves unanswered is not prefixed.
        QCOMPARE(Run(root, QStringLiteral("get_property"), QStringLiteral("show_gui")).message(),
                 QStringLiteral("Unknown context \"show_gui\""));
        // A path of two segments is no root name, whatever its first one.
        QCOMPARE(Run(root, QStringLiteral("execute"), QStringLiteral("mmr_rd.x")).result(),
                 QStringLiteral("core_insertion.mmr_rd.x"));
    }
};

ZAR_TEST(ScriptContextTest)
#include "tst_scriptcmd.moc"
