#include "EcoDesignBrowserWidget.h"

#include "EcoWait.h"

#include "common/ZarHelpers.h"
#include "insertion/VivadoIntf.h"

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QtConcurrent>

const char* const EcoBrowserNetsFormat = "EcoBrowser/Nets";

namespace {

void DeleteLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        if (QLayout* nested = item->layout())
            DeleteLayout(nested);
        else
            delete item;
    }
    delete layout;
}

const QEventLoop::ProcessEventsFlags NoInput = QEventLoop::ExcludeUserInputEvents;

}  // namespace

EcoDesignBrowserTreeView::EcoDesignBrowserTreeView(EcoDesignBrowserWidget* browser, QWidget* parent)
    : QTreeView(parent), browser(browser)
{
    setHeaderHidden(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(false);
}

QMimeData* EcoDesignBrowserTreeView::MakeMimeData(const EcoSelectedNets& nets)
{
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_15);
    stream << nets;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(EcoBrowserNetsFormat), payload);
    // The ECO table lets only drags with a text enter.
    mime->setText(QStringLiteral("Hello"));
    return mime;
}

QMimeData* EcoDesignBrowserTreeView::SelectionMimeData()
{
    QModelIndexList filtered = selectedIndexes();
    QModelIndexList sources;
    Q_EMIT MapToSource(&filtered, &sources);
    EcoSelectedNets nets;
    for (const QModelIndex& index : sources)
        if (index.isValid())
            nets.append(static_cast<EcoDesignBrowserItem*>(index.internalPointer()));
    return MakeMimeData(nets);
}

void EcoDesignBrowserTreeView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pressPosition = event->pos();
    QTreeView::mousePressEvent(event);
}

void EcoDesignBrowserTreeView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if ((event->pos() - pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(SelectionMimeData());
    drag->exec(Qt::CopyAction);
    QTreeView::mouseMoveEvent(event);
    mouseReleaseEvent(event);
}

void EcoDesignBrowserTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
}

EcoDesignBrowserWidget::EcoDesignBrowserWidget(QWidget* parent)
    : QWidget(parent),
      model(new EcoDesignBrowserModel(&root, this)),
      filter(new EcoDesignBrowserFilter(this)),
      query(new EcoDesignQuery(nullptr))
{
    filter->setSourceModel(model);
    connect(this, &EcoDesignBrowserWidget::BackgroundRefreshDone, this, &EcoDesignBrowserWidget::Refresh);
    ShowNotConnected();
}

EcoDesignBrowserWidget::~EcoDesignBrowserWidget()
{
    // A background check still running reads the link: let it end first.
    while (checkRunning.load())
        QThread::msleep(1);
    delete query;
}

void EcoDesignBrowserWidget::SetVivadoIntf(VivadoIntf* intf)
{
    vivado = intf;
    delete query;
    query = new EcoDesignQuery(intf);
}

bool EcoDesignBrowserWidget::Contains(const EcoDesignBrowserItem* node) const
{
    QList<const EcoDesignBrowserItem*> pending{&root};
    while (!pending.isEmpty()) {
        const EcoDesignBrowserItem* item = pending.takeLast();
        for (const EcoDesignBrowserItem* child : item->children) {
            if (child == node)
                return true;
            pending.append(child);
        }
    }
    return false;
}

void EcoDesignBrowserWidget::showEvent(QShowEvent* event)
{
    if (!checkRunning.exchange(true)) {
        VivadoIntf* link = vivado;
        const bool known = connected;
        (void)QtConcurrent::run([this, link, known] {
            // A link that is reconnecting counts as down: its check would open a
            // waiting dialog, and this task must not open windows.
            const bool linked = link && link->IsConnected() && link->CheckImplementedDesign(false);
            if (!known && linked)
                Q_EMIT BackgroundRefreshDone(true);
            else if (known && !linked)
                Q_EMIT BackgroundRefreshDone(false);
            checkRunning.store(false);
        });
    }
    QWidget::showEvent(event);
}

void EcoDesignBrowserWidget::Refresh(bool vivadoConnected)
{
    while (checkRunning.load()) {
        QCoreApplication::processEvents(NoInput);
        QThread::msleep(1);
    }
    if (vivadoConnected) {
        ShowTree();
        Q_EMIT VivadoConnected();
        Q_EMIT CheckIpEcoCompatibility();
    } else {
        ShowNotConnected();
    }
    connected = vivadoConnected;
}

void EcoDesignBrowserWidget::SetFilter(QString str)
{
    filter->setFilterWildcard(str);
}

void EcoDesignBrowserWidget::ReplaceLayout(QLayout* next)
{
    view = nullptr;
    if (QLayout* current = layout())
        DeleteLayout(current);
    setLayout(next);
}

