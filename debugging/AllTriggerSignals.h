// "Trigger Signals": the modal picker from which conditions are added to an
// equation. It lists the signals it is given (the data group's trigger
// signals in neither equation of the pair) and offers the chosen ones by
// AddSignals; the receiver answers whether it took them. Taken signals
// leave the list, refused ones stay selected.
#pragma once

#include <QDialog>
#include <QList>

class CfgDBCaptureUnitSignal;
class QListWidget;
class QModelIndex;

class AllTriggerSignals : public QDialog
{
    Q_OBJECT
public:
    explicit AllTriggerSignals(QWidget* parent = nullptr);

    void SetSignals(const QList<CfgDBCaptureUnitSignal*>& signalList);
    // The signals of the selected entries, in the list widget's selection
    // order; with remove the entries leave the list.
    QList<CfgDBCaptureUnitSignal*> SelectedSignals(bool remove);
    QListWidget* List() const { return list; }

Q_SIGNALS:
    void AddSignals(QList<CfgDBCaptureUnitSignal*> signalList, bool& sucess);

public Q_SLOTS:
    void on_addSelected_pushButton_clicked();
    void on_addAll_pushButton_clicked();
    void on_done_pushButton_clicked();
    void ItemDoubleClicked(const QModelIndex& index);

private:
    QListWidget* list = nullptr;
    QList<CfgDBCaptureUnitSignal*> offered;
};
