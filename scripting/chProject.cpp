#include "chProject.h"

#include "common/DruneHomePath.h"
#include "common/ScriptCmdExtensions.h"
#include "common/ZarSaveFile.h"
#include "config/CfgDB.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr quint32 ProjectOpenForWriteFailed = 0x80010001u;
constexpr quint32 ProjectSaveFailed = 0x80010004u;

// Why nothing could be written into the folder: the first thing on its way
// that is no folder or may not be written, or else the system's reason.
QString ProjectFolderProblem(const QString& folder, const QString& systemReason)
{
    QFileInfo walk(folder);
    while (!walk.exists() && !walk.isSymLink() && walk.absolutePath() != walk.absoluteFilePath())
        walk = QFileInfo(walk.absolutePath());
    if (walk.exists() && !walk.isDir())
        return QStringLiteral("'%1' is a file, not a folder").arg(walk.absoluteFilePath());
    if (walk.exists() && !walk.isWritable())
        return QStringLiteral("permission denied in '%1'").arg(walk.absoluteFilePath());
    return systemReason;
}

}  // namespace

chProject::chProject(QWidget* window, CfgDB* projectCfg) : mainWindow(window), project(projectCfg)
{
    auto bind = [this](void (chProject::*fn)(ScriptCmd&, ScriptCmdReply&)) {
        return [this, fn](ScriptCmd& cmd, ScriptCmdReply& reply) { (this->*fn)(cmd, reply); };
    };
    // Every other verb of these names, and every other name, is answered
    // "not supported".
    table.Command(QStringLiteral("new"), bind(&chProject::New))
        .Command(QStringLiteral("open"), bind(&chProject::Open))
        .Command(QStringLiteral("save"), bind(&chProject::Save))
        .Command(QStringLiteral("save_as"), bind(&chProject::SaveAs))
        .Command(QStringLiteral("close"), bind(&chProject::Close))
        .Command(QStringLiteral("transfer"), bind(&chProject::Transfer))
        .Property(QStringLiteral("changed"), bind(&chProject::Changed));
}

chProject::~chProject() = default;

void chProject::Handle(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    if (cmd.CurrentContext() != QLatin1String("project"))
        return;
    // On the path "project" alone the cursor stays, and the name seen is
    // "project", which is no command.
    cmd.Advance(1);
    if (!table.Dispatch(cmd.CurrentContext(), cmd, reply))
        NotSupported(cmd, reply);
}

bool chProject::IsPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')))
        return false;
    // Control characters (a NUL cuts the name short) make no file name.
    for (const QChar c : name) {
        if (c.unicode() < 0x20)
            return false;
    }
    return true;
}

bool chProject::HasWindow(ScriptCmdReply& reply) const
{
    if (mainWindow)
        return true;
    reply.setError(-1, QStringLiteral("There is no main window to hold a project."));
    return false;
}

void chProject::New(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    // Split at every single space, empty parts kept (two spaces in a row
    // miscount), a folder the shell quoted for its blanks as one word.
    const QStringList args = SplitWords(cmd.args());
    if (args.size() != 4) {
        reply.setError(-1, QStringLiteral("Missing parameters.\n"
                                          "Usage: execute project.new <project_type> <project_name> "
                                          "<destination_folder> <platform_name>\n"
                                          "   project_type       : netlist or rtl\n"
                                          "   project_name       : the project's name, without spaces or special "
                                          "characters\n"
                                          "   destination_folder : the folder where the project file will be "
                                          "created\n"
                                          "   platform_name      : ZP-1, ZP-2, ZP-3 or Drune"));
        return;
    }
    const QString& type = args.at(0);
    const QString& name = args.at(1);
    const QString& folder = args.at(2);
    const QString& platform = args.at(3);
    if (type != QLatin1String("netlist") && type != QLatin1String("rtl")) {
        reply.setError(-1, QStringLiteral("Error: project_type must be netlist or rtl"));
        return;
    }
    static const QStringList platforms{QStringLiteral("ZP-1"), QStringLiteral("ZP-2"), QStringLiteral("ZP-3"),
                                       QStringLiteral("Drune")};
    if (!platforms.contains(platform)) {
        reply.setError(-1, QStringLiteral("Error: platform_name must be ZP-1, , ZP-2, ZP-3 or Drune"));
        return;
    }
    if (name.contains(QLatin1Char(' '))) {
        reply.setError(-1, QStringLiteral("Error: project_name '%1' may not hold a space.").arg(name));
        return;
    }
    // A folder in the name would put the project outside destination_folder.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        reply.setError(-1, QStringLiteral("Error: project_name '%1' may not hold a path separator.").arg(name));
        return;
    }
    if (!QFileInfo(folder).isDir()) {
        reply.setError(-1, QStringLiteral("Error: destination_folder '%1' does not exist.").arg(folder));
        return;
    }
    if (!HasWindow(reply) || RefusedForWork(NewProjectRefused(), reply))
        return;
    quint32 res = 1;
    const bool called = QMetaObject::invokeMethod(mainWindow, "CreateProject", Qt::DirectConnection,
                                                  Q_RETURN_ARG(quint32, res), Q_ARG(QString, type),
                                                  Q_ARG(QString, name), Q_ARG(QString, folder),
                                                  Q_ARG(QString, platform));
    if (!called || res != 0) {
        reply.setError(-1, QStringLiteral("Failed to create %1 project '%2' in folder %3").arg(type, name, folder));
        return;
    }
    reply.setResult(QStringLiteral("Created %1 project '%2' in folder %3").arg(type, name, folder));
}

