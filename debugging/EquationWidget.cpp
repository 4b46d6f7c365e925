#include "EquationWidget.h"
#include "chDdTriggerAndQualification.h"

#include "EquationOperation.h"
#include "OtherCaptureUnitsDialog.h"
#include "TriggerEditorImages.h"

#include "common/ZarLabels.h"
#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBEquation.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPixmap>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

ClickableLabel* PictureLabel(QWidget* parent, const char* name, const QString& picture, int size)
{
    auto* label = new ClickableLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFixedSize(size, size);
    label->setScaledContents(true);
    label->setPixmap(QPixmap(picture));
    return label;
}

}  // namespace

// ---------------------------------------------------------------------------
// EquationTableView

EquationTableView::EquationTableView(QWidget* parent)
    : QTableView(parent)
{
    model = new QStandardItemModel(0, 3, this);
    model->setHorizontalHeaderLabels({QString(), QStringLiteral("Signal Name"), QStringLiteral("Operation")});
    model->horizontalHeaderItem(EnableColumn)->setToolTip(QStringLiteral("Enable line"));
    setModel(model);
    setColumnWidth(EnableColumn, 30);
    setColumnWidth(NameColumn, 300);
    setColumnWidth(OperationColumn, 200);
    // A range row needs more than 200 pixels: the operation takes the room
    // the pane has to spare.
    horizontalHeader()->setStretchLastSection(true);
}

void EquationTableView::InsertRow(int row, CfgDBEquationSignal* condition)
{
    auto* item = new QStandardItem;
    item->setData(QVariant::fromValue(static_cast<void*>(condition)), Qt::UserRole);
    model->insertRow(row, QList<QStandardItem*>{item, new QStandardItem, new QStandardItem});

    auto* cell = new QWidget;
    cell->setToolTip(QStringLiteral("Enable line"));
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* box = new QCheckBox(cell);
    box->setChecked(true);
    layout->addWidget(box);
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    connect(box, &QCheckBox::clicked, this, &EquationTableView::EnableClicked);
    setIndexWidget(model->index(row, EnableColumn), cell);
    box->setChecked(condition->Enable());

    auto* name = new QLabel(condition->Probe() ? condition->Probe()->Name() : QString());
    name->setContentsMargins(3, 0, 0, 0);
    setIndexWidget(model->index(row, NameColumn), name);

    auto* operation = new EquationOperation;
    operation->SetSignal(condition);
    // Connected after binding, so that loading a stored range operator is
    // never refused.
    connect(operation, &EquationOperation::RangeOperationSelected, this,
            &EquationTableView::RangeOperationSelectedSlot);
    setIndexWidget(model->index(row, OperationColumn), operation);
    resizeRowsToContents();
    SetRowEnabled(row, condition->Enable());
}

void EquationTableView::AppendRow(CfgDBEquationSignal* condition)
{
    InsertRow(model->rowCount(), condition);
}

void EquationTableView::UnbindRow(int row)
{
    // The cell outlives its row for a moment (the view deletes it later),
    // and an editor that loses the focus as it goes reports its value: it
    // must not write into a condition that is deleted with the row.
    if (EquationOperation* operation = OperationAt(row))
        operation->SetSignal(nullptr);
}

void EquationTableView::RemoveAllRows()
{
    for (int row = 0; row < model->rowCount(); ++row)
        UnbindRow(row);
    model->removeRows(0, model->rowCount());
}

QList<int> EquationTableView::SelectedRowsDescending() const
{
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        if (!rows.contains(index.row()))
            rows.append(index.row());
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    return rows;
}

QList<int> EquationTableView::RemoveSelectedRows()
{
    const QList<int> rows = SelectedRowsDescending();
    for (int row : rows) {
        UnbindRow(row);
        model->removeRow(row);
    }
    return rows;
}

void EquationTableView::SetRowEnabled(int row, bool on)
{
    if (QLabel* name = NameLabelAt(row))
        name->setEnabled(on);
    if (EquationOperation* operation = OperationAt(row))
        operation->setEnabled(on);
    if (CfgDBEquationSignal* condition = RecordAt(row))
        condition->SetEnable(on);
    Q_EMIT SignalsChanged();
}

int EquationTableView::RowCount() const
{
    return model->rowCount();
}

