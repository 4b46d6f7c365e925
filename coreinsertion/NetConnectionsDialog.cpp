#include "NetConnectionsDialog.h"

#include "insertion/NetEntry.h"
#include "insertion/VivadoIntf.h"

#include "config/CfgDBCaptureUnit.h"

#include "common/AppPersistentSettings.h"
#include "common/ZarCircularProgress.h"
#include "common/ZarHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStyle>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char* const SignalTypeKey = "CoreInsertion/NetFilter/SignalType";
const char* const FilterTypeKey = "CoreInsertion/NetFilter/FilterType";
const char* const CaseSensitiveKey = "CoreInsertion/NetFilter/CaseSensitive";
const char* const SubModulesKey = "CoreInsertion/NetFilter/SubModules";
const char* const FlipFlopsOnlyKey = "CoreInsertion/NetFilter/FlipFlopsOnly";

// Positions of the filter menu's entries.
enum MenuEntry {
    AllSignalsEntry = 0,
    MarkDebugEntry = 1,
    PlainTextEntry = 3,
    WildcardsEntry = 4,
    RegExpEntry = 5,
    CaseSensitiveEntry = 7,
    FlipFlopsEntry = 9,
    SubmodulesEntry = 11,
};

QLabel* BoldLabel(const QString& text, const char* name, QWidget* parent)
{
    QLabel* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QPushButton* ArrowButton(const char* name, QStyle::StandardPixmap icon, QWidget* parent)
{
    QPushButton* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(parent->style()->standardIcon(icon));
    button->setIconSize(QSize(12, 12));
    button->setMaximumSize(32, 24);
    return button;
}

// A value read from the settings: 0 or false when it does not convert.
int SettingInt(const QSettings& settings, const char* key)
{
    bool ok = false;
    const int value = settings.value(QLatin1String(key)).toInt(&ok);
    return ok ? value : 0;
}

bool SettingBool(const QSettings& settings, const char* key)
{
    const QVariant value = settings.value(QLatin1String(key));
    const QString text = value.toString().toLower();
    if (text == QLatin1String("true"))
        return true;
    bool ok = false;
    return value.toInt(&ok) != 0 && ok;
}

}  // namespace

NetConnectionsDialog::NetConnectionsDialog(CfgDBCaptureUnit* unit, QWidget* parent)
    : QDialog(parent), captureUnit(unit)
{
    BuildForm();
    qRegisterMetaType<QTreeWidgetItem*>("QTreeWidgetItem");
    qRegisterMetaType<QTreeWidgetItem*>("QTreeWidgetItem*");
    RegisterNetEntryMetaTypes();
    connect(this, &NetConnectionsDialog::Status, this, &NetConnectionsDialog::SetStatus);
    statusLabel->clear();
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    BuildFilterMenu();
    ReadFilterSettings();
    ApplyFilterSettings();
    {
        const QSignalBlocker blocker(hierarchyTree);
        hierarchyTree->setHeaderLabel(QStringLiteral("Module Name"));
    }
    SetMode(ClockMode);
    hierarchySearchRow->setEnabled(false);
    hierarchySearchRow->setVisible(false);
    hierarchyFilterButton->setEnabled(searchSubmodules);
    dataList->setDragEnabled(false);
    connect(this, &NetConnectionsDialog::RequestDeleteFoundSignalsTree, this,
            &NetConnectionsDialog::DeleteFoundSignalsTree);
    connect(this, &NetConnectionsDialog::RequestAddFoundSignalsTopLevelItem, this,
            &NetConnectionsDialog::AddFoundSignalsTopLevelItem);
    connect(this, &NetConnectionsDialog::RequestAddBusNets, this, &NetConnectionsDialog::AddBusNets);
    connect(dataList, &QListWidget::currentItemChanged, this, &NetConnectionsDialog::DataSignalChanged);
    QMetaObject::connectSlotsByName(this);
}

NetConnectionsDialog::~NetConnectionsDialog()
{
    // A running task owns nothing of ours but the cells it fills: let it end.
    while (taskRunning)
        QThread::msleep(1);
    DeleteHierarchy();
    DeleteFoundSignalsTree();
    dataList->clear();
    delete filterMenu;
}