void chProject::Open(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    const QString path = WholeArgument(cmd.args());
    if (!HasWindow(reply) || RefusedForWork(OpenProjectRefused(), reply))
        return;
    // A unit path ("HOME/sessions/..."), as a transfer answers the file it
    // wrote, names the unit's home here as for the transfer, whatever the
    // current folder.
    const QString local = DruneHomePath::ToLocal(path);
    quint32 res = 1;
    // The unit stays connected; the script reads the outcome in the reply,
    // so the load asks no questions.
    const bool called = QMetaObject::invokeMethod(mainWindow, "LoadProjectFile", Qt::DirectConnection,
                                                  Q_RETURN_ARG(quint32, res), Q_ARG(QString, local),
                                                  Q_ARG(bool, true), Q_ARG(bool, true), Q_ARG(bool, false));
    if (!called || res != 0) {
        reply.setError(called ? qint32(res) : -1, QStringLiteral("Failed to load project file '%1'").arg(path));
        return;
    }
    reply.setResult(QStringLiteral("Successfully loaded project file '%1'").arg(path));
}

void chProject::Save(ScriptCmd&, ScriptCmdReply& reply)
{
    if (!HasWindow(reply))
        return;
    quint32 res = 1;
    bool saved = false;
    bool* savedOut = &saved;
    const bool called = QMetaObject::invokeMethod(mainWindow, "SaveProjectFile", Qt::DirectConnection,
                                                  Q_RETURN_ARG(quint32, res), Q_ARG(bool*, savedOut));
    QString path;
    QMetaObject::invokeMethod(mainWindow, "GetProjectFile", Qt::DirectConnection, Q_RETURN_ARG(QString, path));
    // A project that has no file yet is not saved without a file dialog:
    // answer 0 without a written file is a failure too.
    if (!called || res != 0 || !saved) {
        reply.setError(called && res != 0 ? qint32(res) : -1,
                       SaveFailure(QStringLiteral("Failed to save project file '%1'").arg(path), res));
        return;
    }
    reply.setResult(QStringLiteral("Successfully saved project file '%1'").arg(path));
}

void chProject::SaveAs(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    const QString fileName = WholeArgument(cmd.args());
    if (!HasWindow(reply))
        return;
    quint32 res = 1;
    bool saved = false;
    bool* savedOut = &saved;
    const bool called = QMetaObject::invokeMethod(mainWindow, "SaveProjectFileAs", Qt::DirectConnection,
                                                  Q_RETURN_ARG(quint32, res), Q_ARG(QString, fileName),
                                                  Q_ARG(bool*, savedOut));
    if (!called || res != 0 || !saved) {
        reply.setError(called && res != 0 ? qint32(res) : -1,
                       SaveFailure(QStringLiteral("Failed to save project file '%1'").arg(fileName), res));
        return;
    }
    reply.setResult(QStringLiteral("Successfully saved project file '%1'").arg(fileName));
}

