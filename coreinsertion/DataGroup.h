// The page of one data group of a capture unit: its name, its signal list
// and the "Edit Probes" button that opens the net connection dialog on the
// synthesized design in Vivado. It turns a list of net names into the
// group's signal records under the capture unit's probe limits. In the RTL
// flow no nets are chosen: the page explains that and shows the capture
// unit's node count. The capture units page owns it and hands it the group
// selected in the IP tree; the capture configuration script context calls
// the same operations (0 for success, -1 for a refused value).
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "config/CfgDBCaptureUnit.h"

class CfgDBCaptureUnit;
class CfgDBCoreInsertion;
class CfgDBDataGroup;
class CfgDBProbesDictionary;
class DgSignalList;
class Net;
class NetlistExplorer;
class QLabel;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;
class VivadoIntf;
struct NetSearchFilter;

class DataGroup : public QWidget
{
    Q_OBJECT
public:
    explicit DataGroup(QWidget* parent = nullptr);
    ~DataGroup() override;

    void SetVivadoIntf(VivadoIntf* intf) { m_vivado = intf; }
    void SetNetlistExplorer(NetlistExplorer* explorer) { m_netlistExplorer = explorer; }

    void SetDataGroup(CfgDBProbesDictionary* probes, CfgDBCoreInsertion* coreInsertion, CfgDBCaptureUnit* captureUnit,
                      CfgDBDataGroup* dataGroup, int flow);
    void Refresh();
    // Drops the group shown (its project is going); the page shows nothing.
    void Reset();
    // The group shown, while its capture unit still holds it.
    CfgDBDataGroup* CurrentDataGroup() const;
    CfgDBCaptureUnit* CurrentCaptureUnit() const { return m_captureUnit; }
    DgSignalList* SignalList() const { return signalList; }

    // Makes the group's signals follow the names: signals not named are
    // removed, new names appended in order while the probe limit allows.
    void ApplySignalNames(const QStringList& names);
    QString ManualFlowText() const;

    // For the capture configuration script context.
    int ProbeNames(QStringList& names) const;
    int AddProbe(const QString& name);
    int RemoveProbe(const QString& name);
    int SelectSignal(const QString& name);
    int SelectedProbeName(QString& name) const;
    int SelectedProbeTrigger(bool& trigger) const;
    int SetSelectedProbeTrigger(bool trigger);
    int ChildCells(const QString& instancePath, QStringList* childCells);
    int FindClocks(const QString& instancePath, bool markDebugOnly, bool flipFlopsOnly, const NetSearchFilter* filter,
                   QList<Net*>** result, QString* error);
    int FindNets(const QString& instancePath, bool markDebugOnly, bool flipFlopsOnly, const NetSearchFilter* filter,
                 QList<Net*>** result, QString* error);
    int TopDesign(QString* top);

Q_SIGNALS:
    void CfgUpdated();
    void Log(QString text, quint32 type, bool msgBox = false);
    // The net connection dialog was made and is about to run (for tests).
    void NetDialogOpening(QDialog* dialog);

public Q_SLOTS:
    void on_EditProbes_pushButton_clicked();
    void TriggerToggled(qint32 index);
    void SignalsRemoved();

private:
    QVBoxLayout* verticalLayout;
    QLabel* titleLabel;
    QPushButton* editProbesButton;
    DgSignalList* signalList;
    QLabel* manualFlowLabel;
    QSpacerItem* bottomSpacer;

    VivadoIntf* m_vivado = nullptr;                  // not owned
    NetlistExplorer* m_netlistExplorer = nullptr;    // not owned
    CfgDBProbesDictionary* m_probes = nullptr;       // not owned
    CfgDBCoreInsertion* m_coreInsertion = nullptr;   // not owned
    QPointer<CfgDBCaptureUnit> m_captureUnit;        // not owned
    CfgDBDataGroup* m_dataGroup = nullptr;           // not owned
    int m_flow = 0;
};
