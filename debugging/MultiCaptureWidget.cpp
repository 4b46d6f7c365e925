#include "MultiCaptureWidget.h"
#include "chDdMultiCapture.h"

#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/QProgressBar64.h"
#include "common/ZarGuiRequest.h"
#include "common/ZarLabels.h"
#include "common/ZarLog.h"
#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnitSettings.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBDesignDebugging.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace {

ClickableLabel* MultiRunButton(const QString& name, const QString& text, const QString& tip, int side)
{
    auto* button = new ClickableLabel;
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(tip);
    button->setAlignment(Qt::AlignCenter);
    button->setFixedSize(side, side);
    return button;
}

const QString TriggerRunTip = QStringLiteral("Start capturing with a trigger.");
const QString ImmediateRunTip =
    QStringLiteral("Start one single capture without the trigger and the data qualification settings.");
const QString StopRunTip = QStringLiteral("Stop the capture unit.");

}  // namespace

MultiCaptureWidget::MultiCaptureWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MultiCaptureWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(1214, 570);
    auto* column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout_2"));
    auto* top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("horizontalLayout_3"));
    auto* group = new QGroupBox(QStringLiteral("Multi Capture Control"));
    group->setObjectName(QStringLiteral("multiCapture_groupBox"));
    auto* groupRow = new QHBoxLayout(group);
    triggerRun = MultiRunButton(QStringLiteral("triggerRun_label"), QStringLiteral("\u25B6"), TriggerRunTip, 20);
    immediateRun = MultiRunButton(QStringLiteral("immediateRun_label"), QStringLiteral("\u23E9"), ImmediateRunTip, 20);
    stopRun = MultiRunButton(QStringLiteral("stopRun_label"), QStringLiteral("\u25A0"), StopRunTip, 20);
    groupRow->addWidget(triggerRun);
    groupRow->addWidget(immediateRun);
    groupRow->addWidget(stopRun);
    statusValue = new QLabel(QStringLiteral("-"));
    statusValue->setObjectName(QStringLiteral("statusValue_label"));
    statusValue->setIndent(10);
    groupRow->addWidget(statusValue);
    groupRow->addStretch(1);
    top->addWidget(group);
    top->addStretch(1);
    column->addLayout(top);

    auto* tableWidget = new QWidget;
    tableWidget->setObjectName(QStringLiteral("table_widget"));
    table = new QGridLayout(tableWidget);
    table->setObjectName(QStringLiteral("gridLayout"));
    multiCapture = new QCheckBox;
    multiCapture->setObjectName(QStringLiteral("multiCapture_checkBox"));
    table->addWidget(multiCapture, 0, 0, Qt::AlignCenter);
    const QStringList headers{QStringLiteral("Capture Unit"), QStringLiteral("Control"), QStringLiteral("Status"),
                              QStringLiteral("Progress")};
    for (int c = 0; c < headers.size(); ++c) {
        auto* header = new QLabel(headers.at(c));
        QFont bold = header->font();
        bold.setBold(true);
        header->setFont(bold);
        table->addWidget(header, 0, c + 1, Qt::AlignCenter);
    }
    table->setColumnStretch(4, 1);
    column->addWidget(tableWidget);
    column->addStretch(1);

    connect(triggerRun, &ClickableLabel::Clicked, this, &MultiCaptureWidget::MultiTriggerRunClicked);
    connect(immediateRun, &ClickableLabel::Clicked, this, &MultiCaptureWidget::MultiImmediateRunClicked);
    connect(stopRun, &ClickableLabel::Clicked, this, &MultiCaptureWidget::MultiStopRunClicked);
    QMetaObject::connectSlotsByName(this);
    UpdateAllButtons();
    scriptContext = std::make_unique<chDdMultiCapture>(this);
}

MultiCaptureWidget::~MultiCaptureWidget() = default;

ScriptCmdHandler* MultiCaptureWidget::ScriptContext() const
{
    return scriptContext.get();
}

QString MultiCaptureWidget::StatusText() const
{
    return statusValue->text();
}

void MultiCaptureWidget::SetProject(CfgDB* project)
{
    captureUnits = project ? project->CoreInsertion()->CaptureUnits() : nullptr;
    designDebugging = project ? project->DesignDebugging() : nullptr;
}

