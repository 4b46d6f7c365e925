#include "chMain.h"
#include "common/AppKeys.h"

#include "common/AppState.h"
#include "common/ZarMsgBox.h"

#include <QCoreApplication>

namespace {

chMain* instance = nullptr;

void DeleteInstance()
{
    delete instance;
    instance = nullptr;
}

QString BoolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

chMain* chMain::Instance(QWidget* mainWindow, DruneIntf* druneIntf)
{
    if (!instance) {
        instance = new chMain(mainWindow, druneIntf);
        qAddPostRoutine(DeleteInstance);
    }
    return instance;
}

chMain::chMain(QWidget* mainWindow, DruneIntf* druneIntf) : mainWindow(mainWindow), druneIntf(druneIntf)
{
    ScriptCmd::RegisterMetaTypes();
}

chMain::~chMain() = default;

void chMain::Handle(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    const QString remaining = cmd.RemainingPath();
    const QString current = cmd.CurrentContext();

    if (remaining == QLatin1String("close") && storedContext.isEmpty()) {
        Close(cmd, reply);
    } else if (remaining == QLatin1String("context")) {
        Context(cmd, reply);
    } else if (remaining == QLatin1String("show_dialogs")) {
        ShowDialogs(cmd, reply);
    } else if (remaining == QLatin1String("ip_link_up")) {
        IpLinkUp(cmd, reply);
    } else if (remaining == QLatin1String("show_gui")) {
        ShowGui(cmd, reply);
    } else if (!storedContext.isEmpty() && current != QLatin1String("project") && current != QLatin1String("probe")) {
        // Paths below the stored context; project (and probe) are absolute.
        cmd.SetPath(QStringLiteral("%1.%2").arg(storedContext, cmd.FullPath()));
    }

    if (!cmd.handled())
        ScriptCmdHandler::Handle(cmd, reply);
    if (!cmd.handled()) {
        reply.setCode(-1);
        reply.setMessage(QStringLiteral("Unknown context \"%1\"").arg(cmd.FullPath()));
    }
}

void chMain::Close(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    if (cmd.verb() != QLatin1String("execute")) {
        NotSupported(cmd, reply);
        return;
    }
    reply.setResult(QStringLiteral("Closing..."));
    cmd.setHandled(true);
    Q_EMIT CloseApp();
}

void chMain::Context(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    if (cmd.verb() == QLatin1String("get_property")) {
        reply.setResult(storedContext);
    } else if (cmd.verb() == QLatin1String("set_property")) {
        storedContext = cmd.args();
        reply.setResult(storedContext);
    } else {
        NotSupported(cmd, reply);
        return;
    }
    cmd.setHandled(true);
}

void chMain::ShowDialogs(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    if (cmd.verb() == QLatin1String("get_property")) {
        reply.setResult(BoolText(ZarMsgBox::guiEnabled()));
    } else if (cmd.verb() == QLatin1String("set_property")) {
        // Only the exact text "true" turns boxes on.
        ZarMsgBox::setGuiEnabled(cmd.args() == QLatin1String("true"));
        reply.setResult(BoolText(ZarMsgBox::guiEnabled()));
    } else {
        NotSupported(cmd, reply);
        return;
    }
    cmd.setHandled(true);
}

void chMain::IpLinkUp(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    if (cmd.verb() != QLatin1String("execute")) {
        NotSupported(cmd, reply);
        return;
    }
    reply.setResult(BoolText(AppState::Instance()->value(AppKey::IpConnected, false).toBool()));
    cmd.setHandled(true);
}

void chMain::ShowGui(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    // Any verb but set_property is left to end as an unknown context.
    if (cmd.verb() != QLatin1String("set_property"))
        return;
    const QStringList args = cmd.args().split(QLatin1Char(' '));
    if (args.size() != 1) {
        reply.setCode(-1);
        reply.setMessage(QStringLiteral("This command takes exactly 1 boolean argument: true or false."));
        cmd.setHandled(true);
        return;
    }
    const bool show = args.first() == QLatin1String("true");
    if (mainWindow)
        mainWindow->setVisible(show);
    reply.setResult(QStringLiteral("%1 the GUI.").arg(show ? QStringLiteral("Enabled") : QStringLiteral("Disabled")));
    cmd.setHandled(true);
}
