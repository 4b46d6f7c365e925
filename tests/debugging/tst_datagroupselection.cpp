// The data group selection panel: the combo box follows the capture unit's
// data groups; scripts list a group's probes as text and remap probes, each
// successful operation committed on its own; "Edit Probes" runs the dialog
// and has the host reload the data group however it ends.
#include "ZarTest.h"

#include "RemapDialogDriver.h"
#include "RemapTestProject.h"

#include "config/CfgDBCaptureUnitSettings.h"
#include "debugging/DataGroupSelectionWidget.h"
#include "debugging/RemapCodes.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>

using namespace RemapTestProject;
using namespace RemapDialogDriver;

namespace {

QComboBox* Combo(DataGroupSelectionWidget& widget)
{
    return widget.findChild<QComboBox*>(QStringLiteral("dataGroup_comboBox"));
}

QStringList Items(DataGroupSelectionWidget& widget)
{
    QStringList items;
    for (int i = 0; i < Combo(widget)->count(); ++i)
        items << Combo(widget)->itemText(i);
    return items;
}

// Unit 1 with three groups: a (1 bit), b (8 bits), c (1 bit); p0..p7;
// none. Unit 2 with one group of r0..r3.
struct Fixture
{
    Fixture()
    {
        AddUnit(project, {{{QStringLiteral("a"), 1, true}, {QStringLiteral("b"), 8, true}, {QStringLiteral("c"), 1, true}},
                          Bits(QStringLiteral("p"), 8, true),
                          {}});
        AddUnit(project, {Bits(QStringLiteral("r"), 4, false)});
        project.SetFlow(CfgDB::FlowRtl);
        widget.SetCaptureUnit(&project, 0);
        widget.Refresh();
    }
    CfgDB project;
    DataGroupSelectionWidget widget;
};

}  // namespace

class DataGroupSelectionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void probesAsText_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("code");
        QTest::newRow("three probes") << QStringLiteral("Data Group 1")
                                      << QStringLiteral("Name,Width,Offset\na,1,0\nb,8,1\nc,1,9\n") << quint32(0);
        QTest::newRow("no signals: the header alone") << QStringLiteral("Data Group 3")
                                                      << QStringLiteral("Name,Width,Offset\n") << quint32(0);
        QTest::newRow("an unknown group") << QStringLiteral("Data Group 9") << QString()
                                          << quint32(RemapCode::DataGroupNotFound);
    }

    void probesAsText()
    {
        QFETCH(QString, group);
        QFETCH(QString, text);
        QFETCH(quint32, code);
        Fixture f;
        QString out = QStringLiteral("stale");
        const ZarRes result = f.widget.GetProbes(group, out);
        QCOMPARE(out, text);
        QCOMPARE(result.Count(), code ? 1 : 0);
        if (code) {
            QCOMPARE(result.Entry(0).code, code);
            QCOMPARE(result.Entry(0).text, QStringLiteral("Data group '%1' not found").arg(group));
            QCOMPARE(result.Entry(0).severity, int(ZarRes::SevError));
        }
    }

    void probeNameWithCommaIsWrittenAsIs()
    {
        CfgDB project;
        AddUnit(project, {{{QStringLiteral("x,y"), 2, true}}});
        DataGroupSelectionWidget widget;
        widget.SetCaptureUnit(&project, 0);
        QString out;
        QVERIFY(widget.GetProbes(QStringLiteral("Data Group 1"), out).IsEmpty());
        QCOMPARE(out, QStringLiteral("Name,Width,Offset\nx,y,2,0\n"));
    }

    void comboFollowsTheDataGroups()
    {
        Fixture f;
        QSignalSpy changed(&f.widget, &DataGroupSelectionWidget::DataGroupChanged);
        QCOMPARE(Items(f.widget), (QStringList{"Data Group 1", "Data Group 2", "Data Group 3"}));
        CfgDBCaptureUnit* unit = f.project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0);
        unit->RemoveDataGroup(unit->DataGroupAt(1));
        unit->DataGroupAt(0)->SetName(QStringLiteral("Bus side"));
        f.widget.Refresh();
        QCOMPARE(Items(f.widget), (QStringList{"Bus side", "Data Group 3"}));
        QCOMPARE(f.widget.GroupNumbers(), (QList<qint32>{1, 3}));
        unit->AddDataGroup();
        f.widget.Refresh();
        QCOMPARE(Items(f.widget), (QStringList{"Bus side", "Data Group 3", "Data Group 4"}));
        QCOMPARE(changed.count(), 0);
    }

    void currentItemIsTheStoredDataGroup()
    {
        Fixture f;
        QSignalSpy changed(&f.widget, &DataGroupSelectionWidget::DataGroupChanged);
        f.project.DesignDebugging()->CaptureUnitSettingsAt(0)->SetDataGroup(2);
        f.widget.Refresh();
        QCOMPARE(f.widget.CurrentDataGroup(), QStringLiteral("Data Group 3"));
        QCOMPARE(changed.count(), 0);
        // The user's choice is announced.
        Combo(f.widget)->setCurrentIndex(1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 1);
    }

    void selectDataGroupByName()
    {
        Fixture f;
        QSignalSpy changed(&f.widget, &DataGroupSelectionWidget::DataGroupChanged);
        QCOMPARE(f.widget.SelectDataGroup(QStringLiteral("Data Group 2")), 0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.widget.SelectDataGroup(QStringLiteral("data group 2")), -1);
        QCOMPARE(f.widget.CurrentDataGroup(), QStringLiteral("Data Group 2"));
    }

    void panelShowsTitlePictureAndControls()
    {
        Fixture f;
        auto* title = f.widget.findChild<QLabel*>(QStringLiteral("title_label"));
        QCOMPARE(title->text(), QStringLiteral("Data Group Selection"));
        QCOMPARE(title->toolTip(), QStringLiteral("Select the data group to capture from."));
        QVERIFY(!f.widget.findChild<QLabel*>(QStringLiteral("mux_label"))->pixmap(Qt::ReturnByValue).isNull());
        auto* button = f.widget.findChild<QPushButton*>(QStringLiteral("editProbes_pushButton"));
        QCOMPARE(button->text(), QStringLiteral("Edit Probes"));
        QCOMPARE(qMax(Combo(f.widget)->minimumHeight(), Combo(f.widget)->sizeHint().height()),
                 qMax(button->minimumHeight(), button->sizeHint().height()));
    }

    void editProbesOnlyInTheRtlFlow()
    {
        Fixture f;
        f.widget.show();
        auto* button = f.widget.findChild<QPushButton*>(QStringLiteral("editProbes_pushButton"));
        QVERIFY(button->isVisible());
        f.project.SetFlow(CfgDB::FlowNetlist);
        f.widget.Refresh();
        QVERIFY(!button->isVisible());
    }

    void editProbesAnnouncesTheGroupAfterCancelAndDone()
    {
        Fixture f;
        f.widget.show();
        QVERIFY(f.widget.SelectDataGroup(QStringLiteral("Data Group 2")) == 0);
        QSignalSpy changed(&f.widget, &DataGroupSelectionWidget::DataGroupChanged);
        auto* button = f.widget.findChild<QPushButton*>(QStringLiteral("editProbes_pushButton"));

        QString shownGroup;
        OnNextModal<DataProbesRemapping>([&](DataProbesRemapping* dialog) {
            shownGroup = dialog->CurrentDataGroupName();
            ClickRows(dialog, {0, 1});
            Button(dialog, "makeBus_pushButton")->click();
            Button(dialog, "cancel_pushButton")->click();
        });
        button->click();
        QCOMPARE(shownGroup, QStringLiteral("Data Group 2"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 1);
        QCOMPARE(Rows(Group(f.project, 0, 1)).first(), QStringLiteral("p0:1 T"));

        OnNextModal<DataProbesRemapping>([&](DataProbesRemapping* dialog) {
            ClickRows(dialog, {0, 1});
            Button(dialog, "makeBus_pushButton")->click();
            Button(dialog, "done_pushButton")->click();
        });
        button->click();
        QCOMPARE(changed.count(), 2);
        QCOMPARE(Rows(Group(f.project, 0, 1)).first(), QStringLiteral("p0[1..0]:2 T"));
    }

    void rowOperationsCommitEachSuccess()
    {
        Fixture f;
        QVERIFY(f.widget.SelectDataGroup(QStringLiteral("Data Group 2")) == 0);
        QString bus;
        QCOMPARE(f.widget.MakeBus(2, 4, QString(), &bus), quint32(RemapCode::Ok));
        QCOMPARE(bus, QStringLiteral("p2[3..0]"));
        QCOMPARE(Rows(Group(f.project, 0, 1)),
                 (QStringList{"p0:1 T", "p1:1 T", "p2[3..0]:4 T", "p6:1 T", "p7:1 T"}));

        const Snapshot afterBus(f.project);
        QCOMPARE(f.widget.MakeBus(1, 2, QString()), quint32(RemapCode::RangeHoldsBus));
        // Offsets count bits: 4 lies inside the bus, 7 is p7, the last probe.
        QCOMPARE(f.widget.MakeBus(4, 2, QString()), quint32(RemapCode::RangeHoldsBus));
        QCOMPARE(f.widget.MakeBus(7, 2, QString()), quint32(RemapCode::RowOutside));
        QVERIFY(Snapshot(f.project) == afterBus);

        QCOMPARE(f.widget.RenameProbe(0, QStringLiteral("valid")), quint32(RemapCode::Ok));
        QString split;
        QCOMPARE(f.widget.SplitBus(2, &split), quint32(RemapCode::Ok));
        QCOMPARE(split, QStringLiteral("p2[3..0]"));
        QString restored;
        QCOMPARE(f.widget.RestoreProbe(3, &restored), quint32(RemapCode::Ok));
        QCOMPARE(restored, QStringLiteral("cu0_dg1_Trig[3]"));
        QCOMPARE(Rows(Group(f.project, 0, 1)),
                 (QStringList{"valid:1 T", "p1:1 T", "p2[3..0][0]:1 T", "cu0_dg1_Trig[3]:1 T", "p2[3..0][2]:1 T",
                              "p2[3..0][3]:1 T", "p6:1 T", "p7:1 T"}));

        QVERIFY(f.widget.SelectDataGroup(QStringLiteral("Data Group 3")) == 0);
        QCOMPARE(f.widget.RenameProbe(0, QStringLiteral("x")), quint32(RemapCode::RowOutside));
        DataGroupSelectionWidget unbound;
        QCOMPARE(unbound.MakeBus(0, 2, QString()), quint32(RemapCode::NoCaptureUnit));
    }

    void remapFileOnANamedDataGroup()
    {
        Fixture f;
        QSignalSpy changed(&f.widget, &DataGroupSelectionWidget::DataGroupChanged);
        const QString file = WriteScratchFile(QStringLiteral("group.pcf"),
                                       R"({"probe_actions": [{"make_bus": {"first_probe": "p4", "last_probe": "p7",
                                          "name": "high"}}]})");
        const ZarRes result = f.widget.RenameDataGroupProbes(QStringLiteral("Data Group 2"), file);
        QVERIFY(!result.HasError());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.widget.CurrentDataGroup(), QStringLiteral("Data Group 2"));
        QCOMPARE(Rows(Group(f.project, 0, 1)).last(), QStringLiteral("high:4 T"));

        const Snapshot before(f.project);
        ZarRes unknown = f.widget.RenameDataGroupProbes(QStringLiteral("Nope"), file);
        QCOMPARE(unknown.Count(), 1);
        QCOMPARE(unknown.Entry(0).code, quint32(RemapCode::DataGroupNotFound));
        QCOMPARE(unknown.Entry(0).text, QStringLiteral("Data group 'Nope' not found"));
        // A replay that fails half-way commits nothing.
        const QString half = WriteScratchFile(QStringLiteral("half.pcf"),
                                       R"({"probe_actions": [{"rename": {"probe": "p0", "name": "z"}},
                                          {"rename": {"probe": "missing", "name": "y"}}]})");
        QVERIFY(f.widget.RenameDataGroupProbes(QStringLiteral("Data Group 2"), half).HasError());
        QVERIFY(Snapshot(f.project) == before);
    }

    void remapFileWithoutTarget()
    {
        Fixture f;
        QVERIFY(f.widget.SelectDataGroup(QStringLiteral("Data Group 2")) == 0);
        // The "probe_actions" form lands on the first group of the first
        // unit; the "capture_units" form picks its own.
        const QString first = WriteScratchFile(QStringLiteral("first.pcf"),
                                        R"({"probe_actions": [{"rename": {"probe": "a", "name": "alpha"}}]})");
        QVERIFY(!f.widget.RenameProbes(first).HasError());
        QCOMPARE(Rows(Group(f.project, 0, 0)).first(), QStringLiteral("alpha:1 T"));
        const QString named = WriteScratchFile(QStringLiteral("named.pcf"),
                                        R"({"capture_units": [{"name": "Capture Unit 2", "data_groups": [
                                           {"name": "Data Group 1", "probe_actions": [{"reset": true}]}]}]})");
        QVERIFY(!f.widget.RenameProbes(named).HasError());
        QCOMPARE(Rows(Group(f.project, 1, 0)).first(), QStringLiteral("cu1_dg0_Data[0]:1 D"));
        QCOMPARE(f.widget.RenameProbes(ZarTest::ScratchDir() + QStringLiteral("/missing.pcf")).Entry(0).code,
                 quint32(RemapCode::FileNotFound));
    }
};

ZAR_TEST(DataGroupSelectionTest)
#include "tst_datagroupselection.moc"
