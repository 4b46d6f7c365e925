// The clocking side of the link configuration page: the reference clock
// bank, input and frequency, the line rate with the PLL type, the link and
// downstream rates, and the check of the reference clock pin against the
// user's design.
#include "CiLinkCfg.h"

#include "CiLinkCfgForm.h"
#include "LinkCfgRules.h"
#include "RefClockDesignQuery.h"

#include "config/CfgDB.h"
#include "config/Fpga.h"
#include "config/FpgaDb.h"
#include "config/FpgaFamilyRules.h"
#include "transceiver/FrequencyText.h"
#include "transceiver/Mgt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <limits>

namespace {

// A frequency held as a double, as the whole Hz that the PLL model takes.
quint64 WholeHertz(double hertz)
{
    if (!(hertz > 0.0))
        return 0;
    if (hertz >= 18446744073709551616.0)
        return std::numeric_limits<quint64>::max();
    return quint64(hertz);
}

MgtXilIP* IpSideModel()
{
    return MgtXil::Instances().ip;
}

}  // namespace

void CiLinkCfg::FillRefClockBanks(Fpga* part)
{
    const QSignalBlocker blocker(ui->refClockBank);
    const QString bank = ui->upstreamBank->currentText();
    const QStringList bankNames = part->BankNames();
    const QStringList candidates =
        RefClockBankCandidates(bank, part->BankIoType(bank), bankNames, part->BankIoTypes(bankNames),
                               RefClockBankReach(link->Fpga().Family()));
    ui->refClockBank->clear();
    ui->refClockBank->addItems(candidates);
    if (candidates.contains(link->RefClock().Bank())) {
        ui->refClockBank->setCurrentText(link->RefClock().Bank());
    } else {
        ui->refClockBank->setCurrentText(bank);
        link->RefClock().SetBank(bank);
    }
}

void CiLinkCfg::ShowRefClockPins(Fpga* part)
{
    const QString bank = ui->refClockBank->currentText();
    if (!part->BankNames().contains(bank))
        return;
    const QList<FpgaPinMgt*>* pins = part->BankPins(bank);
    if (!pins)
        return;
    for (int input = 0; input < 2; ++input) {
        const FpgaPinMgt* pin = FindMgtPin(*pins, FpgaPinMgt::RefClk, input, 0);
        ui->refClockPins[input]->setText(pin ? pin->Location() : QString());
        ui->refClockPins[input]->setEnabled(pin != nullptr);
        // An input the bank does not have cannot be chosen.
        ui->refClockInputs[input]->setEnabled(pin != nullptr);
    }
    SelectRefClockPin(int(link->RefClock().RefClock()));
}

void CiLinkCfg::SelectRefClockPin(int pin)
{
    for (int input = 0; input < 2; ++input) {
        const bool selected = input == pin;
        ui->refClockLabels[input]->setEnabled(selected);
        ui->refClockPins[input]->setEnabled(selected);
        const QSignalBlocker blocker(ui->refClockInputs[input]);
        ui->refClockInputs[input]->setChecked(selected);
    }
    link->RefClock().SetRefClock(quint32(pin));
}

void CiLinkCfg::on_MGTRefClkP0_checkBox_clicked()
{
    if (!link)
        return;
    SelectRefClockPin(0);
    CheckRefClockInDesign();
}

void CiLinkCfg::on_MGTRefClkP1_checkBox_clicked()
{
    if (!link)
        return;
    SelectRefClockPin(1);
    CheckRefClockInDesign();
}

void CiLinkCfg::on_refClockTransceiverBank_comboBox_currentIndexChanged(int)
{
    if (!link)
        return;
    const QString bank = ui->refClockBank->currentText();
    link->RefClock().SetBank(bank);
    Fpga* part = ShownPart();
    if (!part)
        return;
    ShowRefClockPins(part);
    link->RefClock().SetBank(bank);
    CheckRefClockInDesign();
}

void CiLinkCfg::FillRefClockFrequencies()
{
    {
        const QSignalBlocker blocker(ui->frequency);
        ui->frequency->clear();
        for (const double frequency : RefClockFrequencies(clockingTable))
            ui->frequency->addItem(FormatNumber(frequency));
        // A frequency the table does not list stays stored: the list then
        // shows its first item, and the line rates follow the stored value.
        const int shown = ui->frequency->findText(FormatMegaDouble(link->RefClock().Frequency()));
        ui->frequency->setCurrentIndex(shown >= 0 ? shown : 0);
    }
    FillLineRates();
}

void CiLinkCfg::on_refClkFrequency_comboBox_currentIndexChanged(int index)
{
    if (!link || index < 0)
        return;
    link->RefClock().SetFrequency(ParseMegaTextToDouble(ui->frequency->currentText()));
    FillLineRates();
    Q_EMIT RefClockChanged();
}