void MultiCaptureWidget::UpdateCaptureUnits()
{
    SyncRows();
    UpdateRowNames();
    UpdateDebuggingEnabled();
}

void MultiCaptureWidget::SyncRows()
{
    const int count = captureUnits ? captureUnits->Count() : 0;
    const int side = multiCapture->sizeHint().height();
    while (rowCount < count) {
        const int r = rowCount + 1;
        RowCells cells;
        cells.check = new QCheckBox;
        connect(cells.check, &QCheckBox::clicked, this, &MultiCaptureWidget::UpdateMultiCaptureCheckBox);
        table->addWidget(cells.check, r, 0, Qt::AlignCenter);
        cells.name = new QLabel(QStringLiteral("Capture Unit Name"));
        table->addWidget(cells.name, r, 1, Qt::AlignCenter);
        cells.buttons = new QWidget;
        auto* buttonRow = new QHBoxLayout(cells.buttons);
        buttonRow->setContentsMargins(0, 0, 0, 0);
        cells.triggerRun = MultiRunButton(QStringLiteral("triggerRun_label"), QStringLiteral("\u25B6"), TriggerRunTip, side);
        cells.immediateRun =
            MultiRunButton(QStringLiteral("immediateRun_label"), QStringLiteral("\u23E9"), ImmediateRunTip, side);
        cells.stopRun = MultiRunButton(QStringLiteral("stopRun_label"), QStringLiteral("\u25A0"), StopRunTip, side);
        for (ClickableLabel* button : {cells.triggerRun, cells.immediateRun, cells.stopRun}) {
            button->setEnabled(false);
            buttonRow->addWidget(button);
        }
        connect(cells.triggerRun, &ClickableLabel::Clicked, this, &MultiCaptureWidget::TriggerRunClicked);
        connect(cells.immediateRun, &ClickableLabel::Clicked, this, &MultiCaptureWidget::ImmediateRunClicked);
        connect(cells.stopRun, &ClickableLabel::Clicked, this, &MultiCaptureWidget::StopRunClicked);
        table->addWidget(cells.buttons, r, 2);
        cells.status = new QLabel(QStringLiteral("-"));
        table->addWidget(cells.status, r, 3, Qt::AlignCenter);
        cells.progressCell = new QWidget;
        auto* progressRow = new QHBoxLayout(cells.progressCell);
        progressRow->setContentsMargins(0, 0, 0, 0);
        cells.progress = new QProgressBar64;
        cells.progress->setFormat(QString());
        cells.progress->setMaximumHeight(side - 4);
        progressRow->addWidget(cells.progress);
        table->addWidget(cells.progressCell, r, 4);
        rows.append(cells);
        ++rowCount;
    }
    while (rowCount > count) {
        --rowCount;
        const RowCells cells = rows.takeLast();
        for (QWidget* w : QList<QWidget*>{cells.check, cells.name, cells.buttons, cells.status, cells.progressCell}) {
            table->removeWidget(w);
            delete w;
        }
        runningRows.removeAll(rowCount + 1);
    }
}

void MultiCaptureWidget::UpdateRowNames()
{
    for (int i = 0; i < rowCount; ++i)
        rows[i].name->setText(captureUnits->CaptureUnitAt(i)->DisplayName());
}

void MultiCaptureWidget::UpdateDebuggingEnabled()
{
    debuggingEnabled = AppState::Instance()->value(AppKey::IpValidId, false).toBool();
    UpdateAllButtons();
}

void MultiCaptureWidget::UpdateAllButtons()
{
    UpdateMultiButtons();
    for (RowCells& cells : rows) {
        cells.triggerRun->setEnabled(debuggingEnabled);
        cells.immediateRun->setEnabled(debuggingEnabled);
        cells.stopRun->setEnabled(false);
    }
}

void MultiCaptureWidget::UpdateMultiButtons()
{
    const bool anyRunning = AnyRunning();
    triggerRun->setEnabled(debuggingEnabled && !anyRunning);
    immediateRun->setEnabled(debuggingEnabled && !anyRunning);
    stopRun->setEnabled(debuggingEnabled && anyRunning);
}

