// The probe remapping dialog as the user meets it: edits made with its
// buttons live in a copy until "Done"; "Cancel" and Escape drop them; the
// buttons follow the selection and the tab; "Read Cfg" replays a file and
// reports a faulty one once. The row operations of the hidden dialog
// report missing capture units and data groups.
#include "ZarTest.h"

#include "RemapDialogDriver.h"
#include "RemapTestProject.h"

#include "common/ZarMsgBox.h"
#include "config/CfgDBCaptureUnitSettings.h"
#include "config/CfgDBEquation.h"
#include "config/CfgDBTriggerSettings.h"
#include "debugging/RemapCodes.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>

using namespace RemapTestProject;
using namespace RemapDialogDriver;

namespace {

// Unit 1: group 1 of p0..p7, group 2 of q0..q3; unit 2 without data groups;
// an unused probe waits in the dictionary.
void BuildProject(CfgDB& project)
{
    AddUnit(project, {Bits(QStringLiteral("p"), 8, true), Bits(QStringLiteral("q"), 4, false)});
    AddUnit(project, {});
    project.ProbesDictionary()->AddProbe(QStringLiteral("unused"), 3);
}

CfgDBEquationTerm& TriggerAndTerm(CfgDB& project)
{
    return project.DesignDebugging()
        ->CaptureUnitSettingsAt(0)
        ->TriggerSettings()
        .TriggerSettingsAt(0)
        ->TriggerEquation()
        .AndTerm();
}

struct ButtonStates
{
    bool makeBus, splitBus, rename, restore;
    bool operator==(const ButtonStates& other) const
    {
        return makeBus == other.makeBus && splitBus == other.splitBus && rename == other.rename &&
               restore == other.restore;
    }
};

ButtonStates States(QWidget* dialog)
{
    return {Button(dialog, "makeBus_pushButton")->isEnabled(), Button(dialog, "splitBus_pushButton")->isEnabled(),
            Button(dialog, "rename_pushButton")->isEnabled(), Button(dialog, "restore_pushButton")->isEnabled()};
}

}  // namespace

class DataProbesRemappingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(true); }

    void showsOneTabPerCaptureUnit()
    {
        CfgDB project;
        BuildProject(project);
        project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(1)->SetName(QStringLiteral("Fast & Wide"));
        DataProbesRemapping dialog(&project);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Data Probes Remapping"));
        QCOMPARE(dialog.TabWidget()->count(), 2);
        QCOMPARE(dialog.TabWidget()->tabText(0), QStringLiteral("Capture Unit 1"));
        // "&" doubled: the tab shows it, not a keyboard mnemonic.
        QCOMPARE(dialog.TabWidget()->tabText(1), QStringLiteral("Fast && Wide"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("userFeedback_label"))->text(),
                 QStringLiteral("Select one or more probes, to make busses, split busses or rename probes."));
        QStringList texts;
        for (const char* name : {"makeBus_pushButton", "splitBus_pushButton", "rename_pushButton",
                                 "restore_pushButton", "readCfg_pushButton", "cancel_pushButton", "done_pushButton"})
            texts << Button(&dialog, name)->text();
        QCOMPARE(texts, (QStringList{"Make Bus", "Split Bus", "Rename", "Restore", "Read Cfg", "Cancel", "Done"}));
        QCOMPARE(States(&dialog), (ButtonStates{false, false, false, false}));
    }

    void cancelLeavesTheProjectUntouched()
    {
        CfgDB project;
        BuildProject(project);
        const Snapshot before(project);
        DataProbesRemapping dialog(&project);
        QStringList copyRows;
        const int answer = Run(dialog, [&]() {
            ClickRows(&dialog, {1, 2, 3});
            Button(&dialog, "makeBus_pushButton")->click();
            copyRows = Rows(Group(*dialog.ProjectCopy(), 0, 0));
            Button(&dialog, "cancel_pushButton")->click();
        });
        QCOMPARE(answer, 1);
        QCOMPARE(copyRows, (QStringList{"p0:1 T", "p1[2..0]:3 T", "p4:1 T", "p5:1 T", "p6:1 T", "p7:1 T"}));
        QVERIFY(Snapshot(project) == before);
    }

    void doneCommitsTheCopy()
    {
        CfgDB project;
        BuildProject(project);
        DataProbesRemapping dialog(&project);
        const int answer = Run(dialog, [&]() {
            ClickRows(&dialog, {1, 2, 3});
            Button(&dialog, "makeBus_pushButton")->click();
            Button(&dialog, "done_pushButton")->click();
        });
        QCOMPARE(answer, 0);
        QCOMPARE(Rows(Group(project, 0, 0)),
                 (QStringList{"p0:1 T", "p1[2..0]:3 T", "p4:1 T", "p5:1 T", "p6:1 T", "p7:1 T"}));
        // The bits the bus replaced are used nowhere and left the dictionary.
        QVERIFY(!project.ProbesDictionary()->FindProbe(QStringLiteral("p2"), 0));
        QCOMPARE(project.DesignDebugging()->Count(), 2);
    }

    void doneWithoutEditsStillPrunesUnusedProbes()
    {
        CfgDB project;
        BuildProject(project);
        DataProbesRemapping dialog(&project);
        QCOMPARE(Run(dialog, [&]() { Button(&dialog, "done_pushButton")->click(); }), 0);
        QVERIFY(!project.ProbesDictionary()->FindProbe(QStringLiteral("unused"), 0));
        QCOMPARE(Rows(Group(project, 0, 1)), (QStringList{"q0:1 D", "q1:1 D", "q2:1 D", "q3:1 D"}));
    }

    void renamedProbeKeepsItsTriggerCondition()
    {
        CfgDB project;
        BuildProject(project);
        CfgDBProbesDictionary* dict = project.ProbesDictionary();
        auto* condition = new CfgDBEquationSignal(dict);
        condition->SetProbe(dict->FindProbe(QStringLiteral("p0"), 1));
        condition->SetValue1(QStringLiteral("1"));
        TriggerAndTerm(project).AddSignal(condition);
        auto* gone = new CfgDBEquationSignal(dict);
        gone->SetProbe(dict->FindProbe(QStringLiteral("p5"), 1));
        TriggerAndTerm(project).AddSignal(gone);

        DataProbesRemapping dialog(&project);
        QCOMPARE(dialog.Rename(0, QStringLiteral("valid")), quint32(RemapCode::Ok));
        QCOMPARE(dialog.MakeBus(5, 2, QStringLiteral("pair")), quint32(RemapCode::Ok));
        dialog.Commit();
        // The renamed probe keeps its condition; the one on a bit that went
        // into a bus goes with the bit.
        CfgDBEquationTerm& term = TriggerAndTerm(project);
        QCOMPARE(term.SignalCount(), 1);
        QCOMPARE(term.SignalAt(0)->Probe()->Name(), QStringLiteral("valid"));
        QCOMPARE(term.SignalAt(0)->Value1(), QStringLiteral("1"));
    }

    void buttonsFollowSelectionAndTab()
    {
        CfgDB project;
        BuildProject(project);
        DataProbesRemapping dialog(&project);
        ButtonStates two{}, single{}, otherUnit{}, back{};
        QString feedback;
        Run(dialog, [&]() {
            ClickRows(&dialog, {2, 3});
            two = States(&dialog);
            ClickRows(&dialog, {5});
            single = States(&dialog);
            feedback = dialog.findChild<QLabel*>(QStringLiteral("userFeedback_label"))->text();
            dialog.TabWidget()->setCurrentIndex(1);
            otherUnit = States(&dialog);
            dialog.TabWidget()->setCurrentIndex(0);
            back = States(&dialog);
            dialog.close();
        });
        QCOMPARE(two, (ButtonStates{true, false, false, true}));
        QCOMPARE(single, (ButtonStates{false, false, true, true}));
        QCOMPARE(feedback, QStringLiteral("Number of selected rows : 1"));
        QCOMPARE(otherUnit, (ButtonStates{false, false, false, false}));
        QCOMPARE(back, single);
    }

    void dataGroupSelectorShowsItsTable()
    {
        CfgDB project;
        BuildProject(project);
        DataProbesRemapping dialog(&project);
        QString shownRow;
        Run(dialog, [&]() {
            auto* combo = dialog.TabWidget()->widget(0)->findChild<QComboBox*>(QStringLiteral("dataGroup_comboBox"));
            combo->setCurrentIndex(1);
            RemapDataGroupTable* table = dialog.CurrentTable();
            shownRow = table->isVisible() ? table->Model()->index(0, RemapDataGroupModel::NameColumn).data().toString()
                                          : QString();
            dialog.close();
        });
        QCOMPARE(shownRow, QStringLiteral("q0"));
        QCOMPARE(dialog.CurrentDataGroupName(), QStringLiteral("Data Group 2"));
    }

    void escapeAsksBeforeClosing()
    {
        CfgDB project;
        BuildProject(project);
        DataProbesRemapping dialog(&project);
        QString question;
        bool openAfterNo = false;
        QStringList rowsAfterNo;
        const int answer = Run(dialog, [&]() {
            ClickRows(&dialog, {0, 1});
            Button(&dialog, "makeBus_pushButton")->click();
            AnswerNextBox(QMessageBox::No, &question);
            QTest::keyClick(&dialog, Qt::Key_Escape);
            openAfterNo = dialog.isVisible();
            rowsAfterNo = Rows(Group(*dialog.ProjectCopy(), 0, 0));
            AnswerNextBox(QMessageBox::Yes);
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        QCOMPARE(question, QStringLiteral("Are you sure you want to close the window?"));
        QVERIFY(openAfterNo);
        QCOMPARE(rowsAfterNo.first(), QStringLiteral("p0[1..0]:2 T"));
        QCOMPARE(answer, 1);
        QCOMPARE(Rows(Group(project, 0, 0)).first(), QStringLiteral("p0:1 T"));
    }

    void readCfgReplaysTheChosenFile()
    {
        CfgDB project;
        BuildProject(project);
        const QString good = WriteScratchFile(QStringLiteral("good.pcf"),
                                       R"({"probe_actions": [{"make_bus": {"first_probe": "p0", "last_probe": "p3",
                                          "name": "low"}}]})");
        DataProbesRemapping dialog(&project);
        QSignalSpy log(&dialog, &DataProbesRemapping::Log);
        QStringList copyRows;
        Run(dialog, [&]() {
            ChooseInNextFileDialog(good);
            Button(&dialog, "readCfg_pushButton")->click();
            copyRows = Rows(Group(*dialog.ProjectCopy(), 0, 0));
            Button(&dialog, "done_pushButton")->click();
        });
        QCOMPARE(log.count(), 0);
        QCOMPARE(copyRows.first(), QStringLiteral("low:4 T"));
        QCOMPARE(Rows(Group(project, 0, 0)).first(), QStringLiteral("low:4 T"));
    }

    void readCfgReportsAFaultyFileOnce()
    {
        CfgDB project;
        BuildProject(project);
        const QString faulty = WriteScratchFile(QStringLiteral("faulty.pcf"),
                                         R"({"probe_actions": [{"rename": {"probe": "p0", "name": "a"}},
                                            {"rename": {"probe": "nope", "name": "b"}}]})");
        DataProbesRemapping dialog(&project);
        QSignalSpy log(&dialog, &DataProbesRemapping::Log);
        QStringList copyRows;
        const int answer = Run(dialog, [&]() {
            ChooseInNextFileDialog(QString());
            Button(&dialog, "readCfg_pushButton")->click();
            ChooseInNextFileDialog(faulty);
            Button(&dialog, "readCfg_pushButton")->click();
            copyRows = Rows(Group(*dialog.ProjectCopy(), 0, 0));
            Button(&dialog, "cancel_pushButton")->click();
        });
        QCOMPARE(answer, 1);
        QCOMPARE(log.count(), 1);
        QCOMPARE(log.at(0).at(0).toString(),
                 QStringLiteral("Probe 'nope' not found for data group \"Data Group 1\" in capture unit \"Capture "
                                "Unit 1\"."));
        QCOMPARE(log.at(0).at(1).value<ZarLog::MessageType>(), ZarLog::Error);
        QCOMPARE(log.at(0).at(2).toBool(), true);
        // The action before the fault stays in the copy; the project never
        // saw any of it.
        QCOMPARE(copyRows.first(), QStringLiteral("a:1 T"));
        QCOMPARE(Rows(Group(project, 0, 0)).first(), QStringLiteral("p0:1 T"));
    }

    void hiddenRowOperationsNameWhatIsMissing()
    {
        CfgDB empty;
        DataProbesRemapping none(&empty);
        QCOMPARE(none.MakeBus(0, 2, QString()), quint32(RemapCode::NoCaptureUnit));
        QCOMPARE(none.SplitBus(0), quint32(RemapCode::NoCaptureUnit));

        CfgDB project;
        BuildProject(project);
        DataProbesRemapping dialog(&project);
        dialog.SetCurrentCaptureUnit(1);
        QCOMPARE(dialog.MakeBus(0, 2, QString()), quint32(RemapCode::NoDataGroup));
        QCOMPARE(dialog.Rename(0, QStringLiteral("x")), quint32(RemapCode::NoDataGroup));
        QString out;
        QCOMPARE(dialog.Restore(0, &out), quint32(RemapCode::NoDataGroup));
        dialog.SetCurrentCaptureUnit(0);
        dialog.SetCurrentDataGroup(1);
        QCOMPARE(dialog.Restore(2, &out), quint32(RemapCode::Ok));
        QCOMPARE(out, QStringLiteral("cu0_dg1_Data[2]"));
    }
};

ZAR_TEST(DataProbesRemappingTest)
#include "tst_dataprobesremapping.moc"
