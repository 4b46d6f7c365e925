#include "InsertionProgress.h"

#include "VivadoIntf.h"

#include "common/AppPersistentSettings.h"
#include "common/ReturnMessages.h"
#include "common/ZarHelpers.h"
#include "common/ZarLog.h"
#include "common/ZarMsgBox.h"
#include "config/CfgDB.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBLinkSettings.h"
#include "config/CfgDBRunInsertion.h"
#include "config/FpgaFamilyRules.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString ShowSummaryKey = QStringLiteral("IpInsertion/ShowSummary");

bool IsFinalStatus(const QString& text)
{
    return text.contains(QLatin1String("Done")) || text.contains(QLatin1String("Error")) ||
           text.contains(QLatin1String("Cancelled")) || text.contains(QLatin1String("Skipped"));
}

}  // namespace

// ---------------------------------------------------------------------------

void ComboBox::mousePressEvent(QMouseEvent* event)
{
    Q_EMIT MousePress();
    QComboBox::mousePressEvent(event);
}

// ---------------------------------------------------------------------------

InsertionProgressItem::InsertionProgressItem(QWidget* parent) : QWidget(parent)
{
    resize(400, 18);
    setMinimumWidth(400);
    grid = new QGridLayout(this);
    grid->setContentsMargins(5, 1, 5, 1);

    stepLabel = new QLabel(this);
    stepLabel->setObjectName(QStringLiteral("step_label"));
    stepLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    statusLabel = new QLabel(QStringLiteral("-"), this);
    statusLabel->setObjectName(QStringLiteral("status_label"));
    statusLabel->setMinimumWidth(150);
    statusLabel->setAlignment(Qt::AlignCenter);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    progressBar->setMinimumSize(150, 16);
    progressBar->setTextVisible(false);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);

    grid->addWidget(stepLabel, 0, 0);
    grid->addWidget(statusLabel, 0, 1, Qt::AlignCenter);
    grid->addWidget(progressBar, 0, 2, Qt::AlignCenter);
    grid->setColumnStretch(0, 1);
}

void InsertionProgressItem::SetTitle(const QString& title)
{
    stepLabel->setText(title);
}

QString InsertionProgressItem::Title() const
{
    return stepLabel->text();
}

QString InsertionProgressItem::Status() const
{
    return statusLabel->text();
}

void InsertionProgressItem::Reset()
{
    progressBar->setValue(0);
    statusLabel->setText(QStringLiteral("-"));
}

void InsertionProgressItem::ProgressUpdate(InsertionProgressState state)
{
    switch (state.status) {
    case InsertionProgressState::Range:
        if (state.rangeMin == -1 || state.rangeMax == -1) {
            maximum = 100;
            progressBar->setRange(0, 100);
        } else {
            maximum = state.rangeMax;
            progressBar->setRange(state.rangeMin, state.rangeMax);
        }
        break;
    case InsertionProgressState::Running:
        progressBar->setRange(0, 0);
        break;
    case InsertionProgressState::Value:
        progressBar->setValue(state.value == -1 ? 0 : state.value);
        break;
    case InsertionProgressState::Failed:
    case InsertionProgressState::Done:
        // A busy phase left the range at 0 to 0.
        if (progressBar->maximum() != maximum)
            progressBar->setMaximum(maximum);
        progressBar->setValue(state.status == InsertionProgressState::Done ? maximum : maximum / 2);
        break;
    default:
        break;
    }
}

void InsertionProgressItem::StatusUpdate(QString status)
{
    // A late tick of a step's timer must not cover its final word.
    if (!IsFinalStatus(statusLabel->text()))
        statusLabel->setText(status);
}

// ---------------------------------------------------------------------------

