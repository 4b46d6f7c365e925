// The bar of a logical unit's capture memory: one rounded bar per capture
// unit with a size, left to right in entry order and as wide as its share,
// then the free area. Hovering highlights a bar (or the free area) and
// reports it as ItemChanged; TableItemChanged highlights one from outside.
#pragma once

#include "unitclient/MemoryAllocationEntry.h"

#include <QImage>
#include <QWidget>

class MemoryAllocationGraph : public QWidget
{
    Q_OBJECT
public:
    static constexpr int NoHighlight = -2;
    static constexpr int FreeArea = -1;

    explicit MemoryAllocationGraph(QWidget* parent = nullptr);

    void SetData(int totalMemory, const MemoryAllocationEntries& entries);
    int Highlighted() const { return highlighted; }
    // The entry whose bar spans x, FreeArea when none does (NoHighlight
    // with a total of 0).
    int HitTest(int x) const;
    const QImage& Image() const { return image; }

Q_SIGNALS:
    void ItemChanged(int itemIndex);

public Q_SLOTS:
    void TableItemChanged(int itemIndex);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Redraw();

    static constexpr int Margin = 2;
    int total = 0;
    MemoryAllocationEntries entries;
    int highlighted = NoHighlight;
    int barTop = Margin;
    int barHeight = 0;
    QImage image;
};