CfgDBEquationSignal* EquationTableView::RecordAt(int row) const
{
    if (row < 0 || row >= model->rowCount())
        return nullptr;
    return static_cast<CfgDBEquationSignal*>(model->index(row, EnableColumn).data(Qt::UserRole).value<void*>());
}

QString EquationTableView::RowName(int row) const
{
    const QLabel* name = NameLabelAt(row);
    return name ? name->text() : QString();
}

CfgDBEquationSignal* EquationTableView::RecordByName(const QString& name) const
{
    for (int row = 0; row < model->rowCount(); ++row)
        if (RowName(row) == name)
            return RecordAt(row);
    return nullptr;
}

bool EquationTableView::ContainsProbe(const CfgDBProbe* probe) const
{
    if (!probe)
        return false;
    for (int row = 0; row < model->rowCount(); ++row) {
        const CfgDBEquationSignal* condition = RecordAt(row);
        if (condition && condition->Probe() && condition->Probe()->Id() == probe->Id())
            return true;
    }
    return false;
}

QStringList EquationTableView::RowNames() const
{
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(RowName(row));
    return names;
}

QStringList EquationTableView::SelectedNames() const
{
    QStringList names;
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
        if (rows.contains(index.row()))
            continue;
        rows.append(index.row());
        names.append(RowName(index.row()));
    }
    return names;
}

QCheckBox* EquationTableView::EnableBoxAt(int row) const
{
    QWidget* cell = indexWidget(model->index(row, EnableColumn));
    if (!cell || !cell->layout() || cell->layout()->count() < 2)
        return nullptr;
    return qobject_cast<QCheckBox*>(cell->layout()->itemAt(1)->widget());
}

QLabel* EquationTableView::NameLabelAt(int row) const
{
    return qobject_cast<QLabel*>(indexWidget(model->index(row, NameColumn)));
}

EquationOperation* EquationTableView::OperationAt(int row) const
{
    return qobject_cast<EquationOperation*>(indexWidget(model->index(row, OperationColumn)));
}

void EquationTableView::EnableClicked(bool checked)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        if (EnableBoxAt(row) == sender()) {
            SetRowEnabled(row, checked);
            return;
        }
    }
}

void EquationTableView::RangeOperationSelectedSlot(bool& revert)
{
    int ranges = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const EquationOperation* operation = OperationAt(row);
        if (operation && operation->IsRangeOperation())
            ++ranges;
    }
    if (ranges > 1)
        revert = true;
    else
        Q_EMIT RangeOperationSelected(revert);
}

QList<int> EquationTableView::RowsOfSelectedNames() const
{
    const QStringList names = SelectedNames();
    QList<int> rows;
    for (int row = 0; row < model->rowCount(); ++row)
        if (names.contains(RowName(row)))
            rows.append(row);
    return rows;
}

int EquationTableView::SelectRows(const QStringList& names)
{
    clearSelection();
    const SelectionMode former = selectionMode();
    setSelectionMode(QAbstractItemView::MultiSelection);
    for (int row = 0; row < model->rowCount(); ++row)
        if (names.contains(RowName(row)))
            selectRow(row);
    setSelectionMode(former);
    return 0;
}

void EquationTableView::SetSelectedEnabled(bool on)
{
    for (int row : RowsOfSelectedNames()) {
        if (QCheckBox* box = EnableBoxAt(row))
            box->setChecked(on);
        SetRowEnabled(row, on);
    }
}

int EquationTableView::SelectedEnableFlags(QList<bool>& flags) const
{
    for (const QString& name : SelectedNames()) {
        const CfgDBEquationSignal* condition = RecordByName(name);
        if (!condition)
            return -1;
        flags.append(condition->Enable());
    }
    return 0;
}

QString EquationTableView::SelectedOperationTexts() const
{
    QStringList entries;
    for (int row : RowsOfSelectedNames()) {
        const EquationOperation* operation = OperationAt(row);
        QString entry = QLatin1Char('"') + operation->OperatorText() + QStringLiteral(", ") + operation->Value(0);
        if (operation->IsRangeOperation())
            entry += QStringLiteral(", ") + operation->Value(1);
        entries.append(entry + QLatin1Char('"'));
    }
    return entries.join(QStringLiteral(", "));
}

QString EquationTableView::SelectedRadixTexts() const
{
    QStringList entries;
    for (int row : RowsOfSelectedNames()) {
        const EquationOperation* operation = OperationAt(row);
        QString entry = QLatin1Char('"') + operation->Radix(0);
        if (operation->IsRangeOperation())
            entry += QStringLiteral(", ") + operation->Radix(1);
        entries.append(entry + QLatin1Char('"'));
    }
    return entries.join(QStringLiteral(", "));
}

