// The "Selected Signals" list: the signals a capture records. Signals come
// from "All Signals" (drop or double-click) and go back by drop or Delete;
// from here they go on to "Trigger Signals". A dot tells whether a signal
// can trigger.
#pragma once

#include "halvern/ui/HSignalsTreeView.h"

class SelectedSignalsTreeView : public HSignalsTreeView
{
public:
    explicit SelectedSignalsTreeView(QWidget* parent = nullptr);

    int ViewKind() const override { return 1; }
    // Opens the branches above the added signals.
    bool AddItems(const QModelIndex& dropIndex, const HSignalsTreeViewItemList& items) override;
    void DropSignals(QObject* source, const QMimeData* data, const QPoint& pos) override;
};
