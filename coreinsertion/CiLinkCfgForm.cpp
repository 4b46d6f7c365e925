#include "CiLinkCfgForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

template <class W>
W* Named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

QLabel* FormLabel(const QString& name, const QString& text, QWidget* parent)
{
    return Named(new QLabel(text, parent), name);
}

QComboBox* Combo(const QString& name, QWidget* parent, const QStringList& items = {})
{
    auto* combo = Named(new QComboBox(parent), name);
    combo->addItems(items);
    return combo;
}

QLineEdit* PinEdit(const QString& name, QWidget* parent)
{
    auto* edit = Named(new QLineEdit(parent), name);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

QLineEdit* ReadOnlyEdit(const QString& name, QWidget* parent)
{
    auto* edit = Named(new QLineEdit(parent), name);
    edit->setReadOnly(true);
    return edit;
}

// A pin's line edit with its check box beside it.
QWidget* PinWithCheckBox(QLineEdit* edit, QCheckBox* check, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    edit->setParent(holder);
    check->setParent(holder);
    row->addWidget(edit, 1);
    row->addWidget(check);
    return holder;
}

// The lane rows of one direction: label, pin with check box, swing.
void LaneRows(QGridLayout* grid, int firstRow, const QString& prefix, const QString& labelText,
              CiLinkLaneRows& rows, QWidget* parent)
{
    for (int lane = 0; lane < 4; ++lane) {
        const QString name = QStringLiteral("%1%2").arg(prefix).arg(lane);
        rows.labels[lane] = FormLabel(name + QStringLiteral("_label"), labelText.arg(lane), parent);
        rows.pins[lane] = PinEdit(name + QStringLiteral("_lineEdit"), parent);
        rows.enables[lane] = Named(new QCheckBox(parent), name + QStringLiteral("_checkBox"));
        rows.swings[lane] = Combo(name + QStringLiteral("_TxDiffCtrl_comboBox"), parent);
        grid->addWidget(rows.labels[lane], firstRow + lane, 0);
        grid->addWidget(PinWithCheckBox(rows.pins[lane], rows.enables[lane], parent), firstRow + lane, 1);
        grid->addWidget(rows.swings[lane], firstRow + lane, 2);
    }
}

const QStringList IoStandards{QStringLiteral("LVCMOS12"), QStringLiteral("LVCMOS15"), QStringLiteral("LVCMOS18"),
                              QStringLiteral("LVCMOS25"), QStringLiteral("LVCMOS33")};

}  // namespace

void FillComboItems(QComboBox* combo, const QStringList& items)
{
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItems(items);
}

bool SelectComboItem(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return false;
    combo->setCurrentIndex(index);
    return true;
}

