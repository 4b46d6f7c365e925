#include "CaptureUnitStatus.h"

#include "transceiver/FrequencyText.h"

#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBLinkSettings.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Standard icons stand in for the panel's own images.
QIcon StatusIcon(int type)
{
    const QStyle* style = QApplication::style();
    switch (type) {
    case StatusLine::Warning:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case StatusLine::Error:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case StatusLine::Suggestion:
        return style->standardIcon(QStyle::SP_DialogHelpButton);
    default:
        return style->standardIcon(QStyle::SP_MessageBoxInformation);
    }
}

QString ClockText(qint64 hertz)
{
    if (hertz == -1)
        return QStringLiteral("?");
    if (hertz == 0)
        return QStringLiteral("n/a");
    return QStringLiteral("%1 MHz").arg(hertz / 1000000);
}

QString ProbesText(qint64 probes)
{
    if (probes == -1)
        return QStringLiteral("?");
    if (probes == 0)
        return QStringLiteral("n/a");
    return QString::number(probes);
}

}  // namespace

// --- Performance table ---

PerformanceTable::PerformanceTable(QWidget* parent) : ZarTableWidget(parent)
{
    setColumnCount(5);
    setRowCount(2);
    setSelectionBehavior(QAbstractItemView::SelectColumns);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalHeaderLabels({QStringLiteral("Extended sampling frequency\nLink bandwidth optimization"),
                               QStringLiteral("0\n0"), QStringLiteral("1\n0"), QStringLiteral("0\n1"),
                               QStringLiteral("1\n1")});
    verticalHeader()->setVisible(false);
    const int widths[] = {100, 50, 50, 50, 50};
    for (int c = 0; c < 5; ++c)
        SetColumnWidth(c, {widths[c], false});
    const QStringList titles{QStringLiteral("Max. user clock"), QStringLiteral("Max. probes")};
    for (int r = 0; r < 2; ++r) {
        SetItem(r, 0, titles.at(r), Qt::AlignCenter);
        item(r, 0)->setFlags(Qt::ItemIsEnabled);
        for (int c = 1; c < 5; ++c) {
            SetItem(r, c, QString(), Qt::AlignCenter);
            item(r, c)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
    }
}

bool PerformanceTable::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->modifiers() != Qt::NoModifier)
        return true;
    return ZarTableWidget::event(event);
}

QSize PerformanceTable::sizeHint() const
{
    int height = horizontalHeader()->height();
    for (int r = 0; r < rowCount(); ++r)
        height += rowHeight(r);
    return QSize(width(), height);
}

void PerformanceTable::mousePressEvent(QMouseEvent* event)
{
    if (event->modifiers() != Qt::NoModifier)
        return;
    ZarTableWidget::mousePressEvent(event);
}

void PerformanceTable::mouseMoveEvent(QMouseEvent* event)
{
    Q_UNUSED(event);
}

void PerformanceTable::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (selected.isEmpty() && !deselected.isEmpty()) {
        // A mode column stays selected.
        const int column = deselected.indexes().first().column();
        const QSignalBlocker blocker(selectionModel());
        selectColumn(column);
        ZarTableWidget::selectionChanged(selected, deselected);
        viewport()->update();
        return;
    }
    if (!selected.isEmpty()) {
        qint32 column = selected.indexes().first().column();
        const qint32 asked = column;
        Q_EMIT ValidateColumn(&column);
        if (column == asked)
            Q_EMIT DsEsfrChanged();
    }
    ZarTableWidget::selectionChanged(selected, deselected);
}

// --- Lines ---

ProgressLine::ProgressLine(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProgressLine"));
    resize(275, 21);
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setContentsMargins(layout->contentsMargins().left(), 0, layout->contentsMargins().right(), 0);
    leftLabel = new QLabel(this);
    leftLabel->setObjectName(QStringLiteral("left_label"));
    bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("progressBar"));
    bar->setValue(0);
    rightLabel = new QLabel(this);
    rightLabel->setObjectName(QStringLiteral("right_label"));
    layout->addWidget(leftLabel);
    layout->addWidget(bar, 1);
    layout->addWidget(rightLabel);
    layout->addStretch(1);
}

void ProgressLine::SetName(const QString& text)
{
    leftLabel->setText(text);
}

QString ProgressLine::Name() const
{
    return leftLabel->text();
}

