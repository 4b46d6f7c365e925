// The lane side of the link configuration page: the upstream bank and
// lanes with their transmit swing, the downstream link (I2C pins or one
// transceiver lane of the upstream bank) and the connector that chooses
// between the two.
#include "CiLinkCfg.h"

#include "CiLinkCfgForm.h"
#include "LinkCfgRules.h"

#include "common/ZarMsgBox.h"
#include "config/CfgDBLinkSettings.h"
#include "config/Fpga.h"
#include "config/FpgaDb.h"
#include "config/FpgaFamilyRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>

#include <algorithm>

void CiLinkCfg::FillUpstreamBanks(Fpga* part)
{
    const QSignalBlocker blocker(ui->upstreamBank);
    ui->upstreamBank->clear();
    const QStringList banks = part->BankNames();
    ui->upstreamBank->addItems(banks);
    const QString& bank = link->Upstream().Bank();
    if (!bank.isEmpty() && banks.contains(bank))
        ui->upstreamBank->setCurrentText(bank);
    else if (!banks.isEmpty())
        link->Upstream().SetBank(ui->upstreamBank->currentText());
}

void CiLinkCfg::ShowUpstreamLanes(Fpga* part)
{
    const QList<FpgaPinMgt*>* pins = part->BankPins(ui->upstreamBank->currentText());
    if (!pins)
        return;
    CiLinkLaneRows& rows = ui->upstreamLanes;
    for (int lane = 0; lane < 4; ++lane) {
        const FpgaPinMgt* pin = FindMgtPin(*pins, FpgaPinMgt::Tx, lane, 0);
        const bool enabled = pin && link->Upstream().MgtEnabled(lane);
        rows.pins[lane]->setText(pin ? pin->Location() : QString());
        rows.enables[lane]->setEnabled(pin != nullptr);
        rows.labels[lane]->setEnabled(enabled);
        rows.pins[lane]->setEnabled(enabled);
        SetUpstreamLane(lane, enabled);
    }
}

void CiLinkCfg::ShowUpstreamType(Fpga* part)
{
    const QString type = part->TransceiverTypeOfPin(ui->upstreamLanes.pins[0]->text());
    ui->upstreamType->setText(type);
    link->Upstream().SetMGTType(type);
}

void CiLinkCfg::ShowDownstreamType(Fpga* part)
{
    const QString type = part->TransceiverTypeOfPin(ui->upstreamLanes.pins[0]->text());
    ui->downstreamType->setText(type);
    link->Downstream().SetMGTType(type);
}

void CiLinkCfg::ShowTxSwingControls()
{
    const QString& family = link->Fpga().Family();
    const bool ultraScale = IsUltraScaleFamily(family);
    const bool ultraScalePlus = IsUltraScalePlusFamily(family);
    const bool versal = IsVersalFamily(family);
    link->Upstream().TxDiffCtrl().SetFamily(ultraScale, ultraScalePlus, versal, link->Upstream().MGTType());
    FillTxSwingCombos(Upstream, ultraScale, ultraScalePlus, versal, link->Upstream().MGTType());
    // The downstream swing belongs to the probe's transmitter, whatever the
    // target part: one table, so that its values survive every refresh.
    FillTxSwingCombos(Downstream, true, false, false, QStringLiteral("GTY"));

    const bool upstreamAdvanced = link->Upstream().TxDiffCtrl().Advanced();
    ui->upstreamGrid->setColumnStretch(2, upstreamAdvanced ? 1 : 0);
    ui->upstreamSwingLabel->setVisible(upstreamAdvanced);
    for (QComboBox* swing : ui->upstreamLanes.swings)
        swing->setVisible(upstreamAdvanced);
    ui->vioLabel->setVisible(upstreamAdvanced);
    ui->vio->setVisible(upstreamAdvanced);

    const bool downstreamAdvanced = link->Downstream().TxDiffCtrl().Advanced();
    ui->downstreamGrid->setColumnStretch(2, downstreamAdvanced ? 1 : 0);
    ui->downstreamSwingLabel->setVisible(downstreamAdvanced);
    for (QComboBox* swing : ui->downstreamLanes.swings)
        swing->setVisible(downstreamAdvanced);
}

