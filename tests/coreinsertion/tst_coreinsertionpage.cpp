#include "LinkCfgFixture.h"

#include "coreinsertion/CaptureUnits.h"
#include "coreinsertion/CoreInsertion.h"
#include "coreinsertion/GenerateWrapper.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBEcoFlow.h"
#include "eco/EcoUi.h"
#include "insertion/RunInsertion.h"

#include "common/AppEdition.h"
#include "common/ZarMsgBox.h"
#include "transceiver/Mgt.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

class CoreInsertionPageTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { AppEdition::Set(AppEdition::Kernwell); }

    void stepsSwitchTheShownPage()
    {
        AppEdition::Set(AppEdition::Kernwell);
        CoreInsertion page;
        QVERIFY(!page.findChild<QPushButton*>(QStringLiteral("designDebugging_pushButton")));
        QSignalSpy selects(&page, &CoreInsertion::SelectCoreInsertion);
        auto* eco = page.findChild<QPushButton*>(QStringLiteral("eco_pushButton"));
        QVERIFY(eco);
        eco->click();
        QCOMPARE(page.Steps()->currentWidget()->objectName(), QStringLiteral("eco_page"));
        QCOMPARE(selects.count(), 1);
        // Without a project no step is marked.
        QVERIFY(eco->styleSheet().isEmpty());
    }

    void clientEditionOffersDebugDesign()
    {
        AppEdition::Set(AppEdition::DruneClient);
        CoreInsertion page;
        auto* debug = page.findChild<QPushButton*>(QStringLiteral("designDebugging_pushButton"));
        QVERIFY(debug);
        QSignalSpy debugging(&page, &CoreInsertion::SelectDesignDebugging);
        QSignalSpy selects(&page, &CoreInsertion::SelectCoreInsertion);
        page.Steps()->setCurrentIndex(2);
        debug->click();
        QCOMPARE(debugging.count(), 1);
        QCOMPARE(selects.count(), 0);
        QCOMPARE(page.Steps()->currentIndex(), 2);
    }

    void linkConfigurationIsTheFirstStep()
    {
        OpenTestDeviceDatabase();
        CfgDB project;
        CoreInsertion page;
        QCOMPARE(page.Steps()->widget(0), page.LinkCfgPage());
        QCOMPARE(page.LinkCfgPage()->objectName(), QStringLiteral("linkCfg_page"));
        page.SetCfg(&project, true);
        QCOMPARE(project.CoreInsertion()->LinkSettings()->Fpga().Part(), QStringLiteral("xc7a35tcpg236-1"));
        // The debug IP's transceiver model reads this project's settings.
        QCOMPARE(MgtXil::Instances().ip->Context(), project.CoreInsertion()->LinkSettings());

        QSignalSpy logs(&page, &CoreInsertion::Log);
        project.CoreInsertion()->LinkSettings()->RefClock().SetFrequency(200000000.0);
        project.CoreInsertion()->LinkSettings()->RefClock().SetLineRate(5000000000);
        page.RefreshCaptureUnits();
        QCOMPARE(logs.count(), 1);
        QCOMPARE(logs.first().at(0).toString(), QStringLiteral("No valid line rate found for a reference clock at 200 MHz."));

        page.Steps()->setCurrentIndex(2);
        Q_EMIT page.LinkCfgPage()->RequestSelect();
        QCOMPARE(page.Steps()->currentIndex(), 0);
    }

    void aLoadedProjectKeepsItsLinkSettings()
    {
        OpenTestDeviceDatabase();
        ZarMsgBox::setGuiEnabled(false);
        const QString path = ZarTest::ScratchDir() + QStringLiteral("/link.dpf");
        {
            LinkPage made;
            QVERIFY(made.page.SetPart(QStringLiteral("xc7k325tffg900-2")));
            QVERIFY(made.page.SetUpstreamBank(QStringLiteral("116")));
            QVERIFY(made.page.SetUpstreamLanes(QStringLiteral("0111")));
            QVERIFY(made.page.SetConnector(1));
            QVERIFY(made.page.SetDownstreamLanes(QStringLiteral("0100")));
            QVERIFY(made.page.SetRefClockBank(QStringLiteral("117")));
            QVERIFY(made.page.SetRefClockInput(QStringLiteral("10")));
            QVERIFY(made.page.SetRefClockFrequency(125000000.0));
            QVERIFY(made.page.SetI2cPins(QStringLiteral("B2"), QStringLiteral("C3")));
            QVERIFY(made.page.GetLineRate() != 0);
            QCOMPARE(made.project.Save(path), 0u);
        }
        CfgDB loaded;
        QCOMPARE(loaded.Load(path, true), 0u);
        const CfgDBLinkSettings before = *loaded.CoreInsertion()->LinkSettings();
        CoreInsertion page;
        page.SetCfg(&loaded, false);
        page.RefreshCaptureUnits();
        CiLinkCfg* link = page.LinkCfgPage();
        QCOMPARE(link->GetPart(), QStringLiteral("xc7k325tffg900-2"));
        QCOMPARE(link->GetUpstreamBank(), QStringLiteral("116"));
        QCOMPARE(link->GetUpstreamLanes(), QStringLiteral("0111"));
        QCOMPARE(link->GetDownstreamLanes(), QStringLiteral("0100"));
        QCOMPARE(link->GetRefClockBank(), QStringLiteral("117"));
        QCOMPARE(link->GetRefClockInput(), QStringLiteral("10"));
        QCOMPARE(link->GetConnector(), 1);
        QString scl;
        QString sda;
        link->GetI2cPins(scl, sda);
        QCOMPARE(scl, QStringLiteral("B2"));
        QVERIFY(*loaded.CoreInsertion()->LinkSettings() == before);
        QVERIFY(!loaded.IsModified());
    }

    void wrapperStepFollowsTheDevice_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("flow");
        QTest::addColumn<bool>("shown");
        QTest::newRow("Versal, netlist flow") << "xcvm1802" << int(CfgDB::FlowNetlist) << true;
        QTest::newRow("Versal, RTL flow") << "xcvm1802" << int(CfgDB::FlowRtl) << false;
        QTest::newRow("7-series") << "xc7k325t" << int(CfgDB::FlowNetlist) << false;
        QTest::newRow("UltraScale") << "xcku040" << int(CfgDB::FlowNetlist) << false;
    }
    void wrapperStepFollowsTheDevice()
    {
        QFETCH(QString, part);
        QFETCH(int, flow);
        QFETCH(bool, shown);
        OpenTestDeviceDatabase();
        CfgDB project;
        project.SetFlow(flow);
        CoreInsertion page;
        page.SetCfg(&project, true);
        auto* wrapper = page.findChild<QPushButton*>(QStringLiteral("generateWrapper_pushButton"));
        QVERIFY(wrapper->isHidden());
        // The user chooses the part on the link configuration step.
        QVERIFY(page.LinkCfgPage()->SetPart(part));
        QCOMPARE(!wrapper->isHidden(), shown);
    }

    void runStepNamesTheFlow_data()
    {
        QTest::addColumn<int>("flow");
        QTest::addColumn<QString>("text");
        QTest::newRow("netlist flow inserts") << 0 << "Insert\nZarnith IP";
        QTest::newRow("RTL flow generates") << 1 << "Generate\nZarnith IP";
    }
    void runStepNamesTheFlow()
    {
        QFETCH(int, flow);
        QFETCH(QString, text);
        OpenTestDeviceDatabase();
        CfgDB project;
        project.SetFlow(flow);
        CoreInsertion page;
        page.SetCfg(&project, true);
        auto* run = page.findChild<QPushButton*>(QStringLiteral("runInsertion_pushButton"));
        auto* link = page.findChild<QPushButton*>(QStringLiteral("linkCfg_pushButton"));
        run->click();
        QCOMPARE(run->text(), text);
        QVERIFY(run->isChecked());
        QVERIFY(!link->isChecked());
        QVERIFY(link->styleSheet().isEmpty());
        QCOMPARE(page.Steps()->currentWidget()->objectName(), QStringLiteral("runInsertion_page"));
    }
    // The run step is the insertion run: the wrapper's names reach it, its
    // automatic save reaches the window, and while it runs the pages whose
    // records it reads cannot be edited.
    void runStepHostsTheInsertionRun()
    {
        OpenTestDeviceDatabase();
        CfgDB project;
        CoreInsertion page;
        page.SetCfg(&project, true);
        QVERIFY(page.LinkCfgPage()->SetPart(QStringLiteral("xcvm1802")));
        RunInsertion* run = page.RunInsertionPage();
        QVERIFY(run);
        QCOMPARE(page.Steps()->widget(3), static_cast<QWidget*>(run));

        auto* wrapper = page.findChild<GenerateWrapper*>(QStringLiteral("generateWrapper_page"));
        QVERIFY(wrapper);
        Q_EMIT wrapper->InstanceNameChanged(QStringLiteral("dbg_core"));
        QCOMPARE(run->findChild<QLineEdit*>(QStringLiteral("zarnithIpInstanceName_lineEdit"))->text(),
                 QStringLiteral("dbg_core"));

        QSignalSpy saves(&page, &CoreInsertion::SaveProjectFile);
        bool saved = false;
        Q_EMIT run->SaveProjectFile(&saved);
        QCOMPARE(saves.count(), 1);

        Q_EMIT run->RunStateChanged(true);
        QVERIFY(!page.LinkCfgPage()->isEnabled());
        QVERIFY(!page.CaptureUnitsPage()->isEnabled());
        QVERIFY(!wrapper->isEnabled());
        Q_EMIT run->RunStateChanged(false);
        QVERIFY(page.LinkCfgPage()->isEnabled());
        QVERIFY(page.CaptureUnitsPage()->isEnabled());

        Q_EMIT run->RequestSelect();
        QCOMPARE(page.Steps()->currentWidget(), static_cast<QWidget*>(run));
    }
    // The ECO step opens the ECO page on the project: it shows the
    // project's bitstream name without writing it.
    void ecoStepOpensTheEcoPage()
    {
        OpenTestDeviceDatabase();
        ZarMsgBox::setGuiEnabled(false);
        CfgDB project;
        project.CoreInsertion()->EcoFlow()->SetBitstreamFileName(QStringLiteral("/tmp/eco_top.bit"));
        CoreInsertion page;
        page.SetCfg(&project, true);
        QCOMPARE(page.Steps()->widget(4), static_cast<QWidget*>(page.EcoPage()));
        page.findChild<QPushButton*>(QStringLiteral("eco_pushButton"))->click();
        QCOMPARE(page.Steps()->currentWidget(), static_cast<QWidget*>(page.EcoPage()));
        QCOMPARE(page.EcoPage()->findChild<QLineEdit*>(QStringLiteral("bitstreamFile_lineEdit"))->text(),
                 QStringLiteral("/tmp/eco_top.bit"));
        QCOMPARE(project.CoreInsertion()->EcoFlow()->BitstreamFileName(), QStringLiteral("/tmp/eco_top.bit"));
    }
};

ZAR_TEST(CoreInsertionPageTest)
#include "tst_coreinsertionpage.moc"
