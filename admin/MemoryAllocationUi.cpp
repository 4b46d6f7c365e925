#include "MemoryAllocationUi.h"

#include "ui_MemoryAllocationUi.h"

MemoryAllocationUi::MemoryAllocationUi(QWidget* parent) : QWidget(parent), ui(new Ui::MemoryAllocationUi)
{
    ui->setupUi(this);
    const int widths[] = {200, 100, 100, 100};
    for (int column = 0; column < 4; ++column)
        ui->tableWidget->SetColumnWidth(column, ZarColumnSetting{widths[column], false});
}

MemoryAllocationUi::~MemoryAllocationUi()
{
    delete ui;
}

int MemoryAllocationUi::FreeMemory() const
{
    // 32-bit arithmetic that wraps rather than overflows.
    quint32 free = quint32(totalMemory);
    for (const MemoryAllocationEntry& entry : entries)
        free -= entry.Size();
    return qint32(free);
}

void MemoryAllocationUi::Refresh()
{
    ui->totalMemory_label->setText(QStringLiteral(": %1 MBytes").arg(totalMemory));
    const int free = FreeMemory();
    ui->freeMemory_label->setText(
        QStringLiteral(": %1 %2").arg(free).arg(free <= 1 ? QStringLiteral("MByte") : QStringLiteral("MBytes")));

    ZarTableWidget* table = ui->tableWidget;
    table->setRowCount(entries.size());
    const int centre = Qt::AlignHCenter | Qt::AlignVCenter;
    for (int row = 0; row < entries.size(); ++row) {
        const MemoryAllocationEntry& entry = entries.at(row);
        table->SetItem(row, 0, entry.Name(), centre);
        table->SetItem(row, 1, QString::number(entry.ProbeCount()), centre);
        table->SetItem(row, 2, QString::number(entry.Size()), centre);
        table->SetItem(row, 3, QString::number(entry.MaxSamples()), centre);
    }
}

void MemoryAllocationUi::showEvent(QShowEvent* event)
{
    Refresh();
    QWidget::showEvent(event);
}
