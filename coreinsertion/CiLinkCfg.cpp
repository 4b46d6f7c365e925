// The link configuration page: construction, binding to the project, the
// refresh order, and the choice of the target part.
#include "CiLinkCfg.h"

#include "CiLinkCfgForm.h"
#include "LinkCfgRules.h"
#include "RefClockDesignQuery.h"
#include "chCiLinkCfg.h"

#include "common/ZarRes.h"
#include "config/CfgDB.h"
#include "config/Fpga.h"
#include "config/FpgaDb.h"
#include "config/FpgaFamilyRules.h"
#include "transceiver/Mgt.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>

namespace {

// The page shows its parent's background.
void MakeTransparent(QWidget* widget)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, QPalette::Window, QBrush(Qt::transparent));
    widget->setPalette(palette);
}

}  // namespace

QString FpgaDbPackedPath()
{
    return QStringLiteral("%1/Fpga.db").arg(QCoreApplication::applicationDirPath());
}

QString FpgaDbFolderPath()
{
    return QStringLiteral("%1/FpgaDb/FpgaDb.xml").arg(QCoreApplication::applicationDirPath());
}

CiLinkCfg::CiLinkCfg(QWidget* parent) : QWidget(parent), ui(std::make_unique<CiLinkCfgForm>())
{
    ui->Build(this);
    defaultComboStyle = ui->sclPin->styleSheet();
    MakeTransparent(ui->scrollArea);
    MakeTransparent(ui->scrollArea->viewport());
    MakeTransparent(ui->scrollContents);

    ui->useI2c->setChecked(true);
    ui->downstreamStack->setCurrentWidget(ui->i2cPage);
    ui->ioVoltageWarning->hide();

    // A missing or damaged table leaves it empty: no reference clock is
    // offered then. The page does not report it.
    LoadClockingTable(clockingTable);

    // The page is the first to need the device database. Reading it again
    // would list every family twice.
    fpgaDb = FpgaDb::Instance();
    if (fpgaDb->Families().isEmpty())
        fpgaDb->Open(FpgaDbFolderPath());

    ui->autoDetect->hide();
    scriptContext = std::make_unique<chCiLinkCfg>(this);
}

ScriptCmdHandler* CiLinkCfg::ScriptContext() const
{
    return scriptContext.get();
}

CiLinkCfg::~CiLinkCfg()
{
    // The transceiver models must not keep reading settings that this page
    // no longer vouches for.
    const MgtXilPair models = MgtXil::Instances();
    if (link && models.ip && models.ip->Context() == link)
        MgtXil::SetModelsCfg(models, nullptr);
}

void CiLinkCfg::SetCfg(CfgDB* newCfg, bool init)
{
    cfg = newCfg;
    link = cfg ? cfg->CoreInsertion()->LinkSettings() : nullptr;
    runInsertion = cfg ? cfg->CoreInsertion()->RunInsertion() : nullptr;
    // The debug IP's transceiver model answers which line rates and PLLs
    // this project allows: it reads these settings from now on.
    MgtXil::SetModelsCfg(MgtXil::Instances(), link);
    if (init && link)
        InitDeviceLists();
}

void CiLinkCfg::SetVivadoIntf(VivadoIntf* intf)
{
    vivadoIntf = intf;
    designQuery = intf ? std::make_unique<VivadoRefClockQuery>(intf) : nullptr;
}

void CiLinkCfg::SetDesignQuery(std::unique_ptr<RefClockDesignQuery> query)
{
    designQuery = std::move(query);
}

void CiLinkCfg::InitDeviceLists()
{
    QStringList familyNames;
    for (const FpgaFamily* family : fpgaDb->Families())
        familyNames.append(family->Name());
    const FpgaFamily* first = fpgaDb->Families().value(0);
    // An empty database leaves the lists empty.
    if (!first)
        return;
    const QStringList packages = first->Packages();
    const QStringList grades = first->SpeedGrades(packages.value(0));
    const QStringList parts = first->PartNames(packages.value(0), grades.value(0));

    {
        const QSignalBlocker blocker(ui->family);
        ui->family->clear();
        ui->family->addItems(familyNames);
        ui->family->setCurrentIndex(0);
        link->Fpga().SetFamily(first->Name());
    }
    Q_EMIT DeviceChanged();

    FillComboItems(ui->package, packages);
    FillComboItems(ui->speedGrade, grades);
    FillComboItems(ui->part, parts);
    if (!parts.isEmpty())
        link->Fpga().SetPart(parts.first());
}

