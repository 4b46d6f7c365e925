// An equation pane as the user meets it, with the project's term behind it:
// rows added and removed, enable boxes, one range operator per table, the
// other capture units with their dialog and text, the signal picker, and the
// position reports while docked.
#include "ZarTest.h"

#include "TriggerEditorTest.h"

#include "common/FloatingWidget.h"
#include "config/CfgDBEquation.h"
#include "debugging/AllTriggerSignals.h"
#include "debugging/OtherCaptureUnitsDialog.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

using namespace TriggerEditorTest;

namespace {

QList<FixtureSignal> Probes()
{
    return {{"bus", 8, true, true},    {"counter", 16, true, true}, {"shift", 8, true, false},
            {"fast_en", 1, true, true}, {"wide", 9, true, true},    {"slow_en", 1, true, true}};
}

// A pane bound to the AND term of unit 2 of four (index 1 of the list has
// the name "Beta").
struct Pane
{
    CfgDB project;
    EquationWidget pane;
    CfgDBEquationTerm* term = nullptr;
    qint32 commonClock = 0;
    Pane()
    {
        AddUnits(project, 4, Probes());
        project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(1)->SetName(QStringLiteral("Beta"));
        term = &Settings(project, 2)->TriggerEquation().AndTerm();
        pane.SetTerm(&project, 2, 0, term);
        pane.Reload();
        QObject::connect(&pane, &EquationWidget::GetOtherCaptureUnitsCommonClock,
                         [this](qint32& mask) { mask = commonClock; });
        QObject::connect(&pane, &EquationWidget::SetOtherCaptureUnitsCommonClock,
                         [this](qint32 mask) { commonClock = mask; });
    }
    QStringList TermNames() const
    {
        QStringList names;
        for (const CfgDBEquationSignal* condition : term->Signals())
            names << condition->Probe()->Name();
        return names;
    }
    void SelectRowsByCtrlClick(const QList<int>& rows)
    {
        QTableView* table = pane.Table();
        table->clearSelection();
        for (int row : rows)
            table->selectionModel()->select(table->model()->index(row, EquationTableView::NameColumn),
                                            QItemSelectionModel::Select);
    }
};

}  // namespace

class EquationWidgetTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void addedRowsFollowTheProbe()
    {
        Pane p;
        p.pane.AddSignalsByName({QStringLiteral("wide"), QStringLiteral("fast_en"), QStringLiteral("shift"),
                                 QStringLiteral("nothing")});
        // Data-group order; the data-only probe is no trigger signal.
        QCOMPARE(p.pane.SignalRows(), QStringList({"fast_en", "wide"}));
        QCOMPARE(p.TermNames(), p.pane.SignalRows());
        EquationOperation* bit = p.pane.Table()->OperationAt(0);
        QCOMPARE(bit->OperatorBox()->count(), 2);
        QCOMPARE(bit->Value(0), QStringLiteral("X"));
        QCOMPARE(bit->Radix(0), QStringLiteral("bin"));
        EquationOperation* bus = p.pane.Table()->OperationAt(1);
        QCOMPARE(bus->OperatorBox()->count(), 8);
        QCOMPARE(bus->Value(0), QStringLiteral("XXX"));
        QCOMPARE(bus->Radix(0), QStringLiteral("hex"));
        QVERIFY(p.term->SignalAt(1)->Enable());
        QCOMPARE(p.term->SignalAt(1)->Operation(), 0);

        // Loaded again from the term, the same rows come back.
        EquationWidget other;
        other.SetTerm(&p.project, 2, 0, p.term);
        other.Reload();
        QCOMPARE(other.SignalRows(), QStringList({"fast_en", "wide"}));
        QVERIFY(other.HasSignal(p.project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(2)->DataGroupAt(0)->SignalAt(4)));
        QVERIFY(!other.HasSignal(p.project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(2)->DataGroupAt(0)->SignalAt(0)));

        QStringList missing;
        QVERIFY(!p.pane.MissingTriggerSignals({"bus", "shift", "shift", "x"}, missing));
        QCOMPARE(missing, QStringList({"shift", "shift", "x"}));
        QVERIFY(!p.pane.MissingRows({"bus", "bus", "wide"}, missing));
        QCOMPARE(missing, QStringList({"bus"}));
    }

    // A row removed while its value is being typed: the editor reports its
    // text as it loses the focus, which must reach no deleted condition;
    // the rows that stay keep their values.
    void removeRowWhileEditing()
    {
        Pane p;
        p.pane.AddSignalsByName({"bus", "counter"});
        p.pane.show();
        p.pane.activateWindow();
        LineEditWithContextMenu* line = p.pane.Table()->OperationAt(0)->ValueEditor(0)->Editor();
        line->setFocus();
        QVERIFY(ZarTest::WaitFor([&] { return line->hasFocus(); }, 5000));
        QTest::keyClicks(line, QStringLiteral("1"));
        p.SelectRowsByCtrlClick({0});
        Click(p.pane.findChild<QWidget*>(QStringLiteral("removeSignals_label")));
        QCoreApplication::processEvents();
        QCOMPARE(p.TermNames(), QStringList({"counter"}));
        QCOMPARE(p.term->SignalAt(0)->Value1(), QStringLiteral("XXXX"));
        QCOMPARE(p.pane.Table()->OperationAt(0)->Signal(), p.term->SignalAt(0));
    }

    // Rows selected by control-clicks in descending order are removed
    // exactly, in the table and in the term.
    void removeSelectedRows()
    {
        Pane p;
        p.pane.AddSignalsByName({"bus", "counter", "fast_en", "wide", "slow_en"});
        QSignalSpy changed(&p.pane, &EquationWidget::SignalsChanged);
        p.SelectRowsByCtrlClick({3, 0, 2});
        QCOMPARE(p.pane.SelectedSignalNames(), QStringList({"wide", "bus", "fast_en"}));
        Click(p.pane.findChild<QWidget*>(QStringLiteral("removeSignals_label")));
        QCOMPARE(p.pane.SignalRows(), QStringList({"counter", "slow_en"}));
        QCOMPARE(p.TermNames(), QStringList({"counter", "slow_en"}));
        QCOMPARE(changed.count(), 1);

        changed.clear();
        p.pane.RemoveAllSignals();
        QCOMPARE(p.pane.SignalRows(), QStringList());
        QCOMPARE(p.term->SignalCount(), 0);
        QCOMPARE(changed.count(), 0);
    }

    void enableBoxWritesTheCondition()
    {
        Pane p;
        p.pane.AddSignalsByName({"bus", "counter"});
        QSignalSpy changed(&p.pane, &EquationWidget::SignalsChanged);
        QCheckBox* box = p.pane.Table()->EnableBoxAt(1);
        box->click();
        QVERIFY(!p.term->SignalAt(1)->Enable());
        QVERIFY(!p.pane.Table()->OperationAt(1)->isEnabled());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(p.term->EnabledSignalCount(), 1);

        // By the script operations on selected names.
        p.pane.SelectRows({"bus", "counter"});
        p.pane.SetSelectedEnabled(false);
        QCOMPARE(p.term->EnabledSignalCount(), 0);
        QList<bool> flags;
        QCOMPARE(p.pane.SelectedEnableFlags(flags), 0);
        QCOMPARE(flags, QList<bool>({false, false}));
        QVERIFY(!p.pane.Table()->EnableBoxAt(0)->isChecked());
    }

    void scriptOperationsOnSelectedRows()
    {
        Pane p;
        p.pane.AddSignalsByName({"bus", "counter", "fast_en"});
        p.pane.SelectRows({"counter", "fast_en"});
        QCOMPARE(p.pane.SetSelectedOperation(QStringLiteral("!="), QStringLiteral("1"), QString()), 0);
        QCOMPARE(p.pane.SelectedOperationTexts(), QStringLiteral("\"!=, XXX1\", \"!=, 1\""));
        QCOMPARE(p.pane.SelectedRadixTexts(), QStringLiteral("\"hex\", \"bin\""));
        // fast_en offers no range: the call stops there, counter keeps it.
        QCOMPARE(p.pane.SetSelectedOperation(QStringLiteral("[...]"), QStringLiteral("10"), QStringLiteral("0020")),
                 -1);
        QCOMPARE(p.term->SignalAt(1)->Operation(), int(CfgDBEquationSignal::InRange));
        QCOMPARE(p.term->SignalAt(1)->Value1(), QStringLiteral("XX10"));
        QCOMPARE(p.term->SignalAt(1)->Value2(), QStringLiteral("0020"));
        QCOMPARE(p.pane.SetSelectedRadixes(QStringLiteral("dec"), QString()), 0);
        QCOMPARE(p.term->SignalAt(1)->Value1Radix(), QStringLiteral("dec"));
        QCOMPARE(p.term->SignalAt(1)->Value2Radix(), QStringLiteral("dec"));
        QCOMPARE(p.term->SignalAt(1)->Value1(), QStringLiteral("0"));
        QCOMPARE(p.term->SignalAt(1)->Value2(), QStringLiteral("32"));
    }

    // A second range operator in one table is refused.
    void oneRangeOperatorPerTable()
    {
        BoxTexts boxes;
        Pane p;
        p.pane.AddSignalsByName({"bus", "counter"});
        bool askedPair = false;
        connect(&p.pane, &EquationWidget::RangeOperationSelected, [&askedPair](bool&) { askedPair = true; });
        QVERIFY(ChooseOperator(p.pane.Table()->OperationAt(0), QStringLiteral("[...]")));
        QVERIFY(askedPair);
        QVERIFY(ChooseOperator(p.pane.Table()->OperationAt(1), QStringLiteral("![...]")));
        QCOMPARE(p.term->SignalAt(1)->Operation(), int(CfgDBEquationSignal::Equal));
        QCOMPARE(p.pane.Table()->OperationAt(1)->OperatorText(), QStringLiteral("=="));
        QCOMPARE(p.term->SignalAt(0)->Operation(), int(CfgDBEquationSignal::InRange));
        QCOMPARE(boxes.Texts().size(), 1);
    }

    void otherCaptureUnitsText_data()
    {
        QTest::addColumn<bool>("longNames");
        QTest::addColumn<int>("commonClock");
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << false << 0 << "CU1, !CU4";
        QTest::newRow("long") << true << 0 << "\"Capture Unit 1\", not \"Capture Unit 4\"";
        QTest::newRow("short on a common clock") << false << 8 << "CU1, <font color=\"blue\">!CU4</font>";
    }
    void otherCaptureUnitsText()
    {
        QFETCH(bool, longNames);
        QFETCH(int, commonClock);
        QFETCH(QString, text);
        Pane p;
        // Unit 3 (index 2) is the pane's own: never listed.
        p.term->SetCaptureUnitEnable(1 | 4 | 8);
        p.term->SetCaptureUnitInvert(8);
        p.commonClock = commonClock;
        p.pane.findChild<QCheckBox*>(QStringLiteral("useOtherCaptureUnits_checkBox"))->click();
        QVERIFY(p.term->OtherCaptureUnitsEnable());
        QCOMPARE(p.pane.OtherCaptureUnitsText(longNames), text);
    }

    // "!CU3" for an inverted unit of index 2, seen from unit 1.
    void shortNameOfInvertedUnit()
    {
        Pane p;
        p.pane.SetTerm(&p.project, 0, 0, p.term);
        p.term->SetCaptureUnitEnable(4);
        p.term->SetCaptureUnitInvert(4);
        QCOMPARE(p.pane.OtherCaptureUnitsText(false), QStringLiteral("!CU3"));
    }

    // The check box enables the edit labels and reports the change; the
    // long-names label follows its toggle.
    void useOtherCaptureUnits()
    {
        Pane p;
        p.term->SetCaptureUnitEnable(2);
        p.pane.Reload();
        auto* label = p.pane.findChild<QLabel*>(QStringLiteral("otherCaptureUnits_label"));
        auto* longNames = p.pane.findChild<ClickableLabel*>(QStringLiteral("showLongNames_label"));
        QVERIFY(!label->isEnabled());
        QSignalSpy changed(&p.pane, &EquationWidget::SignalsChanged);
        p.pane.findChild<QCheckBox*>(QStringLiteral("useOtherCaptureUnits_checkBox"))->click();
        QCOMPARE(changed.count(), 1);
        QVERIFY(label->isEnabled());
        // A new term shows long names.
        QCOMPARE(label->text(), QStringLiteral("\"Beta\""));
        Click(longNames);
        QVERIFY(!p.term->ShowLongNames());
        QCOMPARE(label->text(), QStringLiteral("CU2"));
    }

    // The dialog lists every other unit; Done replaces the masks whole,
    // Cancel leaves them.
    void otherCaptureUnitsDialog()
    {
        Pane p;
        p.term->SetCaptureUnitEnable(int(0x80000001u));  // a unit beyond the list
        p.commonClock = 2;
        p.pane.findChild<QCheckBox*>(QStringLiteral("useOtherCaptureUnits_checkBox"))->click();
        qint32 otherEquation = -1;
        connect(&p.pane, &EquationWidget::OtherCaptureUnits, [&otherEquation](qint32& enable) {
            otherEquation = enable;
            enable = 1;
        });
        OnModal([](QWidget* modal) {
            auto* dialog = qobject_cast<OtherCaptureUnitsDialog*>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Triggers From Other Capture Units"));
            QCOMPARE(dialog->Table()->model()->rowCount(), 3);
            QCOMPARE(qobject_cast<QLabel*>(dialog->Table()->indexWidget(dialog->Table()->model()->index(2, 0)))->text(),
                     QStringLiteral("4"));
            QVERIFY(dialog->CheckBoxAt(0, OtherCaptureUnitsDialog::EnableColumn)->isChecked());
            QVERIFY(dialog->CheckBoxAt(1, OtherCaptureUnitsDialog::CommonClockColumn)->isChecked());
            dialog->CheckBoxAt(2, OtherCaptureUnitsDialog::EnableColumn)->click();
            dialog->CheckBoxAt(2, OtherCaptureUnitsDialog::InvertColumn)->click();
            dialog->CheckBoxAt(1, OtherCaptureUnitsDialog::CommonClockColumn)->click();
            dialog->CheckBoxAt(0, OtherCaptureUnitsDialog::CommonClockColumn)->click();
            dialog->findChild<QPushButton*>(QStringLiteral("done_pushButton"))->click();
        });
        Click(p.pane.findChild<QWidget*>(QStringLiteral("editOtherCaptureUnits_label")));
        QCOMPARE(otherEquation, 0);
        QCOMPARE(p.term->CaptureUnitEnable(), 1 | 8);
        QCOMPARE(p.term->CaptureUnitInvert(), 8);
        QCOMPARE(p.commonClock, 1);

        OnModal([](QWidget* modal) {
            auto* dialog = qobject_cast<OtherCaptureUnitsDialog*>(modal);
            dialog->CheckBoxAt(0, OtherCaptureUnitsDialog::EnableColumn)->click();
            dialog->CheckBoxAt(1, OtherCaptureUnitsDialog::CommonClockColumn)->click();
            dialog->findChild<QPushButton*>(QStringLiteral("cancel_pushButton"))->click();
        });
        Click(p.pane.findChild<QWidget*>(QStringLiteral("editOtherCaptureUnits_label")));
        QCOMPARE(p.term->CaptureUnitEnable(), 1 | 8);
        QCOMPARE(p.commonClock, 1);
    }

    // With a single capture unit the table is empty and Done clears all.
    void otherCaptureUnitsDialogAlone()
    {
        CfgDB project;
        AddUnits(project, 1, Probes());
        CfgDBEquationTerm* term = &Settings(project, 0)->TriggerEquation().OrTerm();
        term->SetCaptureUnitEnable(6);
        term->SetCaptureUnitInvert(2);
        OtherCaptureUnitsDialog dialog;
        qint32 commonClock = 5;
        connect(&dialog, &OtherCaptureUnitsDialog::SetOtherCaptureUnitsCommonClock,
                [&commonClock](qint32 mask) { commonClock = mask; });
        dialog.Init(0, project.CoreInsertion()->CaptureUnits(), term, 0);
        QCOMPARE(dialog.Table()->model()->rowCount(), 0);
        dialog.on_done_pushButton_clicked();
        QCOMPARE(term->CaptureUnitEnable(), 0);
        QCOMPARE(term->CaptureUnitInvert(), 0);
        QCOMPARE(commonClock, 0);
    }

    // The picker: accepted signals leave the list, refused ones stay
    // selected; Add All closes whatever the answer.
    void signalPicker()
    {
        CfgDB project;
        AddUnits(project, 1, Probes());
        const QList<CfgDBCaptureUnitSignal*> triggers =
            project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->DataGroupAt(0)->TriggerSignals();
        AllTriggerSignals picker;
        picker.SetSignals(triggers);
        QCOMPARE(picker.List()->count(), 5);
        QCOMPARE(picker.List()->item(0)->text(), QStringLiteral("bus"));
        bool accept = true;
        QList<QList<CfgDBCaptureUnitSignal*>> offered;
        connect(&picker, &AllTriggerSignals::AddSignals,
                [&](QList<CfgDBCaptureUnitSignal*> list, bool& taken) {
                    offered << list;
                    taken = accept;
                });
        auto* addSelected = picker.findChild<QPushButton*>(QStringLiteral("addSelected_pushButton"));
        addSelected->click();
        QCOMPARE(offered.last().size(), 0);
        picker.List()->item(1)->setSelected(true);
        picker.List()->item(3)->setSelected(true);
        addSelected->click();
        QCOMPARE(offered.last(), QList<CfgDBCaptureUnitSignal*>({triggers.at(1), triggers.at(3)}));
        QCOMPARE(picker.List()->count(), 3);
        accept = false;
        picker.List()->item(0)->setSelected(true);
        addSelected->click();
        QCOMPARE(picker.List()->count(), 3);
        QCOMPARE(picker.List()->selectedItems().size(), 1);

        // A double click offers the clicked entry.
        accept = true;
        picker.show();
        QListWidget* list = picker.List();
        list->clearSelection();
        const QRect second = list->visualItemRect(list->item(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
        QCOMPARE(offered.last(), QList<CfgDBCaptureUnitSignal*>({triggers.at(2)}));
        QCOMPARE(list->count(), 2);

        accept = false;
        picker.findChild<QPushButton*>(QStringLiteral("addAll_pushButton"))->click();
        QCOMPARE(offered.last().size(), 2);
        QVERIFY(!picker.isVisible());
        QCOMPARE(picker.List()->count(), 2);
    }

    // Docked in its host the pane reports where its table and its other
    // capture units row end; with another parent it does not.
    void movesReportedWhileDocked()
    {
        FloatingWidgetHost host;
        auto* pane = new EquationWidget;
        QSignalSpy moves(pane, &EquationWidget::Move);
        host.AttachDragItem(pane);
        host.resize(600, 300);
        host.show();
        QVERIFY(ZarTest::WaitFor([&] { return !moves.isEmpty(); }, 5000));
        // Only the heights matter: on a pane 300 high the table's middle
        // lies at 152 (below the 24-pixel title), the other units row's
        // middle at 289 (10 above the bottom). The window may have moved
        // since, so compare the two.
        QCOMPARE(pane->height(), 300);
        const QPoint table = moves.last().at(0).toPoint();
        const QPoint other = moves.last().at(1).toPoint();
        QCOMPARE(other.y() - table.y(), 289 - 152);

        QWidget plain;
        auto* loose = new EquationWidget(&plain);
        QSignalSpy none(loose, &EquationWidget::Move);
        plain.show();
        loose->resize(500, 200);
        loose->move(5, 5);
        QCoreApplication::processEvents();
        QCOMPARE(none.count(), 0);
    }

    void titles()
    {
        Pane p;
        EquationWidget unbound;
        unbound.SetTitle(QStringLiteral("AND Equation"));
        QCOMPARE(unbound.Title(), QStringLiteral("AND Equation"));
        QCOMPARE(unbound.findChild<QWidget*>(QStringLiteral("addSignals_label"))->toolTip(),
                 QStringLiteral("Add a condition to the AND Equation."));
        p.pane.SetTitle(QStringLiteral("OR Equation"));
        QCOMPARE(p.pane.Title(), QStringLiteral("Capture Unit 3 - OR Equation"));
    }
};

ZAR_TEST(EquationWidgetTest)
#include "tst_equationwidget.moc"