void NetConnectionsDialog::BuildForm()
{
    setObjectName(QStringLiteral("NetConnectionsDialog"));
    setWindowTitle(QStringLiteral("Connect Probes"));
    resize(800, 600);
    QVBoxLayout* outer = new QVBoxLayout(this);
    QSplitter* splitter = new QSplitter(Qt::Horizontal, this);
    outer->addWidget(splitter);

    QWidget* left = new QWidget(splitter);
    QVBoxLayout* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    QLabel* hierarchyLabel = BoldLabel(QStringLiteral("Design Hierachy"), "DesignHierarchy_label", left);
    QFont labelFont = hierarchyLabel->font();
    labelFont.setPointSize(9);
    hierarchyLabel->setFont(labelFont);
    hierarchyLabel->setToolTip(QStringLiteral("Browse the hierarchy of the design that is loaded in Vivado, then "
                                              "select the data signals you wish to connect."));
    hierarchyTree = new QTreeWidget(left);
    hierarchyTree->setObjectName(QStringLiteral("DesignHierarchy_treeWidget"));
    hierarchyTree->setColumnCount(1);
    hierarchyTree->setHeaderHidden(true);
    hierarchyTree->setFocusPolicy(Qt::NoFocus);
    leftLayout->addWidget(hierarchyLabel);
    leftLayout->addWidget(hierarchyTree);
    splitter->addWidget(left);

    QWidget* right = new QWidget(splitter);
    grid = new QGridLayout(right);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(0, 100);
    splitter->addWidget(right);

    hierarchySearchRow = new QWidget(right);
    QHBoxLayout* searchRow = new QHBoxLayout(hierarchySearchRow);
    searchRow->setContentsMargins(0, 0, 0, 0);
    hierarchySearchCheck = new QCheckBox(QStringLiteral("Hierarchical Search"), hierarchySearchRow);
    hierarchySearchCheck->setObjectName(QStringLiteral("hierarchySearch_checkBox"));
    hierarchySearchCombo = new QComboBox(hierarchySearchRow);
    hierarchySearchCombo->setObjectName(QStringLiteral("hierarchySearch_comboBox"));
    hierarchySearchCombo->addItems({QStringLiteral("Plain text with wildcards"), QStringLiteral("Regular expression"),
                                    QStringLiteral("Regular expression no case")});
    hierarchySearchFilterEdit = new QLineEdit(hierarchySearchRow);
    hierarchySearchFilterEdit->setObjectName(QStringLiteral("hierarchySearchFilter_lineEdit"));
    hierarchySearchFilterEdit->setPlaceholderText(QStringLiteral("Search filter"));
    hierarchySearchPatternEdit = new QLineEdit(hierarchySearchRow);
    hierarchySearchPatternEdit->setObjectName(QStringLiteral("hierarchySearchPattern_lineEdit"));
    hierarchySearchPatternEdit->setPlaceholderText(QStringLiteral("Signal name pattern"));
    hierarchySearchButton = new QPushButton(QStringLiteral("Search"), hierarchySearchRow);
    hierarchySearchButton->setObjectName(QStringLiteral("hierarchySearch_pushButton"));
    for (QWidget* widget : std::initializer_list<QWidget*>{hierarchySearchCheck, hierarchySearchCombo,
                                                           hierarchySearchFilterEdit, hierarchySearchPatternEdit,
                                                           hierarchySearchButton}) {
        widget->setFocusPolicy(Qt::NoFocus);
        searchRow->addWidget(widget);
    }
    grid->addWidget(hierarchySearchRow, 0, 0, 1, 4);

    QWidget* filterRow = new QWidget(right);
    QHBoxLayout* filterLayout = new QHBoxLayout(filterRow);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    QLabel* filterLabel = new QLabel(QStringLiteral("Filter Signals"), filterRow);
    filterLabel->setObjectName(QStringLiteral("filterSignals_label"));
    filterSettingsButton = new QPushButton(filterRow);
    filterSettingsButton->setObjectName(QStringLiteral("filterSettings_pushButton"));
    filterSettingsButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    filterEdit = new QLineEdit(filterRow);
    filterEdit->setObjectName(QStringLiteral("filterSignals_lineEdit"));
    filterEdit->setPlaceholderText(QStringLiteral("Signal filter"));
    hierarchyFilterButton = new QPushButton(QStringLiteral("Search"), filterRow);
    hierarchyFilterButton->setObjectName(QStringLiteral("hierarchyFilter_pushButton"));
    filterLayout->addWidget(filterLabel);
    filterLayout->addWidget(filterSettingsButton);
    filterLayout->addWidget(filterEdit);
    filterLayout->addWidget(hierarchyFilterButton);
    grid->addWidget(filterRow, 1, 0, 1, 4);

    grid->addWidget(BoldLabel(QStringLiteral("Found Signals"), "label_4", right), 3, 0);
    clockLabel = BoldLabel(QStringLiteral("Clock Signal"), "ClockSignal_label", right);
    dataLabel = BoldLabel(QStringLiteral("Data Signals"), "DataSignals_label", right);
    grid->addWidget(clockLabel, 3, 2);
    grid->addWidget(dataLabel, 3, 3);

    foundTree = new QTreeWidget(right);
    foundTree->setObjectName(QStringLiteral("FoundSignals_treeWidget"));
    foundTree->setHeaderHidden(true);
    foundTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->addWidget(foundTree, 5, 0);

    QWidget* buttons = new QWidget(right);
    QVBoxLayout* buttonLayout = new QVBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    addSelectionButton = ArrowButton("AddSelection_pushButton", QStyle::SP_ArrowRight, buttons);
    addAllButton = ArrowButton("AddAll_pushButton", QStyle::SP_MediaSeekForward, buttons);
    removeAllButton = ArrowButton("RemoveAll_pushButton", QStyle::SP_MediaSeekBackward, buttons);
    removeSelectionButton = ArrowButton("RemoveSelection_pushButton", QStyle::SP_ArrowLeft, buttons);
    buttonLayout->addStretch();
    for (QPushButton* button : {addSelectionButton, addAllButton, removeAllButton, removeSelectionButton})
        buttonLayout->addWidget(button);
    buttonLayout->addStretch();
    grid->addWidget(buttons, 5, 1);

    clockEdit = new QLineEdit(right);
    clockEdit->setObjectName(QStringLiteral("ClockSignal_lineEdit"));
    clockEdit->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(clockEdit, 5, 2, Qt::AlignTop);
    dataList = new QListWidget(right);
    dataList->setObjectName(QStringLiteral("DataSignals_listWidget"));
    dataList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dataList->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(dataList, 5, 3);

    QHBoxLayout* bottom = new QHBoxLayout;
    nrOfProbesLabel = new QLabel(QStringLiteral("-"), this);
    nrOfProbesLabel->setObjectName(QStringLiteral("nrOfProbes_label"));
    progress = new ZarCircularProgress(this);
    progress->setObjectName(QStringLiteral("progress_widget"));
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("status_label"));
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("Cancel_pushButton"));
    doneButton = new QPushButton(QStringLiteral("Done"), this);
    doneButton->setObjectName(QStringLiteral("Done_pushButton"));
    bottom->addWidget(nrOfProbesLabel);
    bottom->addStretch();
    bottom->addWidget(progress);
    bottom->addWidget(statusLabel);
    bottom->addStretch();
    bottom->addWidget(cancelButton);
    bottom->addWidget(doneButton);
    outer->addLayout(bottom);

    // The filter's Search button is the first push button of the chain, so
    // Enter in the filter field clicks it while it is enabled.
    QWidget::setTabOrder(filterEdit, hierarchyFilterButton);
    QWidget::setTabOrder(hierarchyFilterButton, foundTree);
    QWidget::setTabOrder(foundTree, addSelectionButton);
    QWidget::setTabOrder(addSelectionButton, addAllButton);
    QWidget::setTabOrder(addAllButton, removeAllButton);
    QWidget::setTabOrder(removeAllButton, removeSelectionButton);
    QWidget::setTabOrder(removeSelectionButton, cancelButton);
    QWidget::setTabOrder(cancelButton, doneButton);
    QWidget::setTabOrder(doneButton, filterSettingsButton);
    hierarchyFilterButton->setDefault(true);
}

