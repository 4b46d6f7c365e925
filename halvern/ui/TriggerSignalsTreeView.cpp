#include "TriggerSignalsTreeView.h"

#include "HSignalAction.h"
#include "HSignalActionHandler.h"

#include "halvern/HSignal.h"
#include "halvern/HTrigger.h"

#include "debugging/ValueWidget.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QSignalBlocker>

namespace {
const QString valueStyle = QStringLiteral("QLabel[ValueStyle=\"true\"] { background-color : lightGray; }");

bool IsRange(qint32 code)
{
    return code == 6 || code == 7;
}
}  // namespace

// ---- HTriggerWidget ----

QStringList HTriggerWidget::OperationTexts()
{
    return {QStringLiteral("=="), QStringLiteral("!="),    QStringLiteral(" >"),    QStringLiteral(" <"),
            QStringLiteral(">="), QStringLiteral("<="), QStringLiteral("[...]"), QStringLiteral("![...]")};
}

QString HTriggerWidget::DontCare(int width)
{
    return QString(qMax(0, (width + 3) / 4), QLatin1Char('X'));
}

HTriggerWidget::HTriggerWidget(HSignal* signal, QWidget* parent) : QWidget(parent), signal(signal)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    operation = new QComboBox(this);
    label1 = new QLabel(this);
    value1 = new ValueWidget(this);
    label2 = new QLabel(this);
    label3 = new QLabel(this);
    value2 = new ValueWidget(this);
    for (QLabel* label : {label1, label2, label3})
        label->setContentsMargins(3, 0, 3, 0);
    layout->addWidget(operation);
    layout->addWidget(label1);
    layout->addWidget(value1);
    layout->addWidget(label2);
    layout->addWidget(label3);
    layout->addWidget(value2);
    connect(operation, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &HTriggerWidget::OperationChanged);

    FillOperations(signal->Width() < 2 ? 3u : 255u);
    for (ValueWidget* field : {value1, value2}) {
        field->SetWidth(signal->Width());
        field->SetRadix(QStringLiteral("hex"), true);
        field->SetValue(DontCare(signal->Width()));
        field->setProperty("ValueStyle", true);
        field->setStyleSheet(valueStyle);
    }
    connect(value1, &ValueWidget::ValueChanged, this, &HTriggerWidget::Value1Changed);
    connect(value1, &ValueWidget::RadixChanged, this, &HTriggerWidget::Value1RadixChanged);
    connect(value2, &ValueWidget::ValueChanged, this, &HTriggerWidget::Value2Changed);
    connect(value2, &ValueWidget::RadixChanged, this, &HTriggerWidget::Value2RadixChanged);
    LoadTrigger();
}

QLabel* HTriggerWidget::Label(int number) const
{
    return number == 1 ? label1 : number == 2 ? label2 : number == 3 ? label3 : nullptr;
}

QString HTriggerWidget::OperationText() const
{
    return operation->currentText();
}

void HTriggerWidget::FillOperations(quint32 mask)
{
    const QSignalBlocker blocker(operation);
    operation->clear();
    operationCodes.clear();
    const QStringList texts = OperationTexts();
    for (qint32 code = 0; code < 8; ++code) {
        if (mask & (1u << code)) {
            operationCodes.append(code);
            operation->addItem(texts.at(code));
        }
    }
}

void HTriggerWidget::LoadTrigger()
{
    if (!signal->HasTrigger())
        signal->SetTrigger(true);
    trigger = signal->GetTrigger();
    // The entry index is the code while all eight are offered; a code the
    // signal is not offered leaves no entry selected and stores 0.
    const int wanted = trigger->Operation();
    const int index = wanted >= 0 && wanted < operation->count() ? wanted : -1;
    {
        const QSignalBlocker blocker(operation);
        operation->setCurrentIndex(index);
    }
    OperationChanged(index);

    const auto load = [this](ValueWidget* field, const QString& value, const QString& radix,
                             void (Trigger::*setValue)(const QString&), void (Trigger::*setRadix)(const QString&)) {
        if (!value.isEmpty())
            field->SetValue(value);
        else
            (trigger->*setValue)(field->Value());
        field->SetWidth(signal->Width());
        if (!radix.isEmpty())
            field->SetRadix(radix, false);
        else
            (trigger->*setRadix)(field->Radix());
    };
    load(value1, trigger->Value1(), trigger->Value1Radix(), &Trigger::SetValue1, &Trigger::SetValue1Radix);
    load(value2, trigger->Value2(), trigger->Value2Radix(), &Trigger::SetValue2, &Trigger::SetValue2Radix);
    if (signal->Width() == 1) {
        value1->SetRadix(QStringLiteral("bin"), false);
        value2->SetRadix(QStringLiteral("bin"), false);
    }
    ShowRange(trigger->Operation());
}

