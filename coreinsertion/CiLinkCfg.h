// The "Link Configuration" step of the core-insertion page: the serial link
// between the debug IP in the target FPGA and the capture hardware. The user
// chooses the part, the transceiver bank and lanes of the upstream link (IP
// to probe) with their transmit swing, the downstream link (probe to IP:
// two I2C pins, or a transceiver lane of the same bank), the reference clock
// bank, input and frequency, the line rate and the PLL type.
//
// There is no apply button: every change goes at once into the project's
// link settings, and the page rebuilds itself from them (UpdateFromCfg). The
// decisions live in LinkCfgRules.h and ClockingTable.h; the page shows and
// stores what they give. Its work is split by area: CiLinkCfg.cpp (binding,
// device), CiLinkCfgLanes.cpp (lanes, swing, downstream link, I2C pins) and
// CiLinkCfgClock.cpp (reference clock, line rate, PLL type, design check).
// GUI thread only.
#pragma once

#include "ClockingTable.h"

#include <QString>
#include <QWidget>

#include <memory>

class CfgDB;
class CfgDBLinkSettings;
class CfgDBRunInsertion;
struct CiLinkCfgForm;
class Fpga;
class FpgaDb;
class FpgaFamily;
class QComboBox;
class RefClockDesignQuery;
class ScriptCmdHandler;
class VivadoIntf;
class chCiLinkCfg;

// "<program folder>/Fpga.db" and "<program folder>/FpgaDb/FpgaDb.xml": the
// two forms of the device database.
QString FpgaDbPackedPath();
QString FpgaDbFolderPath();

class CiLinkCfg : public QWidget
{
    Q_OBJECT
public:
    explicit CiLinkCfg(QWidget* parent = nullptr);
    ~CiLinkCfg() override;

    // Binds the page to the project (not owned). With init, the device lists
    // are filled afresh and the database's first part is stored (a new or
    // closed project).
    void SetCfg(CfgDB* cfg, bool init);
    void SetVivadoIntf(VivadoIntf* intf);
    // Replaces what the reference clock check asks (tests and tools; the
    // Vivado interface sets its own).
    void SetDesignQuery(std::unique_ptr<RefClockDesignQuery> query);
    // Rebuilds every widget from the link settings; nothing while unbound.
    // Emits none of the page's signals.
    void UpdateFromCfg();

    const ClockingTable& Clocking() const { return clockingTable; }
    // The page's script context link_configuration.
    ScriptCmdHandler* ScriptContext() const;

    // Script operations of the device. Setters give false, and change
    // nothing, for a text that no item (or, for the part, no part name
    // prefix) matches.
    QString GetFamily() const;
    QString GetPackage() const;
    QString GetSpeedGrade() const;
    QString GetPart() const;
    bool SetFamily(const QString& text);
    bool SetPackage(const QString& text);
    bool SetSpeedGrade(const QString& text);
    bool SetPart(const QString& text);

    // Script operations of the lanes. Lane texts hold one "0" or "1" per
    // lane, lane 0 last.
    QString GetUpstreamBank() const;
    bool SetUpstreamBank(const QString& bank);
    QString GetUpstreamLanes() const;
    bool SetUpstreamLanes(const QString& lanes);
    QString GetDownstreamLanes() const;
    bool SetDownstreamLanes(const QString& lanes);
    void GetI2cPins(QString& scl, QString& sda) const;
    bool SetI2cPins(const QString& scl, const QString& sda);
    void GetI2cIoStandards(QString& scl, QString& sda) const;
    bool SetI2cIoStandards(const QString& scl, const QString& sda);
    int GetEqualization() const;
    void SetEqualization(int index);
    int GetConnector() const;
    bool SetConnector(int index);

    // Script operations of the reference clock and line rate.
    QString GetRefClockBank() const;
    bool SetRefClockBank(const QString& bank);
    QString GetRefClockInput() const;
    // The last character "1" picks input 0, else "1" before it input 1; no
    // "1" there changes nothing. A text that ends before a "1" is found
    // (shorter than the place looked at) is refused.
    bool SetRefClockInput(const QString& text);
    double GetRefClockFrequency() const;
    bool SetRefClockFrequency(double hertz);
    quint64 GetLineRate() const;
    bool SetLineRate(quint64 bitsPerSecond);
    quint64 GetLinkRate() const;
    QString GetPllTypeUsed() const;

    // The lane that broke the rule "a downstream lane only on an enabled
    // upstream lane" (all downstream lanes are then cleared, with a box for
    // the transceiver link), or -1.
    int CheckDownstreamPins(bool notice);

Q_SIGNALS:
    void DeviceChanged();
    void LinkChanged();
    void RefClockChanged();
    void LineRateChanged();
    void RequestSelect();
    void Log(QString text, quint32 type, bool msgBox = false);

private Q_SLOTS:
    // Device
    void on_fpgaFamily_comboBox_currentTextChanged(const QString& text);
    void on_fpgaPackage_comboBox_currentTextChanged(const QString& text);
    void on_fpgaSpeedGrade_comboBox_currentTextChanged(const QString& text);
    void on_fpgaPart_comboBox_currentTextChanged(const QString& text);
    void on_fpgaSearch_lineEdit_textChanged(const QString& text);

