// The page of one capture unit: triggering options, data settings (FIFO
// depth, counts of data groups and probes, data-only probes, extended
// sampling frequency, link bandwidth optimisation), the sampling clock and
// the status panel. Every edit goes straight into the unit's record. The
// extended-width IP swaps the group and probe counts for trigger and data
// input counts with their ranges. In the RTL flow the user types the counts
// and the page makes every data group's one-bit placeholder probes; in the
// netlist flow the counts follow the probes of the data group pages.
#pragma once

#include <QPointer>
#include <QWidget>

#include "config/CfgDBCaptureUnit.h"

class CaptureUnitStatus;
class CfgDBCaptureUnit;
class CfgDBCoreInsertion;
class CfgDBDataGroup;
class CfgDBLinkSettings;
class CfgDBProbesDictionary;
class NetlistExplorer;
class NrOfItemsLineEdit;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class VivadoIntf;

class CaptureUnit : public QWidget
{
    Q_OBJECT
public:
    explicit CaptureUnit(QWidget* parent = nullptr);
    ~CaptureUnit() override;

    void SetVivadoIntf(VivadoIntf* intf) { vivado = intf; }
    void SetNetlistExplorer(NetlistExplorer* explorer) { netlistExplorer = explorer; }
    void SetCfg(CfgDBProbesDictionary* probes, CfgDBCoreInsertion* coreInsertion, CfgDBCaptureUnit* unit, int flow);
    void Reset();
    void UpdateFromCfg();
    void ShowStandardIpLayout();
    void ShowExtendedWidthIpLayout();
    bool IsExtendedWidthLayout() const { return savedDataGroupsEdit != nullptr; }
    void RefreshForIpType();
    void SetNrOfDataGroupsText(int n);
    CfgDBCaptureUnit* Unit() const { return unit; }
    CaptureUnitStatus* Status() const { return status; }

    // Script properties of capture_unit; setters give 0, or -1 for a
    // refused value.
    int EventCounterWidth() const;
    int SetEventCounterWidth(int width);
    bool StorageQualificationEnabled() const;
    int SetStorageQualification(bool enabled);
    int NrOfPipes() const;
    int SetNrOfPipes(int pipes);
    int FifoDepth() const;
    int SetFifoDepth(int depth);
    int NrOfDataGroups() const;
    int SetNrOfDataGroups(int count);
    int NrOfDataProbes() const;
    int SetNrOfDataProbes(int count);
    int NrOfDataOnlyProbes(int& count) const;
    int SetNrOfDataOnlyProbes(int count);
    int NrOfTriggerProbes(int& count) const;
    int SetNrOfTriggerProbes(int count);
    bool DataInputResync() const;
    int SetDataInputResync(bool enabled);
    bool ExtendedSamplingFrequency() const;
    int SetExtendedSamplingFrequency(bool enabled);
    bool LinkBandwidthOptimization() const;
    int SetLinkBandwidthOptimization(bool enabled);
    QString SamplingClock() const;
    int SetSamplingClock(const QString& net);
    quint64 SamplingClockFrequency() const;
    int SetSamplingClockFrequency(quint64 hertz);

Q_SIGNALS:
    void CfgUpdated();
    void NewNrOfDataGroups(qint32 nr);
    void Log(QString text, quint32 type, bool msgBox = false);
    // The clock dialog was made and is about to run (for tests).
    void ClockDialogOpening(QDialog* dialog);

public Q_SLOTS:
    void NrOfDataProbesChanged(qint32 newNrOfDataProbes);
    void NrOfDataOnlyProbesChanged(qint32 value);

private Q_SLOTS:
    void NrOfDataGroupsChanged(qint32 newNrOfDataGroups);
    void NrOfTriggerProbesEditingFinishedExtWidthIp();
    void NrOfDataProbesEditingFinishedExtWidthIp();
    void DsEsfrChange();
    void on_CounterWidth_comboBox_currentIndexChanged(int index);
    void on_StorageQualification_checkBox_clicked(bool checked);
    void on_NrOfDataPipes_comboBox_currentIndexChanged(int index);
    void on_DataInputResync_checkBox_clicked(bool checked);
    void on_NrOfDataOnlyProbes_checkBox_clicked(bool checked);
    void on_FifoDepth_comboBox_currentIndexChanged(int index);
    void on_extendedSamplingFrequency_checkBox_clicked(bool checked);
    void on_linkBandwidthOptimization_checkBox_clicked(bool checked);
    void on_timeStamping_checkBox_clicked(bool checked);
    void on_lostTriggers_checkBox_clicked(bool checked);
    void on_SamplingClock_pushButton_clicked();
    void on_SamplingClock_lineEdit_editingFinished();
    void on_SamplingClockFrequency_lineEdit_editingFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildForm();
    int IpType() const;
    void SetPipesFromRecord();
    void CheckInputRanges();
    void UpdateStatus();
    // Placeholder probes of the RTL flow.
    QString PlaceholderName(bool trigger, int group, int number) const;
    void AppendPlaceholder(CfgDBDataGroup* group, int groupIndex, bool trigger, int number, int at = -1);
    void RenumberPlaceholders(CfgDBDataGroup* group, int groupIndex);
    QList<CfgDBDataGroup*> Groups() const;
    void SetDataProbeLimits();

