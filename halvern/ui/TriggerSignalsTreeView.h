// The trigger editor: the "Trigger Signals" list (always flat) with a check
// box per row that enables the signal's trigger condition, and in each row
// an HTriggerWidget in which the operation and one or two values, each in
// its radix, are chosen. Every edit goes straight into the signal's Trigger
// record. The list keeps at most two busses with an enabled trigger, one
// when a range operation is used.
#pragma once

#include "halvern/ui/HSignalsTreeView.h"

#include <QList>
#include <QWidget>

class HSignal;
class QComboBox;
class QLabel;
class Trigger;
class ValueWidget;

class HTriggerWidget : public QWidget
{
    Q_OBJECT
public:
    HTriggerWidget(HSignal* signal, QWidget* parent = nullptr);

    // The operation shown ("==", ..., "![...]").
    QString OperationText() const;
    HSignal* Signal() const { return signal; }
    QComboBox* OperationBox() const { return operation; }
    ValueWidget* Value1Widget() const { return value1; }
    ValueWidget* Value2Widget() const { return value2; }
    QLabel* Label(int number) const;
    // The don't-care value of a width: one "X" per started nibble.
    static QString DontCare(int width);
    // The operation texts by code.
    static QStringList OperationTexts();

Q_SIGNALS:
    // The operation became a range; a receiver sets revert to refuse it.
    void RangeOperationSelected(bool& revert);

private Q_SLOTS:
    void OperationChanged(int index);
    void Value1Changed(QString value);
    void Value1RadixChanged(QString radix);
    void Value2Changed(QString value);
    void Value2RadixChanged(QString radix);

private:
    void FillOperations(quint32 mask);
    void LoadTrigger();
    void ShowRange(int code);

    HSignal* signal;
    Trigger* trigger = nullptr;
    QComboBox* operation;
    QLabel* label1;
    ValueWidget* value1;
    QLabel* label2;
    ValueWidget* value2;
    QLabel* label3;
    QList<qint32> operationCodes;
};

class TriggerSignalsTreeView : public HSignalsTreeView
{
    Q_OBJECT
public:
    explicit TriggerSignalsTreeView(QWidget* parent = nullptr);

    int ViewKind() const override { return 2; }
    void SetFilterText(const QString& text) override;
    void SetListView(bool on) override;
    void SetSignals(HSignalList* list) override;
    bool AddItems(const QModelIndex& dropIndex, const HSignalsTreeViewItemList& items) override;
    void RemoveItems(const HSignalsTreeViewItemList& items) override;
    void DropSignals(QObject* source, const QMimeData* data, const QPoint& pos) override;
    QString RowOperationText(const QModelIndex& sourceIndex) const override;

    // The trigger widget of the row of a signal; null when none.
    HTriggerWidget* TriggerWidget(const HSignal* signal) const;
    bool AcceptsDrag(QObject* source, const QMimeData* data) override;
    // Asks the handler (waiting) whether the items may trigger.
    bool CanAcceptDrag(const HSignalsTreeViewItemList& items);

private Q_SLOTS:
    void updateTriggerWidget(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles);
    void updateTriggerWidget(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void ValidTriggerEnabled(const HSignalsTreeViewItemList* items, bool& valid);
    void RangeOperationSelected(bool& revert);
};
