// The table of one data group in the probe remapping dialog: what it shows,
// which actions a selection allows and what the feedback line says, and
// each edit driven by rows (scripts, the remapping file) and by the user
// (clicks, keys, the cell editor, the context menu).
#include "ZarTest.h"

#include "RemapTestProject.h"

#include "config/CfgDBCaptureUnitSettings.h"
#include "config/CfgDBEquation.h"
#include "config/CfgDBTriggerSettings.h"
#include "debugging/RemapCodes.h"
#include "debugging/RemapDataGroupTable.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>

#include <memory>

using namespace RemapTestProject;

namespace {

QList<Probe> EightTriggerBits()
{
    return Bits(QStringLiteral("p"), 8, true);
}

// p0 p1 p2 p3, the 4-bit bus b, p5 p6: row 4 is a bus.
QList<Probe> BitsAroundBus()
{
    QList<Probe> probes = Bits(QStringLiteral("p"), 4, true);
    probes.append({QStringLiteral("b"), 4, true});
    probes.append({QStringLiteral("p5"), 1, true});
    probes.append({QStringLiteral("p6"), 1, true});
    return probes;
}

// Trigger bits t0..t7, then data-only bits d0..d3: trigger width 8.
QList<Probe> TriggerThenData()
{
    return Bits(QStringLiteral("t"), 8, true) + Bits(QStringLiteral("d"), 4, false);
}

// The cell editor open on the table, if any.
QLineEdit* OpenEditor(RemapDataGroupTable* table)
{
    for (QLineEdit* editor : table->viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible())
            return editor;
    return nullptr;
}

struct Fixture
{
    explicit Fixture(const QList<QList<Probe>>& groups)
    {
        AddUnit(project, groups);
        table = std::make_unique<RemapDataGroupTable>();
        table->SetDataGroup(project.ProbesDictionary(), project.CoreInsertion(), Group(project, 0, 0),
                            project.DesignDebugging());
        table->resize(600, 400);
    }
    CfgDBDataGroup* group() { return Group(project, 0, 0); }
    void Select(const QList<int>& rows)
    {
        table->clearSelection();
        for (int row : rows)
            table->selectionModel()->select(table->Model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void Show()
    {
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table.get()));
    }
    void Click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QRect rect = table->visualRect(table->Model()->index(row, RemapDataGroupModel::NameColumn));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, rect.center());
    }

    CfgDB project;
    std::unique_ptr<RemapDataGroupTable> table;
};

}  // namespace

class RemapDataGroupTableTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsOneRowPerSignal()
    {
        Fixture f({{{QStringLiteral("t0"), 1, true}, {QStringLiteral("bus"), 8, true}, {QStringLiteral("d"), 1, false}}});
        RemapDataGroupModel* model = f.table->Model();
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->columnCount(), 4);
        QStringList headers;
        for (int c = 0; c < 4; ++c)
            headers << model->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"Type", "Offset", "Name", "Width"}));
        QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("0"));
        QVERIFY(!model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

        const auto cell = [model](int row, int column) { return model->index(row, column).data().toString(); };
        QCOMPARE(cell(1, 0), QStringLiteral("Trigger"));
        QCOMPARE(cell(2, 0), QStringLiteral("Data"));
        QCOMPARE(cell(2, 1), QStringLiteral("9"));
        QCOMPARE(cell(1, 2), QStringLiteral("bus"));
        QCOMPARE(cell(1, 3), QStringLiteral("8"));
        QCOMPARE(model->index(1, 1).data(Qt::TextAlignmentRole).toInt(), 0x84);
        QVERIFY(!model->index(1, 2).data(Qt::TextAlignmentRole).isValid());
        // Only the name can be edited.
        QVERIFY(model->flags(model->index(1, 2)) & Qt::ItemIsEditable);
        QVERIFY(!(model->flags(model->index(1, 1)) & Qt::ItemIsEditable));
    }

    void makeBusAt_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("busName");
        QTest::addColumn<QStringList>("rows");
        const QStringList untouched{"p0:1 T", "p1:1 T", "p2:1 T", "p3:1 T", "b:4 T", "p5:1 T", "p6:1 T"};
        QTest::newRow("the first four rows with the default name") << 0 << 4 << QString() << quint32(RemapCode::Ok)
                                                        << QStringLiteral("p0[3..0]")
                                                        << QStringList{"p0[3..0]:4 T", "b:4 T", "p5:1 T", "p6:1 T"};
        QTest::newRow("a given name") << 1 << 2 << QStringLiteral("pair") << quint32(RemapCode::Ok)
                                      << QStringLiteral("pair")
                                      << QStringList{"p0:1 T", "pair:2 T", "p3:1 T", "b:4 T", "p5:1 T", "p6:1 T"};
        QTest::newRow("ending on the last row") << 5 << 2 << QString() << quint32(RemapCode::Ok)
                                                << QStringLiteral("p5[1..0]")
                                                << QStringList{"p0:1 T", "p1:1 T", "p2:1 T", "p3:1 T", "b:4 T",
                                                               "p5[1..0]:2 T"};
        QTest::newRow("one row past the end") << 5 << 3 << QString() << quint32(RemapCode::RowOutside) << QString()
                                              << untouched;
        QTest::newRow("a range holding a bus") << 3 << 2 << QString() << quint32(RemapCode::RangeHoldsBus)
                                               << QString() << untouched;
        QTest::newRow("a negative first row") << -1 << 2 << QString() << quint32(RemapCode::RowOutside) << QString()
                                              << untouched;
        QTest::newRow("no rows") << 0 << 0 << QString() << quint32(RemapCode::RowOutside) << QString() << untouched;
        QTest::newRow("a count that overflows") << 1 << std::numeric_limits<int>::max() << QString()
                                                << quint32(RemapCode::RowOutside) << QString() << untouched;
    }

    void makeBusAt()
    {
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(QString, name);
        QFETCH(quint32, code);
        QFETCH(QString, busName);
        QFETCH(QStringList, rows);
        Fixture f({BitsAroundBus()});
        QString out;
        QCOMPARE(f.table->MakeBusAt(first, count, name, &out), code);
        QCOMPARE(out, busName);
        QCOMPARE(Rows(f.group()), rows);
        QCOMPARE(f.table->selectionMode(), QAbstractItemView::ExtendedSelection);
    }

    void makeBusOfRowsTwoToFive()
    {
        Fixture f({EightTriggerBits()});
        QString out;
        QCOMPARE(f.table->MakeBusAt(2, 4, QString(), &out), quint32(RemapCode::Ok));
        QCOMPARE(out, QStringLiteral("p2[3..0]"));
        QCOMPARE(Rows(f.group()), (QStringList{"p0:1 T", "p1:1 T", "p2[3..0]:4 T", "p6:1 T", "p7:1 T"}));
        QCOMPARE(f.table->SelectedRows(), QList<int>{2});
        // The bits stay in the copy's dictionary until the commit prunes them.
        QVERIFY(f.project.ProbesDictionary()->FindProbe(QStringLiteral("p3"), 1));
        QCOMPARE(f.group()->DataWidth(), 8);
        QCOMPARE(f.group()->TriggerWidth(), 8);
    }

    void busNameWithPercentSignsStaysAsTyped()
    {
        Fixture f({{{QStringLiteral("a%2b"), 1, true}, {QStringLiteral("c"), 1, true}}});
        QString out;
        QCOMPARE(f.table->MakeBusAt(0, 2, QString(), &out), quint32(RemapCode::Ok));
        QCOMPARE(out, QStringLiteral("a%2b[1..0]"));
    }

    void selectionTellsWhatIsAllowed_data()
    {
        QTest::addColumn<QList<Probe>>("probes");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("feedback");
        const QString restore = QString::number(RemapAction::Restore);
        QTest::newRow("gaps between single bits: the adjacency warning alone")
            << EightTriggerBits() << QList<int>{3, 4, 6} << int(RemapAction::Restore)
            << QStringLiteral("<font color='#87CDDE'>Warning : Bits must be adjacent to create a bus.</font>");
        QTest::newRow("a bus and a gap: both warnings, bus first")
            << BitsAroundBus() << QList<int>{3, 4, 6} << int(RemapAction::Restore)
            << QStringLiteral("<font color='#87CDDE'>Warnings : A bus can't' contain another bus. Bits must be "
                              "adjacent to create a bus.</font>");
        QTest::newRow("a trigger row and a data-only row")
            << TriggerThenData() << QList<int>{7, 8} << int(RemapAction::Restore)
            << QStringLiteral("<font color='#87CDDE'>Warning : Trigger and data probes can't be mixed in one "
                              "bus.</font>");
        QTest::newRow("two adjacent trigger rows")
            << EightTriggerBits() << QList<int>{1, 2} << int(RemapAction::MakeBus | RemapAction::Restore)
            << QStringLiteral("Number of selected rows : 2");
        QTest::newRow("one bus row") << BitsAroundBus() << QList<int>{4}
                                     << int(RemapAction::SplitBus | RemapAction::Rename | RemapAction::Restore)
                                     << QStringLiteral("Number of selected rows : 1");
        QTest::newRow("one single bit") << BitsAroundBus() << QList<int>{0}
                                        << int(RemapAction::Rename | RemapAction::Restore)
                                        << QStringLiteral("Number of selected rows : 1");
        QTest::newRow("nothing") << BitsAroundBus() << QList<int>{} << 0
                                 << QStringLiteral("Number of selected rows : 0");
    }

    void selectionTellsWhatIsAllowed()
    {
        QFETCH(QList<Probe>, probes);
        QFETCH(QList<int>, rows);
        QFETCH(int, mask);
        QFETCH(QString, feedback);
        Fixture f({probes});
        f.Show();
        QSignalSpy feedbackSpy(f.table.get(), &RemapDataGroupTable::UserFeedback);
        // As the user does it: a click, then control-clicks.
        if (rows.isEmpty()) {
            f.Click(0);
            f.Click(0, Qt::ControlModifier);
        }
        for (int i = 0; i < rows.size(); ++i)
            f.Click(rows.at(i), i == 0 ? Qt::NoModifier : Qt::ControlModifier);
        QCOMPARE(f.table->SelectedRows(), rows);
        QCOMPARE(f.table->ValidActions(), mask);
        QVERIFY(!feedbackSpy.isEmpty());
        QCOMPARE(feedbackSpy.last().at(0).toString(), feedback);
        // The context menu offers the same actions.
        for (QAction* action : f.table->Menu()->actions())
            if (!action->isSeparator())
                QCOMPARE(action->isEnabled(), (mask & action->data().toInt()) != 0);
    }

    void splitSelection_data()
    {
        QTest::addColumn<QList<Probe>>("probes");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("a 3-bit bus") << QList<Probe>{{"x", 1, true}, {"addr", 3, false}, {"y", 1, false}} << 1
                                     << QStringList{"x:1 T", "addr[0]:1 D", "addr[1]:1 D", "addr[2]:1 D", "y:1 D"};
        QTest::newRow("a single bit too") << QList<Probe>{{"x", 1, true}} << 0 << QStringList{"x[0]:1 T"};
    }

    void splitSelection()
    {
        QFETCH(QList<Probe>, probes);
        QFETCH(int, row);
        QFETCH(QStringList, rows);
        Fixture f({probes});
        QCOMPARE(f.table->SplitBusAt(row), quint32(RemapCode::Ok));
        QCOMPARE(Rows(f.group()), rows);
        QCOMPARE(f.table->SelectedRows(), QList<int>{row});
        // The bus probe stays until the commit prunes it.
        QVERIFY(f.project.ProbesDictionary()->FindProbe(probes.at(row).name, probes.at(row).width));
    }

    void restoreGivesDefaultNames_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::newRow("data-only bit at offset 10, trigger width 8") << 10 << QStringLiteral("cu0_dg1_Data[2]");
        QTest::newRow("trigger bit at offset 3") << 3 << QStringLiteral("cu0_dg1_Trig[3]");
    }

    void restoreGivesDefaultNames()
    {
        QFETCH(int, row);
        QFETCH(QString, name);
        Fixture f({TriggerThenData()});
        QString out;
        QCOMPARE(f.table->RestoreAt(row, 0, 1, &out), quint32(RemapCode::Ok));
        QCOMPARE(out, name);
        QCOMPARE(f.group()->SignalAt(row)->Probe()->Name(), name);
        QCOMPARE(f.group()->NrOfSignals(), 12);
    }

    void restoreSplitsBusIntoDefaultBits()
    {
        // t0 t1, trigger bus tb (2 bits), data-only bus db (3 bits).
        Fixture f({{{"t0", 1, true}, {"t1", 1, true}, {"tb", 2, true}, {"db", 3, false}}});
        // Both indices come from the Get signals when the table asks.
        connect(f.table.get(), &RemapDataGroupTable::GetCurrentCaptureUnitIndex, this, [](qint32& i) { i = 2; });
        connect(f.table.get(), &RemapDataGroupTable::GetCurrentDataGroupIndex, this, [](qint32& i) { i = 0; });
        f.table->RestoreAll();
        QCOMPARE(Rows(f.group()),
                 (QStringList{"cu2_dg0_Trig[0]:1 T", "cu2_dg0_Trig[1]:1 T", "cu2_dg0_Trig[2]:1 T",
                              "cu2_dg0_Trig[3]:1 T", "cu2_dg0_Data[0]:1 D", "cu2_dg0_Data[1]:1 D",
                              "cu2_dg0_Data[2]:1 D"}));
        QCOMPARE(f.group()->TriggerWidth(), 4);
        QCOMPARE(f.group()->DataWidth(), 7);
        // No capture unit uses the buses any more.
        QVERIFY(!f.project.ProbesDictionary()->FindProbe(QStringLiteral("tb"), 0));
        QVERIFY(!f.project.ProbesDictionary()->FindProbe(QStringLiteral("db"), 0));
    }

    void restoreKeepsBusThatAnotherUnitUses()
    {
        Fixture f({{{"x", 1, true}, {"bus", 4, true}}});
        AddUnit(f.project, {{{"bus", 4, true}}});
        QCOMPARE(f.table->RestoreAt(1, 0, 0), quint32(RemapCode::Ok));
        QCOMPARE(f.group()->NrOfSignals(), 5);
        QVERIFY(f.project.ProbesDictionary()->FindProbe(QStringLiteral("bus"), 4));
    }

    void restoreDropsConditionsOnTheFreedBus()
    {
        // A trigger condition on the bus must not outlive the bus's probe.
        Fixture f({{{"x", 1, true}, {"bus", 4, true}}});
        CfgDBProbesDictionary* dict = f.project.ProbesDictionary();
        auto* condition = new CfgDBEquationSignal(dict);
        condition->SetProbe(dict->FindProbe(QStringLiteral("bus"), 4));
        CfgDBEquationTerm& term = f.project.DesignDebugging()
                                      ->CaptureUnitSettingsAt(0)
                                      ->TriggerSettings()
                                      .TriggerSettingsAt(0)
                                      ->TriggerEquation()
                                      .AndTerm();
        term.AddSignal(condition);
        QCOMPARE(f.table->RestoreAt(1, 0, 0), quint32(RemapCode::Ok));
        QVERIFY(!dict->FindProbe(QStringLiteral("bus"), 0));
        QCOMPARE(term.SignalCount(), 0);
    }

    void rowOperationsRefuseRowsOutsideTheGroup_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("negative") << -1;
        QTest::newRow("past the end") << 3;
    }

    void rowOperationsRefuseRowsOutsideTheGroup()
    {
        QFETCH(int, row);
        Fixture f({{{"a", 1, true}, {"b", 8, true}, {"c", 1, true}}});
        const Snapshot before(f.project);
        QCOMPARE(f.table->RenameAt(row, QStringLiteral("n")), quint32(RemapCode::RowOutside));
        QCOMPARE(f.table->SplitBusAt(row), quint32(RemapCode::RowOutside));
        QString out = QStringLiteral("untouched");
        QCOMPARE(f.table->RestoreAt(row, 0, 0, &out), quint32(RemapCode::RowOutside));
        QCOMPARE(out, QStringLiteral("untouched"));
        QVERIFY(Snapshot(f.project) == before);
    }

    void renameReachesEverySignalOfTheProbe()
    {
        Fixture f({{{"a", 1, true}}});
        AddUnit(f.project, {{{"a", 1, true}}});
        QCOMPARE(f.table->RenameAt(0, QStringLiteral("valid")), quint32(RemapCode::Ok));
        QCOMPARE(Group(f.project, 1, 0)->SignalAt(0)->Probe()->Name(), QStringLiteral("valid"));
    }

    void controlKeysMakeAndSplitBuses()
    {
        Fixture f({EightTriggerBits()});
        f.Show();
        f.Select({1, 2, 3});
        QTest::keyClick(f.table.get(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f.group()->NrOfSignals(), 8);
        QTest::keyClick(f.table.get(), Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(Rows(f.group()).at(1), QStringLiteral("p1[2..0]:3 T"));
        QCOMPARE(f.table->SelectedRows(), QList<int>{1});
        QTest::keyClick(f.table.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(Rows(f.group()).mid(1, 3), (QStringList{"p1[2..0][0]:1 T", "p1[2..0][1]:1 T", "p1[2..0][2]:1 T"}));
        // Ctrl+B on rows that cannot form a bus does nothing.
        f.Select({0, 5});
        QTest::keyClick(f.table.get(), Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(f.group()->NrOfSignals(), 8);
    }

    void nameIsEditedWithTheEditKeyNotByTyping()
    {
        Fixture f({EightTriggerBits()});
        f.Show();
        f.Click(2);
        QTest::keyClick(f.table.get(), Qt::Key_X);
        QVERIFY(!OpenEditor(f.table.get()));
        f.table->setCurrentIndex(f.table->Model()->index(2, RemapDataGroupModel::NameColumn));
        QTest::keyClick(f.table.get(), Qt::Key_F2);
        QLineEdit* editor = OpenEditor(f.table.get());
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("strobe"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits from the event loop.
        QVERIFY(ZarTest::WaitFor([&f]() { return f.group()->SignalAt(2)->Probe()->Name() == QLatin1String("strobe"); }));
    }

    void renameActionOpensTheNameEditor()
    {
        Fixture f({EightTriggerBits()});
        f.Show();
        f.Click(4);
        QAction* rename = nullptr;
        for (QAction* action : f.table->Menu()->actions())
            if (action->data().toInt() == RemapAction::Rename)
                rename = action;
        QVERIFY(rename && rename->isEnabled());
        rename->trigger();
        QVERIFY(OpenEditor(f.table.get()));
        QCOMPARE(f.table->currentIndex().column(), int(RemapDataGroupModel::NameColumn));
        QCOMPARE(f.table->currentIndex().row(), 4);
    }

    void contextMenuOffersWhatTheSelectionAllows()
    {
        Fixture f({EightTriggerBits()});
        f.Show();
        f.Click(1);
        f.Click(2, Qt::ControlModifier);
        QStringList offered;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&]() {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            poll.stop();
            for (QAction* action : menu->actions())
                if (!action->isSeparator() && action->isEnabled())
                    offered << action->text();
            menu->actions().first()->trigger();
            menu->close();
        });
        poll.start(5);
        const QPoint at = f.table->visualRect(f.table->Model()->index(2, 2)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, f.table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(f.table->viewport(), &event);
        QCOMPARE(offered, (QStringList{"Make Bus", "Restore"}));
        QCOMPARE(Rows(f.group()).at(1), QStringLiteral("p1[1..0]:2 T"));
    }

    void menuHoldsTheFourActionsInOrder()
    {
        Fixture f({EightTriggerBits()});
        QStringList texts;
        for (QAction* action : f.table->Menu()->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(texts, (QStringList{"Make Bus", "Split Bus", "-", "Rename", "-", "Restore"}));
    }

    void probeEntriesMirrorTheRows()
    {
        Fixture f({{{"t", 1, true}, {"bus", 8, true}, {"d", 1, false}}});
        QVector<RemapProbeEntry> entries(5);
        f.table->ProbeEntries(entries);
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(1).name, QStringLiteral("bus"));
        QCOMPARE(entries.at(1).width, 8);
        QCOMPARE(entries.at(2).bitOffset, 9);
        QVERIFY(!entries.at(2).trigger);
        QVERIFY(entries.at(2).data);
        // Nobody answers the Get signals: -1.
        QCOMPARE(f.table->CurrentCaptureUnitIndex(), -1);
        QCOMPARE(f.table->CurrentDataGroupIndex(), -1);
    }
};

ZAR_TEST(RemapDataGroupTableTest)
#include "tst_remapdatagrouptable.moc"