int EquationTableView::SetSelectedOperation(const QString& operatorText, const QString& value1, const QString& value2)
{
    for (int row : RowsOfSelectedNames()) {
        EquationOperation* operation = OperationAt(row);
        if (operation->SelectOperator(operatorText) != 0)
            return -1;
        operation->SetValue(0, value1);
        if (operation->IsRangeOperation())
            operation->SetValue(1, value2);
    }
    return 0;
}

int EquationTableView::SetSelectedRadixes(const QString& radix1, const QString& radix2)
{
    for (int row : RowsOfSelectedNames()) {
        EquationOperation* operation = OperationAt(row);
        operation->SetRadix(0, radix1);
        if (operation->IsRangeOperation())
            operation->SetRadix(1, radix2.isEmpty() ? radix1 : radix2);
    }
    return 0;
}

bool EquationTableView::MissingRows(const QStringList& names, QStringList& missing) const
{
    missing.clear();
    const QStringList rows = RowNames();
    for (const QString& name : names)
        if (!rows.contains(name) && !missing.contains(name))
            missing.append(name);
    return missing.isEmpty();
}

// ---------------------------------------------------------------------------
// EquationWidget

EquationWidget::EquationWidget(QWidget* parent)
    : FloatingWidget(parent)
{
    TriggerEditorImages::Init();
    setObjectName(QStringLiteral("EquationWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(732, 486);
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    outer->addWidget(frame);
    auto* inner = new QVBoxLayout(frame);
    inner->setObjectName(QStringLiteral("verticalLayout"));
    inner->setSpacing(0);
    inner->setContentsMargins(0, 0, 0, 0);

    titleWidget = new QWidget(frame);
    titleWidget->setObjectName(QStringLiteral("title_widget"));
    titleWidget->setFixedHeight(24);
    auto* grid = new QGridLayout(titleWidget);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setContentsMargins(3, 3, 3, 3);
    addSignalsLabel = PictureLabel(titleWidget, "addSignals_label", TriggerEditorImages::Add, 16);
    removeSignalsLabel = PictureLabel(titleWidget, "removeSignals_label", TriggerEditorImages::Remove, 16);
    titleLabel = new DraggableLabel(titleWidget);
    titleLabel->setObjectName(QStringLiteral("title_label"));
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    titleLabel->setText(QStringLiteral("Equation"));
    grid->addWidget(addSignalsLabel, 0, 0);
    grid->addWidget(removeSignalsLabel, 0, 1);
    grid->addWidget(titleLabel, 0, 2);
    grid->setColumnStretch(2, 1);
    inner->addWidget(titleWidget);

    table = new EquationTableView(frame);
    table->setObjectName(QStringLiteral("equation_tableView"));
    table->setMinimumSize(20, 20);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    inner->addWidget(table);

    auto* otherRow = new QHBoxLayout;
    otherRow->setObjectName(QStringLiteral("horizontalLayout"));
    useOtherCheckBox = new QCheckBox(QStringLiteral("Use other capture units"), frame);
    useOtherCheckBox->setObjectName(QStringLiteral("useOtherCaptureUnits_checkBox"));
    useOtherCheckBox->setToolTip(
        QStringLiteral("Use a trigger from another capture unit as a condition for this equation."));
    editOtherLabel = PictureLabel(frame, "editOtherCaptureUnits_label", TriggerEditorImages::Pencil, 20);
    editOtherLabel->setToolTip(QStringLiteral("Edit other capture units equation"));
    editOtherLabel->SetHoverHighlight(true);
    showLongNamesLabel = PictureLabel(frame, "showLongNames_label", TriggerEditorImages::Tag, 20);
    showLongNamesLabel->setToolTip(QStringLiteral("Toggle between short and long names"));
    showLongNamesLabel->SetHoverHighlight(true);
    showLongNamesLabel->SetToggleable(true);
    otherCaptureUnitsLabel = new QLabel(frame);
    otherCaptureUnitsLabel->setObjectName(QStringLiteral("otherCaptureUnits_label"));
    otherCaptureUnitsLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    otherCaptureUnitsLabel->setTextFormat(Qt::RichText);
    otherRow->addWidget(useOtherCheckBox);
    otherRow->addWidget(editOtherLabel);
    otherRow->addWidget(showLongNamesLabel);
    otherRow->addWidget(otherCaptureUnitsLabel);
    inner->addLayout(otherRow);

    connect(addSignalsLabel, &ClickableLabel::Clicked, this, &EquationWidget::AddSignals);
    connect(removeSignalsLabel, &ClickableLabel::Clicked, this, &EquationWidget::RemoveSignals);
    connect(table, &EquationTableView::RangeOperationSelected, this, &EquationWidget::RangeOperationSelected);
    connect(table, &EquationTableView::SignalsChanged, this, &EquationWidget::SignalsChanged);
    connect(editOtherLabel, &ClickableLabel::Clicked, this, &EquationWidget::EditOtherEquation);
    connect(showLongNamesLabel, &ClickableLabel::Toggled, this, &EquationWidget::ShowLongNames);
    QMetaObject::connectSlotsByName(this);
    removeSignalsLabel->setToolTip(QStringLiteral("Remove the selected condition."));
    UpdateOtherCaptureUnits();
    scriptContext = std::make_unique<chDdEquationWidget>(this);
}

EquationWidget::~EquationWidget() = default;

ScriptCmdHandler* EquationWidget::ScriptContext() const
{
    return scriptContext.get();
}

QSize EquationWidget::sizeHint() const
{
    return QSize(600, 300);
}

CfgDBCaptureUnit* EquationWidget::BoundCaptureUnit() const
{
    // Looked up afresh: a probe remapping replaces the unit records, while
    // the list itself stays.
    return captureUnits ? captureUnits->CaptureUnitAt(captureUnitIndex) : nullptr;
}

QString EquationWidget::Title()
{
    if (const CfgDBCaptureUnit* unit = BoundCaptureUnit())
        return QStringLiteral("%1 - ").arg(unit->DisplayName()) + titleLabel->text();
    return titleLabel->text();
}

void EquationWidget::SetTitle(const QString& text)
{
    titleLabel->setText(text);
    addSignalsLabel->setToolTip(QStringLiteral("Add a condition to the %1.").arg(text));
}

void EquationWidget::SetTerm(CfgDB* project, int unitIndex, int groupIndex, CfgDBEquationTerm* edited)
{
    root = project;
    captureUnitIndex = unitIndex;
    dataGroupIndex = groupIndex;
    captureUnits = root ? root->CoreInsertion()->CaptureUnits() : nullptr;
    term = edited;
}

void EquationWidget::Reload()
{
    table->RemoveAllRows();
    if (!term)
        return;
    for (CfgDBEquationSignal* condition : term->Signals())
        table->AppendRow(condition);
    showLongNamesLabel->setEnabled(term->ShowLongNames());
    UpdateOtherCaptureUnits();
}

void EquationWidget::AppendSignals(const QList<CfgDBCaptureUnitSignal*>& signalList)
{
    if (!term)
        return;
    for (const CfgDBCaptureUnitSignal* signal : signalList) {
        auto* condition = new CfgDBEquationSignal(root ? root->ProbesDictionary() : nullptr);
        condition->SetEnable(true);
        condition->SetOperation(CfgDBEquationSignal::Equal);
        condition->SetProbe(signal->Probe());
        term->AddSignal(condition);
        table->AppendRow(condition);
    }
}

QList<CfgDBCaptureUnitSignal*> EquationWidget::BoundTriggerSignals() const
{
    const CfgDBCaptureUnit* unit = BoundCaptureUnit();
    const CfgDBDataGroup* group = unit ? unit->DataGroupAt(dataGroupIndex) : nullptr;
    return group ? group->TriggerSignals() : QList<CfgDBCaptureUnitSignal*>();
}

void EquationWidget::AddSignalsByName(const QStringList& names)
{
    QList<CfgDBCaptureUnitSignal*> chosen;
    for (CfgDBCaptureUnitSignal* signal : BoundTriggerSignals())
        if (signal->Probe() && names.contains(signal->Probe()->Name()))
            chosen.append(signal);
    AppendSignals(chosen);
}

bool EquationWidget::HasSignal(const CfgDBCaptureUnitSignal* signal) const
{
    return signal && table->ContainsProbe(signal->Probe());
}

bool EquationWidget::MissingTriggerSignals(const QStringList& names, QStringList& missing) const
{
    missing.clear();
    QStringList known;
    for (const CfgDBCaptureUnitSignal* signal : BoundTriggerSignals())
        if (signal->Probe())
            known.append(signal->Probe()->Name());
    for (const QString& name : names)
        if (!known.contains(name))
            missing.append(name);
    return missing.isEmpty();
}

void EquationWidget::RemoveSignals()
{
    // The rows go first, so that no cell is left bound to a deleted
    // condition.
    const QList<int> rows = table->RemoveSelectedRows();
    if (term)
        for (int row : rows)
            if (row < term->SignalCount())
                term->RemoveSignalAt(row);
    Q_EMIT SignalsChanged();
}

void EquationWidget::RemoveAllSignals()
{
    if (!term)
        return;
    table->RemoveAllRows();
    term->Clear();
}

void EquationWidget::EditOtherEquation()
{
    OtherCaptureUnitsDialog dialog(this);
    connect(&dialog, &OtherCaptureUnitsDialog::SetOtherCaptureUnitsCommonClock, this,
            &EquationWidget::SetOtherCaptureUnitsCommonClock);
    connect(&dialog, &OtherCaptureUnitsDialog::GetOtherCaptureUnitsCommonClock, this,
            &EquationWidget::GetOtherCaptureUnitsCommonClock);
    qint32 otherEquation = 0;
    Q_EMIT OtherCaptureUnits(otherEquation);
    dialog.Init(captureUnitIndex, captureUnits, term, otherEquation);
    dialog.exec();
    UpdateOtherCaptureUnits();
}

void EquationWidget::ShowLongNames(bool on)
{
    if (term)
        term->SetShowLongNames(on);
    UpdateOtherCaptureUnits();
}

void EquationWidget::on_useOtherCaptureUnits_checkBox_clicked(bool checked)
{
    if (term)
        term->SetOtherCaptureUnitsEnable(checked);
    UpdateOtherCaptureUnits();
    Q_EMIT SignalsChanged();
}

void EquationWidget::UpdateOtherCaptureUnits()
{
    const bool on = term && term->OtherCaptureUnitsEnable();
    useOtherCheckBox->setChecked(on);
    editOtherLabel->QLabel::setEnabled(on);
    showLongNamesLabel->QLabel::setEnabled(on);
    otherCaptureUnitsLabel->setEnabled(on);
    otherCaptureUnitsLabel->setText(term ? OtherCaptureUnitsText(showLongNamesLabel->IsToggled()) : QString());
}

QString EquationWidget::OtherCaptureUnitsText(bool longNames)
{
    if (!term || !captureUnits)
        return QString();
    qint32 commonClock = 0;
    Q_EMIT GetOtherCaptureUnitsCommonClock(commonClock);
    QStringList entries;
    for (int i = 0; i < captureUnits->Count() && i < 32; ++i) {
        const quint32 bit = quint32(1) << i;
        if (i == captureUnitIndex || !(quint32(term->CaptureUnitEnable()) & bit))
            continue;
        const CfgDBCaptureUnit* unit = captureUnits->CaptureUnitAt(i);
        QString entry = longNames ? QStringLiteral("\"%1\"").arg(unit ? unit->DisplayName() : QString())
                                  : QStringLiteral("CU%1").arg(i + 1);
        if (quint32(term->CaptureUnitInvert()) & bit)
            entry.prepend(longNames ? QStringLiteral("not ") : QStringLiteral("!"));
        if (term->OtherCaptureUnitsEnable() && (quint32(commonClock) & bit))
            entry = QStringLiteral("<font color=\"blue\">") + entry + QStringLiteral("</font>");
        entries.append(entry);
    }
    return entries.join(QStringLiteral(", "));
}

void EquationWidget::moveEvent(QMoveEvent* event)
{
    FloatingWidget::moveEvent(event);
    EmitMove();
}

void EquationWidget::resizeEvent(QResizeEvent* event)
{
    FloatingWidget::resizeEvent(event);
    EmitMove();
}

void EquationWidget::EmitMove()
{
    if (!qobject_cast<FloatingWidgetHost*>(parentWidget()))
        return;
    const int h = height();
    const int t = titleWidget->height();
    const int e = editOtherLabel->height();
    const int w = table->width();
    Q_EMIT Move(mapToGlobal(QPoint(w, (h - t - e - 2) / 2 + t + 1)), mapToGlobal(QPoint(w, h - e / 2 - 1)));
}
