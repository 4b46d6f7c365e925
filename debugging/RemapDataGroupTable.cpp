#include "RemapDataGroupTable.h"

#include "RemapCodes.h"

#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBDesignDebugging.h"
#include "config/CfgDBProbesDictionary.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QSet>
#include <QSignalBlocker>

#include <algorithm>
#include <limits>

namespace {

QString RemapProbeName(const CfgDBCaptureUnitSignal* signal)
{
    return signal && signal->Probe() ? signal->Probe()->Name() : QString();
}

// Bits before each row, and the total after the last one.
QVector<qint64> RemapRowOffsets(const CfgDBDataGroup* group)
{
    QVector<qint64> offsets;
    if (!group)
        return offsets;
    offsets.reserve(group->NrOfSignals() + 1);
    qint64 offset = 0;
    for (const CfgDBCaptureUnitSignal* signal : group->Signals()) {
        offsets.append(offset);
        offset += signal->ProbeWidth();
    }
    offsets.append(offset);
    return offsets;
}

const QString RemapFeedbackColour = QStringLiteral("#87CDDE");

}  // namespace

// --- model ---

void RemapDataGroupModel::SetDataGroup(CfgDBProbesDictionary* probesDictionary, CfgDBDataGroup* dataGroup)
{
    beginResetModel();
    dictionary = probesDictionary;
    group = dataGroup;
    endResetModel();
}

int RemapDataGroupModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !group ? 0 : group->NrOfSignals();
}

int RemapDataGroupModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant RemapDataGroupModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !group)
        return QVariant();
    const CfgDBCaptureUnitSignal* signal = group->SignalAt(index.row());
    if (!signal)
        return QVariant();
    const int column = index.column();
    if (role == Qt::TextAlignmentRole)
        return column == NameColumn ? QVariant() : QVariant(int(Qt::AlignCenter));
    if (role == Qt::EditRole && column == NameColumn)
        return RemapProbeName(signal);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (column) {
    case TypeColumn:
        return signal->Trigger() ? QStringLiteral("Trigger") : QStringLiteral("Data");
    case OffsetColumn: {
        // The row's own offset: a probe that stands twice in the group
        // (a bus name made twice) would show the first one's otherwise.
        qint64 offset = 0;
        for (int row = 0; row < index.row(); ++row)
            offset += group->SignalAt(row)->ProbeWidth();
        return offset;
    }
    case NameColumn:
        return RemapProbeName(signal);
    case WidthColumn:
        return signal->ProbeWidth();
    default:
        return QVariant();
    }
}

bool RemapDataGroupModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != NameColumn || role != Qt::EditRole || !group || !dictionary)
        return false;
    const CfgDBCaptureUnitSignal* signal = group->SignalAt(index.row());
    if (!signal || !signal->Probe())
        return false;
    dictionary->RenameProbe(signal->Probe()->Id(), value.toString());
    // Every row on the same probe shows the new name.
    Q_EMIT dataChanged(this->index(0, NameColumn), this->index(rowCount() - 1, NameColumn));
    return true;
}

QVariant RemapDataGroupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return QString::number(section);
    static const QStringList titles{QStringLiteral("Type"), QStringLiteral("Offset"), QStringLiteral("Name"),
                                    QStringLiteral("Width")};
    return section >= 0 && section < titles.size() ? QVariant(titles.at(section)) : QVariant();
}

Qt::ItemFlags RemapDataGroupModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == NameColumn)
        result |= Qt::ItemIsEditable;
    return result;
}

// --- table ---

RemapDataGroupTable::RemapDataGroupTable(QWidget* parent)
    : QTableView(parent), model(new RemapDataGroupModel(this))
{
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(QApplication::font()).height());
    verticalHeader()->setVisible(true);
    // Typing a letter must not start renaming: only the edit key or a
    // double-click does.
    setEditTriggers(editTriggers() & ~QAbstractItemView::AnyKeyPressed);
    setContextMenuPolicy(Qt::DefaultContextMenu);

    const auto addAction = [this](const QString& text, int code) {
        QAction* action = menu.addAction(text);
        action->setData(code);
        action->setEnabled(false);
        actions.insert(code, action);
    };
    addAction(QStringLiteral("Make Bus"), RemapAction::MakeBus);
    addAction(QStringLiteral("Split Bus"), RemapAction::SplitBus);
    menu.addSeparator();
    addAction(QStringLiteral("Rename"), RemapAction::Rename);
    menu.addSeparator();
    addAction(QStringLiteral("Restore"), RemapAction::Restore);
    connect(&menu, &QMenu::triggered, this, &RemapDataGroupTable::ActionTriggeredSlot);
    setModel(model);
}