void CiLinkCfg::FillTxSwingCombos(Side side, bool ultraScale, bool ultraScalePlus, bool versal, const QString& type)
{
    CfgDBTxDiffCtrl& record = side == Upstream ? link->Upstream().TxDiffCtrl() : link->Downstream().TxDiffCtrl();
    record.SetFamily(ultraScale, ultraScalePlus, versal, type);
    const QList<qint32> allowed = record.AllowedValues();
    const qint32 defaultValue = record.DefaultValue();
    QStringList texts;
    for (const qint32 value : allowed)
        texts.append(QStringLiteral("%1 mV%2").arg(value).arg(value == defaultValue ? QStringLiteral(" (default)")
                                                                                   : QString()));
    const CiLinkLaneRows& rows = side == Upstream ? ui->upstreamLanes : ui->downstreamLanes;
    for (int lane = 0; lane < 4; ++lane) {
        FillComboItems(rows.swings[lane], texts);
        rows.swings[lane]->setCurrentIndex(allowed.indexOf(record.Value(lane)));
    }
    if (side == Upstream)
        ui->vio->setCurrentIndex(link->Upstream().InsertVio() ? 0 : 1);
}

void CiLinkCfg::SwingChanged(Side side, int lane, int index)
{
    if (!link || index < 0)
        return;
    CfgDBTxDiffCtrl& record = side == Upstream ? link->Upstream().TxDiffCtrl() : link->Downstream().TxDiffCtrl();
    const QList<qint32> allowed = record.AllowedValues();
    if (index < allowed.size())
        record.SetValue(lane, allowed.at(index));
}

void CiLinkCfg::SetUpstreamLane(int lane, bool enable)
{
    CiLinkLaneRows& rows = ui->upstreamLanes;
    bool enabled = enable;
    {
        const QSignalBlocker blocker(rows.enables[lane]);
        if (lane >= 2 && enable && rows.pins[lane]->text().isEmpty()) {
            // The bank has no such lane.
            rows.enables[lane]->setChecked(false);
            enabled = false;
        } else {
            rows.enables[lane]->setChecked(enable);
            rows.labels[lane]->setEnabled(enable);
            rows.pins[lane]->setEnabled(enable);
        }
    }
    rows.swings[lane]->setEnabled(enabled);
    link->Upstream().SetMgtEnabled(lane, enabled);
    UpdateLinkRate();
}

void CiLinkCfg::UpstreamLaneClicked(int lane, bool checked)
{
    if (!link)
        return;
    SetUpstreamLane(lane, checked);
    CheckDownstreamPins(true);
    Q_EMIT LinkChanged();
}

int CiLinkCfg::CheckDownstreamPins(bool notice)
{
    if (!link)
        return -1;
    const int lane =
        DownstreamLaneWithoutUpstream(link->Downstream().LaneEnables(), link->Upstream().MgtEnables());
    if (lane < 0)
        return -1;
    if (link->Downstream().LinkType() == 1)
        ZarMsgBox::critical(this, DownstreamLaneErrorTitle, DownstreamLaneErrorText(notice), QMessageBox::Ok);
    ClearDownstreamLanes(true);
    return lane;
}

void CiLinkCfg::ClearDownstreamLanes(bool alsoRecord)
{
    CiLinkLaneRows& rows = ui->downstreamLanes;
    for (int lane = 0; lane < 4; ++lane) {
        rows.labels[lane]->setEnabled(false);
        rows.pins[lane]->setEnabled(false);
        rows.swings[lane]->setEnabled(false);
        const QSignalBlocker blocker(rows.enables[lane]);
        rows.enables[lane]->setChecked(false);
        if (alsoRecord)
            link->Downstream().SetLaneEnabled(lane, false);
    }
}

void CiLinkCfg::SelectDownstreamLane(int lane)
{
    CiLinkLaneRows& rows = ui->downstreamLanes;
    for (int other = 0; other < 4; ++other) {
        const bool selected = other == lane;
        rows.labels[other]->setEnabled(selected);
        rows.pins[other]->setEnabled(selected);
        rows.swings[other]->setEnabled(selected);
        const QSignalBlocker blocker(rows.enables[other]);
        rows.enables[other]->setChecked(selected);
        link->Downstream().SetLaneEnabled(other, selected);
    }
}

void CiLinkCfg::ShowDownstreamBank(Fpga*)
{
    ui->downstreamBank->setText(ui->upstreamBank->currentText());
    link->Downstream().SetBank(ui->upstreamBank->currentText());
}

