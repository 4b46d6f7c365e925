// The "Multi Capture" page: one row per capture unit of the project with a
// selection box, the unit's own run buttons, its status and progress, and
// buttons that start or stop every selected unit together with one request.
#pragma once

#include "CaptureConfigDrune.h"
#include "CaptureProgress.h"
#include "CaptureTarget.h"

#include <QList>
#include <QWidget>

#include <memory>

class CfgDB;
class CfgDBCaptureUnits;
class CfgDBDesignDebugging;
class ClickableLabel;
class QCheckBox;
class QGridLayout;
class QLabel;
class QProgressBar64;
class ScriptCmdHandler;
class chDdMultiCapture;

class MultiCaptureWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MultiCaptureWidget(QWidget* parent = nullptr);
    ~MultiCaptureWidget() override;

    void SetProject(CfgDB* project);
    // Rows follow the project's capture units, grown and shrunk at the end.
    void UpdateCaptureUnits();
    void SetUnitRunning(int unitIndex, bool running);
    void UnitProgress(int unitIndex, CaptureProgress progress);
    void SetRowProgressMaximum(CaptureTarget captureTarget, int unitIndex, quint64 nrOfCaptures,
                               quint64 samplesPerCapture);
    void UpdateRowFromDruneConfig(CaptureTarget captureTarget, int unitIndex, CaptureConfigDrune druneConfig);
    void UpdateDebuggingEnabled();

    int RowCount() const { return rowCount; }
    // The text of the tab's own status field: "-", as no capture unit is
    // selected on this tab.
    QString StatusText() const;
    bool AnyRunning() const { return !runningRows.isEmpty(); }

    // -1 while any unit runs, -2 when a name has no row; else checks the
    // rows of those names, starts them together, waits for their first
    // reports (at most 5 s) and returns 0.
    int StartCaptures(const QStringList& names, bool immediate);
    int StopCaptures();
    // The tab's script context; lives as long as the tab.
    ScriptCmdHandler* ScriptContext() const;

Q_SIGNALS:
    void StartCapture(CaptureTarget captureTarget, bool forced);
    void StopCapture(CaptureTarget captureTarget);
    void Log(QString text, quint32 type, bool msgBox = false);

public Q_SLOTS:
    void MultiTriggerRunClicked();
    void MultiImmediateRunClicked();
    void MultiStopRunClicked();
    void TriggerRunClicked();
    void ImmediateRunClicked();
    void StopRunClicked();
    void UpdateMultiCaptureCheckBox();
    void on_multiCapture_checkBox_clicked();

private:
    struct RowCells
    {
        QCheckBox* check = nullptr;
        QLabel* name = nullptr;
        QWidget* buttons = nullptr;
        ClickableLabel* triggerRun = nullptr;
        ClickableLabel* immediateRun = nullptr;
        ClickableLabel* stopRun = nullptr;
        QLabel* status = nullptr;
        QWidget* progressCell = nullptr;
        QProgressBar64* progress = nullptr;
    };
    void SyncRows();
    void UpdateRowNames();
    void UpdateAllButtons();
    void UpdateMultiButtons();
    void UpdateRowButtons(int row, bool running);
    void SetRowRunning(int row, bool running);
    int RowOfSender() const;
    CaptureTarget RowTarget(int row) const;
    // The device of the first checked row and every checked unit index;
    // no unit index when nothing is checked.
    CaptureTarget CheckedUnitsTarget() const;
    bool AllNamesKnown(const QStringList& names) const;
    void CheckRowsByName(const QStringList& names);
    bool WaitForFirstProgress();

    CfgDBCaptureUnits* captureUnits = nullptr;
    CfgDBDesignDebugging* designDebugging = nullptr;
    int rowCount = 0;
    bool debuggingEnabled = false;
    QList<int> runningRows;
    QList<int> awaitingFirstProgress;

    QGridLayout* table = nullptr;
    QCheckBox* multiCapture = nullptr;
    ClickableLabel* triggerRun = nullptr;
    ClickableLabel* immediateRun = nullptr;
    ClickableLabel* stopRun = nullptr;
    QLabel* statusValue = nullptr;
    // Index r - 1 for table row r.
    QList<RowCells> rows;
    std::unique_ptr<chDdMultiCapture> scriptContext;
};
