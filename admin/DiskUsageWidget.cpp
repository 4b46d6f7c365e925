#include "DiskUsageWidget.h"

#include "AdminCommands.h"
#include "ByteCountText.h"

#include "unitclient/DcCmdEmit.h"
#include "unitclient/DcCmdFiles.h"
#include "unitclient/DcRfmFileItem.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPen>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>

using namespace QtCharts;

namespace {

QLabel* Label(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

void AddSlice(QPieSeries* series, const QString& label, qint64 value, Qt::GlobalColor pen, Qt::GlobalColor brush)
{
    QPieSlice* slice = series->append(label, qreal(value));
    slice->setLabelVisible(true);
    slice->setPen(QPen(QBrush(pen), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    slice->setBrush(QBrush(brush, Qt::SolidPattern));
}

}  // namespace

DiskUsageWidget::DiskUsageWidget(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Form"));
    resize(611, 489);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_2"));
    auto* title = new QHBoxLayout;
    title->setObjectName(QStringLiteral("horizontalLayout_3"));
    title->setContentsMargins(0, 6, 0, 6);
    title->addStretch();
    title->addWidget(Label(this, "label", QStringLiteral("<b>Disk Usage</b>")));
    title->addStretch();
    layout->addLayout(title);

    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    auto* left = new QVBoxLayout;
    left->setObjectName(QStringLiteral("verticalLayout"));
    auto* overview = new QGroupBox(QStringLiteral("Overview"), this);
    overview->setObjectName(QStringLiteral("overview_groupBox"));
    auto* form = new QFormLayout(overview);
    form->setObjectName(QStringLiteral("formLayout_2"));
    form->setHorizontalSpacing(16);
    diskSizeValue = Label(overview, "diskSizeValue_label", QStringLiteral("?"));
    usedSpaceValue = Label(overview, "usedSpaceValue_label", QStringLiteral("?"));
    freeSpaceValue = Label(overview, "freeSpaceValue_label", QStringLiteral("?"));
    usageValue = Label(overview, "usageValue_label", QStringLiteral("?"));
    form->addRow(Label(overview, "diskSize_label", QStringLiteral("Disk size")), diskSizeValue);
    form->addRow(Label(overview, "usedSpace_label", QStringLiteral("Used Space")), usedSpaceValue);
    form->addRow(Label(overview, "freeSpace_label", QStringLiteral("Free space")), freeSpaceValue);
    form->addRow(Label(overview, "usage_label", QStringLiteral("Usage")), usageValue);
    left->addWidget(overview);
    auto* usersBox = new QGroupBox(QStringLiteral("Users"), this);
    usersBox->setObjectName(QStringLiteral("users_groupBox"));
    usersLayout = new QFormLayout(usersBox);
    usersLayout->setObjectName(QStringLiteral("formLayout_3"));
    usersLayout->setHorizontalSpacing(16);
    left->addWidget(usersBox);
    left->addStretch();
    row->addLayout(left);
    layout->addLayout(row, 1);
    CreateChart(row);
}

DiskUsageWidget::~DiskUsageWidget() = default;

void DiskUsageWidget::CreateChart(QHBoxLayout* row)
{
    chart = new QChart;
    chart->setTitle(QStringLiteral("Drune Disk Usage"));
    chart->legend()->hide();
    // The view takes the chart over.
    chartView = new QChartView(chart, this);
    chartView->setObjectName(QStringLiteral("chartView"));
    chartView->setRenderHint(QPainter::Antialiasing);
    row->addWidget(chartView, 1);
}

QString DiskUsageWidget::FormatSize(qint64 bytes)
{
    return ByteCountText(bytes, true);
}

void DiskUsageWidget::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        ZarRes res = RequestDiskUsage();
        if (!res.HasError())
            res.AddMessages(RequestUserUsage());
        if (res.HasError()) {
            Q_EMIT Log(res.MessagesText(false), ZarLog::Error, false);
        } else {
            UpdateOverview();
            UpdateUserList();
            UpdatePieChart();
        }
    }
    QWidget::setVisible(visible);
}

ZarRes DiskUsageWidget::RequestDiskUsage()
{
    quint64 size = quint64(diskSize);
    quint64 used = quint64(usedSpace);
    quint64 free = quint64(freeSpace);
    quint8 usage = usagePercent;
    auto* cmd = new DcCmdFileManagement;
    cmd->SetDiskUsage(true);
    cmd->SetDiskUsageOutputs(&size, &used, &free, &usage);
    const ZarRes res = AdminCommands::SendAndWait(this, &DiskUsageWidget::DcCmdSignal, cmd);
    diskSize = qint64(size);
    usedSpace = qint64(used);
    freeSpace = qint64(free);
    usagePercent = usage;
    return res;
}

ZarRes DiskUsageWidget::RequestUserUsage()
{
    users.clear();
    QList<DcRfmFileItem*> items;
    auto* cmd = new DcCmdFileManagement;
    cmd->SetGetFolderInfo(true);
    cmd->SetFolderPath(QStringLiteral("HOME"));
    cmd->SetFolderInfoOutput(&items);
    const ZarRes res = AdminCommands::SendAndWait(this, &DiskUsageWidget::DcCmdSignal, cmd);
    if (!res.HasError())
        for (const DcRfmFileItem* item : items)
            users.append(UserDiskUsage{item->name, item->info.size});
    qDeleteAll(items);
    return res;
}

void DiskUsageWidget::UpdateOverview()
{
    diskSizeValue->setText(FormatSize(diskSize));
    usedSpaceValue->setText(FormatSize(usedSpace));
    freeSpaceValue->setText(FormatSize(freeSpace));
    usageValue->setText(QStringLiteral("%1 %").arg(uint(usagePercent)));
}

void DiskUsageWidget::UpdateUserList()
{
    while (usersLayout->rowCount() > 0)
        usersLayout->removeRow(0);
    QWidget* box = usersLayout->parentWidget();
    for (const UserDiskUsage& user : users)
        usersLayout->addRow(new QLabel(user.name, box), new QLabel(FormatSize(user.size), box));
}

void DiskUsageWidget::UpdatePieChart()
{
    chart->removeAllSeries();
    auto* series = new QPieSeries;
    qint64 remainder = usedSpace;
    for (const UserDiskUsage& user : users) {
        AddSlice(series, user.name, user.size, Qt::red, Qt::darkRed);
        remainder -= user.size;
    }
    if (remainder != 0)
        AddSlice(series, QStringLiteral("other"), remainder, Qt::gray, Qt::darkGray);
    AddSlice(series, QStringLiteral("free"), freeSpace, Qt::green, Qt::darkGreen);
    chart->addSeries(series);
}