void CiLinkCfg::ShowDownstreamLanes(Fpga* part)
{
    ClearDownstreamLanes(false);
    const QList<FpgaPinMgt*>* pins = part->BankPins(ui->upstreamBank->currentText());
    if (!pins)
        return;
    // The stored flags, before selecting changes them: of several, the
    // highest lane stays.
    const LaneFlags stored = link->Downstream().LaneEnables();
    CiLinkLaneRows& rows = ui->downstreamLanes;
    for (int lane = 0; lane < 4; ++lane) {
        const FpgaPinMgt* pin = FindMgtPin(*pins, FpgaPinMgt::Rx, lane, 0);
        rows.pins[lane]->setText(pin ? pin->Location() : QString());
        rows.enables[lane]->setEnabled(pin != nullptr);
        if (pin && stored[size_t(lane)])
            SelectDownstreamLane(lane);
    }
}

void CiLinkCfg::on_upstreamTransceiverBank_comboBox_currentTextChanged(const QString& text)
{
    if (!link)
        return;
    Fpga* part = nullptr;
    if (const FpgaFamily* family = RecordFamily()) {
        for (Fpga* candidate : family->FilteredParts(ui->package->currentText(), ui->speedGrade->currentText()))
            if (candidate->Part() == ui->part->currentText())
                part = candidate;
    }
    link->Upstream().SetBank(text);
    // The same chain as a change of part, from the bank on.
    if (part)
        ShowPart(part);
    else
        ShowTxSwingControls();
}

void CiLinkCfg::on_MGTTxP0_checkBox_clicked(bool checked)
{
    UpstreamLaneClicked(0, checked);
}

void CiLinkCfg::on_MGTTxP1_checkBox_clicked(bool checked)
{
    UpstreamLaneClicked(1, checked);
}

void CiLinkCfg::on_MGTTxP2_checkBox_clicked(bool checked)
{
    UpstreamLaneClicked(2, checked);
}

void CiLinkCfg::on_MGTTxP3_checkBox_clicked(bool checked)
{
    UpstreamLaneClicked(3, checked);
}

void CiLinkCfg::on_MGTTxP0_TxDiffCtrl_comboBox_currentIndexChanged(int index)
{
    SwingChanged(Upstream, 0, index);
}

void CiLinkCfg::on_MGTTxP1_TxDiffCtrl_comboBox_currentIndexChanged(int index)
{
    SwingChanged(Upstream, 1, index);
}

void CiLinkCfg::on_MGTTxP2_TxDiffCtrl_comboBox_currentIndexChanged(int index)
{
    SwingChanged(Upstream, 2, index);
}

void CiLinkCfg::on_MGTTxP3_TxDiffCtrl_comboBox_currentIndexChanged(int index)
{
    SwingChanged(Upstream, 3, index);
}

void CiLinkCfg::MGTTx_TxDiffCtrl_comboBox_currentIndexChanged(int transceiver, int index)
{
    SwingChanged(Upstream, transceiver, index);
}

void CiLinkCfg::on_txDiffCtrlVio_comboBox_currentIndexChanged(int index)
{
    if (link)
        link->Upstream().SetInsertVio(index == 0);
}

void CiLinkCfg::on_MGTRxP0_checkBox_clicked()
{
    if (!link)
        return;
    SelectDownstreamLane(0);
    CheckDownstreamPins(false);
}

void CiLinkCfg::on_MGTRxP1_checkBox_clicked()
{
    if (!link)
        return;
    SelectDownstreamLane(1);
    CheckDownstreamPins(false);
}

void CiLinkCfg::on_MGTRxP2_checkBox_clicked()
{
    if (!link)
        return;
    SelectDownstreamLane(2);
    CheckDownstreamPins(false);
}

void CiLinkCfg::on_MGTRxP3_checkBox_clicked()
{
    if (!link)
        return;
    SelectDownstreamLane(3);
    CheckDownstreamPins(false);
}

void CiLinkCfg::on_MGTRxP0_TxDiffCtrl_comboBox_currentIndexChanged(int index)
{
    SwingChanged(Downstream, 0, index);
}

void CiLinkCfg::on_MGTRxP1_TxDiffCtrl_comboBox_currentIndexChanged(int index)
{
    SwingChanged(Downstream, 1, index);
}

void CiLinkCfg::on_MGTRxP2_TxDiffCtrl_comboBox_currentIndexChanged(int index)
{
    SwingChanged(Downstream, 2, index);
}