void HTriggerWidget::ShowRange(int code)
{
    const bool range = IsRange(code);
    if (code == 6) {
        label1->setText(QStringLiteral("<html>&ge;</html>"));
        label2->setText(QStringLiteral("&&"));
        label3->setText(QStringLiteral("<html>&le;</html>"));
    } else if (code == 7) {
        label1->setText(QStringLiteral("<html>&lt;</html>"));
        label2->setText(QStringLiteral("||"));
        label3->setText(QStringLiteral("<html>&gt;</html>"));
    }
    for (QWidget* part : std::initializer_list<QWidget*>{label1, label2, label3, value2})
        part->setVisible(range);
}

void HTriggerWidget::OperationChanged(int index)
{
    const qint32 code = index > 0 && index < operationCodes.size() ? operationCodes.at(index) : 0;
    ShowRange(code);
    if (trigger)
        trigger->SetOperation(code);
    const int current = operation->currentIndex();
    if (current >= 0 && current < operationCodes.size() && IsRange(operationCodes.at(current))) {
        bool revert = false;
        Q_EMIT RangeOperationSelected(revert);
        if (revert) {
            if (trigger)
                trigger->SetOperation(0);
            const QSignalBlocker blocker(operation);
            operation->setCurrentIndex(operationCodes.indexOf(0));
            ShowRange(0);
        }
    }
}

void HTriggerWidget::Value1Changed(QString value)
{
    if (trigger)
        trigger->SetValue1(value);
}

void HTriggerWidget::Value1RadixChanged(QString radix)
{
    if (trigger)
        trigger->SetValue1Radix(radix);
}

void HTriggerWidget::Value2Changed(QString value)
{
    if (trigger)
        trigger->SetValue2(value);
}

void HTriggerWidget::Value2RadixChanged(QString radix)
{
    if (trigger)
        trigger->SetValue2Radix(radix);
}

// ---- TriggerSignalsTreeView ----

TriggerSignalsTreeView::TriggerSignalsTreeView(QWidget* parent) : HSignalsTreeView(parent)
{
    Model()->SetHeaderLabels({QStringLiteral("Signal Name"), QStringLiteral("IP Name"), QStringLiteral("Trigger")});
    Model()->SetColumnIds({0, 5, 7});
    // Always flat: every row is one signal.
    Model()->SetListMode(true);
    CompleteSetup();
    connect(Model(), &HSignalsTreeViewModel::ValidTriggerEnabled, this, &TriggerSignalsTreeView::ValidTriggerEnabled,
            Qt::DirectConnection);
    connect(Model(), &QAbstractItemModel::dataChanged, this,
            QOverload<const QModelIndex&, const QModelIndex&, const QVector<int>&>::of(
                &TriggerSignalsTreeView::updateTriggerWidget));
}

void TriggerSignalsTreeView::SetFilterText(const QString& text)
{
    HSignalsTreeView::SetFilterText(text);
    Model()->RefreshSignalItems();
}

void TriggerSignalsTreeView::SetListView(bool on)
{
    HSignalsTreeView::SetListView(on);
    Model()->RefreshSignalItems();
}

void TriggerSignalsTreeView::SetSignals(HSignalList* list)
{
    HSignalsTreeView::SetSignals(list);
    Model()->RefreshSignalItems();
}

bool TriggerSignalsTreeView::AddItems(const QModelIndex& dropIndex, const HSignalsTreeViewItemList& items)
{
    if (!HSignalsTreeView::AddItems(dropIndex, items))
        return false;
    Model()->RefreshSignalItems();
    return true;
}

