#include "IPTree.h"

#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBDataGroup.h"

#include "common/AppPersistentSettings.h"
#include "common/ZarLabels.h"
#include "common/ZarMsgBox.h"
#include "common/ZarLineEdits.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

const char* const IPTreeItem::CaptureUnitType = "Capture Unit";
const char* const IPTreeItem::DataGroupType = "Data Group";
const char* const IPTree::ConfirmCaptureUnitKey = "CoreInsertion/CaptureUnit/ConfirmRemove";
const char* const IPTree::ConfirmDataGroupKey = "CoreInsertion/DataGroup/ConfirmRemove";

namespace {

const QColor HoverBackground(240, 240, 240, 255);

void WarnTree(QWidget* parent, const QString& title, const QString& text)
{
    ZarMsgBox::warning(parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

}  // namespace

// --- Row widget ---

IPTreeItem::IPTreeItem(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("IPTreeItem"));
    resize(80, 20);
    setWindowTitle(QStringLiteral("Form"));
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(3);
    layout->setContentsMargins(3, 0, 0, 0);
    label = new QLabel(QStringLiteral("Label"), this);
    label->setObjectName(QStringLiteral("label"));
    removeLabel = new ClickableLabel(this);
    removeLabel->setObjectName(QStringLiteral("remove_label"));
    removeLabel->setFixedSize(14, 14);
    removeLabel->setPixmap(style()->standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(14, 14));
    removeLabel->setScaledContents(true);
    removeLabel->setAlignment(Qt::AlignCenter);
    removeLabel->setMargin(-5);
    removeLabel->hide();
    layout->addWidget(label);
    layout->addSpacerItem(new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(removeLabel);
    m_palette = palette();
    setMouseTracking(true);
    label->setMouseTracking(true);
    removeLabel->setMouseTracking(true);
    connect(removeLabel, &ClickableLabel::Clicked, this, &IPTreeItem::Remove);
}

void IPTreeItem::SetType(const QString& type)
{
    m_type = type;
    UpdateToolTips();
}

void IPTreeItem::UpdateToolTips()
{
    if (m_addRow) {
        label->setToolTip(QStringLiteral("Double click to add %1").arg(m_type));
        removeLabel->setToolTip(QStringLiteral("Double click to add %1").arg(m_type));
        return;
    }
    removeLabel->setToolTip(QStringLiteral("Remove %1").arg(m_type));
    if (m_type == QLatin1String(CaptureUnitType))
        label->setToolTip(QStringLiteral("A capture unit implements the logic for capturing data from the target "
                                         "FPGA. It is connected to up to 16 multiplexed data groups."));
    else if (m_type == QLatin1String(DataGroupType))
        label->setToolTip(QStringLiteral("Define a data group with a logical name. Then click on 'Edit Probes' to "
                                         "select the target FPGA nodes included in this data group."));
}

void IPTreeItem::SetAddRow(bool addRow)
{
    m_addRow = addRow;
    if (addRow) {
        UpdateToolTips();
        removeLabel->hide();
        setStyleSheet(QStringLiteral("QLabel { color : rgba(255, 83, 31, 192); }"));
    } else {
        removeLabel->setToolTip(QString());
        removeLabel->show();
    }
}

void IPTreeItem::CopyFrom(const IPTreeItem& other)
{
    SetType(other.m_type);
    label->setText(other.label->text());
    if (other.m_addRow)
        SetAddRow(true);
    else
        m_addRow = false;
}

QString IPTreeItem::Name() const
{
    return label->text();
}

void IPTreeItem::SetName(const QString& name)
{
    label->setText(name);
}

void IPTreeItem::SetLabelVisible(bool visible)
{
    labelShown = visible;
    label->setVisible(visible);
}

bool IPTreeItem::IsLabelVisible() const
{
    return labelShown;
}

void IPTreeItem::enterEvent(QEvent* event)
{
    if (labelShown) {
        bool canRemove = false;
        Q_EMIT CanRemove(this, canRemove);
        removeLabel->setVisible(canRemove);
        bool selected = false;
        Q_EMIT IsSelected(selected);
        if (!selected) {
            QPalette hover = palette();
            hover.setColor(QPalette::All, backgroundRole(), HoverBackground);
            setPalette(hover);
            setAutoFillBackground(true);
        }
    }
    QWidget::enterEvent(event);
}

void IPTreeItem::leaveEvent(QEvent* event)
{
    removeLabel->hide();
    setAutoFillBackground(false);
    setPalette(m_palette);
    QWidget::leaveEvent(event);
}

void IPTreeItem::mousePressEvent(QMouseEvent* event)
{
    if (labelShown) {
        removeLabel->setVisible(!m_addRow);
        setAutoFillBackground(false);
        setPalette(m_palette);
    }
    QWidget::mousePressEvent(event);
}

// --- Confirmation ---

ConfirmRemoveDialog::ConfirmRemoveDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConfirmRemoveDialog"));
    resize(277, 99);
    setWindowTitle(QStringLiteral("Confirm Remove"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QVBoxLayout* layout = new QVBoxLayout(this);
    QHBoxLayout* question = new QHBoxLayout;
    QLabel* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon_label"));
    icon->setPixmap(QIcon::fromTheme(QStringLiteral("dialog-question"),
                                     style()->standardIcon(QStyle::SP_MessageBoxQuestion))
                        .pixmap(32, 32));
    textLabel = new QLabel(QStringLiteral("Confirm removing "), this);
    textLabel->setObjectName(QStringLiteral("text_label"));
    question->addWidget(icon);
    question->addWidget(textLabel, 1);
    layout->addLayout(question);
    QHBoxLayout* buttons = new QHBoxLayout;
    autoConfirm = new QCheckBox(QStringLiteral("Don't ask again"), this);
    autoConfirm->setObjectName(QStringLiteral("autoConfirm_checkBox"));
    QPushButton* yes = new QPushButton(QStringLiteral("Yes"), this);
    yes->setObjectName(QStringLiteral("yes_pushButton"));
    QPushButton* no = new QPushButton(QStringLiteral("No"), this);
    no->setObjectName(QStringLiteral("no_pushButton"));
    buttons->addWidget(autoConfirm);
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    layout->addLayout(buttons);
    QMetaObject::connectSlotsByName(this);
}

QString ConfirmRemoveDialog::Text() const
{
    return textLabel->text();
}

void ConfirmRemoveDialog::SetText(const QString& text)
{
    textLabel->setText(text);
}

bool ConfirmRemoveDialog::AutoConfirm() const
{
    return autoConfirm->isChecked();
}

int ConfirmRemoveDialog::exec()
{
    answer = 1;
    QDialog::exec();
    return answer;
}

void ConfirmRemoveDialog::on_yes_pushButton_clicked()
{
    answer = 0;
    close();
}

void ConfirmRemoveDialog::on_no_pushButton_clicked()
{
    answer = 1;
    close();
}

// --- Tree ---

IPTree::IPTree(QWidget* parent) : QTreeWidget(parent), m_menu(new QMenu(this))
{
    setHeaderHidden(true);
    setIndentation(16);
    setStyleSheet(QStringLiteral("QTreeWidget::item:hover {   background-color: transparent;}"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    setColumnCount(1);
    m_menu->addAction(QStringLiteral("Delete"));
    connect(m_menu, &QMenu::triggered, this, &IPTree::ActionTriggered);
    connect(this, &QWidget::customContextMenuRequested, this, &IPTree::CustomContextMenuRequested);

    QTreeWidgetItem* addRow = new QTreeWidgetItem(this);
    IPTreeItem* widget = NewItemWidget(addRow);
    widget->SetType(QLatin1String(IPTreeItem::CaptureUnitType));
    widget->SetName(QStringLiteral("Double click to add %1").arg(QLatin1String(IPTreeItem::CaptureUnitType)));
    widget->SetAddRow(true);
}

IPTree::~IPTree()
{
    if (selectionModel())
        selectionModel()->blockSignals(true);
    delete m_editor;
    m_editor = nullptr;
    clear();
}

void IPTree::Init(CfgDBCoreInsertion* coreInsertion, int flow)
{
    m_coreInsertion = coreInsertion;
    m_captureUnits = coreInsertion ? coreInsertion->CaptureUnits() : nullptr;
    m_flow = flow;
}

bool IPTree::StandardIp() const
{
    return !m_coreInsertion || m_coreInsertion->IpType() == 0;
}

int IPTree::DataGroupRowCount(const QTreeWidgetItem* unitRow) const
{
    // Units of the extended-width IP have no add row below their group.
    const int children = unitRow->childCount();
    return children > 0 && IsAddRow(unitRow->child(children - 1)) ? children - 1 : children;
}

bool IPTree::IsAddRow(const QTreeWidgetItem* item) const
{
    // Add rows hold no record; their widget may be an editor just now.
    return item && !item->data(0, Qt::UserRole).isValid();
}

IPTreeItem* IPTree::RowWidget(QTreeWidgetItem* item) const
{
    return item ? qobject_cast<IPTreeItem*>(itemWidget(item, 0)) : nullptr;
}

IPTreeItem* IPTree::NewItemWidget(QTreeWidgetItem* item, const IPTreeItem* copy)
{
    IPTreeItem* widget = new IPTreeItem;
    if (copy)
        widget->CopyFrom(*copy);
    if (auto* unit = qobject_cast<CfgDBCaptureUnit*>(item->data(0, Qt::UserRole).value<QObject*>())) {
        widget->SetType(QLatin1String(IPTreeItem::CaptureUnitType));
        widget->SetName(unit->DisplayName());
    } else if (auto* group = item->data(0, Qt::UserRole).value<CfgDBDataGroup*>()) {
        widget->SetType(QLatin1String(IPTreeItem::DataGroupType));
        widget->SetName(group->DisplayName());
    }
    connect(widget, &IPTreeItem::Remove, this, &IPTree::RemoveItem);
    connect(widget, &IPTreeItem::IsSelected, this, &IPTree::IsItemSelected);
    connect(widget, &IPTreeItem::CanRemove, this, &IPTree::CanRemove);
    setItemWidget(item, 0, widget);
    return widget;
}

void IPTree::AppendAddDataGroupRow(int captureUnitNr)
{
    QTreeWidgetItem* unitRow = topLevelItem(captureUnitNr - 1);
    if (!unitRow || IsAddRow(unitRow))
        return;
    QTreeWidgetItem* addRow = new QTreeWidgetItem(unitRow);
    IPTreeItem* widget = NewItemWidget(addRow);
    widget->SetType(QLatin1String(IPTreeItem::DataGroupType));
    widget->SetName(QStringLiteral("Double click to add %1").arg(QLatin1String(IPTreeItem::DataGroupType)));
    widget->SetAddRow(true);
    widget->SetLabelVisible(StandardIp());
}

void IPTree::AppendDataGroupRow(QTreeWidgetItem* unitRow, CfgDBDataGroup* group)
{
    QTreeWidgetItem* row = new QTreeWidgetItem;
    row->setData(0, Qt::UserRole, QVariant::fromValue(group));
    const int childCount = unitRow->childCount();
    const bool hasAddRow = childCount > 0 && IsAddRow(unitRow->child(childCount - 1));
    unitRow->insertChild(hasAddRow ? childCount - 1 : childCount, row);
    NewItemWidget(row);
}

void IPTree::AppendCaptureUnitRow()
{
    if (!m_captureUnits)
        return;
    const int position = CaptureUnitRowCount();
    CfgDBCaptureUnit* unit = m_captureUnits->CaptureUnitAt(position);
    if (!unit)
        return;
    QTreeWidgetItem* row = new QTreeWidgetItem;
    row->setData(0, Qt::UserRole, QVariant::fromValue<QObject*>(unit));
    insertTopLevelItem(position, row);
    NewItemWidget(row);
    row->setExpanded(true);
    if (StandardIp())
        AppendAddDataGroupRow(position + 1);
    for (int i = 0; i < unit->NrOfDataGroups(); ++i)
        AppendDataGroupRow(row, unit->DataGroupAt(i));
    if (position == 1)
        setCurrentItem(row);
    Q_EMIT NrOfCaptureUnitsChanged(m_captureUnits->Count());
}

void IPTree::DeleteRow(QTreeWidgetItem* item)
{
    const QSignalBlocker blocker(selectionModel());
    delete item;
}

void IPTree::RemoveLastCaptureUnitRow()
{
    if (CaptureUnitRowCount() < 1)
        return;
    DeleteRow(topLevelItem(CaptureUnitRowCount() - 1));
    Q_EMIT NrOfCaptureUnitsChanged(m_captureUnits ? m_captureUnits->Count() : 0);
}

void IPTree::Rebuild()
{
    while (CaptureUnitRowCount() > 0)
        RemoveLastCaptureUnitRow();
    if (m_captureUnits)
        for (int i = 0; i < m_captureUnits->Count(); ++i)
            AppendCaptureUnitRow();
    RefreshNames();
}

void IPTree::Clear()
{
    while (CaptureUnitRowCount() > 0)
        DeleteRow(topLevelItem(CaptureUnitRowCount() - 1));
    if (IPTreeItem* widget = RowWidget(AddCaptureUnitRow()))
        widget->SetLabelVisible(true);
}

void IPTree::RefreshNames()
{
    for (int i = 0; i < CaptureUnitRowCount(); ++i) {
        QTreeWidgetItem* unitRow = topLevelItem(i);
        if (auto* unit = qobject_cast<CfgDBCaptureUnit*>(unitRow->data(0, Qt::UserRole).value<QObject*>()))
            if (IPTreeItem* widget = RowWidget(unitRow))
                widget->SetName(unit->DisplayName());
        for (int j = 0; j < DataGroupRowCount(unitRow); ++j) {
            QTreeWidgetItem* groupRow = unitRow->child(j);
            if (auto* group = groupRow->data(0, Qt::UserRole).value<CfgDBDataGroup*>())
                if (IPTreeItem* widget = RowWidget(groupRow))
                    widget->SetName(group->DisplayName());
        }
    }
}

void IPTree::IpTypeChanged(int ipType)
{
    if (ipType == 0) {
        for (int nr = 1; nr <= CaptureUnitRowCount(); ++nr) {
            QTreeWidgetItem* unitRow = topLevelItem(nr - 1);
            const int count = unitRow->childCount();
            if (count == 0 || !IsAddRow(unitRow->child(count - 1)))
                AppendAddDataGroupRow(nr);
        }
        Q_EMIT CfgUpdated();
    } else if (ipType == 1) {
        TrimToOneDataGroup();
    }
}

void IPTree::TrimToOneDataGroup()
{
    for (int i = 0; i < CaptureUnitRowCount(); ++i) {
        QTreeWidgetItem* unitRow = topLevelItem(i);
        auto* unit = qobject_cast<CfgDBCaptureUnit*>(unitRow->data(0, Qt::UserRole).value<QObject*>());
        if (!unit)
            continue;
        while (unit->NrOfDataGroups() >= 2) {
            CfgDBDataGroup* last = unit->DataGroupAt(unit->NrOfDataGroups() - 1);
            for (int j = 0; j < unitRow->childCount(); ++j)
                if (unitRow->child(j)->data(0, Qt::UserRole).value<CfgDBDataGroup*>() == last) {
                    DeleteRow(unitRow->child(j));
                    break;
                }
            unit->RemoveDataGroup(last);
        }
        const int count = unitRow->childCount();
        if (count > 0 && IsAddRow(unitRow->child(count - 1)))
            DeleteRow(unitRow->child(count - 1));
    }
    Q_EMIT CfgUpdated();
}

void IPTree::SetNrOfDataGroups(int nr)
{
    const int unitNr = SelectedCaptureUnitNr(true);
    QTreeWidgetItem* unitRow = unitNr > 0 ? topLevelItem(unitNr - 1) : nullptr;
    auto* unit = unitRow ? qobject_cast<CfgDBCaptureUnit*>(unitRow->data(0, Qt::UserRole).value<QObject*>()) : nullptr;
    if (!unit)
        return;
    const int count = unit->NrOfDataGroups();
    for (int i = count + 1; i <= std::min(nr, MaxDataGroups); ++i) {
        CfgDBDataGroup* group = unit->AddDataGroup();
        group->SetName(QStringLiteral("%1 %2").arg(QLatin1String(IPTreeItem::DataGroupType)).arg(i));
        AppendDataGroupRow(unitRow, group);
    }
    for (int i = nr; i < count && unit->NrOfDataGroups() > 1; ++i) {
        const int children = unitRow->childCount();
        const bool hasAddRow = children > 0 && IsAddRow(unitRow->child(children - 1));
        QTreeWidgetItem* row = unitRow->child(children - (hasAddRow ? 2 : 1));
        if (!row)
            break;
        CfgDBDataGroup* group = row->data(0, Qt::UserRole).value<CfgDBDataGroup*>();
        DeleteRow(row);
        unit->RemoveDataGroup(group);
    }
    Q_EMIT CfgUpdated();
}

// --- Editing ---

void IPTree::StartEditing()
{
    QTreeWidgetItem* item = currentItem();
    IPTreeItem* widget = RowWidget(item);
    if (!item || !widget || m_editor)
        return;
    m_editedItem = item;
    m_editBackup.CopyFrom(*widget);
    m_editor = new QLineEdit(this);
    ZarRefuseUnwritableText(m_editor);
    if (widget->IsAddRow()) {
        int number = 1;
        if (!item->parent()) {
            number = CaptureUnitRowCount() + 1;
        } else if (auto* unit =
                       qobject_cast<CfgDBCaptureUnit*>(item->parent()->data(0, Qt::UserRole).value<QObject*>())) {
            number = unit->NrOfDataGroups() + 1;
        }
        m_editor->setText(QStringLiteral("%1 %2").arg(widget->Type()).arg(number));
    } else {
        m_editor->setText(widget->Name());
    }
    connect(m_editor, &QLineEdit::editingFinished, this, &IPTree::LineEditingFinished);
    setItemWidget(item, 0, m_editor);
    m_editor->setFocus();
}

void IPTree::FinishEdit(const QString& text)
{
    if (!m_editor)
        return;
    m_editor->setText(text);
    LineEditingFinished();
}

void IPTree::LineEditingFinished()
{
    if (!m_editor || !m_editedItem)
        return;
    QLineEdit* editor = m_editor;
    editor->disconnect(this);
    const QString text = editor->text();
    QTreeWidgetItem* item = m_editedItem;
    if (m_editBackup.IsAddRow()) {
        lastAddResult = AddFromRow(item, text);
    } else {
        lastAddResult = 0;
        if (auto* unit = qobject_cast<CfgDBCaptureUnit*>(item->data(0, Qt::UserRole).value<QObject*>()))
            unit->SetName(text);
        else if (auto* group = item->data(0, Qt::UserRole).value<CfgDBDataGroup*>())
            group->SetName(text);
        // The new widget shows the record's display name: an empty text
        // gives the default name.
        NewItemWidget(item, &m_editBackup);
    }
    m_editor = nullptr;  // replaced above: the view deletes it later
    m_editedItem = nullptr;
    doItemsLayout();
}

void IPTree::LineEditingCancelled()
{
    if (!m_editedItem || !m_editor)
        return;
    m_editor->disconnect(this);
    NewItemWidget(m_editedItem, &m_editBackup);
    m_editor = nullptr;
    m_editedItem = nullptr;
    doItemsLayout();
}

void IPTree::AddItem(const QString& name)
{
    lastAddResult = AddFromRow(m_editedItem, name);
}

int IPTree::AddFromRow(QTreeWidgetItem* row, const QString& name)
{
    int result = 0;
    const bool groupRow = row && row->parent();
    if (groupRow) {
        QTreeWidgetItem* unitRow = row->parent();
        auto* unit = qobject_cast<CfgDBCaptureUnit*>(unitRow->data(0, Qt::UserRole).value<QObject*>());
        if (unit && unit->NrOfDataGroups() >= MaxDataGroups) {
            WarnTree(this, QStringLiteral("Maximum Number of Data Groups Reached"),
                     QStringLiteral("The maximum number of data groups has been reached.\n") +
                         QStringLiteral("Consider removing one data group."));
            result = -1;
        } else if (unit) {
            CfgDBDataGroup* group = unit->AddDataGroup();
            group->SetName(name);
            AppendDataGroupRow(unitRow, group);
            if (m_flow == 1)
                Q_EMIT NewNrOfDataGroups(unit->NrOfDataGroups());
        }
    } else if (m_captureUnits) {
        if (m_captureUnits->Count() >= MaxCaptureUnits) {
            WarnTree(this, QStringLiteral("Maximum Number of Capture Units Reached"),
                     QStringLiteral("The maximum number of capture units has been reached.\n") +
                         QStringLiteral("Consider removing one capure unit."));
            result = -1;
        } else {
            CfgDBCaptureUnit* unit = m_captureUnits->AddCaptureUnit(true);
            unit->SetName(name);
            AppendCaptureUnitRow();
        }
    }
    if (row) {
        const QString type = QLatin1String(groupRow ? IPTreeItem::DataGroupType : IPTreeItem::CaptureUnitType);
        IPTreeItem* widget = NewItemWidget(row);
        widget->SetType(type);
        widget->SetName(QStringLiteral("Double click to add %1").arg(type));
        widget->SetAddRow(true);
        widget->SetLabelVisible(!groupRow || StandardIp());
        if (!groupRow && CaptureUnitRowCount() > 0)
            setCurrentItem(topLevelItem(CaptureUnitRowCount() - 1));
    }
    Q_EMIT CfgUpdated();
    return result;
}

// --- Removal ---

bool IPTree::ConfirmRemove(const QString& settingsKey, const QString& what)
{
    {
        AppPersistentSettings settings;
        if (settings.contains(settingsKey) && !settings.value(settingsKey).toBool())
            return true;
    }
    ConfirmRemoveDialog dialog(this);
    dialog.SetText(dialog.Text() + what);
    const bool remove = dialog.exec() == 0;
    if (dialog.AutoConfirm()) {
        AppPersistentSettings settings;
        settings.setValue(settingsKey, false);
    }
    return remove;
}

bool IPTree::ConfirmRemoveCaptureUnit()
{
    return ConfirmRemove(QLatin1String(ConfirmCaptureUnitKey), QStringLiteral("capture unit."));
}

bool IPTree::ConfirmRemoveDataGroup()
{
    return ConfirmRemove(QLatin1String(ConfirmDataGroupKey), QStringLiteral("data group."));
}

void IPTree::RemoveCaptureUnitRow(QTreeWidgetItem* item)
{
    auto* unit = qobject_cast<CfgDBCaptureUnit*>(item->data(0, Qt::UserRole).value<QObject*>());
    DeleteRow(item);
    if (unit && m_captureUnits)
        m_captureUnits->RemoveCaptureUnit(unit);
    if (topLevelItemCount() > 1) {
        {
            const QSignalBlocker blocker(selectionModel());
            setCurrentItem(topLevelItem(0));
        }
        Q_EMIT CaptureUnitSelected(1);
    }
    Q_EMIT NrOfCaptureUnitsChanged(m_captureUnits ? m_captureUnits->Count() : 0);
}

void IPTree::RemoveDataGroupRow(QTreeWidgetItem* item)
{
    QTreeWidgetItem* unitRow = item->parent();
    if (!unitRow)
        return;
    const int position = unitRow->indexOfChild(item);
    auto* unit = qobject_cast<CfgDBCaptureUnit*>(unitRow->data(0, Qt::UserRole).value<QObject*>());
    CfgDBDataGroup* group = item->data(0, Qt::UserRole).value<CfgDBDataGroup*>();
    const bool wasCurrent = currentItem() == item;
    DeleteRow(item);
    if (unit && group)
        unit->RemoveDataGroup(group);
    // The page must not go on showing the removed group: a neighbour is
    // selected in its place.
    if (wasCurrent) {
        const int groups = unit ? unit->NrOfDataGroups() : 0;
        if (groups > 0) {
            {
                const QSignalBlocker blocker(selectionModel());
                setCurrentItem(unitRow->child(std::min(position, groups - 1)));
            }
            EmitSelectionSignals();
        }
    }
}

void IPTree::RemoveWithChecks(QTreeWidgetItem* item, bool confirmAndRemove)
{
    if (!item || IsAddRow(item))
        return;
    if (item->parent()) {
        if (item->parent()->childCount() < 3) {
            WarnTree(this, QString(), QStringLiteral("A capture unit shall always have at least one data group."));
            return;
        }
        if (confirmAndRemove && ConfirmRemoveDataGroup())
            RemoveDataGroupRow(item);
    } else {
        if (topLevelItemCount() <= 2) {
            WarnTree(this, QString(), QStringLiteral("An Zarnith IP shall always have at least one capture unit."));
            return;
        }
        if (confirmAndRemove && ConfirmRemoveCaptureUnit())
            RemoveCaptureUnitRow(item);
    }
}

QTreeWidgetItem* IPTree::ItemOfWidget(const QObject* widget) const
{
    QList<QTreeWidgetItem*> pending;
    for (int i = 0; i < topLevelItemCount(); ++i)
        pending.append(topLevelItem(i));
    while (!pending.isEmpty()) {
        QTreeWidgetItem* item = pending.takeFirst();
        if (itemWidget(item, 0) == widget)
            return item;
        for (int i = 0; i < item->childCount(); ++i)
            pending.append(item->child(i));
    }
    return nullptr;
}

void IPTree::RemoveItem()
{
    QTreeWidgetItem* item = ItemOfWidget(sender());
    RemoveWithChecks(item, true);
    Q_EMIT CfgUpdated();
}

void IPTree::RemoveCurrent()
{
    RemoveWithChecks(currentItem(), true);
}

void IPTree::IsItemSelected(bool& selected)
{
    QTreeWidgetItem* item = ItemOfWidget(sender());
    selected = item && item->isSelected();
}

void IPTree::CanRemove(IPTreeItem* ipTreeItem, bool& canRemove)
{
    canRemove = false;
    QTreeWidgetItem* item = ItemOfWidget(ipTreeItem);
    if (!item || !ipTreeItem || ipTreeItem->IsAddRow())
        return;
    canRemove = item->parent() ? item->parent()->childCount() > 2 : topLevelItemCount() > 2;
}

void IPTree::CustomContextMenuRequested(const QPoint& pos)
{
    m_menu->popup(viewport()->mapToGlobal(pos));
}

void IPTree::ActionTriggered(QAction* action)
{
    if (action && action->text() == QLatin1String("Delete"))
        RemoveCurrent();
}

// --- Selection ---

QTreeWidgetItem* IPTree::SelectedRow() const
{
    const QList<QTreeWidgetItem*> rows = selectedItems();
    return rows.isEmpty() ? nullptr : rows.first();
}

int IPTree::SelectedCaptureUnitNr(bool groupCountsForUnit)
{
    QTreeWidgetItem* row = SelectedRow();
    if (!row) {
        if (topLevelItemCount() <= 1)
            return -1;
        setCurrentItem(topLevelItem(0));
        row = SelectedRow();
        if (!row)
            return -1;
    }
    if (!row->parent())
        return indexOfTopLevelItem(row) + 1;
    return groupCountsForUnit ? indexOfTopLevelItem(row->parent()) + 1 : -1;
}

int IPTree::SelectedDataGroupNr(int& captureUnitNr) const
{
    const QTreeWidgetItem* row = SelectedRow();
    if (!row || !row->parent())
        return -1;
    captureUnitNr = indexOfTopLevelItem(row->parent()) + 1;
    return row->parent()->indexOfChild(const_cast<QTreeWidgetItem*>(row)) + 1;
}

void IPTree::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTreeWidget::selectionChanged(selected, deselected);
    EmitSelectionSignals();
}

void IPTree::EmitSelectionSignals()
{
    const QTreeWidgetItem* row = SelectedRow();
    if (!row)
        return;
    if (row->parent()) {
        int unitNr = 0;
        const int groupNr = SelectedDataGroupNr(unitNr);
        Q_EMIT CaptureUnitSelected(unitNr);
        auto* unit = qobject_cast<CfgDBCaptureUnit*>(row->parent()->data(0, Qt::UserRole).value<QObject*>());
        if (unit && groupNr <= unit->NrOfDataGroups())
            Q_EMIT DataGroupSelected(unitNr, groupNr);
    } else {
        const int nr = indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(row)) + 1;
        if (m_captureUnits && nr <= m_captureUnits->Count())
            Q_EMIT CaptureUnitSelected(nr);
    }
}

// --- Keys and mouse ---

void IPTree::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier)
        return;
    switch (event->key()) {
    case Qt::Key_F2:
        StartEditing();
        break;
    case Qt::Key_Escape:
        LineEditingCancelled();
        break;
    case Qt::Key_Delete:
        RemoveCurrent();
        break;
    default:
        break;
    }
}

void IPTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    Q_UNUSED(event);
    StartEditing();
}