InsertionProgressImpl::InsertionProgressImpl(QWidget* parent) : InsertionProgressItem(parent)
{
    implementCheck = new QCheckBox(this);
    implementCheck->setObjectName(QStringLiteral("implement_checkBox"));
    runCombo = new ComboBox(this);
    runCombo->setObjectName(QStringLiteral("implementation_comboBox"));
    runCombo->setMinimumContentsLength(20);
    runCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    bitstreamCheck = new QCheckBox(QStringLiteral("Generate bitstream"), this);
    bitstreamCheck->setObjectName(QStringLiteral("bitstream_checkBox"));

    // Row 0: check box, title, run, spacer, status, bar; row 1: bitstream.
    grid->removeWidget(stepLabel);
    grid->removeWidget(statusLabel);
    grid->removeWidget(progressBar);
    grid->setColumnStretch(0, 0);
    grid->addWidget(implementCheck, 0, 0);
    grid->addWidget(stepLabel, 0, 1);
    grid->addWidget(runCombo, 0, 2);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 3);
    grid->addWidget(statusLabel, 0, 4, Qt::AlignCenter);
    grid->addWidget(progressBar, 0, 5, Qt::AlignCenter);
    grid->addWidget(bitstreamCheck, 1, 1);
    grid->setColumnStretch(3, 1);
    stepLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    connect(implementCheck, &QCheckBox::clicked, this, &InsertionProgressImpl::ImplCheckBoxClicked);
    connect(runCombo, &QComboBox::currentTextChanged, this, &InsertionProgressImpl::ImplComboBoxTextChanged);
    connect(runCombo, &ComboBox::MousePress, this, &InsertionProgressImpl::ImplComboBoxMousePress);
    connect(bitstreamCheck, &QCheckBox::clicked, this, &InsertionProgressImpl::BitGenCheckBoxClicked);
}

void InsertionProgressImpl::Refresh()
{
    if (!implementation)
        return;
    const QSignalBlocker blockImplement(implementCheck);
    const QSignalBlocker blockRuns(runCombo);
    const QSignalBlocker blockBitstream(bitstreamCheck);

    const bool enable = implementation->Enable();
    implementCheck->setChecked(enable);
    runCombo->clear();
    const QStringList runs = implementation->AllRuns();
    runCombo->addItems(runs);
    const int current = runs.indexOf(implementation->Current());
    if (current >= 0)
        runCombo->setCurrentIndex(current);
    bitstreamCheck->setChecked(implementation->BitstreamRequested());

    stepLabel->setEnabled(enable);
    runCombo->setEnabled(enable);
    statusLabel->setVisible(enable);
    progressBar->setVisible(enable);
    bitstreamCheck->setEnabled(enable);
}

int InsertionProgressImpl::RetrieveRuns()
{
    if (!intf || !intf->CheckConnected(true))
        return 0;

    QString reply;
    int code = 0;
    {
        QProgressDialog busy(QStringLiteral("Retrieving implementations..."), QString(), 0, 0, this);
        busy.setWindowTitle(QStringLiteral("Zarnith Kernwell"));
        busy.setCancelButton(nullptr);
        busy.setMinimumDuration(0);
        busy.show();
        code = intf->SendCmd(QStringLiteral("get_runs -filter {IS_IMPLEMENTATION==1}"), &reply, -1);
    }
    if (code != 0) {
        Q_EMIT Log(QStringLiteral("Failed to retrieve implementation.\n\n") +
                       ReturnMessages::Instance()->Text(quint32(code)),
                   ZarLog::Error, true);
        return code;
    }
    SetRuns(reply);
    return 0;
}

void InsertionProgressImpl::SetRuns(const QString& reply)
{
    const QStringList runs = reply.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    if (implementation)
        implementation->SetAllRuns(runs);
    // Not blocked: the record's current run follows the box.
    const QString selected = runCombo->currentText();
    runCombo->clear();
    runCombo->addItems(runs);
    const int index = runs.indexOf(selected);
    if (index >= 0)
        runCombo->setCurrentIndex(index);
}

bool InsertionProgressImpl::ImplementChecked() const
{
    return implementCheck->isChecked();
}

bool InsertionProgressImpl::BitstreamChecked() const
{
    return bitstreamCheck->isChecked();
}

QString InsertionProgressImpl::CurrentRun() const
{
    return runCombo->currentText();
}

void InsertionProgressImpl::SetImplement(bool enable)
{
    if (implementation)
        implementation->SetEnable(enable);
    Refresh();
}

void InsertionProgressImpl::SetBitstream(bool enable)
{
    if (implementation)
        implementation->SetRunBitGen(enable);
    Refresh();
}

int InsertionProgressImpl::SelectRun(const QString& name)
{
    Q_EMIT runCombo->MousePress();
    for (int i = 0; i < runCombo->count(); ++i) {
        if (runCombo->itemText(i) == name) {
            runCombo->setCurrentIndex(i);
            return 0;
        }
    }
    return -1;
}

void InsertionProgressImpl::ImplCheckBoxClicked(bool checked)
{
    if (implementation)
        implementation->SetEnable(checked);
    Refresh();
}

void InsertionProgressImpl::ImplComboBoxTextChanged(const QString& text)
{
    if (implementation)
        implementation->SetCurrent(text);
}