RemapDataGroupTable::~RemapDataGroupTable() = default;

void RemapDataGroupTable::SetDataGroup(CfgDBProbesDictionary* probesDictionary, CfgDBCoreInsertion* insertion,
                                       CfgDBDataGroup* dataGroup, CfgDBDesignDebugging* debugging)
{
    dictionary = probesDictionary;
    coreInsertion = insertion;
    group = dataGroup;
    designDebugging = debugging;
    model->SetDataGroup(probesDictionary, dataGroup);
}

bool RemapDataGroupTable::IsRow(int row) const
{
    return group && row >= 0 && row < group->NrOfSignals();
}

bool RemapDataGroupTable::IsBusRow(int row) const
{
    const CfgDBCaptureUnitSignal* signal = group ? group->SignalAt(row) : nullptr;
    return signal && signal->ProbeWidth() > 1;
}

void RemapDataGroupTable::SelectRow(int row)
{
    const QModelIndex index = model->index(row, 0);
    if (!index.isValid())
        return;
    selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

QList<int> RemapDataGroupTable::SelectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void RemapDataGroupTable::UpdateValidActions()
{
    const QList<int> rows = SelectedRows();
    int mask = 0;
    int warnings = 0;
    if (rows.size() == 1) {
        if (IsBusRow(rows.first()))
            mask |= RemapAction::SplitBus;
        mask |= RemapAction::Rename;
    } else if (rows.size() >= 2) {
        bool bus = false;
        bool dataOnly = false;
        bool trigger = false;
        bool consecutive = true;
        for (int i = 0; i < rows.size(); ++i) {
            const CfgDBCaptureUnitSignal* signal = group->SignalAt(rows.at(i));
            // A row without a probe cannot join a bus either.
            bus = bus || !signal->Probe() || signal->ProbeWidth() > 1;
            dataOnly = dataOnly || signal->IsDataOnly();
            trigger = trigger || signal->Trigger();
            if (i > 0 && rows.at(i) != rows.at(i - 1) + 1)
                consecutive = false;
        }
        if (bus)
            warnings |= 1;
        if (dataOnly && trigger)
            warnings |= 2;
        if (!consecutive)
            warnings |= 4;
        if (warnings == 0)
            mask |= RemapAction::MakeBus;
    }
    if (!rows.isEmpty())
        mask |= RemapAction::Restore;

    validActions = mask;
    Q_EMIT ValidActionsChanged();
    for (auto it = actions.cbegin(); it != actions.cend(); ++it)
        it.value()->setEnabled((mask & it.key()) != 0);

    QString feedback;
    if (warnings == 0) {
        feedback = QStringLiteral("Number of selected rows : %1").arg(rows.size());
    } else {
        QStringList messages;
        if (warnings & 1)
            messages.append(QStringLiteral("A bus can't' contain another bus."));
        if (warnings & 2)
            messages.append(QStringLiteral("Trigger and data probes can't be mixed in one bus."));
        if (warnings & 4)
            messages.append(QStringLiteral("Bits must be adjacent to create a bus."));
        const QString title = messages.size() > 1 ? QStringLiteral("Warnings") : QStringLiteral("Warning");
        feedback = QStringLiteral("<font color='%1'>%2 : %3</font>")
                       .arg(RemapFeedbackColour, title, messages.join(QLatin1Char(' ')));
    }
    Q_EMIT UserFeedback(feedback);
}

void RemapDataGroupTable::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTableView::selectionChanged(selected, deselected);
    UpdateValidActions();
}

void RemapDataGroupTable::DoAction(int code)
{
    UpdateValidActions();
    if (!(validActions & code))
        return;
    switch (code) {
    case RemapAction::MakeBus:
        MakeBusFromSelection();
        break;
    case RemapAction::SplitBus:
        SplitSelection();
        break;
    case RemapAction::Rename:
        RenameSelection();
        break;
    case RemapAction::Restore:
        RestoreSelection();
        break;
    default:
        break;
    }
}

void RemapDataGroupTable::ActionTriggeredSlot(QAction* action)
{
    if (action)
        DoAction(action->data().toInt());
}

// --- make bus ---

void RemapDataGroupTable::MakeBus(int firstRow, int rowCount, const QString& busName, QString* outBusName)
{
    const CfgDBCaptureUnitSignal* first = group->SignalAt(firstRow);
    // One pass over the pattern: a probe name holding "%2" stays as it is.
    const QString name = busName.isEmpty() ? QStringLiteral("%1[%2%3%4]").arg(RemapProbeName(first),
                                                                             QString::number(rowCount - 1),
                                                                             QStringLiteral(".."), QStringLiteral("0"))
                                           : busName;
    if (outBusName)
        *outBusName = name;
    model->BeginReset();
    CfgDBProbe* probe = dictionary->AddProbe(name, rowCount);
    group->InsertSignal(firstRow, new CfgDBCaptureUnitSignal(probe, first->Data(), first->Trigger()));
    for (int i = 0; i < rowCount; ++i)
        group->RemoveSignalAt(firstRow + 1);
    model->EndReset();
    SelectRow(firstRow);
}

