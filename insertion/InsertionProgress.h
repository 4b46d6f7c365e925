// The progress list of an insertion run: one row per step, each with its
// title, a status text (the elapsed time while the step runs, then its
// final word) and a small bar, and the "Implement design" row where the user
// switches the implementation after the insertion on, picks the Vivado run
// and asks for a bitstream. The list lives on the GUI thread; the steps of
// the run reach it by queued signals. The summary dialog shown before a run
// starts lives here too.
#pragma once

#include "ipgen/IpInsertBase.h"
#include "ipgen/WrapperProgress.h"

#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QTimer>
#include <QWidget>

class CfgDB;
class CfgDBImplementation;
class QCheckBox;
class QGridLayout;
class QLabel;
class QListWidget;
class QProgressBar;
class VivadoIntf;

// A combo box that reports a mouse press before it opens its list, so that
// the list can be refreshed first.
class ComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;

Q_SIGNALS:
    void MousePress();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// One row of the list.
class InsertionProgressItem : public QWidget
{
    Q_OBJECT
public:
    explicit InsertionProgressItem(QWidget* parent = nullptr);

    void SetTitle(const QString& title);
    QString Title() const;
    QString Status() const;
    QProgressBar* Bar() const { return progressBar; }
    // Bar value 0 and status "-", which also clears a final word.
    void Reset();

public Q_SLOTS:
    // Applies the state's status to the bar (the state's step is not read).
    void ProgressUpdate(InsertionProgressState state);
    // Ignored once the status shows a final word ("Done", "Error",
    // "Cancelled", "Skipped"), until the next Reset.
    void StatusUpdate(QString status);

protected:
    QGridLayout* grid;
    QLabel* stepLabel;
    QLabel* statusLabel;
    QProgressBar* progressBar;

private:
    // The bar's maximum that a final state returns to after a busy phase.
    int maximum = 100;
};

// The "Implement design" row (step 24).
class InsertionProgressImpl : public InsertionProgressItem
{
    Q_OBJECT
public:
    explicit InsertionProgressImpl(QWidget* parent = nullptr);

    // The project's implementation record and the Vivado interface, both
    // borrowed.
    void SetImplementation(CfgDBImplementation* record) { implementation = record; }
    void SetVivadoIntf(VivadoIntf* vivado) { intf = vivado; }

    // The controls from the record, their signals blocked meanwhile.
    void Refresh();
    // Asks Vivado for its implementation runs (after a mouse press on the
    // run box); 0, or the code of a failed query. Without a link it does
    // nothing and gives 0.
    int RetrieveRuns();
    // The runs as Vivado listed them ("impl_1 impl_2"), into the record and
    // the box, keeping the selection when the new list has it.
    void SetRuns(const QString& reply);

    bool ImplementChecked() const;
    bool BitstreamChecked() const;
    QString CurrentRun() const;
    void SetImplement(bool enable);
    void SetBitstream(bool enable);
    // Retrieves the runs, then selects the named one; -1 when Vivado does not
    // list it.
    int SelectRun(const QString& name);

    QCheckBox* ImplementCheckBox() const { return implementCheck; }
    QCheckBox* BitstreamCheckBox() const { return bitstreamCheck; }
    ComboBox* RunComboBox() const { return runCombo; }

Q_SIGNALS:
    void Log(QString text, quint32 type, bool msgBox = false);

private Q_SLOTS:
    void ImplCheckBoxClicked(bool checked);
    void ImplComboBoxTextChanged(const QString& text);
    void ImplComboBoxMousePress();
    void BitGenCheckBoxClicked(bool checked);

private:
    QCheckBox* implementCheck;
    ComboBox* runCombo;
    QCheckBox* bitstreamCheck;
    CfgDBImplementation* implementation = nullptr;
    VivadoIntf* intf = nullptr;
};

class InsertionProgress : public QWidget
{
    Q_OBJECT
public:
    // The step numbers of the rows.
    enum StepId {
        WrapperFirst = 1,
        WrapperLast = 6,
        CheckConfiguration = 10,
        Implement = 24,
        LastStep = 25,
    };

    explicit InsertionProgress(QWidget* parent = nullptr);
    ~InsertionProgress() override;

    // Which rows 10 to 25 a project shows, in order: by the flow (0 netlist,
    // 1 RTL) and the FPGA family.
    static QList<int> StepsFor(int flow, const QString& family);
    // The title of a step's row; empty for a number without one.
    static QString StepTitle(int step);
    // Whether the wrapper rows 1 to 6 replace row 10: a Versal part in the
    // RTL flow.
    static bool WrapperModeFor(int flow, const QString& family);

    // Stores the project, builds the rows and resets them.
    void SetCfg(CfgDB* project);
    void SetVivadoIntf(VivadoIntf* vivado);
    // Re-applies the wrapper mode and reloads the implementation row.
    void Refresh();
    // Forgets the status messages and resets every row.
    void ResetSteps();
    void BuildSteps();
    void UpdateWrapperMode();

    InsertionProgressImpl* ImplementationItem() const;
    // The title of the list's current row, or "Idle".
    QString CurrentStepTitle() const;
    // The rows' step numbers, in list order, and one row.
    QList<int> Steps() const { return items.keys(); }
    InsertionProgressItem* Item(int step) const { return items.value(step); }
    bool WrapperMode() const { return wrapperMode; }
    QListWidget* List() const { return listWidget; }

Q_SIGNALS:
    void Log(QString text, quint32 type, bool msgBox = false);

public Q_SLOTS:
    void StartElapsedTimer(WrapperProgress::Step step);
    void StopElapsedTimer(WrapperProgress::Progress progress);
    void ProgressUpdate(InsertionProgressState state);
    void StatusUpdate(quint32 item, QString status);
    // Keeps the message in front of the row's later status texts.
    void SetStatusMessage(quint32 item, QString msg);
    void TimerTimeout();

private:
    void UseWrapperSteps();
    void UseIpSteps();
    void AddRow(int step);
    void RemoveRow(int step);
    int RowOf(int step) const;

    QListWidget* listWidget;
    CfgDB* cfg = nullptr;          // borrowed
    VivadoIntf* intf = nullptr;    // borrowed
    bool wrapperMode = false;
    // The rows in list order: the list's item widgets, deleted with the list
    // or when their row goes.
    QMap<int, InsertionProgressItem*> items;
    int currentStep = -1;
    QHash<int, QString> statusMessages;
    QElapsedTimer elapsed;
    QTimer timer;
};

// Tells the user what a run will do before it starts, unless the user asked
// not to see it again or message boxes are off.
class IpInsertionSummaryDialog : public QDialog
{
    Q_OBJECT
public:
    explicit IpInsertionSummaryDialog(QWidget* parent = nullptr);

    void SetFlow(int value) { flow = value; }
    void SetImplement(bool flag) { implement = flag; }
    void SetBitstream(bool flag) { bitstream = flag; }

    // The rich text for a run of the flow with those choices.
    static QString SummaryText(int flow, bool implement, bool bitstream);
    QString Text() const;

public Q_SLOTS:
    void on_checkBox_clicked(bool checked);
    void on_ok_pushButton_clicked();
    // Shows the summary modally when allowed; 0 without showing it.
    int exec() override;

private:
    QLabel* textLabel;
    int flow = 0;
    bool implement = false;
    bool bitstream = false;
};