void InsertionProgressImpl::ImplComboBoxMousePress()
{
    RetrieveRuns();
}

void InsertionProgressImpl::BitGenCheckBoxClicked(bool checked)
{
    if (implementation)
        implementation->SetRunBitGen(checked);
    Refresh();
}

// ---------------------------------------------------------------------------

InsertionProgress::InsertionProgress(QWidget* parent) : QWidget(parent)
{
    // The run's steps and the wrapper worker report by queued connections.
    IpInsertBase::RegisterMetaTypes();
    WrapperProgress::RegisterMetaTypes();
    resize(274, 210);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    listWidget = new QListWidget(this);
    listWidget->setObjectName(QStringLiteral("listWidget"));
    listWidget->setAlternatingRowColors(true);
    layout->addWidget(listWidget, 0, 0);

    timer.setInterval(1000);
    connect(&timer, &QTimer::timeout, this, &InsertionProgress::TimerTimeout);
}

// The rows go with the list, whose item widgets they are.
InsertionProgress::~InsertionProgress() = default;

QString InsertionProgress::StepTitle(int step)
{
    switch (step) {
    case 1:
    case 10:
        return QStringLiteral("Checking configuration");
    case 2:
        return QStringLiteral("Configuring IP wrapper");
    case 3:
        return QStringLiteral("Generating pinout file");
    case 4:
        return QStringLiteral("Generating block design scripts");
    case 5:
        return QStringLiteral("Generating project scripts");
    case 6:
        return QStringLiteral("Generating wrapper files");
    case 11:
        return QStringLiteral("Reading EDA tool version");
    case 12:
        return QStringLiteral("Starting Vivado shell");
    case 13:
        return QStringLiteral("Creating IO project");
    case 14:
        return QStringLiteral("Generating transceiver sites");
    case 15:
        return QStringLiteral("Creating debug core project");
    case 16:
        return QStringLiteral("Configuring debug core");
    case 17:
        return QStringLiteral("Generating memories");
    case 18:
        return QStringLiteral("Generating transceivers");
    case 19:
        return QStringLiteral("Synthesizing debug core");
    case 20:
    case 25:
        return QStringLiteral("Exporting files");
    case 21:
        return QStringLiteral("Inserting debug core");
    case 22:
        return QStringLiteral("Connecting probes");
    case 23:
        return QStringLiteral("Generating constraints");
    case 24:
        return QStringLiteral("Implement design");
    default:
        return QString();
    }
}

QList<int> InsertionProgress::StepsFor(int flow, const QString& family)
{
    const bool versal = IsVersalFamily(family);
    const bool ioProject = IsUltraScaleFamily(family) || IsUltraScalePlusFamily(family) || versal;
    const bool netlist = flow == CfgDB::FlowNetlist;
    const bool rtl = flow == CfgDB::FlowRtl;

    QList<int> steps{10, 11, 12};
    if (ioProject)
        steps << 13 << 14;
    steps << 15 << 16 << 17 << 18 << 19;
    if (netlist && versal)
        steps << 20;
    if (netlist)
        steps << 21;
    if (netlist && !versal)
        steps << 22;
    if ((netlist || rtl) && !versal)
        steps << 23;
    if (netlist)
        steps << 24;
    if (rtl)
        steps << 25;
    return steps;
}

bool InsertionProgress::WrapperModeFor(int flow, const QString& family)
{
    return IsVersalFamily(family) && flow == CfgDB::FlowRtl;
}

void InsertionProgress::SetCfg(CfgDB* project)
{
    cfg = project;
    BuildSteps();
    if (InsertionProgressImpl* row = ImplementationItem())
        row->SetImplementation(cfg ? &cfg->CoreInsertion()->RunInsertion()->Implementation() : nullptr);
    ResetSteps();
}

void InsertionProgress::SetVivadoIntf(VivadoIntf* vivado)
{
    intf = vivado;
    if (InsertionProgressImpl* row = ImplementationItem())
        row->SetVivadoIntf(intf);
}

void InsertionProgress::Refresh()
{
    UpdateWrapperMode();
    if (InsertionProgressImpl* row = ImplementationItem())
        row->Refresh();
}

void InsertionProgress::ResetSteps()
{
    statusMessages.clear();
    for (InsertionProgressItem* row : qAsConst(items))
        row->Reset();
}

int InsertionProgress::RowOf(int step) const
{
    int row = 0;
    for (auto it = items.cbegin(); it != items.cend(); ++it, ++row) {
        if (it.key() == step)
            return row;
    }
    return -1;
}