void RemapDataGroupTable::MakeBusFromSelection()
{
    const QList<int> rows = SelectedRows();
    if (rows.size() < 2 || !group || !dictionary)
        return;
    MakeBus(rows.first(), rows.size(), QString(), nullptr);
}

quint32 RemapDataGroupTable::MakeBusAt(int firstRow, int rowCount, const QString& busName, QString* outBusName)
{
    const QSignalBlocker blocker(this);
    clearSelection();
    const QAbstractItemView::SelectionMode mode = selectionMode();
    setSelectionMode(QAbstractItemView::MultiSelection);
    quint32 code = RemapCode::Ok;
    const qint64 lastRow = qint64(firstRow) + rowCount - 1;
    if (!group || !dictionary || firstRow < 0 || rowCount < 1 || lastRow >= group->NrOfSignals()) {
        code = RemapCode::RowOutside;
    } else {
        for (int row = firstRow; row <= lastRow; ++row) {
            const CfgDBCaptureUnitSignal* signal = group->SignalAt(row);
            if (!signal->Probe() || signal->ProbeWidth() > 1) {
                code = RemapCode::RangeHoldsBus;
                break;
            }
        }
    }
    if (code == RemapCode::Ok)
        MakeBus(firstRow, rowCount, busName, outBusName);
    setSelectionMode(mode);
    return code;
}

// --- split ---

void RemapDataGroupTable::SplitSelection()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty() || !group || !dictionary)
        return;
    model->BeginReset();
    for (int i = rows.size() - 1; i >= 0; --i) {
        const int row = rows.at(i);
        const CfgDBCaptureUnitSignal* signal = group->SignalAt(row);
        if (!signal || !signal->Probe())
            continue;
        const QString busName = signal->Probe()->Name();
        const int width = signal->ProbeWidth();
        const bool trigger = signal->Trigger();
        group->RemoveSignalAt(row);
        for (int bit = width - 1; bit >= 0; --bit) {
            CfgDBProbe* probe =
                dictionary->AddProbe(QStringLiteral("%1[%2]").arg(busName, QString::number(bit)), 1);
            group->InsertSignal(row, new CfgDBCaptureUnitSignal(probe, true, trigger));
        }
    }
    model->EndReset();
    SelectRow(rows.first());
}

quint32 RemapDataGroupTable::SplitBusAt(int row)
{
    const QSignalBlocker blocker(this);
    clearSelection();
    if (!IsRow(row) || !group->SignalAt(row)->Probe() || !dictionary)
        return RemapCode::RowOutside;
    SelectRow(row);
    SplitSelection();
    return RemapCode::Ok;
}

// --- rename ---

void RemapDataGroupTable::RenameSelection()
{
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
        if (index.column() == RemapDataGroupModel::NameColumn) {
            setCurrentIndex(index);
            edit(index);
            return;
        }
    }
}

quint32 RemapDataGroupTable::RenameAt(int row, const QString& name)
{
    const QSignalBlocker blocker(this);
    clearSelection();
    if (!IsRow(row) || !group->SignalAt(row)->Probe() || !dictionary)
        return RemapCode::RowOutside;
    model->BeginReset();
    dictionary->RenameProbe(group->SignalAt(row)->Probe()->Id(), name);
    model->EndReset();
    // The reset dropped the selection without telling.
    UpdateValidActions();
    return RemapCode::Ok;
}

// --- restore ---

