// The ECO page of the core-insertion step: the probes of the implemented
// design as the project records them ("Current Probes"), the editable ECO
// result ("Eco Result") and the browser of the design's nets in Vivado
// ("Design Browser"), with the bitstream file and "Run ECO". Every edit
// becomes an EcoOperation applied by the engine; the tables rebuild from
// the engine's item tree.
#pragma once

#include "Eco.h"
#include "EcoOperation.h"
#include "EcoSourceProbes.h"

#include "common/ZarLog.h"

#include <QWidget>

class CfgDB;
class EcoDesignBrowserWidget;
class EcoTableWidget;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSplitter;
class SourceTableWidget;
class VivadoIntf;
class ZarCircularProgress;

class EcoUi : public QWidget
{
    Q_OBJECT
public:
    explicit EcoUi(QWidget* parent = nullptr);
    ~EcoUi() override;

    void SetCfg(CfgDB* cfg);
    void SetVivadoIntf(VivadoIntf* vivado);
    // The project closed or the unit disconnected: the next opening builds
    // the reference again.
    void ResetPage();
    // Each opening rebuilds the ECO result from the reference, dropping
    // edits that were not run.
    void ShowPage();

    Eco* Engine() { return &eco; }
    EcoSourceProbes* Reference() { return &source; }

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

public Q_SLOTS:
    void EcoBusy(bool busy);
    void CaptureUnitIndexChanged(int index);
    void DataGroupIndexChanged(int index);
    void GetEcoProbes(QList<EcoItemProbe*>* probes);
    void EcoTableStateChanged();
    void EcoEvent(EcoOperation operation);
    void FileBrowserBusy(bool busy);
    bool UpdateFromNetlist();
    void CheckIpEcoCompatibility();

private Q_SLOTS:
    void on_reset_pushButton_clicked();
    void on_disconnect_pushButton_clicked();
    void on_consolidate_pushButton_clicked();
    void on_browseBitstream_pushButton_clicked();
    void on_generateBitstream_checkBox_stateChanged(int state);
    void on_bitstreamFile_lineEdit_textChanged(const QString& text);
    void on_designCheckpoint_checkBox_stateChanged(int state);
    void on_refreshBrowser_pushButton_clicked();
    void on_runEco_pushButton_clicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildForm();
    void FillCaptureUnits();
    void FillDataGroups(int captureUnit);
    void FillSourceTable();
    void FillEcoTable();
    void UpdateButtons();
    bool CheckImplementedDesign();
    bool ConfirmPendingNets();
    void RequestReset(int captureUnit, int dataGroup);
    void ShowBitstreamFile();
    void ShowDesignCheckpoint();
    void SetBusy(ZarCircularProgress* widget, bool busy);

    CfgDB* cfg = nullptr;
    EcoSourceProbes source;
    VivadoIntf* vivado = nullptr;
    Eco eco;

    QSplitter* splitter = nullptr;
    QComboBox* captureUnitCombo = nullptr;
    QComboBox* dataGroupCombo = nullptr;
    SourceTableWidget* sourceTable = nullptr;
    EcoTableWidget* ecoTable = nullptr;
    QPushButton* disconnectButton = nullptr;
    QPushButton* consolidateButton = nullptr;
    QLineEdit* filterEdit = nullptr;
    ZarCircularProgress* browserBusy = nullptr;
    EcoDesignBrowserWidget* browser = nullptr;
    QCheckBox* generateBitstream = nullptr;
    QLineEdit* bitstreamFile = nullptr;
    QGroupBox* checkpointGroup = nullptr;
    QCheckBox* checkpointCheck = nullptr;
    ZarCircularProgress* ecoBusyWidget = nullptr;
    QPushButton* runButton = nullptr;
};