void InsertionProgress::AddRow(int step)
{
    InsertionProgressItem* row = nullptr;
    if (step == Implement) {
        auto* impl = new InsertionProgressImpl;
        impl->SetVivadoIntf(intf);
        connect(impl, &InsertionProgressImpl::Log, this, &InsertionProgress::Log, Qt::QueuedConnection);
        row = impl;
    } else {
        row = new InsertionProgressItem;
    }
    row->SetTitle(StepTitle(step));
    items.insert(step, row);

    auto* item = new QListWidgetItem;
    item->setFlags(Qt::NoItemFlags);
    item->setSizeHint(row->sizeHint() + QSize(0, 5));
    listWidget->insertItem(RowOf(step), item);
    listWidget->setItemWidget(item, row);
}

void InsertionProgress::RemoveRow(int step)
{
    const int index = RowOf(step);
    if (index < 0)
        return;
    InsertionProgressItem* row = items.take(step);
    QListWidgetItem* item = listWidget->item(index);
    listWidget->removeItemWidget(item);
    delete listWidget->takeItem(index);
    delete row;
}

void InsertionProgress::BuildSteps()
{
    const QList<int> old = items.keys();
    for (auto it = old.crbegin(); it != old.crend(); ++it)
        RemoveRow(*it);
    listWidget->clear();
    wrapperMode = false;

    if (cfg) {
        for (int step : StepsFor(cfg->Flow(), cfg->CoreInsertion()->LinkSettings()->Fpga().Family()))
            AddRow(step);
    }
    UpdateWrapperMode();
}

void InsertionProgress::UpdateWrapperMode()
{
    const bool mode = cfg && WrapperModeFor(cfg->Flow(), cfg->CoreInsertion()->LinkSettings()->Fpga().Family());
    if (mode == wrapperMode)
        return;
    wrapperMode = mode;
    if (mode)
        UseWrapperSteps();
    else
        UseIpSteps();
}

void InsertionProgress::UseWrapperSteps()
{
    if (!items.contains(WrapperFirst)) {
        for (int step = WrapperFirst; step <= WrapperLast; ++step)
            AddRow(step);
    }
    RemoveRow(CheckConfiguration);
}

void InsertionProgress::UseIpSteps()
{
    if (!items.contains(WrapperFirst))
        return;
    for (int step = WrapperFirst; step <= WrapperLast; ++step)
        RemoveRow(step);
    AddRow(CheckConfiguration);
}

InsertionProgressImpl* InsertionProgress::ImplementationItem() const
{
    return qobject_cast<InsertionProgressImpl*>(items.value(Implement));
}

QString InsertionProgress::CurrentStepTitle() const
{
    const int row = listWidget->currentRow();
    if (row < 0 || row >= items.size())
        return QStringLiteral("Idle");
    return (items.cbegin() + row).value()->Title();
}

void InsertionProgress::StartElapsedTimer(WrapperProgress::Step step)
{
    currentStep = int(step);
    if (InsertionProgressItem* row = items.value(currentStep))
        row->ProgressUpdate(InsertionProgressState(currentStep, InsertionProgressState::Running));
    elapsed.restart();
    TimerTimeout();
    timer.start();
}

void InsertionProgress::StopElapsedTimer(WrapperProgress::Progress progress)
{
    timer.stop();
    if (InsertionProgressItem* row = items.value(currentStep)) {
        int status = -1;
        switch (int(progress)) {
        case WrapperProgress::Running:
            status = InsertionProgressState::Running;
            break;
        case WrapperProgress::Failed:
            status = InsertionProgressState::Failed;
            break;
        case WrapperProgress::Done:
            status = InsertionProgressState::Done;
            break;
        default:
            break;
        }
        if (status >= 0)
            row->ProgressUpdate(InsertionProgressState(currentStep, status));
        row->StatusUpdate(QStringLiteral("Done (%1)").arg(SecondsToText(elapsed.elapsed() / 1000)));
    }
    currentStep = -1;
}

void InsertionProgress::ProgressUpdate(InsertionProgressState state)
{
    if (InsertionProgressItem* row = items.value(state.item))
        row->ProgressUpdate(state);
}

void InsertionProgress::StatusUpdate(quint32 item, QString status)
{
    const int step = item > quint32(LastStep) ? -1 : int(item);
    listWidget->setCurrentRow(RowOf(step));
    InsertionProgressItem* row = items.value(step);
    if (!row)
        return;
    const auto message = statusMessages.constFind(step);
    row->StatusUpdate(message == statusMessages.cend() ? status : *message + QStringLiteral(" - ") + status);
}