// --- Script operations ---

int IPTree::AddCaptureUnitNamed(const QString& name)
{
    setCurrentItem(AddCaptureUnitRow());
    StartEditing();
    FinishEdit(name);
    if (CaptureUnitRowCount() > 0)
        setCurrentItem(topLevelItem(CaptureUnitRowCount() - 1));
    return lastAddResult;
}

void IPTree::SelectLastDataGroupRow()
{
    const int unitNr = SelectedCaptureUnitNr(true);
    QTreeWidgetItem* unitRow = unitNr > 0 ? topLevelItem(unitNr - 1) : nullptr;
    if (unitRow && unitRow->childCount() > 0)
        setCurrentItem(unitRow->child(unitRow->childCount() - 1));
}

int IPTree::AddDataGroupNamed(const QString& name)
{
    const int unitNr = SelectedCaptureUnitNr(true);
    QTreeWidgetItem* unitRow = unitNr > 0 ? topLevelItem(unitNr - 1) : nullptr;
    if (!unitRow)
        return -1;
    SelectLastDataGroupRow();
    StartEditing();
    FinishEdit(name);
    // The new group is the unit's second-last row (its last with the
    // extended IP, which has no add row).
    const int children = unitRow->childCount();
    const bool hasAddRow = children > 0 && IsAddRow(unitRow->child(children - 1));
    if (children > 0)
        setCurrentItem(unitRow->child(children - (hasAddRow ? 2 : 1)));
    return lastAddResult;
}

