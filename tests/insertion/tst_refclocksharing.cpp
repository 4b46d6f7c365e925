// Reference clock sharing: the selected pin from the device database, and
// what the user's design open in Vivado (the stand-in, on loopback) says
// about it.
#include "ZarTest.h"

#include "insertion/RefClockSharing.h"

#include "common/ZarMsgBox.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBLinkSettings.h"
#include "config/CfgDBRunInsertion.h"
#include "config/FpgaDb.h"

#include "LinkedVivado.h"

namespace {

QString TestDatabase()
{
    return ZarTest::SourceDir() + QStringLiteral("/tests/coreinsertion/data/FpgaDb/FpgaDb.xml");
}

void SelectPin(CfgDBLinkSettings* link, const QString& family, const QString& part, const QString& bank, int input)
{
    link->Fpga().SetFamily(family);
    link->Fpga().SetPartText(part);
    link->RefClock().SetBank(bank);
    link->RefClock().SetRefClock(quint32(input));
}

// A synthesized design whose transceiver reference clock port sits on AA19
// (bank 224, input 1 of the Kintex UltraScale+ part) with two timing clocks
// on it; AA17 carries nothing.
const char* const SharedDesign = R"(
version 2022.2
separator /
designs {
    {NAME synth_1 TOP top PART xcku5p-ffvb676-2-e}
}
cells {
    {NAME u_bufg REF_NAME BUFG_GT IS_PRIMITIVE 1 STATUS UNPLACED}
}
nets {
    {NAME gt_refclk_p TYPE SIGNAL}
}
ports {
    {NAME gt_refclk_p DIRECTION IN NET gt_refclk_p PACKAGE_PIN AA19}
}
package_pins {
    {NAME AA17 BANK 224}
    {NAME AA19 BANK 224}
}
clocks {
    {NAME refclk_main PERIOD 6.400 SOURCE_PINS gt_refclk_p}
    {NAME refclk_alias PERIOD 3.200 SOURCE_PINS gt_refclk_p}
}
)";

// The user's Vivado with that design, and a project whose reference clock
// is AA19.
struct SharedDesignVivado
{
    explicit SharedDesignVivado(const QString& name) : linked(name)
    {
        db.Open(TestDatabase());
        SelectPin(Link(), QStringLiteral("Kintex UltraScale+"), QStringLiteral("xcku5p-ffvb676-2-e"),
                  QStringLiteral("224"), 1);
    }
    bool Start() { return linked.folder.WriteDesign(QString::fromLatin1(SharedDesign)) && linked.Link(); }
    CfgDBLinkSettings* Link() { return linked.project.CoreInsertion()->LinkSettings(); }
    CfgDBRunInsertion* Run() { return linked.project.CoreInsertion()->RunInsertion(); }

    LinkedVivado linked;
    FpgaDb db;
};

}  // namespace

class RefClockSharingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(false); }

    void refClockPin_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("bank");
        QTest::addColumn<int>("input");
        QTest::addColumn<QString>("pin");
        QTest::newRow("input 1, by display name")
            << "Kintex UltraScale+" << "xcku5p-ffvb676-2-e" << "224" << 1 << "AA19";
        QTest::newRow("input 0, by key, part in capitals")
            << "kintexuplus" << "XCKU5P-FFVB676-2-E" << "224" << 0 << "AA17";
        QTest::newRow("7-series") << "Kintex-7" << "xc7k325tffg900-2" << "115" << 0 << "AA9";
        QTest::newRow("unknown family") << "Spartan-9" << "xcku5p-ffvb676-2-e" << "224" << 0 << "";
        QTest::newRow("unknown part") << "Kintex UltraScale+" << "xcku5p" << "224" << 0 << "";
        QTest::newRow("unknown bank") << "Kintex UltraScale+" << "xcku5p-ffvb676-2-e" << "999" << 0 << "";
        QTest::newRow("no third input") << "Kintex UltraScale+" << "xcku5p-ffvb676-2-e" << "224" << 2 << "";
    }
    void refClockPin()
    {
        QFETCH(QString, family);
        QFETCH(QString, part);
        QFETCH(QString, bank);
        QFETCH(int, input);
        QFETCH(QString, pin);
        FpgaDb db;
        db.Open(TestDatabase());
        CfgDBLinkSettings link;
        SelectPin(&link, family, part, bank, input);
        QCOMPARE(RefClockSharing(&link, nullptr, &db, nullptr).RefClockPin(), pin);
    }

    void designQueries()
    {
        SharedDesignVivado fixture(QStringLiteral("refclk-shared"));
        QVERIFY(fixture.Start());
        LinkedVivado& linked = fixture.linked;
        CfgDBLinkSettings* link = fixture.Link();
        RefClockSharing sharing(link, fixture.Run(), &fixture.db, &linked.program.intf);

        QString text;
        QCOMPARE(sharing.PortOfPin(QStringLiteral("AA19"), &text), 0);
        QCOMPARE(text, QStringLiteral("gt_refclk_p"));
        QCOMPARE(sharing.PortOfPin(QStringLiteral("AA17"), &text), 0);
        QCOMPARE(text, QStringLiteral("-"));
        // The first clock in Vivado's order wins.
        QCOMPARE(sharing.ClockOfPin(QStringLiteral("AA19"), &text), 0);
        QCOMPARE(text, QStringLiteral("refclk_main"));
        QCOMPARE(sharing.ClockOfPin(QStringLiteral("AA17"), &text), 0);
        QCOMPARE(text, QStringLiteral("-"));
        QCOMPARE(sharing.ClockPeriod(QStringLiteral("refclk_alias"), &text), 0);
        QCOMPARE(text, QStringLiteral("3.200"));
        QVERIFY(sharing.IsShared());

        // The IP generation's question, answered the same way.
        VivadoUserDesign design(&linked.program.intf, &fixture.db);
        QVERIFY(design.RefClockShared(*link, QStringLiteral("dbg")));
        link->RefClock().SetRefClock(0);
        QVERIFY(!sharing.IsShared());
        QVERIFY(!design.RefClockShared(*link, QStringLiteral("dbg")));

        // In the RTL flow there is no design to ask: nothing is sent.
        link->RefClock().SetRefClock(1);
        linked.project.SetFlow(CfgDB::FlowRtl);
        const int commands = linked.vivado.Events().filter(QStringLiteral("command ")).size();
        QVERIFY(!sharing.IsShared());
        QCOMPARE(linked.vivado.Events().filter(QStringLiteral("command ")).size(), commands);
    }

    void notLinkedIsNotShared()
    {
        CfgDB project;
        VivadoIntf intf(&project);
        FpgaDb db;
        db.Open(TestDatabase());
        CfgDBLinkSettings* link = project.CoreInsertion()->LinkSettings();
        SelectPin(link, QStringLiteral("Kintex UltraScale+"), QStringLiteral("xcku5p-ffvb676-2-e"),
                  QStringLiteral("224"), 1);
        QVERIFY(!RefClockSharing(link, nullptr, &db, &intf).IsShared());
        QVERIFY(!RefClockSharing(link, nullptr, &db, nullptr).IsShared());
        QVERIFY(intf.LastCommand().isEmpty());
    }

    // The shared-clock script runs inside the probe connection script; here
    // in the stand-in from a folder without the core's sources, so the
    // UltraScale+ branch cannot read the divider the core expects.
    void sharedClockScript()
    {
        SharedDesignVivado fixture(QStringLiteral("refclk-script"));
        QVERIFY(fixture.Start());
        LinkedVivado& linked = fixture.linked;
        CfgDBLinkSettings* link = fixture.Link();
        fixture.Run()->SetIpInstanceName(QStringLiteral("dbg"));
        fixture.Run()->SetInstanceNumber(2);
        RefClockSharing sharing(link, fixture.Run(), &fixture.db, &linked.program.intf);

        QString script = QStringLiteral("# before\n");
        sharing.WriteSharedClockScript(script);
        QVERIFY(script.startsWith(QStringLiteral("# before\n# Default values\n"
                                                 "set refclk_pin AA19      ; # selected reference clock pin\n"
                                                 "set refclk_shared 0\n")));
        QVERIFY(script.contains(QStringLiteral("[find_parameter_value zri_gt_pkg.vhd c_GT_REF_CLK_DIV_RATIO]")));
        QVERIFY(script.contains(QStringLiteral("                  if {[string first u2_dbg $item] > -1} {\n")));
        QVERIFY(!script.contains(QStringLiteral("IBUFDS_GTE.*")));
        QVERIFY(script.endsWith(QStringLiteral("   }\n}\n\n")));
        QString reply;
        QCOMPARE(linked.program.intf.SourceScriptText(script, &reply), 0);
        QCOMPARE(reply, QStringLiteral("ERROR : Unable to determine expected reference clock divider."));

        // 7-series: the IBUFDS_GTE search instead of the divider.
        SelectPin(link, QStringLiteral("Kintex-7"), QStringLiteral("xc7k325tffg900-2"), QStringLiteral("115"), 0);
        script.clear();
        sharing.WriteSharedClockScript(script);
        QVERIFY(script.contains(QStringLiteral("set refclk_pin AA9      ;")));
        QVERIFY(script.contains(QStringLiteral("REF_NAME=~IBUFDS_GTE.*")));
        QVERIFY(!script.contains(QStringLiteral("c_GT_REF_CLK_DIV_RATIO")));

        // No pin: the script stops at once.
        link->RefClock().SetBank(QStringLiteral("999"));
        script.clear();
        sharing.WriteSharedClockScript(script);
        QCOMPARE(script,
                 QStringLiteral("return \"ERROR : connecting reference clock failed: no reference clock pin\"\n"));
    }
};

ZAR_TEST(RefClockSharingTest)
#include "tst_refclocksharing.moc"