void InsertionProgress::SetStatusMessage(quint32 item, QString msg)
{
    if (item <= quint32(LastStep))
        statusMessages.insert(int(item), msg);
    StatusUpdate(item, msg);
}

void InsertionProgress::TimerTimeout()
{
    if (InsertionProgressItem* row = items.value(currentStep))
        row->StatusUpdate(SecondsToText(elapsed.elapsed() / 1000));
}

// ---------------------------------------------------------------------------

IpInsertionSummaryDialog::IpInsertionSummaryDialog(QWidget* parent) : QDialog(parent)
{
    resize(496, 182);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(QStringLiteral("ZARNITH Kernwell"));
    if (!qApp->windowIcon().isNull())
        setWindowIcon(qApp->windowIcon());

    auto* grid = new QGridLayout(this);
    auto* iconColumn = new QVBoxLayout;
    auto* iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("icon_label"));
    iconLabel->setFixedSize(48, 48);
    iconLabel->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    iconColumn->addStretch();
    iconColumn->addWidget(iconLabel);
    iconColumn->addStretch();
    grid->addLayout(iconColumn, 0, 0, 2, 1);

    textLabel = new QLabel(this);
    textLabel->setObjectName(QStringLiteral("text_label"));
    textLabel->setTextFormat(Qt::RichText);
    textLabel->setWordWrap(true);
    grid->addWidget(textLabel, 0, 1);

    auto* checkBox = new QCheckBox(QStringLiteral("Don't show again"), this);
    checkBox->setObjectName(QStringLiteral("checkBox"));
    grid->addWidget(checkBox, 1, 1);

    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("ok_pushButton"));
    okButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    grid->addLayout(buttons, 2, 0, 1, 2);

    connect(checkBox, &QCheckBox::clicked, this, &IpInsertionSummaryDialog::on_checkBox_clicked);
    connect(okButton, &QPushButton::clicked, this, &IpInsertionSummaryDialog::on_ok_pushButton_clicked);
}

QString IpInsertionSummaryDialog::SummaryText(int flow, bool implement, bool bitstream)
{
    QString text = QStringLiteral("<p><strong>ZARNITH Kernwell will now:</strong></p><ul>"
                                  "   <li>Synthesize the ZARNITH IP.</li>");
    const bool netlist = flow == CfgDB::FlowNetlist;
    if (netlist) {
        text += QStringLiteral("   <li>Insert the ZARNITH IP into the target FPGA design loaded in %1.</li>")
                    .arg(QStringLiteral("Vivado"));
        if (implement)
            text += QStringLiteral("   <li>Run the chosen implementation</li>");
        if (bitstream)
            text += QStringLiteral("   <li>Generate the bitstream.</li>");
    }
    text += QStringLiteral("</ul>");
    if (netlist && (!implement || !bitstream)) {
        text += QStringLiteral("<p><strong>Note:</strong></p><ul>");
        if (!implement)
            text += QStringLiteral("<li>Design implementation is not selected. You will have to run it manually.</li>");
        if (!bitstream)
            text += QStringLiteral(
                "   <li>Bistream generation is not selected. You will have to run it manually.</li>");
        text += QStringLiteral("</ul>");
    }
    return text;
}

QString IpInsertionSummaryDialog::Text() const
{
    return textLabel->text();
}

void IpInsertionSummaryDialog::on_checkBox_clicked(bool checked)
{
    AppPersistentSettings settings;
    settings.setValue(ShowSummaryKey, !checked);
    settings.sync();
}

void IpInsertionSummaryDialog::on_ok_pushButton_clicked()
{
    accept();
}

int IpInsertionSummaryDialog::exec()
{
    bool show = true;
    {
        AppPersistentSettings settings;
        show = settings.value(ShowSummaryKey, true).toBool();
    }
    if (!ZarMsgBox::guiEnabled() || !show)
        return 0;
    textLabel->setText(SummaryText(flow, implement, bitstream));
    // The wrapped text needs more height the narrower it is: at the width
    // the dialog has, it grows to the height its lines need, the note's
    // last line included.
    if (layout())
        layout()->activate();
    const int width = qMax(this->width(), minimumSizeHint().width());
    resize(width, qMax(height(), heightForWidth(width)));
    return QDialog::exec();
}
