// The insertion progress list as the run-insertion page shows it: which rows
// a project gets, what the steps' reports do to a row, the implementation
// row, and the summary before a run.
#include "ZarTest.h"

#include "insertion/InsertionProgress.h"

#include "common/AppPersistentSettings.h"
#include "common/ZarMsgBox.h"
#include "config/CfgDB.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBLinkSettings.h"
#include "config/CfgDBRunInsertion.h"

#include "LinkedVivado.h"
#include "ModalDialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QSignalSpy>

namespace {

QList<int> Range(int first, int last)
{
    QList<int> steps;
    for (int step = first; step <= last; ++step)
        steps << step;
    return steps;
}

struct ProgressList
{
    ProgressList(int flow, const QString& family)
    {
        project.SetFlow(flow);
        SetFamily(family);
        list.SetCfg(&project);
    }
    void SetFamily(const QString& family) { project.CoreInsertion()->LinkSettings()->Fpga().SetFamily(family); }
    // Row titles in list order.
    QStringList Titles() const
    {
        QStringList titles;
        for (int row = 0; row < list.List()->count(); ++row) {
            auto* item = qobject_cast<InsertionProgressItem*>(list.List()->itemWidget(list.List()->item(row)));
            titles << (item ? item->Title() : QStringLiteral("<none>"));
        }
        return titles;
    }

    CfgDB project;
    InsertionProgress list;
};

}  // namespace

class InsertionProgressTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(false); }

    void rowsOfAProject_data()
    {
        QTest::addColumn<int>("flow");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QList<int>>("steps");
        QTest::newRow("netlist flow, 7-series: no IO project")
            << 0 << "Kintex-7" << (QList<int>{10, 11, 12, 15, 16, 17, 18, 19, 21, 22, 23, 24});
        QTest::newRow("netlist flow, UltraScale+")
            << 0 << "Kintex UltraScale+" << (QList<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 23, 24});
        QTest::newRow("netlist flow, Versal: export, no probes or constraints rows")
            << 0 << "Versal AI Core" << (QList<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 24});
        QTest::newRow("RTL flow, UltraScale")
            << 1 << "Virtex UltraScale" << (QList<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 23, 25});
        QTest::newRow("RTL flow, Versal: the wrapper rows replace row 10")
            << 1 << "Versal Prime" << (QList<int>{1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16, 17, 18, 19, 25});
        QTest::newRow("unknown flow stops at synthesis") << 7 << "Artix-7" << Range(10, 19).mid(0, 3) + Range(15, 19);
    }
    void rowsOfAProject()
    {
        QFETCH(int, flow);
        QFETCH(QString, family);
        QFETCH(QList<int>, steps);
        ProgressList fixture(flow, family);
        QCOMPARE(fixture.list.Steps(), steps);
        QCOMPARE(fixture.list.List()->count(), steps.size());
        QCOMPARE(fixture.list.ImplementationItem() != nullptr, steps.contains(24));
        // The list shows the rows in step order, each with its title.
        QStringList titles;
        for (int step : steps)
            titles << InsertionProgress::StepTitle(step);
        QCOMPARE(fixture.Titles(), titles);
        QVERIFY(fixture.list.List()->item(0)->flags() == Qt::NoItemFlags);
    }

    void wrapperModeFollowsTheDevice()
    {
        ProgressList fixture(CfgDB::FlowRtl, QStringLiteral("Kintex UltraScale+"));
        QCOMPARE(fixture.list.Steps().first(), 10);
        fixture.SetFamily(QStringLiteral("Versal AI Core"));
        fixture.list.Refresh();
        QVERIFY(fixture.list.WrapperMode());
        QCOMPARE(fixture.list.Steps().mid(0, 7), (QList<int>{1, 2, 3, 4, 5, 6, 11}));
        QCOMPARE(fixture.Titles().mid(0, 2),
                 (QStringList{"Checking configuration", "Configuring IP wrapper"}));
        // The same mode again changes nothing.
        InsertionProgressItem* first = fixture.list.Item(1);
        fixture.list.Refresh();
        QCOMPARE(fixture.list.Item(1), first);
        fixture.SetFamily(QStringLiteral("Kintex UltraScale+"));
        fixture.list.Refresh();
        QVERIFY(!fixture.list.WrapperMode());
        QCOMPARE(fixture.list.Steps().mid(0, 2), (QList<int>{10, 11}));
        QCOMPARE(fixture.Titles().first(), QStringLiteral("Checking configuration"));
        QCOMPARE(fixture.list.List()->count(), fixture.list.Steps().size());
    }

    void barStates_data()
    {
        QTest::addColumn<QList<InsertionProgressState>>("states");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        auto state = [](int status, int minimum = -1, int maximum = -1, int value = -1) {
            InsertionProgressState s(21, status, value);
            s.rangeMin = minimum;
            s.rangeMax = maximum;
            return s;
        };
        QTest::newRow("success ends at the range's maximum")
            << QList<InsertionProgressState>{state(1, 10, 40), state(5)} << 10 << 40 << 40;
        QTest::newRow("failure ends at half of it")
            << QList<InsertionProgressState>{state(1, 10, 40), state(4)} << 10 << 40 << 20;
        QTest::newRow("a busy phase gives the maximum back")
            << QList<InsertionProgressState>{state(1, 0, 40), state(2), state(5)} << 0 << 40 << 40;
        QTest::newRow("an unknown bound means 0 to 100")
            << QList<InsertionProgressState>{state(1, 10, 40), state(1, -1, 50), state(3, -1, -1, 70)} << 0 << 100
            << 70;
        QTest::newRow("busy") << QList<InsertionProgressState>{state(2)} << 0 << 0 << 0;
        QTest::newRow("a value of -1 counts as 0")
            << QList<InsertionProgressState>{state(3, -1, -1, 30), state(3)} << 0 << 100 << 0;
        QTest::newRow("status 0 changes nothing")
            << QList<InsertionProgressState>{state(3, -1, -1, 30), state(0)} << 0 << 100 << 30;
    }
    void barStates()
    {
        QFETCH(QList<InsertionProgressState>, states);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, value);
        ProgressList fixture(CfgDB::FlowNetlist, QStringLiteral("Kintex-7"));
        for (const InsertionProgressState& state : states)
            fixture.list.ProgressUpdate(state);
        QProgressBar* bar = fixture.list.Item(21)->Bar();
        QCOMPARE(bar->minimum(), minimum);
        QCOMPARE(bar->maximum(), maximum);
        QCOMPARE(bar->value(), value);
    }

    // Reports come from the run thread by queued connections.
    void reportsFromTheRunThread()
    {
        IpInsertBase::RegisterMetaTypes();
        ProgressList fixture(CfgDB::FlowNetlist, QStringLiteral("Versal AI Core"));
        IpInsertBase step;
        QObject::connect(&step, &IpInsertBase::StatusUpdate, &fixture.list, &InsertionProgress::StatusUpdate,
                         Qt::QueuedConnection);
        QObject::connect(&step, &IpInsertBase::SetStatusMessage, &fixture.list,
                         &InsertionProgress::SetStatusMessage, Qt::QueuedConnection);
        QObject::connect(&step, &IpInsertBase::ProgressUpdate, &fixture.list, &InsertionProgress::ProgressUpdate,
                         Qt::QueuedConnection);
        QCOMPARE(fixture.list.CurrentStepTitle(), QStringLiteral("Idle"));

        QThread* run = QThread::create([&] {
            Q_EMIT step.SetStatusMessage(21, QStringLiteral("Reading netlist"));
            Q_EMIT step.ProgressUpdate(InsertionProgressState(21, InsertionProgressState::Done));
        });
        run->start();
        QVERIFY(run->wait(10000));
        delete run;
        QVERIFY(ZarTest::WaitFor([&] { return fixture.list.Item(21)->Bar()->value() == 100; }));
        InsertionProgressItem* row = fixture.list.Item(21);
        QCOMPARE(row->Status(), QStringLiteral("Reading netlist - Reading netlist"));
        QCOMPARE(fixture.list.CurrentStepTitle(), QStringLiteral("Inserting debug core"));
        fixture.list.StatusUpdate(21, QStringLiteral("0:00:02"));
        QCOMPARE(row->Status(), QStringLiteral("Reading netlist - 0:00:02"));

        // A row without a step (22 on a Versal part) selects nothing.
        fixture.list.StatusUpdate(22, QStringLiteral("0:00:01"));
        QCOMPARE(fixture.list.CurrentStepTitle(), QStringLiteral("Idle"));
        fixture.list.ProgressUpdate(InsertionProgressState(22, InsertionProgressState::Done));

        // A final word stays until the rows are reset.
        fixture.list.StatusUpdate(21, QStringLiteral("Done (0:00:03)"));
        fixture.list.StatusUpdate(21, QStringLiteral("0:00:04"));
        QCOMPARE(row->Status(), QStringLiteral("Reading netlist - Done (0:00:03)"));
        fixture.list.ResetSteps();
        QCOMPARE(row->Status(), QStringLiteral("-"));
        QCOMPARE(row->Bar()->value(), 0);
        fixture.list.StatusUpdate(21, QStringLiteral("0:00:05"));
        QCOMPARE(row->Status(), QStringLiteral("0:00:05"));
    }

    void finalWords_data()
    {
        QTest::addColumn<QString>("final");
        QTest::newRow("done") << "Done (0:00:03)";
        QTest::newRow("error") << "Error (0:01:00)";
        QTest::newRow("cancelled") << "Cancelled (0:00:09)";
        QTest::newRow("skipped") << "Skipped : used cache";
    }
    void finalWords()
    {
        QFETCH(QString, final);
        InsertionProgressItem row;
        row.StatusUpdate(final);
        row.StatusUpdate(QStringLiteral("0:00:10"));
        QCOMPARE(row.Status(), final);
    }

    void wrapperStepsKeepTheirOwnTime()
    {
        ProgressList fixture(CfgDB::FlowRtl, QStringLiteral("Versal Prime"));
        InsertionProgressItem* row = fixture.list.Item(3);
        fixture.list.StartElapsedTimer(WrapperProgress::GeneratePinout);
        QCOMPARE(row->Bar()->maximum(), 0);
        QCOMPARE(row->Status(), QStringLiteral("0:00:00"));
        fixture.list.StopElapsedTimer(WrapperProgress::Failed);
        QCOMPARE(row->Bar()->maximum(), 100);
        QCOMPARE(row->Bar()->value(), 50);
        QCOMPARE(row->Status(), QStringLiteral("Done (0:00:00)"));
        // The timer is stopped: a later step starts from scratch.
        fixture.list.TimerTimeout();
        QCOMPARE(row->Status(), QStringLiteral("Done (0:00:00)"));
    }

    // The implementation row against a user's Vivado (the stand-in): the
    // runs come from Vivado when the box is pressed, and every choice goes
    // straight into the project.
    void implementationRow()
    {
        LinkedVivado linked(QStringLiteral("progress-runs"));
        QVERIFY(linked.folder.WriteDesign(QStringLiteral(
            "version 2022.2\n"
            "runs {\n"
            "    {NAME synth_1 IS_IMPLEMENTATION 0}\n"
            "    {NAME impl_1 IS_IMPLEMENTATION 1}\n"
            "    {NAME impl_fast IS_IMPLEMENTATION 1}\n"
            "}\n")));
        QVERIFY(linked.Link());
        CfgDBImplementation& record = linked.project.CoreInsertion()->RunInsertion()->Implementation();
        record.SetAllRuns({QStringLiteral("impl_old")});
        record.SetCurrent(QStringLiteral("impl_old"));
        InsertionProgress list;
        list.SetVivadoIntf(&linked.program.intf);
        list.SetCfg(&linked.project);
        list.Refresh();
        InsertionProgressImpl* row = list.ImplementationItem();
        QVERIFY(row);
        QVERIFY(!row->ImplementChecked());
        QVERIFY(!row->RunComboBox()->isEnabled());
        QCOMPARE(row->CurrentRun(), QStringLiteral("impl_old"));

        row->ImplementCheckBox()->click();
        QVERIFY(record.Enable());
        QVERIFY(row->RunComboBox()->isEnabled());
        QCOMPARE(row->SelectRun(QStringLiteral("impl_fast")), 0);
        QCOMPARE(record.AllRuns(), (QStringList{"impl_1", "impl_fast"}));
        QCOMPARE(record.Current(), QStringLiteral("impl_fast"));
        QCOMPARE(row->SelectRun(QStringLiteral("impl_9")), -1);
        QCOMPARE(row->CurrentRun(), QStringLiteral("impl_fast"));
        row->BitstreamCheckBox()->click();
        QVERIFY(record.RunBitGen());
        QVERIFY(row->BitstreamChecked());
        row->SetImplement(false);
        QVERIFY(!row->BitstreamChecked());
        QVERIFY(!row->BitstreamCheckBox()->isEnabled());

        // Without a link a press asks nothing and the known runs stay.
        QSignalSpy logs(&list, &InsertionProgress::Log);
        VivadoIntf unlinked(&linked.project);
        list.SetVivadoIntf(&unlinked);
        QCOMPARE(row->RetrieveRuns(), 0);
        QCOMPARE(record.AllRuns(), (QStringList{"impl_1", "impl_fast"}));
        QCOMPARE(logs.count(), 0);
    }

    void summaryText_data()
    {
        QTest::addColumn<int>("flow");
        QTest::addColumn<bool>("implement");
        QTest::addColumn<bool>("bitstream");
        QTest::addColumn<QString>("text");
        const QString head = QStringLiteral("<p><strong>ZARNITH Kernwell will now:</strong></p><ul>"
                                            "   <li>Synthesize the ZARNITH IP.</li>");
        const QString insert =
            QStringLiteral("   <li>Insert the ZARNITH IP into the target FPGA design loaded in Vivado.</li>");
        QTest::newRow("RTL flow: synthesis only, no note") << 1 << false << false << head + "</ul>";
        QTest::newRow("netlist flow, everything chosen")
            << 0 << true << true
            << head + insert + "   <li>Run the chosen implementation</li>   <li>Generate the bitstream.</li></ul>";
        QTest::newRow("netlist flow, nothing chosen")
            << 0 << false << false
            << head + insert +
                   "</ul><p><strong>Note:</strong></p><ul><li>Design implementation is not selected. You will have "
                   "to run it manually.</li>   <li>Bistream generation is not selected. You will have to run it "
                   "manually.</li></ul>";
        QTest::newRow("netlist flow, no bitstream")
            << 0 << true << false
            << head + insert +
                   "   <li>Run the chosen implementation</li></ul><p><strong>Note:</strong></p><ul>   "
                   "<li>Bistream generation is not selected. You will have to run it manually.</li></ul>";
    }
    void summaryText()
    {
        QFETCH(int, flow);
        QFETCH(bool, implement);
        QFETCH(bool, bitstream);
        QFETCH(QString, text);
        QCOMPARE(IpInsertionSummaryDialog::SummaryText(flow, implement, bitstream), text);
    }

    void summaryShownUntilTheUserDeclines()
    {
        AppPersistentSettings().remove(QStringLiteral("IpInsertion/ShowSummary"));
        // Message boxes off: never shown.
        {
            IpInsertionSummaryDialog dialog;
            QCOMPARE(dialog.exec(), 0);
            QCOMPARE(dialog.Text(), QString());
        }
        ZarMsgBox::setGuiEnabled(true);
        {
            IpInsertionSummaryDialog dialog;
            dialog.SetFlow(0);
            dialog.SetImplement(true);
            WhenShown<IpInsertionSummaryDialog>([](IpInsertionSummaryDialog* shown) {
                shown->findChild<QCheckBox*>(QStringLiteral("checkBox"))->click();
                Press(shown, "ok_pushButton");
            });
            QCOMPARE(dialog.exec(), int(QDialog::Accepted));
            QVERIFY(dialog.Text().contains(QStringLiteral("Run the chosen implementation")));
        }
        QCOMPARE(AppPersistentSettings().value(QStringLiteral("IpInsertion/ShowSummary")).toBool(), false);
        {
            IpInsertionSummaryDialog dialog;
            QCOMPARE(dialog.exec(), 0);
        }
        AppPersistentSettings().remove(QStringLiteral("IpInsertion/ShowSummary"));
    }

    // The longest summary (a note of two lines) is shown whole: the text
    // gets the height its lines need at the width it has.
    void summaryShowsItsWholeNote()
    {
        AppPersistentSettings().remove(QStringLiteral("IpInsertion/ShowSummary"));
        ZarMsgBox::setGuiEnabled(true);
        IpInsertionSummaryDialog dialog;
        dialog.SetFlow(0);
        int needed = -1;
        int given = -1;
        WhenShown<IpInsertionSummaryDialog>([&](IpInsertionSummaryDialog* shown) {
            auto* label = shown->findChild<QLabel*>(QStringLiteral("text_label"));
            needed = label->heightForWidth(label->width());
            given = label->height();
            Press(shown, "ok_pushButton");
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(dialog.Text().contains(QStringLiteral("Bistream generation is not selected")));
        QVERIFY2(needed > 0 && given >= needed, qPrintable(QStringLiteral("%1 of %2 pixels").arg(given).arg(needed)));
        AppPersistentSettings().remove(QStringLiteral("IpInsertion/ShowSummary"));
    }
};

ZAR_TEST(InsertionProgressTest)
#include "tst_insertionprogress.moc"