void ProgressLine::SetValueText(const QString& text)
{
    rightLabel->setText(text);
}

QString ProgressLine::ValueText() const
{
    return rightLabel->text();
}

void ProgressLine::SetRange(int min, int max)
{
    bar->setRange(min, max == 0 ? 1 : max);
}

void ProgressLine::SetValue(int value)
{
    bar->setValue(value);
}

int ProgressLine::NameWidth() const
{
    return leftLabel->fontMetrics().horizontalAdvance(leftLabel->text());
}

void ProgressLine::SetNameWidth(int width)
{
    leftLabel->setMinimumWidth(width);
}

StatusLine::StatusLine(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StatusLine"));
    resize(73, 16);
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setSpacing(6);
    layout->setContentsMargins(layout->contentsMargins().left(), 0, layout->contentsMargins().right(), 0);
    iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("icon_label"));
    iconLabel->setScaledContents(true);
    textLabel = new QLabel(this);
    textLabel->setObjectName(QStringLiteral("text_label"));
    layout->addWidget(iconLabel);
    layout->addWidget(textLabel, 1);
    const int side = textLabel->sizeHint().height() + 4;
    iconLabel->setMaximumSize(side, side);
}

void StatusLine::SetType(int value)
{
    type = value;
    iconLabel->setPixmap(StatusIcon(value).pixmap(32, 32));
}

void StatusLine::SetText(const QString& text)
{
    textLabel->setText(text);
}

QString StatusLine::Text() const
{
    return textLabel->text();
}

// --- Panel ---

CaptureUnitStatus::CaptureUnitStatus(QWidget* parent) : QWidget(parent), table(new PerformanceTable)
{
    setObjectName(QStringLiteral("CaptureUnitStatus"));
    QVBoxLayout* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QGroupBox* box = new QGroupBox(QStringLiteral("Capture Unit Status"), this);
    outer->addWidget(box);
    QGridLayout* grid = new QGridLayout(box);

    auto addRow = [&](int row, const char* labelName, const QString& text, const char* frameName,
                      const char* layoutName, QLabel** labelOut, QWidget** frameOut) {
        QLabel* label = new QLabel(text, box);
        label->setObjectName(QLatin1String(labelName));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QFrame* frame = new QFrame(box);
        frame->setObjectName(QLatin1String(frameName));
        frame->setFrameShape(QFrame::Box);
        frame->setFrameShadow(QFrame::Raised);
        QVBoxLayout* layout = new QVBoxLayout(frame);
        layout->setObjectName(QLatin1String(layoutName));
        layout->setSpacing(2);
        layout->setContentsMargins(layout->contentsMargins().left(), 9, layout->contentsMargins().right(), 9);
        grid->addWidget(label, row, 0);
        grid->addWidget(frame, row, 1);
        if (labelOut)
            *labelOut = label;
        if (frameOut)
            *frameOut = frame;
        return layout;
    };
    QLabel* clockLabel = nullptr;
    samplingClockLayout = addRow(0, "samplingClock_label", QStringLiteral("Sampling clock"), "samplingClock_frame",
                                 "samplingClock_verticalLayout", &clockLabel, nullptr);
    clockLabel->setMinimumWidth(140);
    performanceLayout =
        addRow(1, "samplingPerformance_label", QStringLiteral("Streaming capabilities"), "samplingPerformance_frame",
               "samplingPerformance_verticalLayout", &performanceLabel, &performanceFrame);
    dataGroupsLayout = addRow(2, "dataGroups_label", QStringLiteral("Data groups efficiency"), "dataGroups_frame",
                              "dataGroups_verticalLayout", &dataGroupsLabel, &dataGroupsFrame);
    performanceLayout->addWidget(table);
    connect(table, &PerformanceTable::ValidateColumn, this, &CaptureUnitStatus::ValidateColumn, Qt::DirectConnection);
    connect(table, &PerformanceTable::DsEsfrChanged, this, &CaptureUnitStatus::DsEsfrChanged);
}

