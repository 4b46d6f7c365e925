// The reference clock check of the link configuration page against a
// user's Vivado: the stand-in Vivado with the Vivado-side application,
// linked over loopback, with a design whose port sits on the chosen
// reference clock pin.
#include "LinkCfgFixture.h"

#include "insertion/InitClt.h"
#include "insertion/VivadoIntf.h"

#include "common/ZarLog.h"
#include "common/ZarMsgBox.h"
#include "standins/vivado/VivadoStandin.h"

#include <QFile>
#include <QSignalSpy>

namespace {

// The demonstration design with a transceiver reference clock input on pin
// AB17 (bank 116, input 0, of xc7k325tffg900-2) and its timing clock.
QString DesignWithReferenceClock()
{
    QFile demo(VivadoStandinFolder::SourceFolder() + QStringLiteral("/demo-design.tcl"));
    if (!demo.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(demo.readAll());
    text.replace(QStringLiteral("nets {\n"), QStringLiteral("nets {\n    {NAME gt_refclk_p TYPE SIGNAL}\n"));
    text.replace(QStringLiteral("ports {\n"),
                 QStringLiteral("ports {\n    {NAME gt_refclk_p DIRECTION IN NET gt_refclk_p PACKAGE_PIN AB17}\n"));
    text.replace(QStringLiteral("package_pins {\n"), QStringLiteral("package_pins {\n    {NAME AB17 BANK 116}\n"));
    text.replace(QStringLiteral("clocks {\n"),
                 QStringLiteral("clocks {\n    {NAME gt_refclk_p PERIOD 6.400 SOURCE_PINS gt_refclk_p}\n"));
    return text;
}

bool Logged(const QSignalSpy& spy, const QString& text, quint32 type, bool box = false)
{
    for (const QList<QVariant>& args : spy)
        if (args.at(0).toString() == text && args.at(1).toUInt() == type && args.at(2).toBool() == box)
            return true;
    return false;
}

}  // namespace

class LinkCfgVivadoTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(false); }

    void referenceClockPinInTheUsersDesign()
    {
        VivadoStandinFolder folder(ZarTest::ScratchDir() + QStringLiteral("/user-vivado"));
        QVERIFY(folder.IsValid());
        const QString design = DesignWithReferenceClock();
        QVERIFY(design.contains(QStringLiteral("AB17")));
        QVERIFY(folder.WriteDesign(design));

        LinkPage fixture;
        VivadoIntf intf(&fixture.project);
        InitClt link;
        link.SetReceive(QHostAddress::LocalHost, 0);
        QObject::connect(&link, &InitClt::LinkToVivado, &intf, &VivadoIntf::Connect);
        QObject::connect(&intf, &VivadoIntf::ConnectAck, &link, &InitClt::LinkToVivadoAckSlot);
        link.SetTarget(QHostAddress::LocalHost, 1);
        link.Start();
        VivadoStandinApp vivado;
        QVERIFY(vivado.Start(folder, link.ReceivePort(), true));
        link.SetTarget(QHostAddress::LocalHost, vivado.DatagramPort());
        vivado.Press(QStringLiteral("query"));
        QVERIFY(!vivado.WaitForEvent(QStringLiteral("link_ack ")).isEmpty());
        QVERIFY(ZarTest::WaitFor([&] { return intf.IsConnected(); }));

        fixture.page.SetVivadoIntf(&intf);
        QVERIFY(fixture.page.SetPart(QStringLiteral("xc7k325tffg900-2")));
        QVERIFY(fixture.page.SetUpstreamBank(QStringLiteral("116")));
        QVERIFY(fixture.page.SetRefClockFrequency(156250000.0));
        QSignalSpy logs(&fixture.page, &CiLinkCfg::Log);
        QVERIFY(fixture.page.SetRefClockBank(QStringLiteral("116")));
        QVERIFY(Logged(logs, QStringLiteral("\nReference clock pin AB17 (gt_refclk_p) already used in target design."),
                       ZarLog::Info));
        QVERIFY(Logged(logs,
                       QStringLiteral("Detected clock period in timing constraint is 6.400ns, user defined reference "
                                      "clock period is 6.400ns."),
                       ZarLog::Info));
        QCOMPARE(logs.count(), 2);

        // The user's constraint changes: the next check reports the
        // mismatch in a box.
        QString reply;
        QCOMPARE(intf.SendCmd(QStringLiteral("set_property PERIOD 6.500 [get_clocks gt_refclk_p]"), &reply), 0);
        logs.clear();
        fixture.Check("MGTRefClkP0_checkBox")->click();
        QVERIFY(Logged(logs,
                       QStringLiteral("Detected clock period in timing constraint is 6.500ns does not match the user "
                                      "defined reference clock period of 6.400ns."),
                       ZarLog::Error, true));

        // Input 1 of the bank carries no port of the design (the stand-in
        // warns that it does not know the pin at all): nothing to report.
        logs.clear();
        fixture.Check("MGTRefClkP1_checkBox")->click();
        QCOMPARE(fixture.page.GetRefClockInput(), QStringLiteral("10"));
        QVERIFY2(logs.count() == 0, qPrintable(logs.value(0).value(0).toString()));

        fixture.page.SetVivadoIntf(nullptr);
        link.SendClosing();
        intf.Disconnect();
        vivado.Kill();
    }
};

ZAR_TEST(LinkCfgVivadoTest)
#include "tst_linkcfgvivado.moc"
