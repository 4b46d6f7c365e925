#include "TriggerList.h"

#include "viewer/model/TriggerTimestamps.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>

namespace {

enum TriggerListColumn { TriggerNr = 0, SampleNr = 1, MissedTriggers = 2, TriggerListColumns = 3 };

}  // namespace

TriggerListModel::TriggerListModel(TriggerTimestamps* data, QObject* parent)
    : QAbstractTableModel(parent), timestamps(data)
{
}

int TriggerListModel::rowCount(const QModelIndex&) const
{
    return timestamps ? int(std::min<quint64>(timestamps->Count(), quint64(INT_MAX))) : 0;
}

int TriggerListModel::columnCount(const QModelIndex&) const
{
    return TriggerListColumns;
}

QVariant TriggerListModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignHCenter);
    if (role != Qt::DisplayRole || !timestamps)
        return QVariant();
    quint64 timestamp = 0;
    qint32 missed = 0;
    if (!timestamps->GetTimestamp(index.row(), timestamp, missed))
        return QVariant();
    switch (index.column()) {
    case TriggerNr:
        return index.row();
    case SampleNr:
        return qint64(timestamp);
    case MissedTriggers:
        return missed;
    default:
        return QVariant();
    }
}

QVariant TriggerListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignHCenter);
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QVariant();
    switch (section) {
    case TriggerNr:
        return QStringLiteral("Trigger Nr");
    case SampleNr:
        return QStringLiteral("Sample Nr");
    case MissedTriggers:
        return QStringLiteral("Missed Triggers");
    default:
        return QVariant();
    }
}

TriggerListDelegate::TriggerListDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

bool TriggerListDelegate::InHoverLook(int row) const
{
    return row == hoverRow || highlightedSet.contains(row);
}

void TriggerListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    QStyleOptionViewItem look(option);
    if (InHoverLook(index.row()))
        look.state |= QStyle::State_MouseOver;
    else
        look.state &= ~QStyle::State_MouseOver;
    QStyledItemDelegate::paint(painter, look, index);
}

void TriggerListDelegate::HoverIndexChanged(qlonglong row)
{
    hoverRow = row;
}

TriggerList::TriggerList(TriggerTimestamps* data, QWidget* parent) : ZarTableView(parent)
{
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::NoSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    listModel = new TriggerListModel(data);
    setModel(listModel);
    delegate = new TriggerListDelegate;
    connect(this, &TriggerList::HoverIndexChanged, delegate, &TriggerListDelegate::HoverIndexChanged);
    setItemDelegate(delegate);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(QFont()).height());
    SetColumnWidth(TriggerNr, {50, false});
    SetColumnWidth(SampleNr, {100, false});
    SetColumnWidth(MissedTriggers, {50, false});
}

TriggerList::~TriggerList()
{
    // The view refers to both while it is destroyed: take them out first.
    setItemDelegate(nullptr);
    delete delegate;
    setModel(nullptr);
    delete listModel;
}

void TriggerList::HighlightRows(QList<qint64> rows)
{
    delegate->highlightedRows = rows;
    delegate->highlightedSet = QSet<qint64>(rows.cbegin(), rows.cend());
    if (!rows.isEmpty())
        scrollTo(model()->index(int(rows.first()), 0), QAbstractItemView::PositionAtCenter);
    viewport()->update();
}

void TriggerList::mouseMoveEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    const qlonglong row = index.isValid() ? qlonglong(index.row()) : -1;
    const bool moved = row != delegate->hoverRow;
    Q_EMIT HoverIndexChanged(row);
    if (moved)
        viewport()->update();
    ZarTableView::mouseMoveEvent(event);
}

void TriggerList::leaveEvent(QEvent* event)
{
    Q_EMIT HoverIndexChanged(-1);
    viewport()->update();
    ZarTableView::leaveEvent(event);
}
