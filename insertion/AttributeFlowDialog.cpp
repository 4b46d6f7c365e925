#include "AttributeFlowDialog.h"

#include "AttributeFlow.h"

#include "common/ZarLogWidget.h"
#include "common/ZarTableWidget.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

const char* const ProbeTypeNames[] = {"Data and Trigger", "Data only"};

// A submenu that holds one combo box with the choices.
void AddComboMenu(QMenu* menu, const QString& title, int data, const QStringList& choices)
{
    QMenu* sub = menu->addMenu(title);
    QComboBox* box = new QComboBox(sub);
    box->addItems(choices);
    QWidgetAction* action = new QWidgetAction(sub);
    action->setDefaultWidget(box);
    action->setData(data);
    sub->addAction(action);
}

QString KindName(int kind)
{
    switch (kind) {
    case ProbeGroupNode::Root:
        return QStringLiteral("Root");
    case ProbeGroupNode::CaptureUnit:
        return QStringLiteral("CaptureUnit");
    case ProbeGroupNode::DataGroup:
        return QStringLiteral("DataGroup");
    case ProbeGroupNode::Probe:
        return QStringLiteral("Probe");
    default:
        return QStringLiteral("Unknown message type");
    }
}

}  // namespace

AttributeFlowContextMenu::AttributeFlowContextMenu(QWidget* parent) : QMenu(parent)
{
    AddComboMenu(this, QStringLiteral("Select clock"), 0, {QStringLiteral("Clock 1"), QStringLiteral("Clock 2")});
    addSeparator();
    addAction(QStringLiteral("Remove nets"))->setData(1);
    AddComboMenu(this, QStringLiteral("Select data type"), 2,
                 {QLatin1String(ProbeTypeNames[0]), QLatin1String(ProbeTypeNames[1])});
    addSeparator();
    QStringList numbers;
    for (int i = 1; i <= 16; ++i)
        numbers.append(QString::number(i));
    AddComboMenu(this, QStringLiteral("Move to capture unit"), 3, numbers);
    AddComboMenu(this, QStringLiteral("Move to data group"), 4, numbers);
}

AttributeFlowDialog::AttributeFlowDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AttributeFlowDialog"));
    resize(1100, 600);
    setWindowTitle(QStringLiteral("Dialog"));
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    tableWidget = new ZarTableWidget(splitter);
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    logWidget = new ZarLogWidget(splitter);
    logWidget->setObjectName(QStringLiteral("logWidget"));
    splitter->addWidget(tableWidget);
    splitter->addWidget(logWidget);
    splitter->setSizes({300, 100});
    treeWidget = new QTreeWidget(this);
    treeWidget->setObjectName(QStringLiteral("treeWidget"));
    treeWidget->setColumnCount(1);
    treeWidget->setHeaderLabel(QStringLiteral("1"));
    treeWidget->setSelectionMode(QAbstractItemView::NoSelection);
    verticalLayout->addWidget(splitter);
    verticalLayout->addWidget(treeWidget);

    tableWidget->setColumnCount(6);
    tableWidget->setHorizontalHeaderLabels({QStringLiteral("Net"), QStringLiteral("Width"), QStringLiteral("Clock"),
                                            QStringLiteral("Capture Unit"), QStringLiteral("Data Group"),
                                            QStringLiteral("Probe Type")});
    tableWidget->setFocusPolicy(Qt::NoFocus);
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget->verticalHeader()->setVisible(false);
    tableWidget->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height());
    tableWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    tableWidget->SetColumnWidth(0, {200, false});
    tableWidget->SetColumnWidth(1, {75, true});
    tableWidget->SetColumnWidth(2, {100, false});
    tableWidget->SetColumnWidth(3, {100, true});
    tableWidget->SetColumnWidth(4, {100, true});
    tableWidget->SetColumnWidth(5, {150, true});

    logWidget->SetColor(ZarLog::Info, QColor(12, 219, 12));
    logWidget->SetColor(ZarLog::Warning, QColor(135, 205, 222));
    logWidget->SetColor(ZarLog::Error, QColor(255, 85, 85));
    logWidget->SetColor(ZarLog::CriticalError, QColor(255, 85, 85));

    connect(tableWidget, &QWidget::customContextMenuRequested, this, &AttributeFlowDialog::TableContextMenu);
}