void CiLinkCfg::UpdateFromCfg()
{
    if (!link)
        return;
    CfgDBFpga& fpga = link->Fpga();
    if (fpga.Part().isEmpty()) {
        const FpgaFamily* family =
            fpga.Family().isEmpty() ? fpgaDb->Families().value(0) : fpgaDb->FindFamily(fpga.Family());
        if (family && fpga.Family().isEmpty())
            fpga.SetFamily(family->Name());
        if (family && !family->Parts().isEmpty())
            fpga.SetPart(family->Parts().first()->Part());
    }

    {
        // A project loaded before any fresh one had filled the list.
        if (ui->family->count() == 0) {
            QStringList familyNames;
            for (const FpgaFamily* family : fpgaDb->Families())
                familyNames.append(family->Name());
            FillComboItems(ui->family, familyNames);
        }
        const QSignalBlocker blocker(ui->family);
        ui->family->setCurrentText(fpga.Family());
    }
    FillParts();
    FillPackages();
    FillSpeedGrades();

    const QString& family = fpga.Family();
    link->Upstream().TxDiffCtrl().SetFamily(IsUltraScaleFamily(family), IsUltraScalePlusFamily(family),
                                            IsVersalFamily(family), link->Upstream().MGTType());

    if (link->Downstream().LinkType() != 0) {
        ui->useTransceiver->setChecked(true);
        UseTransceiverLink();
    } else {
        ui->useI2c->setChecked(true);
        UseI2cLink();
    }

    // The downstream swing is the probe's transmitter: always its table.
    link->Downstream().TxDiffCtrl().SetFamily(true, false, false, QStringLiteral("GTY"));

    FillLineRates();
    UpdatePllType();
    {
        const QSignalBlocker blocker(ui->equalization);
        ui->equalization->setCurrentIndex(int(link->Downstream().Equalization()));
    }
    ui->connector->setCurrentIndex(link->Connector().Type());
    FillRefClockFrequencies();
    CheckRefClockInDesign();
    ui->downstreamRateGroup->setEnabled(link->Downstream().SymLink() && link->Connector().Type() == 1);
}

FpgaFamily* CiLinkCfg::RecordFamily() const
{
    return link ? fpgaDb->FindFamily(link->Fpga().Family()) : nullptr;
}

Fpga* CiLinkCfg::ShownPart() const
{
    const FpgaFamily* family = fpgaDb->FindFamily(ui->family->currentText());
    return family ? family->FindPart(ui->part->currentText()) : nullptr;
}

void CiLinkCfg::FillPackages()
{
    const FpgaFamily* family = RecordFamily();
    const QSignalBlocker blocker(ui->package);
    ui->package->clear();
    if (family)
        ui->package->addItems(family->Packages());
    ui->package->setCurrentText(link->Fpga().Package());
}

void CiLinkCfg::FillSpeedGrades()
{
    const FpgaFamily* family = RecordFamily();
    const QSignalBlocker blocker(ui->speedGrade);
    ui->speedGrade->clear();
    if (family)
        ui->speedGrade->addItems(family->SpeedGrades(ui->package->currentText()));
    ui->speedGrade->setCurrentText(link->Fpga().SpeedGrade());
}

void CiLinkCfg::FillParts()
{
    const CfgDBFpga& fpga = link->Fpga();
    const FpgaFamily* family = RecordFamily();
    {
        const QSignalBlocker blocker(ui->part);
        ui->part->clear();
        if (family)
            ui->part->addItems(family->PartNames(fpga.Package(), fpga.SpeedGrade()));
        ui->part->setCurrentText(fpga.Part());
    }
    Fpga* part = family ? family->FindPart(fpga.Part()) : nullptr;
    // A part the database does not know leaves the lanes, pins and clocks as
    // they are.
    if (part)
        ShowPart(part);
}