void CaptureUnitStatus::Update(CfgDBLinkSettings* settings, CfgDBCaptureUnit* captureUnit)
{
    linkSettings = settings;
    unit = captureUnit;
    if (!unit)
        return;
    unit->PerformanceMap().ResetAll();
    const quint32 lanes = linkSettings ? quint32(linkSettings->Upstream().NrOfEnabledMgts()) : 0;
    const quint64 lineRate = linkSettings ? linkSettings->RefClock().LineRate() : 0;
    unit->ComputePerformance(lanes, lineRate, quint32(unit->MaxDataGroupDataWidth()), unit->SamplingFrequency());
    if (ipType == 0)
        UpdatePerformanceTable();
    UpdateStreamingStatus();
    UpdateDataGroupsEfficiency();
}

void CaptureUnitStatus::UpdatePerformanceTable()
{
    const CfgDBPerformanceMap& map = unit->PerformanceMap();
    const qint32 width = unit->MaxDataGroupDataWidth();
    table->SetItem(0, 0, QStringLiteral("Max. user clock for %1 probes").arg(width), Qt::AlignCenter);
    table->SetItem(1, 0, QStringLiteral("Max. probes at %1 MHz").arg(FormatMega(unit->SamplingFrequency())),
                   Qt::AlignCenter);
    table->item(0, 0)->setFlags(Qt::ItemIsEnabled);
    table->item(1, 0)->setFlags(Qt::ItemIsEnabled);
    for (int column = 1; column <= 4; ++column) {
        const CfgDBPerformanceMode mode = CfgDBPerformanceMode::OfColumn(column - 1);
        const qint64 clock = PerformanceMaxUserClock(map, mode);
        const qint64 probes = PerformanceMaxProbes(map, mode);
        table->SetItem(0, column, ClockText(clock), Qt::AlignCenter);
        const QString hint =
            probes == -1 ? QStringLiteral("Enter the sampling clock to calculate the maximum number of probes for "
                                          "streaming.")
                         : QString();
        table->SetItem(1, column, ProbesText(probes), Qt::AlignCenter, hint.isEmpty() ? QStringLiteral(" ") : hint);
        if (hint.isEmpty())
            table->item(1, column)->setToolTip(QString());
    }
    CfgDBPerformanceMode own{unit->LinkBandwidthOptimization(), unit->ExtendedSamplingFrequency()};
    table->selectColumn(own.Column() + 1);
    CfgDBPerformanceMode nearest = own;
    PerformanceNearestMode(map, own, &nearest);
    table->selectColumn(nearest.Column() + 1);
}

void CaptureUnitStatus::ValidateColumn(qint32* column)
{
    if (!unit || !column)
        return;
    if (*column < 1 || *column > 4) {
        // The title column is no mode: the unit's own mode stays selected.
        CfgDBPerformanceMode own{unit->LinkBandwidthOptimization(), unit->ExtendedSamplingFrequency()};
        *column = own.Column() + 1;
    }
    const CfgDBPerformanceMode mode = PerformanceModeOfColumn(unit->PerformanceMap(), *column - 1);
    CfgDBPerformanceMode nearest = mode;
    PerformanceNearestMode(unit->PerformanceMap(), mode, &nearest);
    *column = nearest.Column() + 1;
    const QSignalBlocker blocker(table->selectionModel());
    table->selectColumn(*column);
    table->viewport()->update();
}

int CaptureUnitStatus::CurrentColumn() const
{
    const QModelIndexList selected = table->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().column();
}

bool CaptureUnitStatus::IsEsfColumnSelected() const
{
    const int column = CurrentColumn();
    return column == 2 || column == 4;
}

bool CaptureUnitStatus::IsLboColumnSelected() const
{
    const int column = CurrentColumn();
    return column == 3 || column == 4;
}