AttributeFlowDialog::~AttributeFlowDialog()
{
    qDeleteAll(rows);
}

ZarRes AttributeFlowDialog::ShowAttributes(AttributeTree* attributeTree)
{
    Populate(attributeTree);
    exec();
    return ZarRes();
}

void AttributeFlowDialog::Populate(AttributeTree* attributeTree)
{
    tree = attributeTree;
    qDeleteAll(rows);
    rows.clear();
    if (tree)
        for (const AttibCU* unit : qAsConst(tree->captureUnits))
            for (const AttibDG* group : unit->dataGroups)
                for (const AttibProbe* probe : group->probes) {
                    AttributeRow* row = new AttributeRow;
                    row->name = probe->name;
                    row->width = probe->Width();
                    row->clock = probe->clock;
                    row->captureUnit = unit->index;
                    row->dataGroup = group->index;
                    rows.append(row);
                }
    FillTable();
    ShowMessages();
}

void AttributeFlowDialog::FillTable()
{
    tableWidget->clearContents();
    tableWidget->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const AttributeRow* row = rows.at(r);
        tableWidget->SetItem(r, 0, row->name, Qt::AlignLeft | Qt::AlignVCenter);
        tableWidget->SetItem(r, 1, QString::number(row->width), Qt::AlignCenter);
        tableWidget->SetItem(r, 2, row->clock, Qt::AlignLeft);
        tableWidget->SetItem(r, 3, QString::number(row->captureUnit), Qt::AlignCenter);
        tableWidget->SetItem(r, 4, QString::number(row->dataGroup), Qt::AlignCenter);
        QComboBox* type = new QComboBox;
        type->addItems({QLatin1String(ProbeTypeNames[0]), QLatin1String(ProbeTypeNames[1])});
        type->setCurrentIndex(int(row->probeType));
        tableWidget->setCellWidget(r, 5, type);
    }
}

void AttributeFlowDialog::ShowMessages()
{
    logWidget->ClearAll();
    if (!tree)
        return;
    ProbeGroupNode root(ProbeGroupNode::Root, -1);
    ZarRes result;
    CheckAttributeTree(*tree, &root, result);
    if (!result.HasError())
        return;
    for (int severity = ZarRes::SevCritical; severity >= ZarRes::SevDebug; --severity)
        for (int i = 0; i < result.Count(); ++i) {
            const ZarResEntry& entry = result.Entry(i);
            if (entry.severity == severity)
                logWidget->Log(entry.text, ZarRes::SeverityToMessageType(severity), false);
        }
    treeWidget->setHeaderLabel(QStringLiteral("Messages"));
    treeWidget->clear();
    QTreeWidgetItem* top = new QTreeWidgetItem(treeWidget);
    FillItem(top, &root);
    treeWidget->expandAll();
}

void AttributeFlowDialog::FillItem(QTreeWidgetItem* item, const ProbeGroupNode* node)
{
    item->setText(0, KindName(node->kind));
    for (const ProbeGroupMessage* message : node->messages)
        (new QTreeWidgetItem(item))->setText(0, message->text);
    for (const ProbeGroupNode* child : node->children)
        FillItem(new QTreeWidgetItem(item), child);
}

void AttributeFlowDialog::TableContextMenu(const QPoint& position)
{
    if (tableWidget->selectedItems().isEmpty())
        return;
    // What the entries would change is not decided yet: the choice is
    // shown and left alone.
    AttributeFlowContextMenu menu(this);
    Q_EMIT ContextMenuOpening(&menu);
    menu.exec(tableWidget->viewport()->mapToGlobal(position));
}