void MultiCaptureWidget::UpdateRowButtons(int row, bool running)
{
    if (row < 1 || row > rowCount)
        return;
    RowCells& cells = rows[row - 1];
    cells.triggerRun->setEnabled(debuggingEnabled && !running);
    cells.immediateRun->setEnabled(debuggingEnabled && !running);
    cells.stopRun->setEnabled(debuggingEnabled && running);
}

void MultiCaptureWidget::SetRowRunning(int row, bool running)
{
    if (running) {
        if (!runningRows.contains(row))
            runningRows.append(row);
    } else {
        runningRows.removeAll(row);
    }
    UpdateMultiButtons();
    UpdateRowButtons(row, running);
}

void MultiCaptureWidget::SetUnitRunning(int unitIndex, bool running)
{
    SetRowRunning(unitIndex + 1, running);
}

void MultiCaptureWidget::UnitProgress(int unitIndex, CaptureProgress progress)
{
    if (unitIndex < 0 || unitIndex >= rowCount)
        return;
    RowCells& cells = rows[unitIndex];
    cells.status->setProperty("error", progress.ShowsOverflow() || progress.networkError);
    cells.status->style()->unpolish(cells.status);
    cells.status->style()->polish(cells.status);
    cells.status->setText(progress.StatusText());

    if (progress.networkError) {
        // Not received: the bar keeps what the unit last reported.
    } else if (progress.state == CaptureProgress::Transferring || progress.state == CaptureProgress::Encoding) {
        cells.progress->setMinimum(qint64(0));
        cells.progress->setMaximum(qint64(100));
        cells.progress->setValue(qint64(progress.progress));
    } else if (progress.state == CaptureProgress::Done) {
        // The counters of the last report need not describe a whole capture
        // any more (the bar may be in percent after the transfer): a
        // finished capture shows a full bar, as on the unit's own panel.
        cells.progress->setMinimum(qint64(0));
        cells.progress->setMaximum(qint64(100));
        cells.progress->setValue(qint64(100));
    } else {
        const CfgDBCaptureUnitSettings* unitSettings =
            designDebugging ? designDebugging->CaptureUnitSettingsAt(unitIndex) : nullptr;
        const quint64 samples = unitSettings ? unitSettings->CaptureSettings().SamplesPerSegment() : 0;
        const quint64 captures = unitSettings ? unitSettings->CaptureSettings().NumberOfSegments() : 0;
        const bool complete = progress.captureNr == captures && progress.sampleNr == 0;
        cells.progress->setValue(complete ? cells.progress->Maximum64()
                                          : qint64(progress.sampleNr + (samples - 1) * progress.captureNr));
    }
    SetRowRunning(unitIndex + 1, progress.state != CaptureProgress::Done);
    awaitingFirstProgress.removeOne(unitIndex);
}

void MultiCaptureWidget::SetRowProgressMaximum(CaptureTarget captureTarget, int unitIndex, quint64 nrOfCaptures,
                                               quint64 samplesPerCapture)
{
    Q_UNUSED(captureTarget);
    if (unitIndex >= 0 && unitIndex < rowCount)
        rows[unitIndex].progress->setMaximum(qint64(nrOfCaptures * samplesPerCapture));
}

void MultiCaptureWidget::UpdateRowFromDruneConfig(CaptureTarget captureTarget, int unitIndex,
                                                  CaptureConfigDrune druneConfig)
{
    Q_UNUSED(captureTarget);
    if (unitIndex >= 0 && unitIndex < rowCount)
        rows[unitIndex].progress->setMaximum(qint64(druneConfig.samplesPerCapture * druneConfig.requestedNrOfCaptures));
}

int MultiCaptureWidget::RowOfSender() const
{
    const QObject* button = sender();
    for (int i = 0; i < rowCount; ++i) {
        const RowCells& cells = rows.at(i);
        if (button == cells.triggerRun || button == cells.immediateRun || button == cells.stopRun)
            return i + 1;
    }
    return 0;
}