void RemapDataGroupTable::RestoreSelection(std::optional<int> captureUnitIndex, std::optional<int> dataGroupIndex)
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty() || !group || !dictionary)
        return;
    const int cu = captureUnitIndex ? *captureUnitIndex : CurrentCaptureUnitIndex();
    const int dg = dataGroupIndex ? *dataGroupIndex : CurrentDataGroupIndex();
    // Taken before any row changes: removing a trigger bus lowers the kept
    // sum until its bits are back.
    const qint64 triggerWidth = group->CountTriggerWidth();
    // Rows are handled from the last up, so the offsets of the rows not yet
    // handled stay as counted here.
    const QVector<qint64> offsets = RemapRowOffsets(group);
    const auto bitName = [&](bool trigger, qint64 bit) {
        if (bit >= triggerWidth)
            bit -= triggerWidth;
        return (trigger ? QStringLiteral("cu%1_dg%2_Trig[%3]") : QStringLiteral("cu%1_dg%2_Data[%3]"))
            .arg(cu)
            .arg(dg)
            .arg(bit);
    };

    QList<qint32> busIds;
    model->BeginReset();
    for (int i = rows.size() - 1; i >= 0; --i) {
        const int row = rows.at(i);
        const CfgDBCaptureUnitSignal* signal = group->SignalAt(row);
        if (!signal || !signal->Probe())
            continue;
        const int width = signal->ProbeWidth();
        const qint64 offset = offsets.at(row);
        const bool trigger = signal->Trigger();
        if (width == 1) {
            dictionary->RenameProbe(signal->Probe()->Id(), bitName(trigger, offset));
            continue;
        }
        busIds.append(signal->Probe()->Id());
        group->RemoveSignalAt(row);
        for (int bit = width - 1; bit >= 0; --bit) {
            CfgDBProbe* probe = dictionary->AddProbe(bitName(trigger, offset + bit), 1);
            group->InsertSignal(row, new CfgDBCaptureUnitSignal(probe, true, trigger));
        }
    }
    model->EndReset();
    SelectRow(rows.first());

    if (busIds.isEmpty() || !coreInsertion)
        return;
    // A bus probe goes once no signal of any capture unit points to it.
    QList<qint32> usedList;
    coreInsertion->CaptureUnits()->CollectProbeIds(usedList);
    const QSet<qint32> used(usedList.cbegin(), usedList.cend());
    QList<qint32> unused;
    for (qint32 id : busIds)
        if (!used.contains(id) && !unused.contains(id))
            unused.append(id);
    if (unused.isEmpty())
        return;
    if (designDebugging)
        designDebugging->PruneEquationSignalsToIds(usedList);
    for (qint32 id : unused)
        delete dictionary->RemoveProbe(id);
}

quint32 RemapDataGroupTable::RestoreAt(int row, int captureUnitIndex, int dataGroupIndex, QString* outName)
{
    const QSignalBlocker blocker(this);
    clearSelection();
    if (!IsRow(row) || !group->SignalAt(row)->Probe() || !dictionary)
        return RemapCode::RowOutside;
    SelectRow(row);
    RestoreSelection(captureUnitIndex, dataGroupIndex);
    if (outName)
        *outName = RemapProbeName(group->SignalAt(row));
    return RemapCode::Ok;
}

void RemapDataGroupTable::RestoreAll()
{
    selectAll();
    RestoreSelection();
}

// --- rows as records ---

void RemapDataGroupTable::ProbeEntries(QVector<RemapProbeEntry>& entries) const
{
    entries.clear();
    if (!group)
        return;
    entries.reserve(group->NrOfSignals());
    qint64 offset = 0;
    for (const CfgDBCaptureUnitSignal* signal : group->Signals()) {
        RemapProbeEntry entry;
        entry.name = RemapProbeName(signal);
        entry.width = signal->ProbeWidth();
        entry.bitOffset = int(std::min<qint64>(offset, std::numeric_limits<int>::max()));
        entry.trigger = signal->Trigger();
        entry.data = signal->Data();
        entries.append(entry);
        offset += entry.width;
    }
}

int RemapDataGroupTable::CurrentCaptureUnitIndex()
{
    qint32 index = -1;
    Q_EMIT GetCurrentCaptureUnitIndex(index);
    return index;
}

int RemapDataGroupTable::CurrentDataGroupIndex()
{
    qint32 index = -1;
    Q_EMIT GetCurrentDataGroupIndex(index);
    return index;
}

// --- events ---

void RemapDataGroupTable::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::ControlModifier) {
        UpdateValidActions();
        if (event->key() == Qt::Key_B && (validActions & RemapAction::MakeBus))
            MakeBusFromSelection();
        else if (event->key() == Qt::Key_S && (validActions & RemapAction::SplitBus))
            SplitSelection();
    }
    QTableView::keyPressEvent(event);
}

void RemapDataGroupTable::resizeEvent(QResizeEvent* event)
{
    if (firstResize) {
        firstResize = false;
        setColumnWidth(RemapDataGroupModel::TypeColumn, 100);
        setColumnWidth(RemapDataGroupModel::OffsetColumn, 100);
        setColumnWidth(RemapDataGroupModel::WidthColumn, 70);
    }
    setColumnWidth(RemapDataGroupModel::NameColumn, viewport()->width() - 270);
    QTableView::resizeEvent(event);
}

void RemapDataGroupTable::contextMenuEvent(QContextMenuEvent* event)
{
    menu.exec(event->globalPos());
}
