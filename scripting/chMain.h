// The root of the script command tree: every command from the Tcl shell or
// the Python API enters here on the GUI thread. It keeps the stored context
// (a path prefix that scripts set once), answers the global commands and
// offers everything else to its children.
#pragma once

#include "common/ScriptCmd.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class DruneIntf;

class chMain : public QObject, public ScriptCmdHandler
{
    Q_OBJECT
public:
    // The process-wide root, created by the first call; later calls return
    // it unchanged. It lives until the application object goes.
    static chMain* Instance(QWidget* mainWindow = nullptr, DruneIntf* druneIntf = nullptr);

    // A root of its own (tests); the main window uses Instance.
    chMain(QWidget* mainWindow, DruneIntf* druneIntf);
    ~chMain() override;

    void Handle(ScriptCmd& cmd, ScriptCmdReply& reply) override;

    QString StoredContext() const { return storedContext; }
    QWidget* MainWindow() const { return mainWindow; }
    DruneIntf* Unit() const { return druneIntf; }

Q_SIGNALS:
    // Asks the main window to close; connect it queued, so the close runs
    // after the command has returned.
    void CloseApp();
    // The text of a message box that was not shown because boxes are off.
    void MessageChannel(QString msg);

private:
    void Close(ScriptCmd& cmd, ScriptCmdReply& reply);
    void Context(ScriptCmd& cmd, ScriptCmdReply& reply);
    void ShowDialogs(ScriptCmd& cmd, ScriptCmdReply& reply);
    void IpLinkUp(ScriptCmd& cmd, ScriptCmdReply& reply);
    void ShowGui(ScriptCmd& cmd, ScriptCmdReply& reply);

    QPointer<QWidget> mainWindow;
    DruneIntf* druneIntf;
    QString storedContext;
};
