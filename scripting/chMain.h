// The root of the script command tree: every command from the Tcl shell or
// the Python API enters here on the GUI thread. It keeps the stored context
// (a path prefix that scripts set once), answers the global commands (close,
// window and message boxes, the IP link, registers of the unit, its probe
// side and the debug IP) and offers everything else to its children.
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
    // the same root (its stored context and children kept). A root whose
    // window is gone takes the window and unit interface of the call that
    // gives a new one. It lives until the application object goes.
    static chMain* Instance(QWidget* mainWindow = nullptr, DruneIntf* druneIntf = nullptr);

    // A root of its own (tests); the main window uses Instance.
    chMain(QWidget* mainWindow, DruneIntf* druneIntf);
    ~chMain() override;

    void Handle(ScriptCmd& cmd, ScriptCmdReply& reply) override;

    QString StoredContext() const { return storedContext; }
    QWidget* MainWindow() const { return mainWindow; }
    // Null once the unit interface is deleted.
    DruneIntf* Unit() const;
    const ScriptCmdTable& Table() const { return table; }

Q_SIGNALS:
    // Asks the main window to close; connect it queued, so the close runs
    // after the command has returned.
    void CloseApp();
    // The text of a message box that was not shown because boxes are off
    // (re-emitted from ZarMsgBox).
    void MessageChannel(QString msg);

private:
    void Close(ScriptCmd& cmd, ScriptCmdReply& reply);
    void GetContext(ScriptCmd& cmd, ScriptCmdReply& reply);
    void SetContext(ScriptCmd& cmd, ScriptCmdReply& reply);
    void GetShowDialogs(ScriptCmd& cmd, ScriptCmdReply& reply);
    void SetShowDialogs(ScriptCmd& cmd, ScriptCmdReply& reply);
    void IpLinkUp(ScriptCmd& cmd, ScriptCmdReply& reply);
    void ShowGui(ScriptCmd& cmd, ScriptCmdReply& reply);
    void MmrRead(ScriptCmd& cmd, ScriptCmdReply& reply);
    void MmrWrite(ScriptCmd& cmd, ScriptCmdReply& reply);
    void MmrAccessProbe(ScriptCmd& cmd, ScriptCmdReply& reply);
    void MmrAccessIp(ScriptCmd& cmd, ScriptCmdReply& reply);

    QPointer<QWidget> mainWindow;
    QPointer<DruneIntf> druneIntf;
    QString storedContext;
    ScriptCmdTable table;
};
