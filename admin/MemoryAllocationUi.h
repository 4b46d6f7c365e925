// The editor of a logical unit's capture memory: the total and free memory
// and one table row per capture unit with its probe count, its size and the
// samples that fit. The caller fills it before showing it and reads the
// entries back afterwards; it never talks to the unit itself.
#pragma once

#include "unitclient/MemoryAllocationEntry.h"

#include <QWidget>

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

public Q_SLOTS:
    void Refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::MemoryAllocationUi* ui;
    int totalMemory = 0;
    MemoryAllocationEntries entries;
};
