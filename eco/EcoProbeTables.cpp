#include "EcoProbeTables.h"

#include "EcoDesignBrowserWidget.h"

#include <QCheckBox>
#include <QDataStream>
#include <QDragEnterEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>

namespace {

const QColor HoverColour(255, 83, 31, 51);

void PaintRow(QTableWidget* table, int row, const QBrush& brush)
{
    if (row < 0 || row >= table->rowCount())
        return;
    for (int column = 0; column < table->columnCount(); ++column)
        if (QTableWidgetItem* item = table->item(row, column))
            item->setBackground(brush);
}

// The row under a position given in the table's own coordinates.
int RowAt(QTableWidget* table, const QPoint& pos)
{
    return table->rowAt(table->viewport()->mapFrom(table, pos).y());
}

}  // namespace

QString EcoTypeText(int type)
{
    switch (type) {
    case EcoDataOnly:
        return QStringLiteral("D/-");
    case EcoTriggerOnly:
        return QStringLiteral("-/T");
    case EcoDataAndTrigger:
        return QStringLiteral("D/T");
    default:
        return QStringLiteral("-/-");
    }
}

QString EcoTypeToolTip(int type)
{
    switch (type) {
    case EcoDataOnly:
        return QStringLiteral("Data only");
    case EcoTriggerOnly:
        return QStringLiteral("Trigger only");
    case EcoDataAndTrigger:
        return QStringLiteral("Data & Trigger");
    default:
        return QStringLiteral("No Data & No Trigger");
    }
}

EcoTableSelection EcoTableSelection::Of(const QList<EcoItemProbe*>& probes)
{
    EcoTableSelection selection;
    for (int row = 0; row < probes.size(); ++row)
        if (probes.at(row)->Selected())
            selection.rows.append(row);
    if (selection.rows.isEmpty())
        return selection;
    selection.canDisconnect = true;
    selection.canConsolidate = true;
    const int firstType = probes.at(selection.rows.first())->Type();
    for (int row : selection.rows) {
        const EcoItemProbe* probe = probes.at(row);
        if (!probe->IsConnected())
            selection.canDisconnect = false;
        if (probe->State() != EcoAvailable || probe->Type() != firstType)
            selection.canConsolidate = false;
    }
    return selection;
}

EcoTableWidget::EcoTableWidget(QWidget* parent) : ZarTableWidget(parent)
{
    setMouseTracking(true);
    setAcceptDrops(true);
    connect(this, &QTableWidget::clicked, this, &EcoTableWidget::LineClicked);
}

void EcoTableWidget::Init()
{
    setFocusPolicy(Qt::NoFocus);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height());
    SetColumnWidth(0, {50, true});
    SetColumnWidth(1, {200, false});
    SetColumnWidth(2, {50, false});
    SetColumnWidth(3, {50, false});
    SetColumnWidth(4, {75, false});
}

QList<EcoItemProbe*> EcoTableWidget::Probes()
{
    QList<EcoItemProbe*> probes;
    Q_EMIT GetEcoProbes(&probes);
    return probes;
}

QCheckBox* EcoTableWidget::RowCheckBox(int row) const
{
    QWidget* holder = cellWidget(row, 0);
    if (!holder || !holder->layout() || holder->layout()->count() < 2)
        return nullptr;
    return qobject_cast<QCheckBox*>(holder->layout()->itemAt(1)->widget());
}

void EcoTableWidget::AddRow(const QString& name, int type, int width, const QString& offsetText,
                            const QColor* colour)
{
    const int row = rowCount();
    setRowCount(row + 1);
    auto* holder = new QWidget;
    holder->setAttribute(Qt::WA_TranslucentBackground);
    auto* box = new QHBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    box->addStretch();
    auto* check = new QCheckBox;
    box->addWidget(check);
    box->addStretch();
    connect(check, &QCheckBox::clicked, this, &EcoTableWidget::SelectCheckBoxClicked);
    SetItem(row, 0, QString(), Qt::AlignCenter);
    setCellWidget(row, 0, holder);
    if (colour)
        SetItem(row, 1, name, *colour);
    else
        SetItem(row, 1, name);
    SetItem(row, 2, EcoTypeText(type), Qt::AlignCenter, EcoTypeToolTip(type));
    SetItem(row, 3, QString::number(width), Qt::AlignCenter);
    SetItem(row, 4, offsetText, Qt::AlignCenter);
}

