#include "DgSignalList.h"

#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBProbesDictionary.h"

#include "common/ZarMsgBox.h"

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

const char* const DgSignalList::MimeType = "DataGroup/Signals";

namespace {

const QColor SelectedRowColour(255, 83, 31, 255);
const QColor HoverRowColour(255, 83, 31, 50);
const QColor PlainRowColour(46, 46, 46, 100);

}  // namespace

CfgDBDataGroup* BoundDataGroup(CfgDBCaptureUnit* unit, CfgDBDataGroup* group)
{
    if (!unit || !group)
        return nullptr;
    for (int i = 0; i < unit->NrOfDataGroups(); ++i)
        if (unit->DataGroupAt(i) == group)
            return group;
    return nullptr;
}

// --- Model ---

CfgDBDataGroup* DgSignalListModel::Group() const
{
    return BoundDataGroup(m_captureUnit, m_dataGroup);
}

DgSignalListModel::DgSignalListModel(QObject* parent) : QAbstractTableModel(parent) {}

void DgSignalListModel::SetDataGroup(CfgDBCaptureUnit* captureUnit, CfgDBDataGroup* dataGroup)
{
    beginResetModel();
    m_captureUnit = captureUnit;
    m_dataGroup = dataGroup;
    endResetModel();
}

int DgSignalListModel::rowCount(const QModelIndex& parent) const
{
    CfgDBDataGroup* group = Group();
    if (parent.isValid() || !group)
        return 0;
    return group->NrOfSignals();
}

int DgSignalListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant DgSignalListModel::data(const QModelIndex& index, int role) const
{
    CfgDBDataGroup* group = Group();
    const CfgDBCaptureUnitSignal* signal = group ? group->SignalAt(index.row()) : nullptr;
    if (!signal)
        return QVariant();
    switch (index.column()) {
    case NameColumn:
        if (role == Qt::DisplayRole)
            return signal->Probe() ? signal->Probe()->Name() : QString();
        break;
    case DataColumn:
        if (role == Qt::EditRole)
            return signal->Data() ? int(Qt::Checked) : int(Qt::Unchecked);
        break;
    case TriggerColumn:
        if (role == Qt::EditRole)
            return signal->Trigger() ? int(Qt::Checked) : int(Qt::Unchecked);
        break;
    default:
        break;
    }
    return QVariant();
}

QVariant DgSignalListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignHCenter);
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case NameColumn:
        return QStringLiteral("Signal Names");
    case DataColumn:
        return QStringLiteral("Data");
    case TriggerColumn:
        return QStringLiteral("Trigger");
    default:
        return QVariant();
    }
}

void DgSignalListModel::clicked(const QModelIndex& index)
{
    if (index.column() == TriggerColumn)
        ToggleTrigger(index);
}

void DgSignalListModel::ToggleTrigger(const QModelIndex& index)
{
    CfgDBDataGroup* group = Group();
    CfgDBCaptureUnitSignal* signal = group ? group->SignalAt(index.row()) : nullptr;
    if (!signal || !m_captureUnit)
        return;
    const qint32 maxTriggers = m_captureUnit->MaxTriggerProbes();
    if (!signal->Trigger() && qint64(signal->ProbeWidth()) + group->TriggerWidth() > maxTriggers) {
        const QString name = signal->Probe() ? signal->Probe()->Name() : QString();
        ZarMsgBox::warning(nullptr,
                           QStringLiteral("Adding signal '%1' to the triggers would exceed the maximum of %2 triggers.")
                               .arg(name)
                               .arg(maxTriggers),
                           QMessageBox::Ok);
        return;
    }
    signal->SetTrigger(!signal->Trigger());
    Q_EMIT TriggerToggled(index.row());
    Q_EMIT dataChanged(index, index);
}

void DgSignalListModel::ToggleTriggerRow(int row)
{
    ToggleTrigger(index(row, TriggerColumn));
}

// --- Delegates ---

QColor DgSignalItemDelegated::RowColour(int row) const
{
    if (m_selectedRows.contains(row))
        return SelectedRowColour;
    if (m_hoverRow != -1 && row == m_hoverRow)
        return HoverRowColour;
    return PlainRowColour;
}