void NetConnectionsDialog::BuildFilterMenu()
{
    filterMenu = new QMenu;
    const char* const entries[] = {"All signals", "MARK_DEBUG signals", nullptr, "Plain text",
                                   "Plain text with wildcards", "Regular expression", nullptr, "Case sensitive",
                                   nullptr, "Flip-Flops only", nullptr, "Search submodules"};
    for (const char* entry : entries) {
        if (!entry) {
            filterMenu->addSeparator();
            continue;
        }
        QAction* action = new QAction(QLatin1String(entry), this);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, &NetConnectionsDialog::FilterMenuEvent);
        filterMenu->addAction(action);
    }
}

void NetConnectionsDialog::ReadFilterSettings()
{
    AppPersistentSettings settings;
    if (!settings.contains(QLatin1String(SignalTypeKey)))
        return;
    signalType = SettingInt(settings, SignalTypeKey);
    filterType = SettingInt(settings, FilterTypeKey);
    caseSensitive = SettingBool(settings, CaseSensitiveKey);
    searchSubmodules = SettingBool(settings, SubModulesKey);
    flipFlopsOnly = SettingBool(settings, FlipFlopsOnlyKey);
}

void NetConnectionsDialog::ApplyFilterSettings()
{
    const QList<QAction*> entries = filterMenu->actions();
    entries.at(AllSignalsEntry)->setChecked(signalType == 0);
    entries.at(MarkDebugEntry)->setChecked(signalType == 1);
    entries.at(PlainTextEntry)->setChecked(filterType == PlainText);
    entries.at(WildcardsEntry)->setChecked(filterType == PlainTextWildcards);
    entries.at(RegExpEntry)->setChecked(filterType == RegularExpression);
    entries.at(CaseSensitiveEntry)->setChecked(caseSensitive);
    entries.at(FlipFlopsEntry)->setChecked(flipFlopsOnly);
    entries.at(SubmodulesEntry)->setChecked(searchSubmodules);
    hierarchyFilterButton->setEnabled(searchSubmodules);

    AppPersistentSettings settings;
    settings.setValue(QLatin1String(SignalTypeKey), signalType);
    settings.setValue(QLatin1String(FilterTypeKey), filterType);
    settings.setValue(QLatin1String(CaseSensitiveKey), caseSensitive);
    settings.setValue(QLatin1String(SubModulesKey), searchSubmodules);
    settings.setValue(QLatin1String(FlipFlopsOnlyKey), flipFlopsOnly);
}

