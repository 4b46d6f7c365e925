// The project context of the script command tree (path "project"): the
// project commands act on the main window, which owns the project. The
// window is reached through its invokable slots (this library sits below
// the program):
//   quint32 CreateProject(QString type, QString name, QString folder, QString platform)
//   quint32 LoadProjectFile(QString path, bool addToRecent, bool quiet, bool disconnectFirst)
//   quint32 SaveProjectFile(bool* success)
//   quint32 SaveProjectFileAs(QString fileName, bool* success)
//   QString GetProjectFile()
//   bool ProjectFileChanged()
//   bool CloseProject(bool closing)
// While a work uses the project (CfgDB::WorkInProgress: an insertion run,
// a wrapper generation, an ECO task) new, open and close answer the refusal
// as their error and leave the project as it is.
#pragma once

#include "common/ScriptCmd.h"

#include <QPointer>
#include <QWidget>

class CfgDB;

class chProject : public ScriptCmdHandler
{
public:
    // The project configuration gives transfer the session's target folder.
    explicit chProject(QWidget* mainWindow, CfgDB* project = nullptr);
    ~chProject() override;

    void Handle(ScriptCmd& cmd, ScriptCmdReply& reply) override;

    QWidget* MainWindow() const { return mainWindow; }

    // Whether a file name sent by a caller names a file in the target
    // folder itself: not empty, no folder separator, not "." or "..", no
    // drive.
    static bool IsPlainFileName(const QString& name);

    // The beginnings of the refusals of a new project, an open and a close
    // while a work uses the project (CfgDB::WorkRefusal); the main window's
    // own ways to them say the same.
    static QString NewProjectRefused() { return QStringLiteral("A new project cannot be created"); }
    static QString OpenProjectRefused() { return QStringLiteral("A project cannot be opened"); }
    static QString CloseProjectRefused() { return QStringLiteral("The project cannot be closed"); }

private:
    void New(ScriptCmd& cmd, ScriptCmdReply& reply);
    void Open(ScriptCmd& cmd, ScriptCmdReply& reply);
    void Save(ScriptCmd& cmd, ScriptCmdReply& reply);
    void SaveAs(ScriptCmd& cmd, ScriptCmdReply& reply);
    void Close(ScriptCmd& cmd, ScriptCmdReply& reply);
    void Transfer(ScriptCmd& cmd, ScriptCmdReply& reply);
    void Changed(ScriptCmd& cmd, ScriptCmdReply& reply);
    // False (answered) when there is no window to act on.
    bool HasWindow(ScriptCmdReply& reply) const;
    // The message of a failed save, with the system's reason when the
    // write itself failed (res, the save's result code, is not 0).
    QString SaveFailure(const QString& message, quint32 res) const;
    // True (answered with the refusal) while a work uses the project.
    bool RefusedForWork(const QString& refused, ScriptCmdReply& reply) const;

    QPointer<QWidget> mainWindow;
    CfgDB* project;
    ScriptCmdTable table;
};