void CiLinkCfg::ShowPart(Fpga* part)
{
    FillUpstreamBanks(part);
    ShowUpstreamLanes(part);
    ShowUpstreamType(part);
    ShowTxSwingControls();
    ShowDownstreamBank(part);
    ShowDownstreamLanes(part);
    ShowDownstreamType(part);
    FillI2cPins(part);
    FillRefClockBanks(part);
    ShowRefClockPins(part);
    FillRefClockFrequencies();
    FillLineRates();
}

void CiLinkCfg::StorePartOfShownFilters()
{
    const FpgaFamily* family = RecordFamily();
    if (!family)
        return;
    const QList<Fpga*> parts = family->FilteredParts(ui->package->currentText(), ui->speedGrade->currentText());
    if (!parts.isEmpty())
        link->Fpga().SetPart(parts.first()->Part());
}

void CiLinkCfg::on_fpgaFamily_comboBox_currentTextChanged(const QString& text)
{
    if (!link)
        return;
    const FpgaFamily* family = fpgaDb->FindFamily(text);
    link->Fpga().SetFamily(text);
    if (family && !family->Parts().isEmpty())
        link->Fpga().SetPart(family->Parts().first()->Part());
    FillPackages();
    FillSpeedGrades();
    FillParts();
    ShowPllTypeChoice(PllTypeFixedByFamily(link->Fpga().Family()));
    Q_EMIT DeviceChanged();
}

void CiLinkCfg::on_fpgaPackage_comboBox_currentTextChanged(const QString&)
{
    if (!link)
        return;
    FillSpeedGrades();
    StorePartOfShownFilters();
    FillParts();
}

void CiLinkCfg::on_fpgaSpeedGrade_comboBox_currentTextChanged(const QString&)
{
    if (!link)
        return;
    StorePartOfShownFilters();
    FillParts();
}

void CiLinkCfg::on_fpgaPart_comboBox_currentTextChanged(const QString& text)
{
    if (!link)
        return;
    link->Fpga().SetPart(text);
    FillParts();
}

bool CiLinkCfg::SelectPartBySearch(const QString& text)
{
    const PartMatch match = FindPartByPrefix(*fpgaDb, text);
    if (!match.part)
        return false;
    // Each step runs its own change handling, as a user's choice would.
    if (ui->family->currentText() != match.family->Name())
        ui->family->setCurrentText(match.family->Name());
    if (ui->package->currentText() != match.part->Package())
        ui->package->setCurrentText(match.part->Package());
    if (ui->speedGrade->currentText() != match.part->SpeedGrade())
        ui->speedGrade->setCurrentText(match.part->SpeedGrade());
    if (ui->part->currentText() != match.part->Part())
        ui->part->setCurrentText(match.part->Part());
    return true;
}

void CiLinkCfg::on_fpgaSearch_lineEdit_textChanged(const QString& text)
{
    if (SelectPartBySearch(text)) {
        ui->search->setPalette(QApplication::palette(ui->search));
    } else {
        QPalette palette = ui->search->palette();
        palette.setColor(QPalette::Text, Qt::red);
        ui->search->setPalette(palette);
    }
}

QString CiLinkCfg::GetFamily() const
{
    return ui->family->currentText();
}

QString CiLinkCfg::GetPackage() const
{
    return ui->package->currentText();
}

QString CiLinkCfg::GetSpeedGrade() const
{
    return ui->speedGrade->currentText();
}

QString CiLinkCfg::GetPart() const
{
    return ui->part->currentText();
}

bool CiLinkCfg::SetFamily(const QString& text)
{
    return SelectComboItem(ui->family, text);
}

bool CiLinkCfg::SetPackage(const QString& text)
{
    return SelectComboItem(ui->package, text);
}

bool CiLinkCfg::SetSpeedGrade(const QString& text)
{
    return SelectComboItem(ui->speedGrade, text);
}

bool CiLinkCfg::SetPart(const QString& text)
{
    return SelectPartBySearch(text);
}