CaptureTarget MultiCaptureWidget::RowTarget(int row) const
{
    const CfgDBCaptureUnitSettings* unitSettings =
        designDebugging ? designDebugging->CaptureUnitSettingsAt(row - 1) : nullptr;
    if (!unitSettings)
        return CaptureTarget();
    return CaptureTarget(unitSettings->Target().getDeviceSerialNr(), unitSettings->Target().getLogicalUnit(),
                         row - 1);
}

CaptureTarget MultiCaptureWidget::CheckedUnitsTarget() const
{
    CaptureTarget target;
    bool first = true;
    for (int i = 0; i < rowCount; ++i) {
        if (!rows.at(i).check->isChecked())
            continue;
        if (first) {
            target = RowTarget(i + 1);
            first = false;
        } else {
            target.AddCaptureUnitIndex(i);
        }
    }
    return target;
}

void MultiCaptureWidget::TriggerRunClicked()
{
    if (const int row = RowOfSender())
        Q_EMIT StartCapture(RowTarget(row), false);
}

void MultiCaptureWidget::ImmediateRunClicked()
{
    if (const int row = RowOfSender())
        Q_EMIT StartCapture(RowTarget(row), true);
}

void MultiCaptureWidget::StopRunClicked()
{
    if (const int row = RowOfSender())
        Q_EMIT StopCapture(RowTarget(row));
}

void MultiCaptureWidget::MultiTriggerRunClicked()
{
    const CaptureTarget target = CheckedUnitsTarget();
    if (target.CaptureUnitIndexCount() > 0)
        Q_EMIT StartCapture(target, false);
}

void MultiCaptureWidget::MultiImmediateRunClicked()
{
    const CaptureTarget target = CheckedUnitsTarget();
    if (target.CaptureUnitIndexCount() > 0)
        Q_EMIT StartCapture(target, true);
}

void MultiCaptureWidget::MultiStopRunClicked()
{
    const CaptureTarget target = CheckedUnitsTarget();
    if (target.CaptureUnitIndexCount() > 0)
        Q_EMIT StopCapture(target);
}

void MultiCaptureWidget::UpdateMultiCaptureCheckBox()
{
    int checked = 0;
    for (const RowCells& cells : rows)
        checked += cells.check->isChecked() ? 1 : 0;
    const bool blocked = multiCapture->blockSignals(true);
    if (checked > 0 && checked == rowCount)
        multiCapture->setCheckState(Qt::Checked);
    else if (checked == 0)
        multiCapture->setCheckState(Qt::Unchecked);
    else
        multiCapture->setCheckState(Qt::PartiallyChecked);
    multiCapture->blockSignals(blocked);
}

void MultiCaptureWidget::on_multiCapture_checkBox_clicked()
{
    const bool checked = multiCapture->isChecked();
    for (RowCells& cells : rows)
        cells.check->setChecked(checked);
    multiCapture->setTristate(false);
}

bool MultiCaptureWidget::AllNamesKnown(const QStringList& names) const
{
    QStringList left = names;
    for (int i = 0; i < rowCount; ++i) {
        left.removeOne(rows.at(i).name->text());
        if (left.isEmpty())
            return true;
    }
    return false;
}

void MultiCaptureWidget::CheckRowsByName(const QStringList& names)
{
    for (int i = 0; i < rowCount; ++i) {
        const bool checked = names.contains(rows.at(i).name->text());
        rows[i].check->setChecked(checked);
        if (checked)
            awaitingFirstProgress.append(i);
    }
    UpdateMultiCaptureCheckBox();
}

bool MultiCaptureWidget::WaitForFirstProgress()
{
    if (ZarGuiRequest::ServeEventsUntil([this] { return awaitingFirstProgress.isEmpty(); }, 5000))
        return true;
    Q_EMIT Log(QStringLiteral("Waiting for first progress feedback timed out."), ZarLog::Error, false);
    return false;
}

int MultiCaptureWidget::StartCaptures(const QStringList& names, bool immediate)
{
    if (AnyRunning())
        return -1;
    if (!AllNamesKnown(names))
        return -2;
    CheckRowsByName(names);
    if (immediate)
        MultiImmediateRunClicked();
    else
        MultiTriggerRunClicked();
    WaitForFirstProgress();
    return 0;
}

int MultiCaptureWidget::StopCaptures()
{
    if (AnyRunning())
        MultiStopRunClicked();
    return 0;
}
