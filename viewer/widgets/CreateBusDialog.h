// "Create Bus": the order of the members and the name of a new bus, as
// proposed by the preferred rule (BusProposal.h). The user may pick another
// rule, drag the members into another order and edit the name; Apply writes
// the order shown back into the caller's list (most significant first).
//
// The caller reads Applied() and BusName() once the dialog has closed, or,
// when the setting Bus/SignalOrderShowDialog is off, without showing it: the
// list then holds the preferred rule's order.
#pragma once

#include <QDialog>
#include <QVector>

class CfgObject;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class SyrinthPersistentSettings;

class CreateBusDialog : public QDialog
{
    Q_OBJECT
public:
    // members is reordered in place; settings (not owned) gives the
    // preferred rule and keeps the user's choices; may be null.
    CreateBusDialog(QVector<CfgObject*>* members, SyrinthPersistentSettings* settings, QWidget* parent = nullptr);

    bool Applied() const { return applied; }
    QString BusName() const;

private Q_SLOTS:
    void on_signalOrder_comboBox_currentIndexChanged(int index);
    void on_dontShowAgain_checkBox_stateChanged(int state);
    void on_cancel_pushButton_clicked();
    void on_apply_pushButton_clicked();

private:
    // The caller's list from the given order by the rule, the name field
    // and the rows.
    void Propose(int order);

    SyrinthPersistentSettings* settings;
    QVector<CfgObject*> given;
    QVector<CfgObject*>* members;
    bool applied = false;
    QComboBox* orderBox = nullptr;
    QLineEdit* nameEdit = nullptr;
    QListWidget* signalList = nullptr;
    QCheckBox* dontShowAgain = nullptr;
};
