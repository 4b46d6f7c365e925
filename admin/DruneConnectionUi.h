// The unit connections panel: the units of the client configuration (one
// row per link), their sessions and the logical units of the chosen
// session. From it the user detects units, adds one, logs a user in or out
// (unit menu), connects a session (session menu) and chooses the project
// file of each logical unit.
//
// The panel never calls a unit for a change: every action becomes a unit
// command on DcCmdSignal. It reads what discovery finds through the
// client's signals and refreshes when the UI command handler offers it a
// command that asks for it (HandleCmd). Everything runs on the GUI thread.
#pragma once

#include "AdminDialog.h"

#include "common/ZarLog.h"

#include <QList>
#include <QModelIndex>
#include <QTimer>
#include <QWidget>

class DcCfgDrune;
class DcCfgLink;
class DcCfgSession;
class DcCmd;
class DruneClient;
class QCheckBox;
class QLabel;
class QPushButton;
class QSplitter;
class ZarCircularProgress;
class ZarCmd;
class ZarTableWidget;

class DruneConnectionUi : public QWidget
{
    Q_OBJECT
public:
    // Column of the gear in the units and sessions tables.
    static constexpr int DruneGearColumn = 8;
    static constexpr int SessionGearColumn = 7;
    // Tick intervals: with no reachable unit the tick detects, else it
    // refreshes the units' states.
    static constexpr int DetectIntervalMs = 3000;
    static constexpr int RefreshIntervalMs = 1000;

    explicit DruneConnectionUi(QWidget* parent = nullptr);
    ~DruneConnectionUi() override;

    // The client and its units; rebuilds the units table and follows the
    // client's discovery. Nothing that needs a unit runs before.
    void SetSessionContext(DruneClient* client);
    void SetProjectFilePath(const QString& path);
    // The serial number of the unit of the first link (configuration order)
    // whose user is connected; empty when there is none.
    QString SessionText() const;
    bool SessionReconnected() const { return sessionReconnected; }

    // Offered by the UI command handler while the panel is open: refreshes
    // on the commands that ask for it and marks them handled.
    Q_INVOKABLE void HandleCmd(ZarCmd* cmd);

    // The links shown, one per row of the units table.
    QList<DcCfgLink*> VisibleLinks() const { return visibleLinks; }
    bool IsDetecting() const { return detecting; }
    // How many detections have run to their end.
    int DetectionCount() const { return detectionCount; }
    QTimer* UpdateStateTimer() { return &updateStateTimer; }

    // Whether the link's unit reports that it is up and running (true when
    // it could not say).
    bool IsUpAndRunning(DcCfgLink* link);

Q_SIGNALS:
    void DcCmdSignal(DcCmd* cmd);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

public Q_SLOTS:
    void on_autoDetectDrunes_checkBox_stateChanged(int arg1);
    void on_onlyShowAccessibleDrunes_checkBox_stateChanged(int arg1);
    void on_detectDrunes_pushButton_clicked();
    void on_addDrune_pushButton_clicked();
    void DrunesTableWidgetClicked(QModelIndex index);
    void DrunesTableWidgetCurrentCellChanged(int currentRow, int currentColumn, int previousRow, int previousColumn);
    void SessionsTableWidgetClicked(QModelIndex index);
    void DiscoveredServer(DcCfgLink* cfgLink);
    void UpdateServerState(DcCfgLink* cfgLink);
    void DcCmdSlot(DcCmd* cmd);
    void ProjectFileChanged(quint32 uuid, QString fileName);
    void UpdateDruneState();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildForm();
    void RebuildDrunesTable();
    void CollectVisibleLinks();
    void SetDruneRow(int row, DcCfgLink* link);
    void SetLinkCells(int row, DcCfgLink* link);
    void ShowSessions(DcCfgLink* link);
    void SetSessionRow(int row, const DcCfgSession* session);
    void ShowLogicalUnits(DcCfgLink* link);
    void RefreshSessionInfo();
    void SelectConnectedSession();
    // The link of the current units row, null when there is none or it
    // left the configuration (rows keep link pointers until the refresh).
    DcCfgLink* CurrentLink() const;
    bool Alive(const DcCfgLink* link) const;

    DruneClient* client = nullptr;
    QString projectFilePath;
    QList<DcCfgLink*> visibleLinks;
    bool onlyAccessible = true;
    bool detecting = false;
    bool adding = false;
    bool sessionReconnected = false;
    int detectionCount = 0;
    QTimer updateStateTimer;

    QSplitter* outerSplitter;
    QSplitter* innerSplitter;
    ZarCircularProgress* progress;
    QLabel* stateLabel;
    QCheckBox* autoDetect;
    QCheckBox* onlyAccessibleBox;
    QPushButton* detectButton;
    QPushButton* addButton;
    ZarTableWidget* drunesTable;
    ZarTableWidget* sessionsTable;
    ZarTableWidget* logicalUnitsTable;
};

// The unit connection dialog: the panel above a Close button. It is the
// view that DruneConnection runs.
class DruneConnectionUiDialog : public AdminDialog
{
    Q_OBJECT
public:
    explicit DruneConnectionUiDialog(QWidget* parent = nullptr);
    ~DruneConnectionUiDialog() override;

    DruneConnectionUi* Panel() const { return panel; }

private:
    DruneConnectionUi* panel;
};
