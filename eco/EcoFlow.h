// One ECO run inside the Vivado that holds the implemented design: link
// check, ECO compatibility, optional design checkpoint, probe reconnection,
// new ECO identification value, place (when cells were unplaced) and route,
// route and timing checks from Vivado's reports, optional bitstream, and the
// project update and save. After a failure the checkpoint is read back and
// deleted. Created by the engine on a pool thread for one run and used only
// there; the project, tasks and tree must not change meanwhile.
#pragma once

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QString>

class CfgDB;
class EcoItemTree;
class EcoPendingTasks;
class QTemporaryFile;
class VivadoIntf;

class EcoFlow : public LoggingQObject
{
    Q_OBJECT
public:
    // Tasks and tree are null for a stand-alone compatibility check.
    EcoFlow(CfgDB* project, const EcoPendingTasks* tasks, const EcoItemTree* tree, VivadoIntf* vivado,
            QObject* parent = nullptr);
    ~EcoFlow() override;

    ZarRes Run();
    ZarRes CheckCompatibility();

    // The DbgCfg.ini read for IgnoreEcoCompatible; the program folder's when
    // empty.
    void SetDbgCfgPath(const QString& path) { dbgCfgPath = path; }

    // Report readers, public for their tests.
    // The number between the first two colons of a routing-error line (the
    // character before the second colon is not read); -1 when unreadable.
    static int RoutingErrorCount(const QString& line);
    // Adds 0x8001041D or 0x8001041B; true when the report shows an error.
    static bool ParseRouteStatusText(const QString& report, ZarRes& res);
    // Whether the timing summary says the constraints are not met.
    static bool TimingViolated(const QString& report);
    // The write_bitstream command for the file name, which goes in as one
    // brace-quoted Tcl word.
    static QString BitstreamCommand(const QString& fileName);

private:
    ZarRes CheckVivadoLink();
    ZarRes CreateCheckpoint();
    ZarRes ReconnectProbes(bool& conflict);
    ZarRes UpdateEcoId(quint16 newId);
    ZarRes PlaceDesign();
    ZarRes RouteDesign();
    ZarRes CheckRouteStatus();
    ZarRes CheckTiming();
    ZarRes ReportTimingViolations();
    ZarRes GenerateBitstream();
    ZarRes UpdateProjectFile();
    void RestoreCheckpoint();
    void DeleteCheckpoint();

    // Runs a report command that writes into a temporary file; the report's
    // text, or a failure.
    bool RunReport(const QString& command, QString& text);
    QString IpInstanceName() const;

    CfgDB* project;
    const EcoPendingTasks* tasks;
    const EcoItemTree* tree;
    VivadoIntf* vivado;
    QTemporaryFile* checkpoint = nullptr;
    QString dbgCfgPath;
};
