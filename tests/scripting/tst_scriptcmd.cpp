#include "ZarTest.h"

#include "common/ScriptCmd.h"
#include "scripting/chMain.h"
#include "scripting/chProject.h"

#include "common/AppState.h"
#include "common/ZarMsgBox.h"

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

ScriptCmdReply Run(ScriptCmdHandler& root, const QString& verb, const QString& path, const QString& args = QString())
{
    ScriptCmd cmd(verb, path, args);
    ScriptCmdReply reply;
    root.Handle(cmd, reply);
    return reply;
}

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
};

ZAR_TEST(ScriptContextTest)
#include "tst_scriptcmd.moc"
