// The unit connection context of the script command tree (path "drune"):
// it reaches the unit only through the unit interface, through unit
// commands and through the unit connection flow.
#pragma once

#include "common/ScriptCmd.h"

#include "debugging/CaptureConfigDrune.h"
#include "debugging/CaptureTarget.h"

#include <QObject>

class CfgDB;
class DcCfgLink;
class DcCmd;
class DruneIntf;

// Carries the signals of the unit connection context.
class chDruneConnectionBase : public QObject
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

class chDruneConnection : public chDruneConnectionBase, public ScriptCmdHandler
{
    Q_OBJECT
public:
    chDruneConnection(CfgDB* project, DruneIntf* druneIntf, QObject* parent = nullptr);
    ~chDruneConnection() override;

    void Handle(ScriptCmd& cmd, ScriptCmdReply& reply) override;

    CfgDB* Project() const { return project; }
    DruneIntf* Unit() const { return druneIntf; }
    // The link chosen by the last connect; null at start.
    DcCfgLink* CurrentLink() const { return currentLink; }

private:
    CfgDB* project;
    DruneIntf* druneIntf;
    DcCfgLink* currentLink = nullptr;
};