void CiLinkCfg::on_MGTRxP3_TxDiffCtrl_comboBox_currentIndexChanged(int index)
{
    SwingChanged(Downstream, 3, index);
}

void CiLinkCfg::MGTRx_TxDiffCtrl_comboBox_currentIndexChanged(int transceiver, int index)
{
    SwingChanged(Downstream, transceiver, index);
}

void CiLinkCfg::UseI2cLink()
{
    ui->downstreamStack->setCurrentWidget(ui->i2cPage);
    if (link)
        link->Downstream().SetLinkType(0);
    ui->connector->setCurrentIndex(0);
}

void CiLinkCfg::UseTransceiverLink()
{
    ui->downstreamStack->setCurrentWidget(ui->transceiverPage);
    if (link)
        link->Downstream().SetLinkType(1);
    ui->connector->setCurrentIndex(1);
}

void CiLinkCfg::on_downstreamUseI2C_radioButton_clicked()
{
    UseI2cLink();
}

void CiLinkCfg::on_downstreamUseTransceiver_radioButton_clicked()
{
    UseTransceiverLink();
}

void CiLinkCfg::on_connector_comboBox_currentIndexChanged(int index)
{
    // -1 is no choice: a stored type the list does not hold stays stored.
    if (!link || index < 0)
        return;
    link->Connector().SetType(index);
    if (index == 0) {
        {
            const QSignalBlocker blocker(ui->useI2c);
            ui->useI2c->setChecked(true);
        }
        UseI2cLink();
        ui->downstreamRateGroup->setEnabled(false);
    } else if (index == 1) {
        {
            const QSignalBlocker blocker(ui->useTransceiver);
            ui->useTransceiver->setChecked(true);
        }
        UseTransceiverLink();
        ui->downstreamRateGroup->setEnabled(true);
    }
}

void CiLinkCfg::on_rxEqualisation_comboBox_currentIndexChanged(int index)
{
    if (link && index >= 0)
        link->Downstream().SetEqualization(quint32(index));
}

void CiLinkCfg::FillI2cPins(Fpga* part)
{
    const QSignalBlocker sclBlocker(ui->sclPin);
    const QSignalBlocker sdaBlocker(ui->sdaPin);
    QStringList locations;
    for (const FpgaPin* pin : part->IoPins())
        locations.append(pin->Location());
    std::sort(locations.begin(), locations.end());
    CfgDBDownstream& downstream = link->Downstream();
    for (QComboBox* combo : {ui->sclPin, ui->sdaPin}) {
        combo->clear();
        combo->addItems(locations);
    }
    if (!downstream.SclPin().isEmpty()) {
        ui->sclPin->setCurrentText(downstream.SclPin());
    } else {
        ui->sclPin->setCurrentIndex(0);
        downstream.SetSclPin(ui->sclPin->currentText());
    }
    if (!downstream.SdaPin().isEmpty()) {
        ui->sdaPin->setCurrentText(downstream.SdaPin());
    } else {
        ui->sdaPin->setCurrentIndex(0);
        downstream.SetSdaPin(ui->sdaPin->currentText());
    }
    ui->sclIoStandard->setCurrentIndex(downstream.SclType());
    ui->sdaIoStandard->setCurrentIndex(downstream.SdaType());
}

bool CiLinkCfg::IsIoPin(const QString& text) const
{
    Fpga* part = ShownPart();
    if (!part)
        return false;
    const QList<FpgaPin*> pins = part->IoPins();
    return std::any_of(pins.cbegin(), pins.cend(), [&text](const FpgaPin* pin) { return pin->Location() == text; });
}

void CiLinkCfg::on_sclPackagePin_comboBox_currentTextChanged(const QString& text)
{
    if (link && IsIoPin(text))
        link->Downstream().SetSclPin(text);
}

void CiLinkCfg::on_sdaPackagePin_comboBox_currentTextChanged(const QString& text)
{
    if (link && IsIoPin(text))
        link->Downstream().SetSdaPin(text);
}

void CiLinkCfg::PinEdited(QComboBox* combo, const QString& text)
{
    MarkPinText(combo, IsIoPin(text));
    MatchPinPrefix(combo, text);
}

void CiLinkCfg::on_sclPackagePin_comboBox_editTextChanged(const QString& text)
{
    PinEdited(ui->sclPin, text);
}

void CiLinkCfg::on_sdaPackagePin_comboBox_editTextChanged(const QString& text)
{
    PinEdited(ui->sdaPin, text);
}