void DgSignalItemDelegated::onHoverIndexChanged(const QModelIndex& index)
{
    m_hoverRow = index.row();
}

void DgSignalItemDelegated::mouseLeaveEvent()
{
    m_hoverRow = -1;
}

void DgSignalItemDelegated::selectionChanged(const QList<qint32>& selected)
{
    m_selectedRows = selected;
}

void DgSignalCheckBox::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->fillRect(option.rect, RowColour(index.row()));
    QStyleOptionButton button;
    QRect box = QApplication::style()->subElementRect(QStyle::SE_CheckBoxIndicator, &button);
    box.moveCenter(option.rect.center());
    const bool checked = index.data(Qt::EditRole).toBool();
    drawCheck(painter, option, box, checked ? Qt::Checked : Qt::Unchecked);
}

void DgSignalLabel::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->fillRect(option.rect, RowColour(index.row()));
    if (m_cutRows)
        painter->setPen(QColor(m_cutRows->contains(index.row()) ? QStringLiteral("#888") : QStringLiteral("#eee")));
    painter->drawText(option.rect, index.data(Qt::DisplayRole).toString(), QTextOption());
    painter->restore();
}

// --- Menu ---

DgSignalListMenu::DgSignalListMenu(QWidget* parent) : QMenu(parent)
{
    addAction(QStringLiteral("Enable Triggers"))->setData(int(EnableTriggers));
    addAction(QStringLiteral("Disable Triggers"))->setData(int(DisableTriggers));
    addSeparator();
    addAction(QStringLiteral("Cut"))->setData(int(Cut));
    addAction(QStringLiteral("Paste"))->setData(int(Paste));
    addSeparator();
    addAction(QStringLiteral("Delete"))->setData(int(Delete));
    connect(this, &QMenu::triggered, this, &DgSignalListMenu::TriggeredSlot);
}

void DgSignalListMenu::TriggeredSlot(QAction* action)
{
    m_choice = action ? action->data().toInt() : int(NoChoice);
}

// --- List ---

DgSignalList::DgSignalList(QWidget* parent) : ZarTableView(parent), m_model(new DgSignalListModel(this))
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(QApplication::font()).height());
    verticalHeader()->setVisible(false);
    setModel(m_model);

    m_labelDelegate.SetCutRows(&m_cutRows);
    setItemDelegateForColumn(DgSignalListModel::NameColumn, &m_labelDelegate);
    setItemDelegateForColumn(DgSignalListModel::DataColumn, &m_dataDelegate);
    setItemDelegateForColumn(DgSignalListModel::TriggerColumn, &m_triggerDelegate);

    connect(this, &QAbstractItemView::clicked, m_model, &DgSignalListModel::clicked);
    connect(m_model, &DgSignalListModel::TriggerToggled, this, &DgSignalList::TriggerToggled);
    for (DgSignalItemDelegated* delegate :
         std::initializer_list<DgSignalItemDelegated*>{&m_labelDelegate, &m_dataDelegate, &m_triggerDelegate}) {
        connect(this, &DgSignalList::hoverIndexChanged, delegate, &DgSignalItemDelegated::onHoverIndexChanged);
        connect(this, &DgSignalList::mouseLeaveEvent, delegate, &DgSignalItemDelegated::mouseLeaveEvent);
        connect(this, QOverload<const QList<qint32>&>::of(&DgSignalList::selectionChanged), delegate,
                &DgSignalItemDelegated::selectionChanged);
    }

    SetColumnWidth(DgSignalListModel::NameColumn, {100, false});
    SetColumnWidth(DgSignalListModel::DataColumn, {75, true});
    SetColumnWidth(DgSignalListModel::TriggerColumn, {75, true});
}

DgSignalList::~DgSignalList()
{
    // The delegates are members: detach them before the view goes.
    setItemDelegateForColumn(DgSignalListModel::NameColumn, nullptr);
    setItemDelegateForColumn(DgSignalListModel::DataColumn, nullptr);
    setItemDelegateForColumn(DgSignalListModel::TriggerColumn, nullptr);
}