void EcoDesignBrowserWidget::ShowNotConnected()
{
    auto* label = new QLabel(QStringLiteral("Vivado not connected"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("QLabel { color : red; }"));
    auto* box = new QHBoxLayout;
    box->addWidget(label);
    ReplaceLayout(box);
}

void EcoDesignBrowserWidget::ShowTree()
{
    auto* tree = new EcoDesignBrowserTreeView(this);
    tree->setModel(filter);
    connect(tree, &QTreeView::expanded, this, &EcoDesignBrowserWidget::expanded);
    connect(tree, &EcoDesignBrowserTreeView::MapToSource, this, &EcoDesignBrowserWidget::MapToSource);
    auto* box = new QHBoxLayout;
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(tree);
    ReplaceLayout(box);
    view = tree;
    repaint();
    QCoreApplication::processEvents(NoInput);
    if (vivado)
        LoadTop();
}

QModelIndex EcoDesignBrowserWidget::IndexOf(EcoDesignBrowserItem* node) const
{
    if (!node || node == &root)
        return QModelIndex();
    return model->index(node->Row(), 0, IndexOf(node->parent));
}

void EcoDesignBrowserWidget::AppendNode(EcoDesignBrowserItem* parent, EcoDesignBrowserItem* node)
{
    const int row = parent->children.size();
    model->BeginInsertRows(IndexOf(parent), row, row);
    parent->AddChild(node);
    model->EndInsertRows();
}

ZarRes EcoDesignBrowserWidget::LoadTop()
{
    Q_EMIT Busy(true);
    QCoreApplication::processEvents(NoInput);
    ZarRes res;
    model->BeginReset();
    root.DeleteChildren();
    QString top;
    EcoDesignQuery* designQuery = query;
    res.Append(WaitForTask(QtConcurrent::run([designQuery, &top] { return designQuery->TopName(top); }), NoInput));
    if (!res.HasError() && !top.isEmpty()) {
        root.AddChild(new EcoDesignBrowserItem(EcoDesignBrowserItem::Top, top, &root));
        EcoDesignBrowserItem::SetSeparator(query->Separator());
    }
    model->EndReset();
    if (!root.children.isEmpty()) {
        EcoDesignBrowserItem* topNode = root.children.first();
        res.Append(LoadChildCells(topNode));
        res.Append(LoadNets(topNode));
    }
    Q_EMIT Busy(false);
    return res;
}

QStringList EcoDesignBrowserWidget::Relative(const EcoDesignBrowserItem* node, QStringList names) const
{
    const QString prefix = node->HierarchicalName();
    if (prefix.isEmpty())
        return names;
    for (QString& name : names)
        if (name.startsWith(prefix))
            name = name.mid(prefix.size() + 1);
    return names;
}

void EcoDesignBrowserWidget::AppendCells(EcoDesignBrowserItem* node, const QStringList& names)
{
    for (const QString& name : names)
        AppendNode(node, new EcoDesignBrowserItem(EcoDesignBrowserItem::Cell, name, node));
    node->cellsLoaded = true;
}

void EcoDesignBrowserWidget::AppendNets(EcoDesignBrowserItem* node, QStringList names)
{
    while (!names.isEmpty()) {
        QString busName;
        QStringList bits;
        if (TakeBusFromList(names, busName, bits)) {
            auto* bus = new EcoDesignBrowserItem(EcoDesignBrowserItem::Bus, busName, node);
            for (const QString& bit : bits)
                bus->AddChild(new EcoDesignBrowserItem(EcoDesignBrowserItem::Net, bit, bus));
            bus->netsLoaded = true;
            AppendNode(node, bus);
        } else {
            AppendNode(node, new EcoDesignBrowserItem(EcoDesignBrowserItem::Net, names.takeFirst(), node));
        }
    }
    node->netsLoaded = true;
}

ZarRes EcoDesignBrowserWidget::LoadChildCells(EcoDesignBrowserItem* node)
{
    QStringList names;
    const QString path = node->HierarchicalName();
    EcoDesignQuery* designQuery = query;
    ZarRes res = WaitForTask(
        QtConcurrent::run([designQuery, path, &names] { return designQuery->ChildCells(path, names); }), NoInput);
    AppendCells(node, Relative(node, names));
    return res;
}

ZarRes EcoDesignBrowserWidget::LoadNets(EcoDesignBrowserItem* node)
{
    if (node->netsLoaded)
        return ZarRes();
    QStringList names;
    const QString path = node->HierarchicalName();
    EcoDesignQuery* designQuery = query;
    ZarRes res =
        WaitForTask(QtConcurrent::run([designQuery, path, &names] { return designQuery->Nets(path, names); }), NoInput);
    AppendNets(node, Relative(node, names));
    return res;
}

ZarRes EcoDesignBrowserWidget::LoadMany(const QList<EcoDesignBrowserItem*>& nodes, bool cells)
{
    QMap<QString, QStringList> map;
    for (EcoDesignBrowserItem* node : nodes)
        map.insert(node->HierarchicalName(), QStringList());
    ZarRes res;
    if (!map.isEmpty()) {
        EcoDesignQuery* designQuery = query;
        res = WaitForTask(QtConcurrent::run([designQuery, &map, cells] {
                              return cells ? designQuery->ChildCellsOfMany(map) : designQuery->NetsOfMany(map);
                          }),
                          NoInput);
    }
    for (EcoDesignBrowserItem* node : nodes) {
        const QStringList names = Relative(node, map.value(node->HierarchicalName()));
        if (cells)
            AppendCells(node, names);
        else
            AppendNets(node, names);
    }
    return res;
}

void EcoDesignBrowserWidget::expanded(const QModelIndex& index)
{
    Q_EMIT Busy(true);
    EcoDesignBrowserItem* node = model->Item(filter->mapToSource(index));
    QList<EcoDesignBrowserItem*> cells;
    for (EcoDesignBrowserItem* child : node->children)
        if (child->kind == EcoDesignBrowserItem::Cell && !child->cellsLoaded)
            cells.append(child);
    if (!cells.isEmpty())
        LoadMany(cells, true);
    LoadMany(cells, false);
    Q_EMIT Busy(false);
}

void EcoDesignBrowserWidget::MapToSource(QModelIndexList* filteredIndices, QModelIndexList* sourceIndices)
{
    sourceIndices->clear();
    for (const QModelIndex& index : *filteredIndices)
        sourceIndices->append(filter->mapToSource(index));
}