void CaptureUnitStatus::EmptyLayout(QVBoxLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void CaptureUnitStatus::UpdateStreamingStatus()
{
    EmptyLayout(samplingClockLayout);
    targetLayout = samplingClockLayout;
    if (!unit)
        return;
    const CfgDBPerformanceMap& map = unit->PerformanceMap();
    CfgDBPerformanceMode own{unit->LinkBandwidthOptimization(), unit->ExtendedSamplingFrequency()};
    const qint64 maxProbes = PerformanceMaxProbes(map, own);
    if (maxProbes < unit->MaxDataGroupDataWidth())
        Add(StatusLine::Warning, QStringLiteral("Streaming is not possible with the current configuration."));
    if (ipType == 1) {
        const qint64 clock = PerformanceMaxUserClock(map, CfgDBPerformanceMode{});
        const QString text = clock == -1  ? QStringLiteral("?")
                             : clock == 0 ? QStringLiteral("n/a")
                                          : QStringLiteral("%1 MHz").arg(QString::number(clock / 1e6, 'g', 5));
        Add(StatusLine::Suggestion, QStringLiteral("The maximum user clock frequency for streaming is %1.").arg(text));
    }
    if (!linkSettings || linkSettings->Upstream().NrOfEnabledMgts() < 4)
        Add(StatusLine::Suggestion, QStringLiteral("The upstream bandwidth can be increased by enabling more upstream "
                                                   "transceiver lanes in the link configuration."));
    if (ipType == 0)
        Add(StatusLine::Information, QStringLiteral("Capturing in burst to probe  is always possible."));
    ShowStatusLines();
}

void CaptureUnitStatus::UpdateDataGroupsEfficiency()
{
    EmptyLayout(dataGroupsLayout);
    targetLayout = dataGroupsLayout;
    const qint32 widest = unit->MaxDataGroupDataWidth();
    QList<ProgressLine*> lines;
    QStringList underused;
    for (int i = 0; i < unit->NrOfDataGroups(); ++i) {
        const CfgDBDataGroup* group = unit->DataGroupAt(i);
        const qint32 width = group->CountDataWidth();
        ProgressLine* line = new ProgressLine;
        line->SetName(group->DisplayName());
        line->SetValueText(QStringLiteral("(%1 / %2)").arg(width).arg(widest));
        line->SetRange(0, widest);
        line->SetValue(width);
        dataGroupsLayout->addWidget(line);
        lines.append(line);
        if (width < widest)
            underused.append(group->DisplayName());
    }
    int nameWidth = 0;
    for (const ProgressLine* line : qAsConst(lines))
        nameWidth = std::max(nameWidth, line->NameWidth());
    for (ProgressLine* line : qAsConst(lines))
        line->SetNameWidth(nameWidth);
    if (underused.isEmpty()) {
        Add(StatusLine::Information, QStringLiteral("All data groups are optimally used."));
    } else {
        const bool several = underused.size() > 1;
        QString text = QStringLiteral("Data group");
        if (several)
            text += QLatin1Char('s');
        for (int i = 0; i < underused.size(); ++i) {
            if (i > 0)
                text += QLatin1Char(',');
            text += QStringLiteral(" \"%1\"").arg(underused.at(i));
        }
        text += several ? QStringLiteral(" are") : QStringLiteral(" is");
        text += QStringLiteral(" not optimally used.");
        Add(StatusLine::Suggestion, text);
        Add(StatusLine::Suggestion,
            several ? QStringLiteral("Consider adding probes to these data groups to use the link bandwidth optimally.")
                    : QStringLiteral("Consider adding probes to this data group to use the link bandwidth optimally."));
    }
    ShowStatusLines();
}

void CaptureUnitStatus::ShowStatusLines()
{
    for (int type : {int(StatusLine::Error), int(StatusLine::Warning), int(StatusLine::Suggestion),
                     int(StatusLine::Information)})
        for (const QPair<int, QString>& message : qAsConst(messages))
            if (message.first == type) {
                StatusLine* line = new StatusLine;
                line->SetType(type);
                line->SetText(message.second);
                targetLayout->addWidget(line);
            }
    messages.clear();
}

void CaptureUnitStatus::SetIpType(int type)
{
    ipType = type;
    const bool standard = type == 0;
    performanceLabel->setVisible(standard);
    performanceFrame->setVisible(standard);
    dataGroupsLabel->setVisible(standard);
    dataGroupsFrame->setVisible(standard);
}

QStringList CaptureUnitStatus::Lines(int row) const
{
    QStringList texts;
    QVBoxLayout* layout = row == 0 ? samplingClockLayout : dataGroupsLayout;
    for (int i = 0; i < layout->count(); ++i)
        if (auto* line = qobject_cast<StatusLine*>(layout->itemAt(i)->widget()))
            texts.append(line->Text());
    return texts;
}

QList<ProgressLine*> CaptureUnitStatus::ProgressLines() const
{
    QList<ProgressLine*> lines;
    for (int i = 0; i < dataGroupsLayout->count(); ++i)
        if (auto* line = qobject_cast<ProgressLine*>(dataGroupsLayout->itemAt(i)->widget()))
            lines.append(line);
    return lines;
}