void CiLinkCfg::MarkPinText(QComboBox* combo, bool valid)
{
    combo->setStyleSheet(valid ? defaultComboStyle : QStringLiteral("QComboBox:editable { color: red; }"));
}

void CiLinkCfg::MatchPinPrefix(QComboBox* combo, const QString& text)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    const int match = PinPrefixMatch(items, text);
    if (match < 0)
        return;
    // The list follows the longest matching prefix while the typed text
    // stays.
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(match);
    combo->setEditText(text);
}

void CiLinkCfg::on_sclIoStandard_comboBox_currentIndexChanged(int index)
{
    if (!link || index < 0)
        return;
    link->Downstream().SetSclType(index);
    UpdateIoVoltageWarning();
}

void CiLinkCfg::on_sdaIoStandard_comboBox_currentIndexChanged(int index)
{
    if (!link || index < 0)
        return;
    link->Downstream().SetSdaType(index);
    UpdateIoVoltageWarning();
}

void CiLinkCfg::UpdateIoVoltageWarning()
{
    ui->ioVoltageWarning->setVisible(IoVoltageWarningShown(link->Downstream().SclType(), link->Downstream().SdaType()));
}

QString CiLinkCfg::GetUpstreamBank() const
{
    return ui->upstreamBank->currentText();
}

bool CiLinkCfg::SetUpstreamBank(const QString& bank)
{
    return SelectComboItem(ui->upstreamBank, bank);
}

QString CiLinkCfg::GetUpstreamLanes() const
{
    return link ? LaneFlagsText(link->Upstream().MgtEnables()) : QString();
}

bool CiLinkCfg::SetUpstreamLanes(const QString& lanes)
{
    if (!link)
        return false;
    const std::array<int, 4> request = UpstreamLaneRequest(lanes);
    for (int lane = 0; lane < 4; ++lane)
        if (request[size_t(lane)] >= 0)
            SetUpstreamLane(lane, request[size_t(lane)] == 1);
    return true;
}

QString CiLinkCfg::GetDownstreamLanes() const
{
    return link ? LaneFlagsText(link->Downstream().LaneEnables()) : QString();
}

bool CiLinkCfg::SetDownstreamLanes(const QString& lanes)
{
    if (!link)
        return false;
    const int lane = DownstreamLaneRequest(lanes);
    if (lane == DownstreamLaneRefused)
        return false;
    if (lane >= 0)
        SelectDownstreamLane(lane);
    return true;
}

void CiLinkCfg::GetI2cPins(QString& scl, QString& sda) const
{
    scl = ui->sclPin->currentText();
    sda = ui->sdaPin->currentText();
}

namespace {

// Selects the listed pin; a typed text that differs is replaced too.
bool SelectListedPin(QComboBox* combo, const QString& pin)
{
    if (!SelectComboItem(combo, pin))
        return false;
    if (combo->currentText() != pin)
        combo->setEditText(pin);
    return true;
}

}  // namespace

bool CiLinkCfg::SetI2cPins(const QString& scl, const QString& sda)
{
    const bool sclFound = SelectListedPin(ui->sclPin, scl);
    const bool sdaFound = SelectListedPin(ui->sdaPin, sda);
    return sclFound && sdaFound;
}

void CiLinkCfg::GetI2cIoStandards(QString& scl, QString& sda) const
{
    scl = ui->sclIoStandard->currentText();
    sda = ui->sdaIoStandard->currentText();
}

bool CiLinkCfg::SetI2cIoStandards(const QString& scl, const QString& sda)
{
    const bool sclFound = SelectComboItem(ui->sclIoStandard, scl);
    const bool sdaFound = SelectComboItem(ui->sdaIoStandard, sda);
    return sclFound && sdaFound;
}

int CiLinkCfg::GetEqualization() const
{
    return link ? int(link->Downstream().Equalization()) : 0;
}

void CiLinkCfg::SetEqualization(int index)
{
    ui->equalization->setCurrentIndex(index);
}

int CiLinkCfg::GetConnector() const
{
    return ui->connector->currentIndex();
}

bool CiLinkCfg::SetConnector(int index)
{
    if (index < 0 || index >= ui->connector->count())
        return false;
    {
        const QSignalBlocker blocker(ui->connector);
        ui->connector->setCurrentIndex(index);
    }
    on_connector_comboBox_currentIndexChanged(index);
    return true;
}