void CiLinkCfg::FillLineRates()
{
    if (!link)
        return;
    const double frequency = link->RefClock().Frequency();
    const qint64 limit = cfg ? cfg->MaxLineRate() : -1;
    const quint64 maximum = limit < 0 ? std::numeric_limits<quint64>::max() : quint64(limit);
    const bool versal = IsVersalFamily(link->Fpga().Family());
    MgtXilIP* model = IpSideModel();

    // Kept only when the debug IP's transceiver can reach the rate and,
    // except on Versal (whose PLLs have no divider search here), has
    // dividers for it from this reference clock.
    QStringList offered;
    for (const double rate : LineRatesForRefClock(clockingTable, frequency / 1e6, maximum)) {
        const QString text = FormatNumber(rate);
        const quint64 bitsPerSecond = LineRateOfText(text);
        if (model->IsLineRateReachable(bitsPerSecond) &&
            (versal || model->SelectPll(WholeHertz(frequency), bitsPerSecond) != nullptr))
            offered.append(text);
    }

    const LineRateChoice choice = ChooseLineRate(offered, link->RefClock().LineRate(), frequency);
    {
        const QSignalBlocker blocker(ui->lineRate);
        ui->lineRate->clear();
        ui->lineRate->addItems(offered);
        ui->lineRate->setCurrentIndex(choice.index);
    }
    if (!choice.message.text.isEmpty())
        Q_EMIT Log(choice.message.text, choice.message.type, choice.message.msgBox);
    link->RefClock().SetLineRate(choice.lineRate);
    UpdateLinkRate();
    UpdatePllType();
}

void CiLinkCfg::on_refClockLineRate_comboBox_currentIndexChanged(int index)
{
    if (!link || index < 0)
        return;
    link->RefClock().SetLineRate(LineRateOfText(ui->lineRate->currentText()));
    UpdateLinkRate();
    UpdatePllType();
    Q_EMIT LineRateChanged();
}

void CiLinkCfg::UpdateLinkRate()
{
    if (!link)
        return;
    ui->linkRate->setText(FormatGiga(GetLinkRate()));
    UpdateDownstreamRate();
}

void CiLinkCfg::UpdatePllType()
{
    if (!link)
        return;
    MgtXilIP* model = IpSideModel();
    model->SelectPll(WholeHertz(link->RefClock().Frequency()), link->RefClock().LineRate());
    const QString used = model->PllTypeName();
    ui->pllTypeUsed->setText(used.isEmpty() ? QStringLiteral("-") : used);

    const QStringList items = PllTypeItems(link->Fpga().Family());
    if (ui->pllType->itemText(1) != items.at(1)) {
        ui->pllType->setItemText(1, items.at(1));
        ui->pllType->setItemText(2, items.at(2));
    }
    ShowPllTypeChoice(PllTypeFixed(link->Fpga().Family(), link->Upstream().MGTType()));
}

void CiLinkCfg::ShowPllTypeChoice(bool fixed)
{
    if (fixed) {
        ui->pllType->setCurrentIndex(0);
        ui->pllType->setEnabled(false);
    } else {
        ui->pllType->setCurrentIndex(link->RefClock().XilPllType());
        ui->pllType->setEnabled(true);
    }
}

void CiLinkCfg::on_xilPllType_comboBox_currentIndexChanged(int index)
{
    if (!link || index < 0)
        return;
    link->RefClock().SetXilPllType(index);
    FillLineRates();
    UpdatePllType();
}

void CiLinkCfg::UpdateDownstreamRate()
{
    FillLineRateDivisions();
    QStringList dividers;
    for (int i = 0; i < ui->division->count(); ++i)
        dividers.append(ui->division->itemText(i));
    CfgDBDownstream& downstream = link->Downstream();
    const QString division = DownstreamDivisionText(dividers, downstream.PreferredLinkRateDivision());
    if (!division.isEmpty()) {
        downstream.SetLinkRateDivision(division.toUInt());
        const QSignalBlocker blocker(ui->division);
        ui->division->setCurrentText(division);
    }
    // Shown for every line rate, also one without dividers in the table.
    ui->downstreamLineRate->setText(
        DownstreamLineRateText(link->RefClock().LineRate(), downstream.LinkRateDivision()));
}