void NetConnectionsDialog::SetMode(int value)
{
    mode = value == DataMode ? DataMode : ClockMode;
    const bool data = mode == DataMode;
    clockLabel->setVisible(!data);
    clockEdit->setVisible(!data);
    dataLabel->setVisible(data);
    dataList->setVisible(data);
    addAllButton->setVisible(data);
    removeAllButton->setVisible(data);
    nrOfProbesLabel->setVisible(data);
    grid->setColumnStretch(2, data ? 0 : 100);
    grid->setColumnStretch(3, data ? 100 : 0);
}

int NetConnectionsDialog::SetNetlistExplorer(NetlistExplorer* explorer)
{
    netlistExplorer = explorer;
    if (explorer) {
        connect(explorer, &NetlistExplorer::Status, this, &NetConnectionsDialog::SetStatus);
        connect(explorer, &NetlistExplorer::Log, this, &NetConnectionsDialog::Log);
    }
    return 0;
}

void NetConnectionsDialog::SetClock(const QString& net)
{
    clockEdit->setText(net);
    removeEnabled = !net.isEmpty();
    SetUiEnabled(true);
}

void NetConnectionsDialog::SetDataSignals(const QStringList& nets)
{
    for (int i = 0; i < nets.size(); ++i)
        dataList->insertItem(i, nets.at(i));
    UpdateNrOfProbes();
}

QString NetConnectionsDialog::Clock() const
{
    return clockEdit->text();
}

QStringList NetConnectionsDialog::DataSignals() const
{
    QStringList names;
    for (int i = 0; i < dataList->count(); ++i)
        names.append(dataList->item(i)->text());
    return names;
}

QStringList NetConnectionsDialog::FilterNetNames(const QStringList& names, const QString& filter, int type,
                                                 bool caseSensitive)
{
    if (filter.isEmpty())
        return names;
    QStringList kept;
    if (type == PlainText) {
        const Qt::CaseSensitivity sensitivity = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
        for (const QString& name : names)
            if (name.contains(filter, sensitivity))
                kept.append(name);
        return kept;
    }
    QString pattern = filter;
    if (type == PlainTextWildcards) {
        if (!pattern.startsWith(QLatin1Char('*')))
            pattern.prepend(QLatin1Char('^'));
        if (!pattern.endsWith(QLatin1Char('*')))
            pattern.append(QLatin1Char('$'));
        pattern.replace(QLatin1Char('*'), QStringLiteral(".*"));
    }
    const QRegularExpression expression(
        pattern, caseSensitive ? QRegularExpression::NoPatternOption : QRegularExpression::CaseInsensitiveOption);
    // An invalid expression matches nothing.
    if (!expression.isValid())
        return kept;
    for (const QString& name : names)
        if (expression.match(name).hasMatch())
            kept.append(name);
    return kept;
}

int NetConnectionsDialog::exec()
{
    progress->startAnimation();
    QTimer::singleShot(0, this, &NetConnectionsDialog::InitDesignHierarchy);
    return QDialog::exec();
}