EcoTableSelection EcoTableWidget::Selection()
{
    return EcoTableSelection::Of(Probes());
}

void EcoTableWidget::SetTick(const QList<EcoItemProbe*>& probes, int row, bool ticked)
{
    if (row < probes.size())
        probes.at(row)->SetSelected(ticked);
    if (QCheckBox* check = RowCheckBox(row))
        check->setChecked(ticked);
}

void EcoTableWidget::SelectCheckBoxClicked(bool checked)
{
    auto* check = qobject_cast<QCheckBox*>(sender());
    if (!check)
        return;
    const QList<EcoItemProbe*> probes = Probes();
    for (int row = 0; row < rowCount(); ++row) {
        if (cellWidget(row, 0) == check->parentWidget()) {
            if (row < probes.size())
                probes.at(row)->SetSelected(checked);
            break;
        }
    }
    Q_EMIT StateChanged();
}

void EcoTableWidget::LineClicked(const QModelIndex& index)
{
    const int clicked = index.row();
    const QList<EcoItemProbe*> probes = Probes();
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (shift && !ctrl && anchorRow >= 0) {
        const int low = qMin(anchorRow, clicked);
        const int high = qMax(anchorRow, clicked);
        for (int row = 0; row < rowCount(); ++row)
            SetTick(probes, row, row >= low && row <= high);
        Q_EMIT StateChanged();
        return;
    }
    if (!ctrl) {
        for (int row = 0; row < rowCount(); ++row)
            SetTick(probes, row, row == clicked);
    } else {
        const bool was = clicked < probes.size() && probes.at(clicked)->Selected();
        SetTick(probes, clicked, !was);
    }
    const bool ticked = clicked < probes.size() && probes.at(clicked)->Selected();
    anchorRow = ticked ? clicked : -1;
    Q_EMIT StateChanged();
}

void EcoTableWidget::HandleKeyPress(QKeyEvent* event)
{
    if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_A) {
        const QList<EcoItemProbe*> probes = Probes();
        for (int row = 0; row < rowCount(); ++row)
            SetTick(probes, row, true);
        viewport()->update();
    }
    Q_EMIT StateChanged();
}

void EcoTableWidget::MenuButtonClicked(bool)
{
    EcoContextMenu menu(this, this);
    connect(&menu, &EcoContextMenu::EcoEvent, this, &EcoTableWidget::EcoEvent);
    menu.Exec(Selection(), QCursor::pos());
}

void EcoTableWidget::ClearHover(const QList<EcoItemProbe*>& probes)
{
    PaintRow(this, hoveredRow, QBrush());
    if (hoveredRow >= 0 && hoveredRow < probes.size())
        probes.at(hoveredRow)->SetHovered(false);
}

void EcoTableWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QList<EcoItemProbe*> probes = Probes();
    ClearHover(probes);
    const int row = RowAt(this, event->pos());
    if (row >= 0 && row < probes.size())
        probes.at(row)->SetHovered(true);
    PaintRow(this, rowAt(viewport()->mapFromGlobal(QCursor::pos()).y()), QBrush(HoverColour));
    hoveredRow = row;
    ZarTableWidget::mouseMoveEvent(event);
}

void EcoTableWidget::leaveEvent(QEvent* event)
{
    ClearHover(Probes());
    hoveredRow = -1;
    viewport()->update();
    ZarTableWidget::leaveEvent(event);
}

void EcoTableWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        MenuButtonClicked();
    ZarTableWidget::mouseReleaseEvent(event);
}

void EcoTableWidget::paintEvent(QPaintEvent* event)
{
    const QList<EcoItemProbe*> probes = Probes();
    for (int row = 0; row < rowCount(); ++row) {
        if (QWidget* holder = cellWidget(row, 0)) {
            const bool show = row < probes.size() && (probes.at(row)->Hovered() || probes.at(row)->Selected());
            holder->setVisible(show);
        }
    }
    ZarTableWidget::paintEvent(event);
}

void EcoTableWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QStringLiteral("text/plain")))
        event->acceptProposedAction();
}

bool EcoTableWidget::IsFreeRow(const QTableWidgetItem* item)
{
    return item && item->text() == QLatin1String("<available>");
}

void EcoTableWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (IsFreeRow(itemAt(event->pos())))
        event->acceptProposedAction();
    else
        event->ignore();
}