void CiLinkCfgForm::Build(QWidget* page)
{
    page->setObjectName(QStringLiteral("CiLinkCfg"));
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    scrollArea = Named(new QScrollArea(page), QStringLiteral("scrollArea"));
    scrollArea->setWidgetResizable(true);
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollContents = Named(new QWidget, QStringLiteral("scrollAreaWidgetContents"));
    auto* grid = new QGridLayout(scrollContents);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(3, 1);
    pageLayout->addWidget(scrollArea);

    // FPGA type
    fpgaTypeGroup = Named(new QGroupBox(QStringLiteral("FPGA Type"), scrollContents), QStringLiteral("fpgaType_groupBox"));
    fpgaTypeGroup->setToolTip(QStringLiteral("Select the target FPGA type."));
    auto* fpgaForm = new QFormLayout(fpgaTypeGroup);
    family = Combo(QStringLiteral("fpgaFamily_comboBox"), fpgaTypeGroup);
    package = Combo(QStringLiteral("fpgaPackage_comboBox"), fpgaTypeGroup);
    speedGrade = Combo(QStringLiteral("fpgaSpeedGrade_comboBox"), fpgaTypeGroup);
    part = Combo(QStringLiteral("fpgaPart_comboBox"), fpgaTypeGroup);
    search = Named(new QLineEdit(fpgaTypeGroup), QStringLiteral("fpgaSearch_lineEdit"));
    search->setPlaceholderText(QStringLiteral("Part name prefix"));
    autoDetect = Named(new QPushButton(QStringLiteral("Auto Detect"), fpgaTypeGroup),
                       QStringLiteral("fpgaTypeAutoDetect_pushButton"));
    autoDetect->setToolTip(QStringLiteral("Auto detect from Vivado project."));
    autoDetect->setEnabled(false);
    fpgaForm->addRow(FormLabel(QStringLiteral("fpgaFamily_label"), QStringLiteral("Family"), fpgaTypeGroup), family);
    fpgaForm->addRow(FormLabel(QStringLiteral("fpgaPackage_label"), QStringLiteral("Package"), fpgaTypeGroup), package);
    fpgaForm->addRow(FormLabel(QStringLiteral("fpgaSpeedGrade_label"), QStringLiteral("Speed grade"), fpgaTypeGroup),
                     speedGrade);
    fpgaForm->addRow(FormLabel(QStringLiteral("fpgaPart_label"), QStringLiteral("Part"), fpgaTypeGroup), part);
    fpgaForm->addRow(FormLabel(QStringLiteral("fpgaSearch_label"), QStringLiteral("Search"), fpgaTypeGroup), search);
    fpgaForm->addRow(autoDetect);
    grid->addWidget(fpgaTypeGroup, 0, 0);

    // Connector: a child of the page, never shown; the connector choice
    // still decides the downstream link.
    connectorGroup = Named(new QGroupBox(QStringLiteral("Connector"), page), QStringLiteral("connector_groupBox"));
    connectorGroup->setToolTip(
        QStringLiteral("Select which of the 2 types of connector on the ZARNITH Probe you wish to use."));
    auto* connectorForm = new QFormLayout(connectorGroup);
    connector = Combo(QStringLiteral("connector_comboBox"), connectorGroup, {QStringLiteral("HDMI"), QStringLiteral("SFP")});
    connectorForm->addRow(FormLabel(QStringLiteral("connector_label"), QStringLiteral("Connector type"), connectorGroup),
                          connector);
    connectorGroup->hide();

    // Upstream link
    upstreamGroup = Named(new QGroupBox(QStringLiteral("Upstream Link"), scrollContents),
                          QStringLiteral("upstreamLink_groupBox"));
    upstreamGroup->setToolTip(QStringLiteral(
        "<html><p>The upstream link carries the captured data from the ZARNITH IP to the ZARNITH Probe over 1 to 4 "
        "gigabit transceivers.</p><p>Locate them by their transceiver bank; the MGT type follows from the bank, and "
        "each ticked lane is used.</p></html>"));
    upstreamGrid = Named(new QGridLayout(upstreamGroup), QStringLiteral("upstreamLink_gridLayout"));
    upstreamBank = Combo(QStringLiteral("upstreamTransceiverBank_comboBox"), upstreamGroup);
    upstreamType = ReadOnlyEdit(QStringLiteral("MGTType_lineEdit"), upstreamGroup);
    upstreamGrid->addWidget(
        FormLabel(QStringLiteral("upstreamTransceiverBank_label"), QStringLiteral("Transceiver bank"), upstreamGroup), 1,
        0);
    upstreamGrid->addWidget(upstreamBank, 1, 1);
    upstreamGrid->addWidget(FormLabel(QStringLiteral("MGTType_label"), QStringLiteral("MGT type"), upstreamGroup), 2, 0);
    upstreamGrid->addWidget(upstreamType, 2, 1);
    upstreamSwingLabel = FormLabel(QStringLiteral("txDiffCtrlUp_label"), QStringLiteral("TxDiffCtrl"), upstreamGroup);
    upstreamSwingLabel->setAlignment(Qt::AlignCenter);
    upstreamGrid->addWidget(upstreamSwingLabel, 3, 2);
    LaneRows(upstreamGrid, 4, QStringLiteral("MGTTxP"), QStringLiteral("MGT_TxP%1"), upstreamLanes, upstreamGroup);
    vioLabel = FormLabel(QStringLiteral("txDiffCtrlVio_label"), QStringLiteral("TxDiffCtrl"), upstreamGroup);
    vio = Combo(QStringLiteral("txDiffCtrlVio_comboBox"), upstreamGroup,
                {QStringLiteral("Connect to Virtual IO"), QStringLiteral("Connect inputs to ground")});
    upstreamGrid->addWidget(vioLabel, 10, 0);
    upstreamGrid->addWidget(vio, 10, 1);
    grid->addWidget(upstreamGroup, 1, 0);

    // Downstream link
    downstreamGroup = Named(new QGroupBox(QStringLiteral("Downstream Link"), scrollContents),
                            QStringLiteral("downstreamLink_groupBox"));
    downstreamGroup->setToolTip(QStringLiteral(
        "<html><p>The downstream link carries settings such as triggers and input multiplexers from the ZARNITH "
        "Probe to the ZARNITH IP while it runs.</p><p>The I2C link needs the HDMI connector and two package pins "
        "with their I/O standard; the SFP connector carries the link over a transceiver lane without extra "
        "pins.</p></html>"));
    auto* downstreamLayout = new QVBoxLayout(downstreamGroup);
    // The link-type row: a child of the page, never shown; the connector
    // decides the link type.
    linkTypeRow = new QWidget(page);
    auto* linkTypeLayout = new QHBoxLayout(linkTypeRow);
    useI2c = Named(new QRadioButton(QStringLiteral("Use I2C link"), linkTypeRow),
                   QStringLiteral("downstreamUseI2C_radioButton"));
    useTransceiver = Named(new QRadioButton(QStringLiteral("Use transceiver link"), linkTypeRow),
                           QStringLiteral("downstreamUseTransceiver_radioButton"));
    linkTypeLayout->addWidget(useI2c);
    linkTypeLayout->addWidget(useTransceiver);
    linkTypeRow->hide();
    downstreamStack = Named(new QStackedWidget(downstreamGroup), QStringLiteral("stackedWidget"));
    downstreamLayout->addWidget(downstreamStack);

    i2cPage = Named(new QWidget, QStringLiteral("upstreamI2C_page"));
    auto* i2cForm = new QFormLayout(i2cPage);
    sclPin = Combo(QStringLiteral("sclPackagePin_comboBox"), i2cPage);
    sdaPin = Combo(QStringLiteral("sdaPackagePin_comboBox"), i2cPage);
    for (QComboBox* pin : {sclPin, sdaPin}) {
        pin->setEditable(true);
        pin->setInsertPolicy(QComboBox::NoInsert);
        // The list follows the typed prefix itself (MatchPinPrefix); an
        // inline completion would replace what the user typed.
        pin->setCompleter(nullptr);
    }
    sclIoStandard = Combo(QStringLiteral("sclIoStandard_comboBox"), i2cPage, IoStandards);
    sdaIoStandard = Combo(QStringLiteral("sdaIoStandard_comboBox"), i2cPage, IoStandards);
    sclIoStandard->setCurrentIndex(4);
    sdaIoStandard->setCurrentIndex(4);
    ioVoltageWarning = FormLabel(QStringLiteral("ioVoltageWarning_label"),
                                 QStringLiteral("I/O voltages below 2.5V requires an external level shifter."), i2cPage);
    ioVoltageWarning->setWordWrap(true);
    i2cForm->addRow(FormLabel(QStringLiteral("sclPackagePin_label"), QStringLiteral("SCL package pin"), i2cPage), sclPin);
    i2cForm->addRow(FormLabel(QStringLiteral("sclIoStandard_label"), QStringLiteral("SCL I/O standard"), i2cPage),
                    sclIoStandard);
    i2cForm->addRow(FormLabel(QStringLiteral("sdaPackagePin_label"), QStringLiteral("SDA package pin"), i2cPage), sdaPin);
    i2cForm->addRow(FormLabel(QStringLiteral("sdaIoStandard_label"), QStringLiteral("SDA I/O standard"), i2cPage),
                    sdaIoStandard);
    i2cForm->addRow(ioVoltageWarning);
    downstreamStack->addWidget(i2cPage);

    transceiverPage = Named(new QWidget, QStringLiteral("upstreamTransceiver_page"));
    downstreamGrid = Named(new QGridLayout(transceiverPage), QStringLiteral("downstreamLink_gridLayout"));
    downstreamBank = ReadOnlyEdit(QStringLiteral("downstreamTransceiverBank_lineEdit"), transceiverPage);
    downstreamType = ReadOnlyEdit(QStringLiteral("MGTTypeDown_lineEdit"), transceiverPage);
    downstreamGrid->addWidget(
        FormLabel(QStringLiteral("downTransceiverBank_label"), QStringLiteral("Transceiver bank"), transceiverPage), 0, 0);
    downstreamGrid->addWidget(downstreamBank, 0, 1);
    downstreamGrid->addWidget(FormLabel(QStringLiteral("MGTTypeDown_label"), QStringLiteral("MGT type"), transceiverPage),
                              1, 0);
    downstreamGrid->addWidget(downstreamType, 1, 1);
    downstreamSwingLabel = FormLabel(QStringLiteral("txDiffCtrlDown_label"), QStringLiteral("TxDiffCtrl"), transceiverPage);
    downstreamSwingLabel->setAlignment(Qt::AlignCenter);
    downstreamGrid->addWidget(downstreamSwingLabel, 3, 2);
    LaneRows(downstreamGrid, 5, QStringLiteral("MGTRxP"), QStringLiteral("MGT_RxP%1"), downstreamLanes, transceiverPage);
    downstreamGrid->setRowStretch(9, 1);
    downstreamStack->addWidget(transceiverPage);
    downstreamStack->setCurrentWidget(transceiverPage);
    grid->addWidget(downstreamGroup, 1, 1);

    // Reference clock
    refClockGroup = Named(new QGroupBox(QStringLiteral("Reference Clock"), scrollContents),
                          QStringLiteral("referenceClock_groupBox"));
    refClockGroup->setToolTip(QStringLiteral(
        "<html><p>The transceivers need a reference clock, taken from the P0 or the P1 reference clock pin of a "
        "transceiver bank.</p><p>Its frequency decides which line rates are offered.</p></html>"));
    auto* clockForm = new QFormLayout(refClockGroup);
    refClockBank = Combo(QStringLiteral("refClockTransceiverBank_comboBox"), refClockGroup);
    clockForm->addRow(
        FormLabel(QStringLiteral("refclockTransceiverBank_label"), QStringLiteral("Transceiver bank"), refClockGroup),
        refClockBank);
    for (int input = 0; input < 2; ++input) {
        const QString name = QStringLiteral("MGTRefClkP%1").arg(input);
        refClockLabels[input] = FormLabel(name + QStringLiteral("_label"), QStringLiteral("MGT_REFCLK_P%1").arg(input),
                                          refClockGroup);
        refClockPins[input] = PinEdit(name + QStringLiteral("_lineEdit"), refClockGroup);
        refClockInputs[input] = Named(new QCheckBox(refClockGroup), name + QStringLiteral("_checkBox"));
        clockForm->addRow(refClockLabels[input], PinWithCheckBox(refClockPins[input], refClockInputs[input], refClockGroup));
    }
    frequency = Combo(QStringLiteral("refClkFrequency_comboBox"), refClockGroup);
    frequencyRange = Named(new QLabel(QStringLiteral("-"), refClockGroup), QStringLiteral("refClkFrequencyRange_label"));
    auto* frequencyRow = new QWidget(refClockGroup);
    auto* frequencyLayout = new QHBoxLayout(frequencyRow);
    frequencyLayout->setContentsMargins(0, 0, 0, 0);
    frequencyLayout->addWidget(frequency, 1);
    frequencyLayout->addWidget(frequencyRange);
    clockForm->addRow(FormLabel(QStringLiteral("refclockFrequency_label"), QStringLiteral("Frequency (MHz)"), refClockGroup),
                      frequencyRow);
    lineRate = Combo(QStringLiteral("refClockLineRate_comboBox"), refClockGroup);
    clockForm->addRow(FormLabel(QStringLiteral("refclockLineRate_label"), QStringLiteral("Line rate (Gb/s)"), refClockGroup),
                      lineRate);
    linkRate = ReadOnlyEdit(QStringLiteral("refclockLinkRate_lineEdit"), refClockGroup);
    clockForm->addRow(FormLabel(QStringLiteral("refclockLinkRate_label"), QStringLiteral("Link rate (Gb/s)"), refClockGroup),
                      linkRate);
    pllType = Combo(QStringLiteral("xilPllType_comboBox"), refClockGroup,
                    {QStringLiteral("Automatic"), QStringLiteral("CPLL"), QStringLiteral("QPLL")});
    clockForm->addRow(FormLabel(QStringLiteral("xilPllType_label"), QStringLiteral("PLL type"), refClockGroup), pllType);
    pllTypeUsed = Named(new QLabel(QStringLiteral("-"), refClockGroup), QStringLiteral("pllTypeUsedValue_label"));
    clockForm->addRow(FormLabel(QStringLiteral("pllTypeUsed_label"), QStringLiteral("PLL type used"), refClockGroup),
                      pllTypeUsed);
    grid->addWidget(refClockGroup, 2, 0);

    // Downstream link rate
    downstreamRateGroup = Named(new QGroupBox(QStringLiteral("Downstream Link Rate"), scrollContents),
                                QStringLiteral("downstreamLinkRate_groupBox"));
    downstreamRateGroup->setToolTip(QStringLiteral(
        "<html><p>The downstream link may run at a fraction of the upstream line rate when it is limited to a "
        "lower bandwidth.</p></html>"));
    auto* rateForm = Named(new QFormLayout(downstreamRateGroup), QStringLiteral("downstreamLinkRate_formLayout"));
    // The division row: children of the page, never shown; the division
    // combo box still holds the division.
    divisionLabel = FormLabel(QStringLiteral("downLineRateDivision_label"), QStringLiteral("Line rate division"), page);
    division = Combo(QStringLiteral("downLineRateDivision_comboBox"), page);
    divisionLabel->hide();
    division->hide();
    downstreamLineRate = ReadOnlyEdit(QStringLiteral("downLineRate_lineEdit"), downstreamRateGroup);
    rateForm->addRow(FormLabel(QStringLiteral("downLineRate_label"), QStringLiteral("Line rate (Gb/s)"), downstreamRateGroup),
                     downstreamLineRate);
    equalization = Combo(QStringLiteral("rxEqualisation_comboBox"), downstreamRateGroup,
                         {QStringLiteral("Auto"), QStringLiteral("LPM"), QStringLiteral("DFE")});
    rateForm->addRow(FormLabel(QStringLiteral("rxEqualisation_label"), QStringLiteral("Equalization"), downstreamRateGroup),
                     equalization);
    grid->addWidget(downstreamRateGroup, 2, 1);

    scrollArea->setWidget(scrollContents);
    QMetaObject::connectSlotsByName(page);
}