void NetConnectionsDialog::keyPressEvent(QKeyEvent* event)
{
    // The dialog ends only through Done or Cancel.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool NetConnectionsDialog::Linked()
{
    return vivado && netlistExplorer && vivado->CheckConnected(true);
}

void NetConnectionsDialog::DeleteHierarchy()
{
    QList<QTreeWidgetItem*> pending;
    for (int i = 0; i < hierarchyTree->topLevelItemCount(); ++i)
        pending.append(hierarchyTree->topLevelItem(i));
    while (!pending.isEmpty()) {
        QTreeWidgetItem* item = pending.takeLast();
        for (int i = 0; i < item->childCount(); ++i)
            pending.append(item->child(i));
        delete item->data(0, Qt::UserRole).value<Cell*>();
        item->setData(0, Qt::UserRole, QVariant());
    }
    const QSignalBlocker blocker(hierarchyTree);
    hierarchyTree->clear();
}

int NetConnectionsDialog::InitDesignHierarchy()
{
    DeleteHierarchy();
    statusLabel->setText(QStringLiteral("Initializing design hierarchy"));
    QApplication::processEvents();
    if (!netlistExplorer)
        return -1;
    QString top;
    const int code = netlistExplorer->TopDesign(&top);
    if (code != 0)
        return code;

    hierarchyTree->setHeaderLabel(QStringLiteral("Module Name"));
    Cell* topCell = new Cell(nullptr);
    topCell->name = top;
    NetEntry::SetSeparator(netlistExplorer->HierarchySeparator());
    QTreeWidgetItem* topItem = new QTreeWidgetItem(hierarchyTree, QStringList{topCell->name});
    topItem->setData(0, Qt::UserRole, QVariant::fromValue(topCell));
    AddChildCells(topItem);
    topItem->setExpanded(true);

    busy = true;
    hierarchyTree->setCurrentItem(topItem);
    busy = false;

    SetUiEnabled(false);
    searchFilter = NetSearchFilter();
    RunFoundSignalsTask(false, searchSubmodules);
    SetUiEnabled(true);

    if (mode == ClockMode)
        SelectClockInHierarchy();
    else if (dataList->count() > 0)
        dataList->setCurrentRow(0);
    return 0;
}

void NetConnectionsDialog::AddChildItem(QTreeWidgetItem* parentItem, Cell* parentCell, const QString& fullName)
{
    const QString prefix = parentCell->FullName() + netlistExplorer->HierarchySeparator();
    Cell* cell = new Cell(parentCell);
    cell->name = fullName.startsWith(prefix) ? fullName.mid(prefix.size()) : fullName;
    QTreeWidgetItem* item = new QTreeWidgetItem(parentItem, QStringList{cell->name});
    item->setData(0, Qt::UserRole, QVariant::fromValue(cell));
}

void NetConnectionsDialog::AddChildCells(QTreeWidgetItem* item)
{
    Cell* cell = item->data(0, Qt::UserRole).value<Cell*>();
    if (!cell)
        return;
    QStringList names;
    if (netlistExplorer->ChildCellsOfEntry(cell, &names) != 0)
        return;
    std::sort(names.begin(), names.end(), NaturalLess);
    for (const QString& name : qAsConst(names))
        if (!name.isEmpty())
            AddChildItem(item, cell, name);
}

void NetConnectionsDialog::on_DesignHierarchy_treeWidget_itemExpanded(QTreeWidgetItem* item)
{
    if (!Linked())
        return;
    SetUiEnabled(false);
    QList<QTreeWidgetItem*> unloaded;
    for (int i = 0; i < item->childCount(); ++i) {
        Cell* cell = item->child(i)->data(0, Qt::UserRole).value<Cell*>();
        if (cell && !cell->childrenLoaded) {
            cell->childrenLoaded = true;
            unloaded.append(item->child(i));
        }
    }
    if (!unloaded.isEmpty())
        AddChildCellsOfItems(unloaded);
    SetUiEnabled(true);
}

void NetConnectionsDialog::AddChildCellsOfItems(const QList<QTreeWidgetItem*>& items)
{
    Q_EMIT Status(QStringLiteral("Finding hierarchy..."));
    QList<Cell*> cells;
    for (QTreeWidgetItem* item : items)
        cells.append(item->data(0, Qt::UserRole).value<Cell*>());
    QStringList names;
    // A failed query adds no child.
    if (netlistExplorer->ModuleHierarchy(cells, &names) != 0)
        return;
    const QString separator = netlistExplorer->HierarchySeparator();
    for (const QString& name : qAsConst(names)) {
        if (name.isEmpty())
            continue;
        // Each name belongs to the given cell whose full name and separator
        // begin it; the longest such cell wins when one cell's name is the
        // start of another's.
        int owner = -1;
        int ownerLength = -1;
        for (int i = 0; i < cells.size(); ++i) {
            const QString prefix = cells.at(i)->FullName() + separator;
            if (name.startsWith(prefix) && prefix.size() > ownerLength) {
                owner = i;
                ownerLength = prefix.size();
            }
        }
        if (owner >= 0)
            AddChildItem(items.at(owner), cells.at(owner), name);
    }
}

Cell* NetConnectionsDialog::CurrentCell() const
{
    QTreeWidgetItem* item = hierarchyTree->currentItem();
    return item ? item->data(0, Qt::UserRole).value<Cell*>() : nullptr;
}

void NetConnectionsDialog::RunFoundSignalsTask(bool fetchRequested, bool showHint)
{
    // Refreshes never overlap: one asked for meanwhile waits for the
    // running one.
    while (taskRunning) {
        QApplication::processEvents();
        QThread::msleep(1);
    }
    TaskInput input;
    input.cell = CurrentCell();
    input.markDebugOnly = signalType == 1;
    input.flipFlopsOnly = flipFlopsOnly;
    input.searchSubmodules = searchSubmodules;
    input.fetch = fetchRequested;
    input.hint = showHint;
    input.mode = mode;
    input.filterType = filterType;
    input.caseSensitive = caseSensitive;
    input.filterText = filterEdit->text();
    input.searchFilter = searchFilter;
    // With submodules the task drops the cell's previous nets, which the
    // found items still point at: they go first.
    if (input.cell && input.searchSubmodules)
        DeleteFoundSignalsTree();

    taskRunning = true;
    QThreadPool::globalInstance()->start([this, input] {
        TaskBody(input);
        taskRunning = false;
    });
    while (taskRunning) {
        QApplication::processEvents();
        QThread::msleep(1);
    }
    Q_EMIT Status(QString());
}

void NetConnectionsDialog::TaskBody(const TaskInput& input)
{
    if (!input.cell)
        return;
    input.cell->SetFilter(input.markDebugOnly, input.flipFlopsOnly, input.searchSubmodules, input.searchSubmodules);
    const bool nameFilter = input.searchFilter.nameFilterEnabled;
    if ((nameFilter && input.fetch) || (!nameFilter && !input.cell->HasNets()))
        FetchNets(input);
    if (input.hint)
        ShowSearchHint();
    else
        UpdateFoundSignals(input);
}

void NetConnectionsDialog::FetchNets(const TaskInput& input)
{
    if (!netlistExplorer)
        return;
    QList<Net*>* found = nullptr;
    const int code =
        input.mode == ClockMode
            ? netlistExplorer->FindClocks(input.cell, input.markDebugOnly, input.flipFlopsOnly, &input.searchFilter,
                                          &found)
            : netlistExplorer->FindNets(input.cell, input.markDebugOnly, input.flipFlopsOnly, &input.searchFilter,
                                        &found);
    if (code != 0 || !found)
        return;
    const QString separator = netlistExplorer->HierarchySeparator();
    const QString cellName = input.cell->FullName();
    const QString prefix = cellName.isEmpty() ? QString() : cellName + separator;
    for (const Net* record : qAsConst(*found)) {
        if (record->name.isEmpty())
            continue;
        Net* net = new Net(input.cell);
        net->name = !prefix.isEmpty() && record->name.startsWith(prefix) ? record->name.mid(prefix.size())
                                                                         : record->name;
        NetEntry::SetSeparator(separator);
        input.cell->AddNet(net);
    }
}

void NetConnectionsDialog::UpdateFoundSignals(const TaskInput& input)
{
    Q_EMIT Status(QStringLiteral("Updating list..."));
    Q_EMIT RequestDeleteFoundSignalsTree();
    QList<Net*> nets;
    if (const QList<Net*>* cached = input.cell->Nets())
        nets = *cached;
    QStringList names;
    for (const Net* net : qAsConst(nets))
        names.append(net->name);
    const QStringList kept = FilterNetNames(names, input.filterText, input.filterType, input.caseSensitive);
    int next = 0;
    int added = 0;
    for (Net* net : qAsConst(nets)) {
        // The filter keeps the list's order: walk both together.
        if (next >= kept.size() || kept.at(next) != net->name)
            continue;
        ++next;
        ++added;
        QTreeWidgetItem* item = new QTreeWidgetItem(QStringList{net->name});
        item->setData(0, Qt::UserRole, QVariant::fromValue(net));
        Q_EMIT RequestAddFoundSignalsTopLevelItem(item);
        if (BusWidthFromName(net->name) > 1)
            Q_EMIT RequestAddBusNets(item, net->name);
    }
    addEnabled = added > 0;
}

void NetConnectionsDialog::ShowSearchHint()
{
    addEnabled = false;
    Q_EMIT RequestDeleteFoundSignalsTree();
    for (const QString& text : {QString(), QStringLiteral("Press 'Enter' key in the 'Signal filter' field"),
                                QStringLiteral("or click on the 'Search' button to update.")})
        Q_EMIT RequestAddFoundSignalsTopLevelItem(new QTreeWidgetItem(QStringList{text}));
}

void NetConnectionsDialog::SetStatus(const QString& text)
{
    statusLabel->setText(text);
    QApplication::processEvents();
}

void NetConnectionsDialog::AddFoundSignalsTopLevelItem(QTreeWidgetItem* item)
{
    foundTree->addTopLevelItem(item);
}

void NetConnectionsDialog::AddBusNets(QTreeWidgetItem* item, const QString& name)
{
    QStringList indices;
    QString base;
    if (!ExpandBusName(name, indices, base))
        return;
    for (const QString& index : qAsConst(indices))
        new QTreeWidgetItem(item, QStringList{QStringLiteral("%1%2%3%4").arg(base, QStringLiteral("["), index,
                                                                              QStringLiteral("]"))});
}

void NetConnectionsDialog::DeleteFoundSignalsTree()
{
    const QSignalBlocker blocker(foundTree);
    foundTree->clear();
}

void NetConnectionsDialog::SetUiEnabled(bool enabled)
{
    hierarchyTree->setUpdatesEnabled(enabled);
    foundTree->setUpdatesEnabled(enabled);
    if (enabled)
        progress->stopAnimation();
    else
        progress->startAnimation();
    statusLabel->setVisible(!enabled);
    for (QWidget* widget : std::initializer_list<QWidget*>{filterEdit, hierarchyTree, foundTree, clockEdit, dataList,
                                                           cancelButton, doneButton})
        widget->setEnabled(enabled);
    hierarchyFilterButton->setEnabled(searchSubmodules);
    addSelectionButton->setEnabled(addEnabled);
    addAllButton->setEnabled(addEnabled);
    removeAllButton->setEnabled(removeEnabled);
    removeSelectionButton->setEnabled(removeEnabled);
    if (mode == DataMode) {
        qint64 sum = 0;
        for (int i = 0; i < dataList->count(); ++i)
            sum += BusWidthFromName(dataList->item(i)->text());
        if (captureUnit && sum > captureUnit->MaxDataProbes())
            doneButton->setEnabled(false);
    }
    if (enabled)
        repaint();
}

void NetConnectionsDialog::on_hierarchySearch_checkBox_clicked(bool checked)
{
    hierarchySearchCombo->setEnabled(checked);
    hierarchySearchFilterEdit->setEnabled(checked);
    hierarchySearchPatternEdit->setEnabled(checked);
    hierarchySearchButton->setEnabled(checked);
    searchFilter.nameFilterEnabled = checked;
    RunFoundSignalsTask(false, searchSubmodules);
    statusLabel->clear();
}

void NetConnectionsDialog::on_hierarchySearch_pushButton_clicked()
{
    if (busy || !Linked())
        return;
    searchFilter.hierarchical = true;
    searchFilter.matchType = hierarchySearchCombo->currentIndex();
    searchFilter.namePattern = hierarchySearchFilterEdit->text();
    searchFilter.pattern = hierarchySearchPatternEdit->text();
    SetUiEnabled(false);
    RunFoundSignalsTask(true, false);
    SetUiEnabled(true);
}

void NetConnectionsDialog::on_filterSettings_pushButton_clicked()
{
    ShowFilterMenu();
}

void NetConnectionsDialog::ShowFilterMenu()
{
    filterMenu->exec(QCursor::pos());
}

void NetConnectionsDialog::on_filterSignals_lineEdit_textChanged(const QString& text)
{
    Q_UNUSED(text);
    if (!Linked())
        return;
    progress->startAnimation();
    RunFoundSignalsTask(false, searchSubmodules);
    progress->stopAnimation();
    addSelectionButton->setEnabled(addEnabled);
    addAllButton->setEnabled(addEnabled);
    filterEdit->setFocus();
}

void NetConnectionsDialog::on_hierarchyFilter_pushButton_clicked()
{
    if (busy || !Linked())
        return;
    hintPending = false;
    searchFilter.nameFilterEnabled = true;
    searchFilter.hierarchical = true;
    searchFilter.matchType = NetSearchFilter::Wildcards;
    searchFilter.namePattern = QStringLiteral("*");
    searchFilter.pattern.clear();
    SetUiEnabled(false);
    RunFoundSignalsTask(true, false);
    SetUiEnabled(true);
    searchFilter.nameFilterEnabled = false;
    searchFilter.hierarchical = false;
    searchFilter.namePattern.clear();
}

void NetConnectionsDialog::on_DesignHierarchy_treeWidget_itemSelectionChanged()
{
    if (busy || !Linked())
        return;
    SetUiEnabled(false);
    RunFoundSignalsTask(false, searchSubmodules);
    SetUiEnabled(true);
}

void NetConnectionsDialog::FilterMenuEvent(bool checked)
{
    Q_UNUSED(checked);
    QAction* entry = qobject_cast<QAction*>(sender());
    if (!entry || !Linked())
        return;
    SetUiEnabled(false);
    const QList<QAction*> entries = filterMenu->actions();
    const QString text = entry->text();
    if (text == QLatin1String("All signals") || text == QLatin1String("MARK_DEBUG signals")) {
        signalType = text == QLatin1String("All signals") ? 0 : 1;
        hintPending = searchSubmodules;
    } else if (text == QLatin1String("Plain text")) {
        filterType = PlainText;
    } else if (text == QLatin1String("Plain text with wildcards")) {
        filterType = PlainTextWildcards;
    } else if (text == QLatin1String("Regular expression")) {
        filterType = RegularExpression;
    } else if (text == QLatin1String("Case sensitive")) {
        caseSensitive = entries.at(CaseSensitiveEntry)->isChecked();
        hintPending = searchSubmodules;
    } else if (text == QLatin1String("Search submodules")) {
        const bool on = entries.at(SubmodulesEntry)->isChecked();
        hintPending = on && !searchSubmodules;
        searchSubmodules = on;
    } else if (text == QLatin1String("Flip-Flops only")) {
        flipFlopsOnly = entries.at(FlipFlopsEntry)->isChecked();
        hintPending = searchSubmodules;
    }
    ApplyFilterSettings();
    RunFoundSignalsTask(false, hintPending);
    SetUiEnabled(true);
}

QString NetConnectionsDialog::ItemFullName(const QTreeWidgetItem* item) const
{
    if (const Net* net = item->data(0, Qt::UserRole).value<Net*>())
        return net->FullName();
    const QTreeWidgetItem* bus = item->parent();
    const Net* busNet = bus ? bus->data(0, Qt::UserRole).value<Net*>() : nullptr;
    if (!busNet)
        return QString();
    QString full = busNet->FullName();
    const QString bit = item->text(0);
    const int busOpen = full.lastIndexOf(QLatin1Char('['));
    const int bitOpen = bit.lastIndexOf(QLatin1Char('['));
    if (busOpen < 0 || bitOpen < 0)
        return QString();
    return full.left(busOpen) + bit.mid(bitOpen);
}

void NetConnectionsDialog::AddNets(const QList<QTreeWidgetItem*>& items)
{
    for (const QTreeWidgetItem* item : items) {
        const QString name = ItemFullName(item);
        if (name.isEmpty())
            continue;
        if (mode == ClockMode) {
            clockEdit->setText(name);
            removeEnabled = !name.isEmpty();
            SetUiEnabled(true);
        } else {
            if (dataList->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
                dataList->addItem(name);
            UpdateNrOfProbes();
        }
    }
}

void NetConnectionsDialog::on_AddSelection_pushButton_clicked()
{
    AddNets(foundTree->selectedItems());
}

void NetConnectionsDialog::on_AddAll_pushButton_clicked()
{
    QList<QTreeWidgetItem*> items;
    for (int i = 0; i < foundTree->topLevelItemCount(); ++i)
        items.append(foundTree->topLevelItem(i));
    AddNets(items);
}

void NetConnectionsDialog::on_FoundSignals_treeWidget_doubleClicked(const QModelIndex& index)
{
    Q_UNUSED(index);
    AddNets(foundTree->selectedItems());
}

void NetConnectionsDialog::UpdateNrOfProbes()
{
    qint64 sum = 0;
    for (int i = 0; i < dataList->count(); ++i)
        sum += BusWidthFromName(dataList->item(i)->text());
    const int limit = captureUnit ? captureUnit->MaxDataProbes() : 0;
    if (sum > limit)
        nrOfProbesLabel->setText(QStringLiteral("<font color='%1'>Number of probes : %2. Maximum allowed is %3!</font>")
                                     .arg(QStringLiteral("#FF5555"))
                                     .arg(sum)
                                     .arg(limit));
    else
        nrOfProbesLabel->setText(QStringLiteral("Number of probes : %1").arg(sum));
    removeEnabled = dataList->count() > 0;
    SetUiEnabled(true);
}

void NetConnectionsDialog::on_RemoveSelection_pushButton_clicked()
{
    if (mode == ClockMode) {
        clockEdit->clear();
        removeEnabled = false;
        SetUiEnabled(true);
    } else {
        qDeleteAll(dataList->selectedItems());
    }
    UpdateNrOfProbes();
}

void NetConnectionsDialog::on_RemoveAll_pushButton_clicked()
{
    if (mode == ClockMode) {
        clockEdit->clear();
        removeEnabled = false;
        SetUiEnabled(true);
        return;
    }
    dataList->clear();
    UpdateNrOfProbes();
}

void NetConnectionsDialog::on_Cancel_pushButton_clicked()
{
    result = 1;
    reject();
}

void NetConnectionsDialog::on_Done_pushButton_clicked()
{
    result = 0;
    accept();
}

void NetConnectionsDialog::DataSignalChanged(QListWidgetItem* current, QListWidgetItem* previous)
{
    if (current)
        DataOrClockChanged(current->text());
    if (previous)
        previous->setSelected(false);
}

void NetConnectionsDialog::SelectClockInHierarchy()
{
    if (!clockEdit->text().isEmpty())
        DataOrClockChanged(clockEdit->text());
}

int NetConnectionsDialog::DataOrClockChanged(const QString& signalName)
{
    const int slash = signalName.lastIndexOf(QLatin1Char('/'));
    const QString path = slash >= 0 ? signalName.left(slash) : QString();
    const QString name = slash >= 0 ? signalName.mid(slash + 1) : signalName;
    SelectInHierarchy(path);
    SelectInFoundSignals(name);
    return 0;
}

int NetConnectionsDialog::SelectInHierarchy(const QString& path)
{
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (hierarchyTree->topLevelItemCount() > 0)
        SelectChildren(parts, hierarchyTree->topLevelItem(0));
    return 0;
}

int NetConnectionsDialog::SelectChildren(QStringList& children, QTreeWidgetItem* item)
{
    while (item) {
        if (children.isEmpty()) {
            hierarchyTree->setCurrentItem(item);
            return 0;
        }
        const QString part = children.takeFirst();
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < item->childCount(); ++i)
            if (item->child(i)->text(0) == part) {
                next = item->child(i);
                break;
            }
        if (!next)
            return 0;
        next->setExpanded(true);
        item = next;
    }
    return 0;
}

void NetConnectionsDialog::SelectInFoundSignals(const QString& signalName)
{
    for (int i = 0; i < foundTree->topLevelItemCount(); ++i)
        if (foundTree->topLevelItem(i)->text(0) == signalName)
            foundTree->setCurrentItem(foundTree->topLevelItem(i));
}