    // Lanes
    void on_upstreamTransceiverBank_comboBox_currentTextChanged(const QString& text);
    void on_MGTTxP0_checkBox_clicked(bool checked);
    void on_MGTTxP1_checkBox_clicked(bool checked);
    void on_MGTTxP2_checkBox_clicked(bool checked);
    void on_MGTTxP3_checkBox_clicked(bool checked);
    void on_MGTTxP0_TxDiffCtrl_comboBox_currentIndexChanged(int index);
    void on_MGTTxP1_TxDiffCtrl_comboBox_currentIndexChanged(int index);
    void on_MGTTxP2_TxDiffCtrl_comboBox_currentIndexChanged(int index);
    void on_MGTTxP3_TxDiffCtrl_comboBox_currentIndexChanged(int index);
    void MGTTx_TxDiffCtrl_comboBox_currentIndexChanged(int transceiver, int index);
    void on_txDiffCtrlVio_comboBox_currentIndexChanged(int index);
    void on_downstreamUseI2C_radioButton_clicked();
    void on_downstreamUseTransceiver_radioButton_clicked();
    void on_sclPackagePin_comboBox_currentTextChanged(const QString& text);
    void on_sdaPackagePin_comboBox_currentTextChanged(const QString& text);
    void on_sclPackagePin_comboBox_editTextChanged(const QString& text);
    void on_sdaPackagePin_comboBox_editTextChanged(const QString& text);
    void on_sclIoStandard_comboBox_currentIndexChanged(int index);
    void on_sdaIoStandard_comboBox_currentIndexChanged(int index);
    void on_MGTRxP0_checkBox_clicked();
    void on_MGTRxP1_checkBox_clicked();
    void on_MGTRxP2_checkBox_clicked();
    void on_MGTRxP3_checkBox_clicked();
    void on_MGTRxP0_TxDiffCtrl_comboBox_currentIndexChanged(int index);
    void on_MGTRxP1_TxDiffCtrl_comboBox_currentIndexChanged(int index);
    void on_MGTRxP2_TxDiffCtrl_comboBox_currentIndexChanged(int index);
    void on_MGTRxP3_TxDiffCtrl_comboBox_currentIndexChanged(int index);
    void MGTRx_TxDiffCtrl_comboBox_currentIndexChanged(int transceiver, int index);
    void on_rxEqualisation_comboBox_currentIndexChanged(int index);
    void on_connector_comboBox_currentIndexChanged(int index);

    // Reference clock and line rate
    void on_refClockTransceiverBank_comboBox_currentIndexChanged(int index);
    void on_MGTRefClkP0_checkBox_clicked();
    void on_MGTRefClkP1_checkBox_clicked();
    void on_refClkFrequency_comboBox_currentIndexChanged(int index);
    void on_refClockLineRate_comboBox_currentIndexChanged(int index);
    void on_xilPllType_comboBox_currentIndexChanged(int index);
    void on_downLineRateDivision_comboBox_currentIndexChanged(int index);

private:
    enum Side { Upstream, Downstream };

    // Device (CiLinkCfg.cpp)
    void InitDeviceLists();
    FpgaFamily* RecordFamily() const;
    // The part named by the family and part combo boxes, or null.
    Fpga* ShownPart() const;
    void FillPackages();
    void FillSpeedGrades();
    void FillParts();
    // Everything that follows from the part: banks, lanes, swing, I2C pins,
    // reference clock and line rates, in that order.
    void ShowPart(Fpga* part);
    void StorePartOfShownFilters();
    bool SelectPartBySearch(const QString& text);

    // Lanes (CiLinkCfgLanes.cpp)
    void FillUpstreamBanks(Fpga* part);
    void ShowUpstreamLanes(Fpga* part);
    void ShowUpstreamType(Fpga* part);
    void ShowTxSwingControls();
    void FillTxSwingCombos(Side side, bool ultraScale, bool ultraScalePlus, bool versal, const QString& type);
    void ShowDownstreamBank(Fpga* part);
    void ShowDownstreamLanes(Fpga* part);
    void ShowDownstreamType(Fpga* part);
    void FillI2cPins(Fpga* part);
    void SetUpstreamLane(int lane, bool enable);
    void UpstreamLaneClicked(int lane, bool checked);
    void SelectDownstreamLane(int lane);
    void ClearDownstreamLanes(bool alsoRecord);
    void SwingChanged(Side side, int lane, int index);
    void UseI2cLink();
    void UseTransceiverLink();
    bool IsIoPin(const QString& text) const;
    void PinEdited(QComboBox* combo, const QString& text);
    void MatchPinPrefix(QComboBox* combo, const QString& text);
    void MarkPinText(QComboBox* combo, bool valid);
    void UpdateIoVoltageWarning();

    // Reference clock and line rate (CiLinkCfgClock.cpp)
    void FillRefClockBanks(Fpga* part);
    void ShowRefClockPins(Fpga* part);
    void SelectRefClockPin(int pin);
    void FillRefClockFrequencies();
    void FillLineRates();
    void UpdateLinkRate();
    void UpdatePllType();
    void UpdateDownstreamRate();
    void FillLineRateDivisions();
    void CheckRefClockInDesign();
    QString RefClockPin() const;
    void ShowPllTypeChoice(bool fixed);

    std::unique_ptr<CiLinkCfgForm> ui;
    CfgDB* cfg = nullptr;
    CfgDBLinkSettings* link = nullptr;
    CfgDBRunInsertion* runInsertion = nullptr;
    FpgaDb* fpgaDb = nullptr;
    VivadoIntf* vivadoIntf = nullptr;
    std::unique_ptr<RefClockDesignQuery> designQuery;
    ClockingTable clockingTable;
    QString defaultComboStyle;
    std::unique_ptr<chCiLinkCfg> scriptContext;
};
