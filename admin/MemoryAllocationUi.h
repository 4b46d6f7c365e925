// The editor of a logical unit's capture memory: the total and free memory,
// a bar graph of the allocation and one table row per capture unit with its
// probe count, its size and the samples that fit. The user distributes the
// memory evenly, resizes one capture unit, or saves and loads the sizes as a
// memory configuration file (.mcfg). The caller fills it before showing it
// and reads the entries back afterwards; it never talks to the unit itself.
#pragma once

#include "common/ZarRes.h"
#include "unitclient/MemoryAllocationEntry.h"

#include <QWidget>

class MemoryAllocationGraph;

namespace Ui {
class MemoryAllocationUi;
}

class MemoryAllocationUi : public QWidget
{
    Q_OBJECT
public:
    explicit MemoryAllocationUi(QWidget* parent = nullptr);
    ~MemoryAllocationUi() override;

    // These only store and return; the display follows on Refresh (and on
    // every show).
    void SetTotalMemory(int megabytes) { totalMemory = megabytes; }
    int TotalMemory() const { return totalMemory; }
    void SetEntries(const MemoryAllocationEntries& list) { entries = list; }
    MemoryAllocationEntries Entries() const { return entries; }

    // Total less the sum of the sizes; negative when they add up to more.
    int FreeMemory() const;

    // The sizes as a memory configuration file: the total and the sizes in
    // table order. A file loads only into a panel with the same total and
    // number of entries, every size between 1 and the total.
    ZarRes SaveConfiguration(const QString& path);
    ZarRes LoadConfiguration(const QString& path);
    // The name a chosen save path gets: ".mcfg" appended unless it ends so.
    static QString WithSuffix(const QString& path);

    MemoryAllocationGraph* Graph() const { return graph; }

Q_SIGNALS:
    void ItemChanged(int itemIndex);

public Q_SLOTS:
    void Refresh();
    void GraphItemChanged(int itemIndex);
    void CurrentCellChanged(int currentRow, int currentColumn, int previousRow, int previousColumn);
    void on_distribute_pushButton_clicked();
    void on_resize_pushButton_clicked();
    void on_save_pushButton_clicked();
    void on_load_pushButton_clicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Shows the messages of a failed load or save.
    void ReportFailure(ZarRes& res);

    Ui::MemoryAllocationUi* ui;
    MemoryAllocationGraph* graph;
    int totalMemory = 0;
    MemoryAllocationEntries entries;
};
