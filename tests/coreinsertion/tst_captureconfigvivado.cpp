// A core configured through the core-insertion page against a user's Vivado
// (the stand-in, linked on loopback): the data group's probes and the
// capture unit's sampling clock are picked in the design, and the saved
// project holds them.
#include "CaptureFixture.h"
#include "NetDialogSteps.h"

#include "coreinsertion/CaptureUnit.h"
#include "coreinsertion/CaptureUnits.h"
#include "coreinsertion/CoreInsertion.h"
#include "coreinsertion/DataGroup.h"
#include "coreinsertion/IPTree.h"
#include "coreinsertion/NetConnectionsDialog.h"

#include "insertion/NetlistExplorer.h"
#include "tests/insertion/LinkedVivado.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

namespace {

const char* const CoreDesign = R"(
version 2022.2
separator /
designs {
    {NAME synth_1 TOP top PART xc7k325tffg900-2}
}
cells {
    {NAME clk_IBUF_BUFG_inst REF_NAME BUFG PRIMITIVE_LEVEL LEAF IS_PRIMITIVE 1 STATUS UNPLACED}
    {NAME u_core REF_NAME core IS_PRIMITIVE 0}
}
nets {
    {NAME clk_BUFG TYPE GLOBAL_CLOCK}
    {NAME {u_core/cnt[0]} TYPE SIGNAL}
    {NAME {u_core/cnt[1]} TYPE SIGNAL}
    {NAME {u_core/cnt[2]} TYPE SIGNAL}
    {NAME u_core/done TYPE SIGNAL}
}
)";

void SelectCell(NetConnectionsDialog* dialog, const QString& cell)
{
    auto* tree = dialog->findChild<QTreeWidget*>(QStringLiteral("DesignHierarchy_treeWidget"));
    if (cell.isEmpty())
        tree->setCurrentItem(tree->topLevelItem(0));
    else
        tree->setCurrentItem(tree->findItems(cell, Qt::MatchExactly | Qt::MatchRecursive).value(0));
}

void Press(QWidget* widget, const char* name)
{
    widget->findChild<QPushButton*>(QLatin1String(name))->click();
}

}  // namespace

class CaptureConfigVivadoTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(false); }

    void configuredCoreIsSavedWithTheProject()
    {
        LinkedVivado linked(QStringLiteral("configure-core"));
        QVERIFY(linked.folder.WriteDesign(QString::fromLatin1(CoreDesign)));
        QVERIFY(linked.Link());
        NetlistExplorer explorer(&linked.program.intf);
        CfgDB& project = linked.project;
        project.CoreInsertion()->SetIpType(0);

        CoreInsertion page;
        page.SetVivadoIntf(&linked.program.intf);
        page.SetNetlistExplorer(&explorer);
        page.SetCfg(&project, true);
        page.RefreshCaptureUnits();
        page.resize(1200, 900);
        page.show();
        Press(&page, "captureUnits_pushButton");
        CaptureUnits* units = page.CaptureUnitsPage();
        QCOMPARE(page.Steps()->currentWidget(), units);

        // The data group's probes, from the design.
        IPTree* tree = units->Tree();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree->visualItemRect(tree->topLevelItem(0)->child(0)).center());
        QCOMPARE(units->Pages()->currentWidget(), units->DataGroupPage());
        bool probesPicked = false;
        OnNetDialog([&](NetConnectionsDialog* dialog) {
            SelectCell(dialog, QStringLiteral("u_core"));
            QVERIFY(ZarTest::WaitFor([&] {
                return dialog->findChild<QTreeWidget*>(QStringLiteral("FoundSignals_treeWidget"))->topLevelItemCount() == 2;
            }));
            Press(dialog, "AddAll_pushButton");
            probesPicked = dialog->DataSignals().size() == 2;
            Press(dialog, "Done_pushButton");
        });
        Press(units->DataGroupPage(), "EditProbes_pushButton");
        QVERIFY(probesPicked);

        // The capture unit's sampling clock, from the design.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree->visualItemRect(tree->topLevelItem(0)).center());
        QCOMPARE(units->Pages()->currentWidget(), units->CaptureUnitPage());
        OnNetDialog([&](NetConnectionsDialog* dialog) {
            QCOMPARE(dialog->Mode(), int(NetConnectionsDialog::ClockMode));
            SelectCell(dialog, QString());
            auto* found = dialog->findChild<QTreeWidget*>(QStringLiteral("FoundSignals_treeWidget"));
            QVERIFY(ZarTest::WaitFor([&] { return found->topLevelItemCount() > 0; }));
            found->topLevelItem(0)->setSelected(true);
            Press(dialog, "AddSelection_pushButton");
            Press(dialog, "Done_pushButton");
        });
        Press(units->CaptureUnitPage(), "SamplingClock_pushButton");
        QCOMPARE(units->CaptureUnitPage()->SamplingClock(), QStringLiteral("clk_BUFG"));

        QTemporaryDir dir(ZarTest::ScratchDir() + QStringLiteral("/saved-XXXXXX"));
        const QString path = dir.path() + QStringLiteral("/core.zpr");
        QCOMPARE(project.Save(path), 0u);
        CfgDB loaded;
        QCOMPARE(loaded.Load(path, true), 0u);
        const CfgDBCaptureUnit* unit = loaded.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0);
        QVERIFY(unit);
        QCOMPARE(unit->SamplingClock(), QStringLiteral("clk_BUFG"));
        QStringList names;
        for (const CfgDBCaptureUnitSignal* signal : unit->DataGroupAt(0)->Signals())
            names.append(signal->Probe()->Name());
        QCOMPARE(names, (QStringList{"u_core/cnt[2..0]", "u_core/done"}));
        QCOMPARE(unit->DataGroupAt(0)->DataWidth(), 4);
    }
};

ZAR_TEST(CaptureConfigVivadoTest)
#include "tst_captureconfigvivado.moc"