int IPTree::RenameCurrentItem(const QString& name)
{
    if (!currentItem())
        return -1;
    StartEditing();
    FinishEdit(name);
    return lastAddResult;
}

int IPTree::RemoveCaptureUnitNamed(const QString& name)
{
    if (CaptureUnitRowCount() <= 1)
        return -1;
    for (int i = 0; i < CaptureUnitRowCount(); ++i) {
        QTreeWidgetItem* row = topLevelItem(i);
        auto* unit = qobject_cast<CfgDBCaptureUnit*>(row->data(0, Qt::UserRole).value<QObject*>());
        if (unit && unit->DisplayName() == name) {
            RemoveCaptureUnitRow(row);
            Q_EMIT CfgUpdated();
            return 0;
        }
    }
    return -1;
}

int IPTree::RemoveDataGroupNamed(const QString& name)
{
    const int unitNr = SelectedCaptureUnitNr(true);
    QTreeWidgetItem* unitRow = unitNr > 0 ? topLevelItem(unitNr - 1) : nullptr;
    if (!unitRow || unitRow->childCount() <= 2)
        return -1;
    for (int i = 0; i < DataGroupRowCount(unitRow); ++i) {
        QTreeWidgetItem* row = unitRow->child(i);
        CfgDBDataGroup* group = row->data(0, Qt::UserRole).value<CfgDBDataGroup*>();
        if (group && group->DisplayName() == name) {
            RemoveDataGroupRow(row);
            Q_EMIT CfgUpdated();
            return 0;
        }
    }
    return -1;
}

