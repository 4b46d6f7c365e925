// The script context "export_waves" of a viewer window's export dialog. It
// reads and sets the dialog's fields (what a script sets is what the dialog
// shows and uses), runs an export exactly as the dialog's export button
// does, and finds the raw capture files of the open project's capture
// session. It keeps no export state of its own. GUI thread only.
#pragma once

#include "common/ScriptCmd.h"

#include <QObject>
#include <QString>
#include <QStringList>

class SceExportWavesBase;
class SdfExportDialog;

class chSdfExportDialog : public QObject, public ScriptCmdHandler
{
    Q_OBJECT
public:
    // The dialog creates the context and keeps it.
    explicit chSdfExportDialog(SdfExportDialog* dialog);

    static QString Name() { return QStringLiteral("export_waves"); }
    // What separates the action arguments (the session marker and the wave
    // names) of export and export_raw.
    static QString Separator() { return QStringLiteral("<<<***>>>"); }

    void Handle(ScriptCmd& cmd, ScriptCmdReply& reply) override;

Q_SIGNALS:
    // The receiver writes the default database file name of the capture
    // session into sdfFile.
    void RequestDefaultSdfFile(QString* sdfFile);
    // The receiver loads the database into the viewer, then sets success
    // and done (on the GUI thread).
    void RequestLoadSdfFile(QString filePath, bool* done, bool* success);

public Q_SLOTS:
    void SdfExportProgressSlot(short progress);

private:
    void Get(const QString& name, ScriptCmd& cmd, ScriptCmdReply& reply);
    void Set(const QString& name, ScriptCmd& cmd, ScriptCmdReply& reply);
    void Export(ScriptCmd& cmd, ScriptCmdReply& reply);
    void ExportRaw(ScriptCmd& cmd, ScriptCmdReply& reply);
    // The project folder of the capture session: "Project/Path" and
    // "Project/Name" of the run-time state.
    static QString SessionFolder();
    // The session's default database path; empty when nobody names it.
    QString DefaultSdfPath();

    SdfExportDialog* dialog;                          // not owned
    SceExportWavesBase* progressReceiver = nullptr;  // while a scripted export runs
    bool progressConnected = false;
};
