// The Disk Usage page of the administration panel: each time it is shown it
// asks the connected unit for the size and use of its disk and for the
// entries of the home folder with their sizes, and shows an overview, the
// entries (Users) and a pie chart. Unit access goes through file commands
// on DcCmdSignal.
#pragma once

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QList>
#include <QWidget>

class DcCmd;
class QFormLayout;
class QLabel;

namespace QtCharts {
class QChart;
class QChartView;
}  // namespace QtCharts

struct UserDiskUsage
{
    QString name;
    qint64 size = 0;
};

class DiskUsageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DiskUsageWidget(QWidget* parent = nullptr);
    ~DiskUsageWidget() override;

    ZarRes RequestDiskUsage();
    ZarRes RequestUserUsage();
    void UpdateOverview();
    void UpdateUserList();
    void UpdatePieChart();
    // Powers of 1024 with three decimals, up to TB.
    static QString FormatSize(qint64 bytes);

    QtCharts::QChart* Chart() const { return chart; }
    const QList<UserDiskUsage>& Users() const { return users; }

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);
    void DcCmdSignal(DcCmd* cmd);

public Q_SLOTS:
    void setVisible(bool visible) override;

private:
    void CreateChart(class QHBoxLayout* row);

    QLabel* diskSizeValue;
    QLabel* usedSpaceValue;
    QLabel* freeSpaceValue;
    QLabel* usageValue;
    QFormLayout* usersLayout;
    QtCharts::QChart* chart = nullptr;
    QtCharts::QChartView* chartView = nullptr;
    qint64 diskSize = 100;
    qint64 usedSpace = 0;
    qint64 freeSpace = 100;
    quint8 usagePercent = 0;
    QList<UserDiskUsage> users;
};
