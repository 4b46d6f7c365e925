// The script context "export_waves" of a viewer window's export dialog. It
// reads and sets the dialog's fields (what a script sets is what the dialog
// shows and uses), runs an export exactly as the dialog's export button
// does, and finds the raw capture files of the open project's capture
// session. It keeps no export state of its own. GUI thread only.
//
// An export answers success (and names its file) only when the file was
// written whole; otherwise code -1 and the reason. While the viewer still
// has a database load queued or running (right after a capture the
// capture page has it load the capture's database), export and export_raw
// first wait for it, within a time-out.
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

    // How long an export waits for a load of the viewer's database that is
    // still queued or running before it gives up with an error. A database
    // of a large capture on the unit loads for far longer than a unit
    // command runs, hence more than the 5 s of those.
    static constexpr int DefaultLoadTimeoutMs = 60000;
    void SetLoadTimeout(int ms) { loadTimeoutMs = ms; }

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
    // Waits, serving events but no user input, until the viewer has no load
    // queued or running; false when the time-out came first.
    bool WaitForLoads();
    // Has the viewer load the session's default database and waits for the
    // outcome; the error text, empty on success.
    QString LoadSessionDataBase();

    SdfExportDialog* dialog;                          // not owned
    SceExportWavesBase* progressReceiver = nullptr;  // while a scripted export runs
    bool progressConnected = false;
    int loadTimeoutMs = DefaultLoadTimeoutMs;
};