int IPTree::SelectCaptureUnitNamed(const QString& name)
{
    for (int i = 0; i < CaptureUnitRowCount(); ++i) {
        auto* unit = qobject_cast<CfgDBCaptureUnit*>(topLevelItem(i)->data(0, Qt::UserRole).value<QObject*>());
        if (unit && unit->DisplayName() == name) {
            setCurrentItem(topLevelItem(i));
            return 0;
        }
    }
    return -1;
}

int IPTree::SelectDataGroupNamed(const QString& name)
{
    const int unitNr = SelectedCaptureUnitNr(true);
    QTreeWidgetItem* unitRow = unitNr > 0 ? topLevelItem(unitNr - 1) : nullptr;
    if (!unitRow)
        return -1;
    for (int i = 0; i < DataGroupRowCount(unitRow); ++i) {
        CfgDBDataGroup* group = unitRow->child(i)->data(0, Qt::UserRole).value<CfgDBDataGroup*>();
        if (group && group->DisplayName() == name) {
            setCurrentItem(unitRow->child(i));
            return 0;
        }
    }
    return -1;
}

QString IPTree::CaptureUnitNames() const
{
    QString names;
    for (int i = 0; i < CaptureUnitRowCount(); ++i)
        if (auto* unit = qobject_cast<CfgDBCaptureUnit*>(topLevelItem(i)->data(0, Qt::UserRole).value<QObject*>()))
            names += QStringLiteral("\"%1\" ").arg(unit->DisplayName());
    names.chop(1);
    return names;
}

QString IPTree::DataGroupNames() const
{
    const QTreeWidgetItem* row = currentItem();
    if (!row)
        return QString();
    const QTreeWidgetItem* unitRow = row->parent() ? row->parent() : row;
    QString names;
    for (int i = 0; i < DataGroupRowCount(unitRow); ++i)
        if (auto* group = unitRow->child(i)->data(0, Qt::UserRole).value<CfgDBDataGroup*>())
            names += QStringLiteral("\"%1\" ").arg(group->DisplayName());
    names.chop(1);
    return names;
}

int IPTree::CurrentItemName(QString& name) const
{
    const IPTreeItem* widget = RowWidget(currentItem());
    name = widget ? widget->Name() : QString();
    return 0;
}

bool IPTree::IsCaptureUnitCurrent(bool countAddRows) const
{
    const QTreeWidgetItem* row = currentItem();
    if (!row || row->parent())
        return false;
    return countAddRows || indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(row)) < topLevelItemCount() - 1;
}

bool IPTree::IsDataGroupCurrent(bool countAddRows) const
{
    const QTreeWidgetItem* row = currentItem();
    if (!row || !row->parent())
        return false;
    return countAddRows || !IsAddRow(row);
}
