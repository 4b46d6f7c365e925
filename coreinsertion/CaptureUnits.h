// The "Capture Configuration" step: the type of debug IP, the tree of its
// capture units and data groups, the page of the item selected in the tree
// (a capture unit or a data group), and the cross-triggering settings that
// let Halvern align the captures of several IPs. Every change goes straight
// into the project records; the page keeps no settings of its own.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class CaptureUnit;
class ScriptCmdHandler;
class chCiCaptureCfg;
class CfgDB;
class CfgDBCaptureUnits;
class CfgDBCoreInsertion;
class CfgDBProbesDictionary;
class DataGroup;
class IPTree;
class NetlistExplorer;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class VivadoIntf;

class CaptureUnits : public QWidget
{
    Q_OBJECT
public:
    explicit CaptureUnits(QWidget* parent = nullptr);
    ~CaptureUnits() override;

    // A project without capture units gets its first one when addFirstUnit
    // is set (a new project); a loaded one is left as it was saved.
    void SetCfg(CfgDB* project, bool addFirstUnit = true);
    void UpdateFromCfg();
    void Reset();
    void SetVivadoIntf(VivadoIntf* intf);
    void SetNetlistExplorer(NetlistExplorer* explorer);

    IPTree* Tree() const { return ipTree; }
    CaptureUnit* CaptureUnitPage() const { return captureUnitPage; }
    DataGroup* DataGroupPage() const { return dataGroupPage; }
    QStackedWidget* Pages() const { return stackedWidget; }
    int CurrentCaptureUnit() const { return currentCaptureUnit; }
    int CurrentDataGroup() const { return currentDataGroup; }
    ScriptCmdHandler* ScriptContext() const;

    // Why the project cannot hold cross-triggering switched on, or the
    // topology (a script text, "single_ip" or "multiple_ips"); empty when
    // it can (CrossTriggeringRules).
    QString CrossTriggeringEnableRefusal() const;
    QString TopologyRefusal(const QString& topology) const;

    // Script operations (0, or -1 for a refused value: cross-triggering
    // switched on or a topology that the refusals above refuse among them).
    int Select();
    int CurrentIpType() const;
    int SetIpType(int type);
    int GetCrossTriggering(bool& enabled) const;
    int SetCrossTriggering(bool enabled);
    int GetCrossTriggeringTopology(QString& topology) const;
    int SetCrossTriggeringTopology(const QString& topology);
    int GetCrossTriggerCounter(quint64& hertz) const;
    int SetCrossTriggerCounter(quint64 hertz);
    int SetGatedClockSupport(bool enabled);
    bool GatedClockSupport() const;

    // Refills the counter frequency choice of a single IP from the solver.
    void FillCrossTriggerClocks(bool chooseBest);

Q_SIGNALS:
    void CfgUpdated();
    void Log(QString text, quint32 type, bool msgBox = false);
    void RequestSelect();

public Q_SLOTS:
    void NrOfCaptureUnitsChanged(qint32 nr);
    void DeviceChanged();
    void LinkChanged();
    void RefClockChanged();
    void LineRateChanged();
    void CfgUpdatedSlot();

private Q_SLOTS:
    void CaptureUnitSelected(qint32 nr);
    void DataGroupSelected(qint32 captureUnitNr, qint32 dataGroupNr);
    void NewNrOfDataGroups(qint32 nr);
    void on_standardIp_radioButton_toggled(bool checked);
    void on_extendedWidthIp_radioButton_toggled(bool checked);
    void on_readBdAttributes_pushButton_clicked();
    void on_crossTriggeringEnable_checkBox_clicked();
    void on_supportClockGating_checkBox_clicked();
    void on_crossTriggeringIpTopology_comboBox_currentIndexChanged(int index);
    void on_crossTriggeringCounterFreq_comboBox_currentIndexChanged(int index);
    void on_crossTriggeringCounterFreq_comboBox_currentTextChanged(const QString& text);

private:
    // The row the user chose, kept by position and name, never by record:
    // a refresh rebuilds the rows, and an archive restore or a remapping
    // replaces the records behind them.
    struct Choice
    {
        int unitNr = 1;
        QString unitName;  // empty: the first capture unit
        int groupNr = 0;   // 0: the capture unit itself
        QString groupName;
    };
    // The capture unit and data group (0: none) of the choice that exist in
    // the records now: the one at the chosen position when its name is the
    // chosen one, else the first of that name; the first capture unit when
    // none is left.
    void ResolveChoice(const Choice& choice, int& unitNr, int& groupNr) const;

    // The project's units were replaced: the tree's rows and the panes
    // point at deleted records. They are dropped at once, and the page is
    // rebuilt from the new records once the replacing code has finished
    // binding them.
    void RecordsReplaced();

    void BuildForm();
    void UpdateCrossTriggeringWidgets();
    void UpdateForDevice();
    void ResetCrossTriggerClockSetting();

    CfgDB* cfg = nullptr;
    CfgDBProbesDictionary* probes = nullptr;
    CfgDBCoreInsertion* coreInsertion = nullptr;
    CfgDBCaptureUnits* captureUnits = nullptr;
    int flow = 0;
    VivadoIntf* vivado = nullptr;
    IPTree* ipTree = nullptr;
    CaptureUnit* captureUnitPage = nullptr;
    DataGroup* dataGroupPage = nullptr;
    int currentCaptureUnit = -1;
    int currentDataGroup = -1;
    Choice chosen;
    std::unique_ptr<chCiCaptureCfg> scriptContext;
    bool rebuildQueued = false;
    // Held by handle: the project may go before the page is bound again.
    QMetaObject::Connection replacedConnection;

    QRadioButton* standardIpButton = nullptr;
    QRadioButton* extendedWidthIpButton = nullptr;
    QLabel* nrCaptureUnitsLabel = nullptr;
    QPushButton* readBdAttributesButton = nullptr;
    QLabel* crossTriggeringTitle = nullptr;
    QWidget* crossTriggeringFrame = nullptr;
    QLabel* enableLabel = nullptr;
    QCheckBox* enableCheck = nullptr;
    QLabel* topologyLabel = nullptr;
    QComboBox* topologyCombo = nullptr;
    QLabel* counterLabel = nullptr;
    QComboBox* counterCombo = nullptr;
    QLabel* clockGatingLabel = nullptr;
    QCheckBox* clockGatingCheck = nullptr;
    QStackedWidget* stackedWidget = nullptr;
};
