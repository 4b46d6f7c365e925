// The trigger editor of one capture unit and data group.
//
// DualEquationWidget is one equation pair: the AND and the OR equation panes
// stacked on the left and the output equation diagram on the right, which
// combines them (with the other capture units and, for the trigger, the
// qualification) into the unit's output. It keeps a pair within what the
// trigger unit can compare: at most two buses (conditions on probes wider
// than one bit), or one bus when a range operator is in use; and it opens
// the trigger-signal picker.
//
// TriggerAndQualificationWidget holds two pairs on vertical tabs, "Trigger"
// and "Qualification"; the qualification tab exists for standard IPs only
// and is disabled while the capture unit has no storage qualification.
// GUI thread only.
#pragma once

#include <QList>
#include <QPoint>
#include <QWidget>

#include <memory>

class CfgDB;
class CfgDBCaptureUnitSignal;
class CfgDBCoreInsertion;
class CfgDBDataGroup;
class CfgDBEquation;
class EquationWidget;
class FloatingWidgetHost;
class QSplitter;
class QTabWidget;
class TULogic;
class TULogicWidget;
class ScriptCmdHandler;
class chDdDualEquationWidget;
class chDdTriggerAndQualificationWidget;

class DualEquationWidget : public QWidget
{
    Q_OBJECT
public:
    DualEquationWidget(bool isTrigger, QWidget* parent = nullptr);
    ~DualEquationWidget() override;

    // Binds both panes and the diagram; the rows are rebuilt by Refresh.
    void Load(CfgDB* root, int captureUnitIndex, int dataGroupIndex, CfgDBEquation* equation);
    // The data group whose trigger signals the pair offers.
    CfgDBDataGroup* DataGroup() const { return dataGroup; }
    void Refresh();
    void CloseFloatingWidgets();
    // Whether adding the signals keeps the pair within the bus rule; the
    // buses of both terms (enabled or not) and whether one of them uses a
    // range operator are handed back.
    bool CheckBusLimit(const QList<CfgDBCaptureUnitSignal*>& signalList, int& busCount, bool& rangeOperator) const;
    // The data group's trigger signals in neither pane, in a modal picker.
    void OpenSignalPicker();
    void UpdateLogicInputs();

    EquationWidget* AndPane() const { return andPane; }
    EquationWidget* OrPane() const { return orPane; }
    TULogicWidget* LogicWidget() const { return logicWidget; }
    TULogic* Logic() const { return logic; }
    CfgDBEquation* Equation() const { return equation; }
    // The pair's script context; lives as long as the pair.
    ScriptCmdHandler* ScriptContext() const;

Q_SIGNALS:
    void SetOtherCaptureUnitsCommonClock(qint32 commonClock);
    void GetOtherCaptureUnitsCommonClock(qint32& commonClock);

public Q_SLOTS:
    void AndEquationMove(QPoint tableRightMid, QPoint otherCaptureunitsRightMid);
    void OrEquationMove(QPoint tableRightMid, QPoint otherCaptureunitsRightMid);
    void AddSignals(QList<CfgDBCaptureUnitSignal*> signalList, bool& success);
    void AndEquationAddsignals();
    void OrEquationAddsignals();
    void AndEquationSignalsChanged();
    void OrEquationSignalsChanged();
    void RangeOperationSelected(bool& revert);
    void AndOtherCaptureUnits(qint32& enable);
    void OrOtherCaptureUnits(qint32& enable);
    void TuLogicWidthChanged();

private:
    // Buses of both terms and whether one of them uses a range operator.
    void CountBuses(int& buses, bool& rangeOperator) const;

    QSplitter* horizontalSplitter = nullptr;
    QSplitter* splitter = nullptr;
    FloatingWidgetHost* andHost = nullptr;
    FloatingWidgetHost* orHost = nullptr;
    FloatingWidgetHost* logicHost = nullptr;
    TULogicWidget* logicWidget = nullptr;
    CfgDB* root = nullptr;
    CfgDBDataGroup* dataGroup = nullptr;
    CfgDBEquation* equation = nullptr;
    EquationWidget* andPane = nullptr;
    EquationWidget* orPane = nullptr;
    TULogic* logic = nullptr;
    bool lastActiveAnd = true;
    std::unique_ptr<chDdDualEquationWidget> scriptContext;
};

class TriggerAndQualificationWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TriggerAndQualificationWidget(QWidget* parent = nullptr);
    ~TriggerAndQualificationWidget() override;

    void Load(CfgDB* root, int captureUnitIndex, int dataGroupIndex, CfgDBEquation* triggerEquation,
              CfgDBEquation* qualificationEquation);
    void Refresh();
    void CloseFloatingWidgets();
    // 0 trigger, 1 qualification. An index above the tab count returns the
    // current one; a disabled or missing tab gives -1 (with the notice).
    int SelectTab(int index);
    int CurrentTab() const;

    DualEquationWidget* TriggerPair() const { return triggerPair; }
    DualEquationWidget* QualificationPair() const { return qualificationPair; }
    QTabWidget* Tabs() const { return tabWidget; }
    // The editor's script context ("trigger", "qualification"); lives as
    // long as the editor.
    ScriptCmdHandler* ScriptContext() const;

Q_SIGNALS:
    void SetOtherCaptureUnitsCommonClock(qint32 commonClock);
    void GetOtherCaptureUnitsCommonClock(qint32& commonClock);

public Q_SLOTS:
    void TabBarClicked(int index);

private:
    QTabWidget* tabWidget = nullptr;
    CfgDBCoreInsertion* coreInsertion = nullptr;
    DualEquationWidget* triggerPair = nullptr;
    DualEquationWidget* qualificationPair = nullptr;
    bool qualificationAvailable = false;
    std::unique_ptr<chDdTriggerAndQualificationWidget> scriptContext;
};
