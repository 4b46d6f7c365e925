#include "IPGenProject.h"

#include "IPGenShell.h"

#include "common/ZarDbgCfg.h"
#include "common/ZarTclWord.h"

#include <QThread>

namespace {
constexpr int UnexpectedReply = int(0x80010405u);
}

IPGenProject::IPGenProject(QObject* parent)
    : IpInsertBase(parent), projectName(ProjectName()), debugSwitchesFile(ZarDbgCfg::DefaultFilePath())
{
}

QString IPGenProject::ProjectName()
{
    return QStringLiteral("%1_PRJ").arg(QStringLiteral("Zarnith"));
}

IPGenProjectXil::IPGenProjectXil(IPGenShell* shellLink, QObject* parent) : IPGenProject(parent), shell(shellLink)
{
}

void IPGenProjectXil::StartGuiIfRequested()
{
    const int seconds = ZarDbgCfg(debugSwitchesFile).StartGuiSeconds();
    if (seconds < 0)
        return;
    EmitLog(QStringLiteral("Starting Vivado GUI (and waiting for %1 seconds)...").arg(seconds), ZarLog::Info);
    shell->SendCmd(QStringLiteral("start_gui"), nullptr);
    QThread::sleep(ulong(seconds));
}

int IPGenProjectXil::CreateProject()
{
    const int item = ioProject ? IpInsertItem::CreateIoProject : IpInsertItem::CreateCoreProject;
    StartItem(item);
    Q_EMIT ProgressUpdate(InsertionProgressState(item, InsertionProgressState::Running));

    StartGuiIfRequested();

    QString command = QStringLiteral("create_project");
    if (!partName.isEmpty())
        command += QStringLiteral(" -part %1").arg(partName);
    command += QStringLiteral(" -in_memory %1").arg(projectName);
    QString reply;
    int result = shell->SendCmd(command, &reply);
    if (result == 0 && reply == projectName) {
        shell->SendCmd(QStringLiteral("set_property target_language VHDL [current_project]"), nullptr);
        // The folder is one Tcl word whatever it holds.
        result = shell->SendCmd(QStringLiteral("save_project_as %1 %2 -force")
                                    .arg(projectName, ZarTclWord(projectFolder + QLatin1Char('/') + projectName)),
                                &reply);
    }
    if (result == 0 && reply == projectName) {
        Q_EMIT ProgressUpdate(InsertionProgressState(item, InsertionProgressState::Done));
        QString text = QStringLiteral("Project %1").arg(projectName);
        if (!partName.isEmpty())
            text += QStringLiteral(" for part %1").arg(partName);
        EmitLog(text + QStringLiteral(" successfully created."), ZarLog::Info);
        FinishItem(FinishDone);
        return 0;
    }

    Q_EMIT ProgressUpdate(InsertionProgressState(item, InsertionProgressState::Failed));
    QString message = QStringLiteral("Failed to create Vivado project.");
    // A reply that timed out stays empty and differs from the name too.
    if (reply != projectName) {
        message += QLatin1Char('\n') + reply;
        result = UnexpectedReply;
    }
    EmitLog(message, ZarLog::Error, true);
    FinishItem(FinishError);
    return result;
}

int IPGenProjectXil::CloseProject()
{
    const int result = shell->SendCmd(QStringLiteral("close_project"), nullptr);
    if (result == 0)
        EmitLog(QStringLiteral("Project %1 successfully closed.").arg(projectName), ZarLog::Info);
    else
        EmitLog(QStringLiteral("Failed to close project %1.").arg(projectName), ZarLog::Info);
    return result;
}