bool EcoTableWidget::DropNets(const QMimeData* mime, QObject* source, const QPoint& pos)
{
    // Handles are addresses of this process: read them only from our own
    // browser view, and keep only those that are nodes of its tree now.
    auto* view = qobject_cast<EcoDesignBrowserTreeView*>(source);
    if (!view || !view->Browser() || !mime)
        return false;
    QByteArray payload = mime->data(QString::fromLatin1(EcoBrowserNetsFormat));
    QDataStream stream(&payload, QIODevice::ReadOnly);
    stream.setVersion(QDataStream::Qt_5_15);
    EcoSelectedNets handles;
    stream >> handles;
    EcoSelectedNets nets;
    for (EcoDesignBrowserItem* node : handles)
        if (view->Browser()->Contains(node))
            nets.append(node);
    // As the drag shows it: nets land only on a row whose probe is free.
    const QTableWidgetItem* item = itemAt(pos);
    if (nets.isEmpty() || !item || nets.size() != handles.size() || !IsFreeRow(item))
        return false;
    EcoOperation operation;
    operation.type = EcoOpTypeConnect;
    operation.probeRow = item->row();
    operation.selectedNets = nets;
    Q_EMIT EcoEvent(operation);
    return true;
}

void EcoTableWidget::dropEvent(QDropEvent* event)
{
    DropNets(event->mimeData(), event->source(), event->pos());
    ZarTableWidget::dropEvent(event);
}

SourceTableWidget::SourceTableWidget(QWidget* parent) : ZarTableWidget(parent) {}

void SourceTableWidget::Init()
{
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height());
    SetColumnWidth(0, {200, false});
    SetColumnWidth(1, {50, false});
    SetColumnWidth(2, {50, false});
    SetColumnWidth(3, {75, false});
}

void SourceTableWidget::AddRow(const QString& name, bool isData, bool isTrigger, int width, const QString& offsetText)
{
    const int row = rowCount();
    setRowCount(row + 1);
    const int type = isData && isTrigger ? EcoDataAndTrigger
                     : isData            ? EcoDataOnly
                     : isTrigger         ? EcoTriggerOnly
                                         : EcoNoDataNoTrigger;
    SetItem(row, 0, name);
    SetItem(row, 1, EcoTypeText(type), Qt::AlignCenter, EcoTypeToolTip(type));
    SetItem(row, 2, QString::number(width), Qt::AlignCenter);
    SetItem(row, 3, offsetText, Qt::AlignCenter);
}

void SourceTableWidget::mouseMoveEvent(QMouseEvent* event)
{
    PaintRow(this, hoveredRow, QBrush());
    PaintRow(this, rowAt(viewport()->mapFromGlobal(QCursor::pos()).y()), QBrush(HoverColour));
    hoveredRow = RowAt(this, event->pos());
    ZarTableWidget::mouseMoveEvent(event);
}

void SourceTableWidget::leaveEvent(QEvent* event)
{
    PaintRow(this, hoveredRow, QBrush());
    hoveredRow = -1;
    viewport()->update();
    ZarTableWidget::leaveEvent(event);
}

EcoContextMenu::EcoContextMenu(QWidget* table, QWidget* parent) : QMenu(parent), table(table) {}

void EcoContextMenu::Build(const EcoTableSelection& chosen)
{
    selection = chosen;
    clear();
    const struct {
        const char* text;
        int type;
        bool enabled;
    } entries[] = {{"Disconnect probes", EcoOpTypeDisconnect, selection.canDisconnect},
                   {"Consolidate probes", EcoOpTypeConsolidate, selection.canConsolidate},
                   // The source reference is only the page's to give.
                   {"Restore from capture unit", EcoOpTypeResetDataGroup, false}};
    for (const auto& entry : entries) {
        QAction* action = addAction(QString::fromLatin1(entry.text));
        action->setData(entry.type);
        action->setEnabled(entry.enabled);
    }
}

void EcoContextMenu::Exec(const EcoTableSelection& chosen, const QPoint& globalPos, QAction* at)
{
    Build(chosen);
    connect(this, &QMenu::triggered, this, &EcoContextMenu::TriggeredSlot, Qt::UniqueConnection);
    exec(globalPos, at);
}

void EcoContextMenu::TriggeredSlot(QAction* action)
{
    EcoOperation operation;
    operation.type = action->data().toInt();
    operation.rows = selection.rows;
    Q_EMIT EcoEvent(operation);
}