void DgSignalList::SetDataGroup(CfgDBCaptureUnit* captureUnit, CfgDBDataGroup* dataGroup)
{
    m_captureUnit = captureUnit;
    m_dataGroup = dataGroup;
    ResetModel();
}


void DgSignalList::ResetModel()
{
    m_model->SetDataGroup(m_captureUnit, m_dataGroup);
}

QStringList DgSignalList::SignalNames() const
{
    QStringList names;
    for (int row = 0; row < SignalCount(); ++row)
        names.append(SignalNameAt(row));
    return names;
}

int DgSignalList::SignalCount() const
{
    return DataGroup() ? DataGroup()->NrOfSignals() : 0;
}

QString DgSignalList::SignalNameAt(int row) const
{
    const CfgDBCaptureUnitSignal* signal = DataGroup() ? DataGroup()->SignalAt(row) : nullptr;
    return signal && signal->Probe() ? signal->Probe()->Name() : QString();
}

int DgSignalList::SelectSignal(const QString& name)
{
    m_selectedSignal = -1;
    for (int row = 0; row < SignalCount(); ++row)
        if (SignalNameAt(row) == name) {
            m_selectedSignal = row;
            selectRow(row);
            return 0;
        }
    return -1;
}

CfgDBCaptureUnitSignal* DgSignalList::SelectedSignal() const
{
    if (m_selectedSignal < 0 || !DataGroup())
        return nullptr;
    return DataGroup()->SignalAt(m_selectedSignal);
}

bool DgSignalList::SelectedSignalTrigger() const
{
    const CfgDBCaptureUnitSignal* signal = SelectedSignal();
    return signal && signal->Trigger();
}

void DgSignalList::SetSelectedSignalTrigger(bool trigger)
{
    CfgDBCaptureUnitSignal* signal = SelectedSignal();
    if (!signal)
        return;
    signal->SetTrigger(trigger);
    viewport()->update();
}

QList<qint32> DgSignalList::SelectedRows() const
{
    QList<qint32> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        if (index.column() == DgSignalListModel::NameColumn)
            rows.append(index.row());
    return rows;
}

void DgSignalList::MoveRows(const QList<qint32>& rows, int target)
{
    CfgDBDataGroup* group = DataGroup();
    if (!group)
        return;
    // Taken from the highest row down, so that each row number still names
    // the signal it named when the move began, whatever order the view
    // listed the rows in.
    QList<qint32> sorted;
    for (qint32 row : rows)
        if (row >= 0 && row < group->NrOfSignals() && !sorted.contains(row))
            sorted.append(row);
    std::sort(sorted.begin(), sorted.end());
    QList<CfgDBCaptureUnitSignal*> taken;
    for (int i = sorted.size() - 1; i >= 0; --i) {
        const qint32 row = sorted.at(i);
        taken.append(group->TakeSignalAt(row));
        if (row <= target)
            --target;
    }
    for (CfgDBCaptureUnitSignal* signal : qAsConst(taken))
        group->InsertSignal(target + 1, signal);
}

void DgSignalList::ShowContextMenu(const QPoint& position)
{
    DgSignalListMenu menu(this);
    menu.exec(viewport()->mapToGlobal(position));
    ApplyMenuChoice(menu.Choice(), position);
}

void DgSignalList::ApplyMenuChoice(int choice, const QPoint& position)
{
    if (choice == DgSignalListMenu::NoChoice)
        return;
    const QList<qint32> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    switch (choice) {
    case DgSignalListMenu::EnableTriggers:
    case DgSignalListMenu::DisableTriggers: {
        const bool enable = choice == DgSignalListMenu::EnableTriggers;
        for (qint32 row : rows) {
            const CfgDBCaptureUnitSignal* signal = DataGroup() ? DataGroup()->SignalAt(row) : nullptr;
            if (signal && signal->Trigger() != enable)
                m_model->ToggleTriggerRow(row);
        }
        break;
    }
    case DgSignalListMenu::Cut:
        m_cutRows = rows;
        break;
    case DgSignalListMenu::Paste:
        if (!m_cutRows.isEmpty()) {
            MoveRows(m_cutRows, rowAt(position.y()));
            m_cutRows.clear();
        }
        break;
    case DgSignalListMenu::Delete: {
        QList<qint32> doomed = rows;
        std::sort(doomed.begin(), doomed.end(), std::greater<qint32>());
        doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
        for (qint32 row : qAsConst(doomed))
            if (DataGroup())
                DataGroup()->RemoveSignalAt(row);
        Q_EMIT SignalsRemoved();
        break;
    }
    default:
        break;
    }
    ResetModel();
}