void TriggerSignalsTreeView::RemoveItems(const HSignalsTreeViewItemList& items)
{
    HSignalsTreeView::RemoveItems(items);
    Model()->RefreshSignalItems();
}

HTriggerWidget* TriggerSignalsTreeView::TriggerWidget(const HSignal* signal) const
{
    HSignalsTreeViewItem* item = Model()->FindItem(signal);
    if (!item)
        return nullptr;
    const QModelIndex source = Model()->IndexOf(item, Model()->ColumnOfId(HSignalColumn::TriggerCapable));
    return qobject_cast<HTriggerWidget*>(indexWidget(Proxy()->mapFromSource(source)));
}

QString TriggerSignalsTreeView::RowOperationText(const QModelIndex& sourceIndex) const
{
    // The row's own widget tells, also while the list is sorted or filtered.
    if (auto* widget = TriggerWidget(Model()->ItemOf(sourceIndex)->Signal()))
        return widget->OperationText();
    return HSignalsTreeView::RowOperationText(sourceIndex);
}

void TriggerSignalsTreeView::updateTriggerWidget(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                                 const QVector<int>&)
{
    updateTriggerWidget(topLeft, bottomRight);
}

void TriggerSignalsTreeView::updateTriggerWidget(const QModelIndex& topLeft, const QModelIndex&)
{
    HSignalsTreeViewItem* item = Model()->ItemOf(topLeft);
    HSignal* signal = item ? item->Signal() : nullptr;
    if (!signal)
        return;
    const QModelIndex source = Model()->IndexOf(item, Model()->ColumnOfId(HSignalColumn::TriggerCapable));
    const QModelIndex shown = Proxy()->mapFromSource(source);
    if (!shown.isValid())
        return;
    auto* widget = qobject_cast<HTriggerWidget*>(indexWidget(shown));
    if (!widget) {
        widget = new HTriggerWidget(signal);
        connect(widget, &HTriggerWidget::RangeOperationSelected, this, &TriggerSignalsTreeView::RangeOperationSelected);
        setIndexWidget(shown, widget);
    }
    if (signal->HasTrigger())
        widget->setEnabled(signal->GetTrigger()->Enabled());
}

void TriggerSignalsTreeView::ValidTriggerEnabled(const HSignalsTreeViewItemList* items, bool& valid)
{
    valid = CheckTriggerConfiguration(items, true);
}

void TriggerSignalsTreeView::RangeOperationSelected(bool& revert)
{
    revert = !CheckTriggerConfiguration(nullptr, true);
}

bool TriggerSignalsTreeView::CanAcceptDrag(const HSignalsTreeViewItemList& items)
{
    // The test only reads the capture units' flags, which live on this
    // thread: it runs here rather than through the queue, so a drag never
    // waits on a queue that may itself be waiting for this thread.
    HSignalAction check(HSignalActionType::CheckTriggerUnit);
    check.SetSourceView(HSignalView::Selected);
    check.SetItems(items);
    check.SetAutoDelete(false);
    HSignalActionHandler::CheckTriggerCaptureUnit(&check);
    return !check.Items().isEmpty();
}

bool TriggerSignalsTreeView::AcceptsDrag(QObject* source, const QMimeData* data)
{
    if (!HSignalsTreeView::AcceptsDrag(source, data))
        return false;
    std::unique_ptr<HSignalAction> action(Decode(source, data));
    if (!action)
        return false;
    if (action->SourceView() == HSignalView::Selected)
        return CanAcceptDrag(action->Items());
    return action->SourceView() == HSignalView::Trigger;
}

void TriggerSignalsTreeView::DropSignals(QObject* source, const QMimeData* data, const QPoint& pos)
{
    HSignalAction* action = Decode(source, data);
    if (!action)
        return;
    action->SetRunInGuiThread(true);
    if (action->SourceView() == HSignalView::Selected)
        action->SetType(HSignalActionType::Move);
    if (action->Type() == 0) {
        delete action;
        return;
    }
    action->SetTargetView(HSignalView::Trigger);
    action->SetDropIndex(indexAt(pos));
    EmitAction(action);
}
