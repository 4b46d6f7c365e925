// The unit connection context of the script command tree (path "drune"):
// it reaches the unit only through the unit interface, through unit
// commands and through the unit connection flow.
//
//   drune.connect <address> <user> [password]   drune.disconnect
//   drune.get_file <path> [RemoveFile]          drune.remove_files <path>...
//   drune.get_dir_info
//   drune.session.connect|disconnect|reconnect <number> [closeClient]
//   drune.session.capture_folder (get_property)
//   drune.session.ip.connect|disconnect|up|id_read|valid
//
// Wrong argument counts are answered before anything goes to the unit. A
// unit command that does not finish within its wait comes back as an error
// entry (DcCmdEmit) and is answered like any failure of the unit.
#pragma once

#include "common/ScriptCmd.h"
#include "common/ZarLog.h"

#include "debugging/CaptureConfigDrune.h"
#include "debugging/CaptureTarget.h"

#include <QHostAddress>
#include <QObject>

#include <memory>

class CfgDB;
class DcCfgLink;
class DcCmd;
class DruneConnection;
class DruneIntf;

// Carries the signals of the unit connection context; Log carries what the
// unit connection flow reports while a command runs.
class chDruneConnectionBase : public LoggingQObject
{
    Q_OBJECT
public:
    explicit chDruneConnectionBase(QObject* parent = nullptr);

Q_SIGNALS:
    // Unit commands for the unit client engine.
    void DcCmdSignal(DcCmd* cmd);
    void SaveProjectFile(bool* success);
    void ProjectFileSent();
    void StartStateTracking(CaptureTarget captureTarget, CaptureConfigDrune druneConfig);
};

class chDruneConnection : public chDruneConnectionBase, public ScriptCmdContext
{
    Q_OBJECT
public:
    chDruneConnection(CfgDB* project, DruneIntf* druneIntf, QObject* parent = nullptr);
    ~chDruneConnection() override;

    CfgDB* Project() const { return project; }
    DruneIntf* Unit() const { return druneIntf; }
    // The link chosen by the last connect; null at start, after a disconnect
    // and when the client's unit list no longer has it. The context keeps
    // the link's address, not the record, so that a unit list the client
    // rebuilt meanwhile leaves nothing dangling.
    DcCfgLink* CurrentLink() const;
    QHostAddress CurrentAddress() const { return currentAddress; }
    // How long a unit command is waited for (5000 ms unless changed; tests
    // on a loaded machine give more).
    void SetCommandTimeout(int ms) { commandTimeoutMs = ms; }

private:
    void Connect(ScriptCmd& cmd, ScriptCmdReply& reply);
    void Disconnect(ScriptCmd& cmd, ScriptCmdReply& reply);
    void GetFile(ScriptCmd& cmd, ScriptCmdReply& reply);
    void RemoveFiles(ScriptCmd& cmd, ScriptCmdReply& reply);
    void GetDirInfo(ScriptCmd& cmd, ScriptCmdReply& reply);
    void Session(ScriptCmd& cmd, ScriptCmdReply& reply, bool connect, bool disconnect, bool reconnect);
    void CaptureFolder(ScriptCmd& cmd, ScriptCmdReply& reply);
    void IpConnect(ScriptCmd& cmd, ScriptCmdReply& reply);

    // The link of a unit record of the client with a card at that address.
    DcCfgLink* FindLink(const QHostAddress& address) const;
    // The same, with the client's record lock already held.
    DcCfgLink* FindLinkLocked(const QHostAddress& address) const;
    // Sends the command and waits for it (events served meanwhile); the
    // entries of its result, with a time-out as an error entry.
    ZarRes Send(DcCmd* cmd);
    // A connection flow whose announcements reach this context's signals.
    std::unique_ptr<DruneConnection> MakeConnection();

    CfgDB* project;
    DruneIntf* druneIntf;
    QHostAddress currentAddress;  // null while there is no current link
    int commandTimeoutMs = 5000;
    std::unique_ptr<ScriptCmdContext> session;
    std::unique_ptr<ScriptCmdContext> ip;
};