QMimeData* DgSignalList::DragMimeData(const QList<qint32>& rows)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << qint32(rows.size());
    for (qint32 row : rows)
        stream << row;
    QMimeData* data = new QMimeData;
    data->setData(QLatin1String(MimeType), bytes);
    data->setText(QStringLiteral("Dragging signals..."));
    return data;
}

QList<qint32> DgSignalList::RowsFromMimeData(const QMimeData* data)
{
    QList<qint32> rows;
    if (!data)
        return rows;
    const QByteArray bytes = data->data(QLatin1String(MimeType));
    QDataStream stream(bytes);
    qint32 count = 0;
    stream >> count;
    // A count the bytes cannot hold is damaged data.
    if (stream.status() != QDataStream::Ok || count < 0 || qint64(count) * 4 > bytes.size() - 4)
        return rows;
    for (qint32 i = 0; i < count; ++i) {
        qint32 row = 0;
        stream >> row;
        if (stream.status() != QDataStream::Ok)
            return QList<qint32>();
        rows.append(row);
    }
    return rows;
}

QPixmap DgSignalList::DragPixmap(const QStringList& names)
{
    QFont font(QStringLiteral("Arial"));
    const QFontMetrics metrics(font);
    const int line = metrics.height();
    int widest = 0;
    for (const QString& name : names)
        widest = std::max(widest, metrics.horizontalAdvance(name));
    QPixmap pixmap(widest + line, line * (names.size() + 1));
    pixmap.fill(QColor(128, 128, 128, 64));
    QPainter painter(&pixmap);
    painter.setFont(font);
    painter.setPen(Qt::white);
    for (int i = 0; i < names.size(); ++i)
        painter.drawText(QPointF(line / 2.0, line * 1.25 + i * line), names.at(i));
    return pixmap;
}

void DgSignalList::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    Q_UNUSED(selected);
    Q_UNUSED(deselected);
    QList<qint32> rows;
    if (selectionModel())
        for (const QModelIndex& index : selectionModel()->selectedIndexes())
            rows.append(index.row());
    Q_EMIT selectionChanged(rows);
    viewport()->update();
}

void DgSignalList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressPos = event->pos();
    ZarTableView::mousePressEvent(event);
}

void DgSignalList::mouseMoveEvent(QMouseEvent* event)
{
    Q_EMIT hoverIndexChanged(indexAt(event->pos()));
    viewport()->update();
    if (!(event->buttons() & Qt::LeftButton) ||
        (event->pos() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    m_cutRows.clear();
    const QList<qint32> rows = SelectedRows();
    QStringList names;
    for (qint32 row : rows)
        names.append(SignalNameAt(row));
    QDrag* drag = new QDrag(this);
    drag->setMimeData(DragMimeData(rows));
    drag->setPixmap(DragPixmap(names));
    drag->exec(Qt::CopyAction);
    ZarTableView::mouseMoveEvent(event);
}

void DgSignalList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        ShowContextMenu(event->pos());
    ZarTableView::mouseReleaseEvent(event);
}

void DgSignalList::leaveEvent(QEvent* event)
{
    Q_EMIT mouseLeaveEvent();
    viewport()->update();
    ZarTableView::leaveEvent(event);
}

void DgSignalList::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void DgSignalList::dragMoveEvent(QDragMoveEvent* event)
{
    event->accept();
}

void DgSignalList::dropEvent(QDropEvent* event)
{
    const QList<qint32> rows = RowsFromMimeData(event->mimeData());
    const int target = rowAt(event->pos().y());
    if (!rows.isEmpty() && !rows.contains(target)) {
        MoveRows(rows, target);
        ResetModel();
    }
    // The signals moved in the record; the base handling must not move rows
    // of the model a second time.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