    // The form.
    QLabel* titleLabel = nullptr;
    QFormLayout* triggeringForm = nullptr;
    QFormLayout* dataForm = nullptr;
    QComboBox* counterWidthCombo = nullptr;
    QLabel* storageQualificationLabel = nullptr;
    QCheckBox* storageQualificationCheck = nullptr;
    QLabel* pipesLabel = nullptr;
    QComboBox* pipesCombo = nullptr;
    QCheckBox* timeStampingCheck = nullptr;
    QCheckBox* lostTriggersCheck = nullptr;
    QLabel* fifoDepthLabel = nullptr;
    QComboBox* fifoDepthCombo = nullptr;
    QLabel* dataGroupsLabel = nullptr;
    NrOfItemsLineEdit* dataGroupsEdit = nullptr;
    QLabel* dataProbesLabel = nullptr;
    NrOfItemsLineEdit* dataProbesEdit = nullptr;
    QCheckBox* dataOnlyCheck = nullptr;
    QLabel* dataOnlyLabel = nullptr;
    NrOfItemsLineEdit* dataOnlyEdit = nullptr;
    QWidget* dataOnlyRow = nullptr;
    QLabel* esfLabel = nullptr;
    QCheckBox* esfCheck = nullptr;
    QLabel* lboLabel = nullptr;
    QCheckBox* lboCheck = nullptr;
    QLabel* resyncLabel = nullptr;
    QCheckBox* resyncCheck = nullptr;
    QLabel* samplingClockLabel = nullptr;
    QLineEdit* samplingClockEdit = nullptr;
    QPushButton* samplingClockButton = nullptr;
    QLineEdit* frequencyEdit = nullptr;
    CaptureUnitStatus* status = nullptr;
    NrOfItemsLineEdit* triggerInputsEdit = nullptr;
    NrOfItemsLineEdit* dataInputsEdit = nullptr;

    NrOfItemsLineEdit* savedDataGroupsEdit = nullptr;
    NrOfItemsLineEdit* savedDataProbesEdit = nullptr;
    VivadoIntf* vivado = nullptr;
    NetlistExplorer* netlistExplorer = nullptr;
    CfgDBProbesDictionary* probes = nullptr;
    CfgDBLinkSettings* linkSettings = nullptr;
    CfgDBCoreInsertion* coreInsertion = nullptr;
    // Weak: a project whose records were replaced leaves the page empty.
    QPointer<CfgDBCaptureUnit> unit;
    int flow = 0;
};
