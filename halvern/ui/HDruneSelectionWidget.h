// The "System Configuration" page: the box "Configuration for Drune" with
// the Available and Selected unit lists side by side, and the box
// "Configuration for Probe", whose project-file and state rows show widgets
// borrowed from the probe's own cards. The mode decides which box shows.
#pragma once

#include "halvern/HAction.h"

#include <QWidget>

class HalvernCfg;
class HDruneListWidget;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QVBoxLayout;

class HDruneSelectionWidget : public QWidget
{
    Q_OBJECT
public:
    // The probe's unit and IP names in Probe mode.
    static QString ProbeName() { return QStringLiteral("Zarnith Probe"); }
    static QString ProbeIpName() { return QStringLiteral("Zarnith IP"); }

    explicit HDruneSelectionWidget(QWidget* parent = nullptr);
    ~HDruneSelectionWidget() override;

    void SetProject(HalvernCfg* project);
    // 0 Undefined (both boxes), 1 Drune, 2 Probe; any other hides both.
    void SetMode(qint32 mode);
    // Adds the probe unit, selects it and gives it its IP (waits for both).
    void SetupProbe();
    // Moves the probe IP's project-file row and the probe card's state
    // label into the probe box, once until ClearProbeFields.
    void RelocateForProbe();
    void ClearProbeFields();

    HDruneListWidget* AvailableList() const { return available; }
    HDruneListWidget* SelectedList() const { return selected; }
    QGroupBox* DruneBox() const { return druneBox; }
    QGroupBox* ProbeBox() const { return probeBox; }

Q_SIGNALS:
    void Action(HAction* action);

private Q_SLOTS:
    void on_addDrune_pushButton_clicked();
    void on_showAllIPs_pushButton_clicked();
    void on_hideAllIPs_pushButton_clicked();
    void on_recheckProbeState_pushButton_clicked();

private:
    void BuildForm();

    HDruneListWidget* available = nullptr;
    HDruneListWidget* selected = nullptr;
    HActionEmit emitter;
    bool relocated = false;
    HalvernCfg* project = nullptr;

    QVBoxLayout* topLayout = nullptr;
    QGroupBox* druneBox = nullptr;
    QGroupBox* probeBox = nullptr;
    QSplitter* splitter = nullptr;
    QHBoxLayout* projectFileRow = nullptr;
    QHBoxLayout* stateRow = nullptr;
};