void CiLinkCfg::FillLineRateDivisions()
{
    // The listed text of the line rate, when one is shown for it: some
    // rates (6.2841796875 Gb/s) keep more digits than the stored bit/s.
    const quint64 lineRate = link->RefClock().LineRate();
    double gbps = double(lineRate) / 1e9;
    if (LineRateOfText(ui->lineRate->currentText()) == lineRate && lineRate != 0)
        gbps = ui->lineRate->currentText().toDouble();

    const QSignalBlocker blocker(ui->division);
    const QString remembered = ui->division->currentText();
    const QList<qint8> dividers = DownDividersForLineRate(clockingTable, gbps);
    if (dividers.isEmpty())
        return;
    ui->division->clear();
    for (const qint8 divider : dividers)
        ui->division->addItem(FormatNumber(divider));
    const int index = ui->division->findText(remembered);
    ui->division->setCurrentIndex(index >= 0 ? index : 0);
}

void CiLinkCfg::on_downLineRateDivision_comboBox_currentIndexChanged(int index)
{
    if (!link || index < 0)
        return;
    link->Downstream().SetPreferredLinkRateDivision(ui->division->currentText().toUInt());
    UpdateDownstreamRate();
}

QString CiLinkCfg::RefClockPin() const
{
    if (!link)
        return QString();
    const FpgaFamily* family = fpgaDb->FindFamily(link->Fpga().Family());
    Fpga* part = family ? family->FindPart(link->Fpga().Part()) : nullptr;
    const QList<FpgaPinMgt*>* pins = part ? part->BankPins(link->RefClock().Bank()) : nullptr;
    const FpgaPinMgt* pin = pins ? FindMgtPin(*pins, FpgaPinMgt::RefClk, qint32(link->RefClock().RefClock()), 0)
                                 : nullptr;
    return pin ? pin->Location() : QString();
}

void CiLinkCfg::CheckRefClockInDesign()
{
    if (!link || !designQuery || !designQuery->DesignOpen())
        return;
    const QString pin = RefClockPin();
    // No such pin in the database: nothing to look for in the design.
    if (pin.isEmpty())
        return;
    const QString port = designQuery->PortOfPin(pin);
    const QList<LinkLogLine> portLines = RefClockPortReport(pin, port);
    for (const LinkLogLine& line : portLines)
        Q_EMIT Log(line.text, line.type, line.msgBox);
    if (portLines.isEmpty())
        return;
    const QString clock = designQuery->ClockOfPin(pin);
    if (clock.isEmpty() || clock == QLatin1String("-"))
        return;
    for (const LinkLogLine& line : RefClockPeriodReport(designQuery->ClockPeriod(clock), link->RefClock().Frequency()))
        Q_EMIT Log(line.text, line.type, line.msgBox);
}

QString CiLinkCfg::GetRefClockBank() const
{
    return ui->refClockBank->currentText();
}

bool CiLinkCfg::SetRefClockBank(const QString& bank)
{
    return SelectComboItem(ui->refClockBank, bank);
}

QString CiLinkCfg::GetRefClockInput() const
{
    return link ? RefClockInputText(link->RefClock().RefClock()) : QString();
}

bool CiLinkCfg::SetRefClockInput(const QString& text)
{
    if (!link)
        return false;
    const int input = RefClockInputRequest(text);
    // "1" at the end stops the search at once; otherwise the character
    // before it must exist.
    if (input < 0 && text.size() < 2)
        return false;
    if (input >= 0)
        SelectRefClockPin(input);
    return true;
}

double CiLinkCfg::GetRefClockFrequency() const
{
    return link ? link->RefClock().Frequency() : 0.0;
}

bool CiLinkCfg::SetRefClockFrequency(double hertz)
{
    if (!link)
        return false;
    const int before = ui->frequency->currentIndex();
    if (!SelectComboItem(ui->frequency, FormatMegaDouble(hertz)))
        return false;
    // The item already shown (the first one stands for a stored frequency
    // that the table does not list) changes no index: store it all the same.
    if (ui->frequency->currentIndex() == before &&
        link->RefClock().Frequency() != ParseMegaTextToDouble(ui->frequency->currentText()))
        on_refClkFrequency_comboBox_currentIndexChanged(before);
    FillLineRates();
    return true;
}

quint64 CiLinkCfg::GetLineRate() const
{
    return link ? link->RefClock().LineRate() : 0;
}

bool CiLinkCfg::SetLineRate(quint64 bitsPerSecond)
{
    for (int i = 0; i < ui->lineRate->count(); ++i) {
        if (LineRateOfText(ui->lineRate->itemText(i)) == bitsPerSecond) {
            ui->lineRate->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

quint64 CiLinkCfg::GetLinkRate() const
{
    return link ? quint64(link->Upstream().NrOfEnabledMgts()) * link->RefClock().LineRate() : 0;
}

QString CiLinkCfg::GetPllTypeUsed() const
{
    return IpSideModel()->PllTypeName();
}
