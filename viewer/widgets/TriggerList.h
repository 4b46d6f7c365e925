// The table of the trigger view: one row per trigger with its number, its
// sample number and its missed-trigger count. Rows cannot be selected; the
// row under the pointer is reported (HoverIndexChanged) so that the
// timelines highlight and show its bar, and the rows of the triggers hovered
// in a timeline are drawn in the hover look and centred (HighlightRows).
#pragma once

#include "common/ZarTableView.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSet>
#include <QStyledItemDelegate>

class TriggerTimestamps;

class TriggerListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TriggerListModel(TriggerTimestamps* data, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TriggerTimestamps* timestamps;
};

// Draws the hover look for the hover row and the highlighted rows only, not
// for the item Qt believes to be under the mouse.
class TriggerListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TriggerListDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool InHoverLook(int row) const;

    qint64 hoverRow = -1;
    QList<qint64> highlightedRows;
    QSet<qint64> highlightedSet;  // the same rows, for the paint's lookups

public Q_SLOTS:
    void HoverIndexChanged(qlonglong row);
};

class TriggerList : public ZarTableView
{
    Q_OBJECT
public:
    explicit TriggerList(TriggerTimestamps* data, QWidget* parent = nullptr);
    ~TriggerList() override;

    TriggerListDelegate* Delegate() const { return delegate; }

Q_SIGNALS:
    // The row under the pointer, -1 over no row or once the pointer left.
    void HoverIndexChanged(qlonglong row);

public Q_SLOTS:
    void HighlightRows(QList<qint64> rows);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TriggerListModel* listModel;
    TriggerListDelegate* delegate;
};