void chProject::Close(ScriptCmd&, ScriptCmdReply& reply)
{
    if (RefusedForWork(CloseProjectRefused(), reply))
        return;
    bool closed = true;
    if (mainWindow)
        QMetaObject::invokeMethod(mainWindow, "CloseProject", Qt::DirectConnection, Q_RETURN_ARG(bool, closed),
                                  Q_ARG(bool, false));
    if (!closed) {
        reply.setError(-1, QStringLiteral("The project was not closed."));
        return;
    }
    reply.setResult(QStringLiteral("Project closed."));
}

QString chProject::SaveFailure(const QString& message, quint32 res) const
{
    // The write's own failure says why (a full disk, a file size limit);
    // a save that was not tried has no reason to give.
    return ZarWithReason(message, res != 0 && project ? project->SaveFailureReason() : QString());
}

bool chProject::RefusedForWork(const QString& refused, ScriptCmdReply& reply) const
{
    const QString refusal = project ? project->WorkRefusal(refused) : QString();
    if (refusal.isEmpty())
        return false;
    reply.setError(-1, refusal);
    return true;
}

void chProject::Changed(ScriptCmd&, ScriptCmdReply& reply)
{
    bool changed = false;
    if (mainWindow)
        QMetaObject::invokeMethod(mainWindow, "ProjectFileChanged", Qt::DirectConnection,
                                  Q_RETURN_ARG(bool, changed));
    reply.setResult(changed ? QStringLiteral("true") : QStringLiteral("false"));
}

void chProject::Transfer(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    auto* file = qobject_cast<SceTransferProjectFile*>(cmd.extension());
    if (!file) {
        // The Tcl shell has no way to send a file's content.
        reply.setError(-1, QStringLiteral("transfer needs the project file sent by the caller."));
        return;
    }
    const QString name = file->FileName();
    // The name comes from outside: only a file in the session's folder may
    // be written, never "../x" or an absolute path.
    if (!IsPlainFileName(name)) {
        reply.setError(-1, QStringLiteral("Invalid project file name '%1': only a file name without folder is "
                                          "accepted.")
                               .arg(name));
        return;
    }
    // The unit reports the folder in its own form ("HOME/sessions/..."),
    // which names the unit's home folder here as for get_file, whatever the
    // current folder.
    const QString unitFolder = project ? project->SessionTargetFolder() : QString();
    const QString folder = DruneHomePath::ToLocal(unitFolder);
    if (folder.isEmpty()) {
        // "/<name>" would land in the root folder.
        reply.setError(-1, QStringLiteral("No session target folder: connect a session before the transfer."));
        return;
    }
    // A session's folder in the unit's home exists once the unit first
    // writes there; the project may come before that.
    if (DruneHomePath::IsUnitPath(unitFolder))
        QDir().mkpath(folder);
    const QString path = QStringLiteral("%1/%2").arg(folder, name);
    // The caller is told the file in the session folder's own form (the
    // unit's "HOME/..."), as it names the file to the unit and its tools.
    file->SetFileName(QStringLiteral("%1/%2").arg(unitFolder, name));

    // What a stream that broke off brought is only the file's first part:
    // it may start a file, never replace one.
    if (!file->Complete() && QFileInfo::exists(path)) {
        reply.setError(qint32(ProjectSaveFailed),
                       QStringLiteral("The transfer of project file '%1' broke off; the file there is kept.").arg(path));
        return;
    }
    // Written whole or not at all: a failed transfer leaves the file that
    // was there before.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // The folder is on this machine (the unit's home folder for a
        // session's): the caller is told which one, and why.
        reply.setError(qint32(ProjectOpenForWriteFailed),
                       QStringLiteral("Failed to open project file '%1' for write: the folder '%2' cannot be written "
                                      "(%3).")
                           .arg(path, folder, ProjectFolderProblem(folder, out.errorString())));
        return;
    }
    // Qt's commit does not see a write that failed while its buffer was
    // flushed (a full disk): the flush is checked first.
    if (!file->CopyContentTo(out) || !out.flush() || !out.commit()) {
        out.cancelWriting();
        reply.setError(qint32(ProjectSaveFailed), QStringLiteral("Failed to save project file '%1'").arg(path));
        return;
    }
}
