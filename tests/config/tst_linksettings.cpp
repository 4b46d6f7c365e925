#include "ZarTest.h"

#include "common/ZarRes.h"
#include "config/CfgDBLinkSettings.h"
#include "config/FpgaDb.h"

#include <QDomDocument>

namespace {

constexpr quint32 FpgaNotFound = 0x80010005;

QString ToXml(const CfgDBLinkSettings& settings)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("CoreInsertion"));
    doc.appendChild(root);
    settings.WriteXml(doc, root);
    return doc.toString();
}

// Reads the "LinkSettings" element of a document, or the document's root.
int FromXml(const QString& xml, CfgDBLinkSettings& settings, ZarRes* warnings = nullptr)
{
    QDomDocument doc;
    if (!doc.setContent(xml))
        return -99;
    QDomElement element = doc.documentElement();
    if (element.tagName() != QLatin1String("LinkSettings"))
        element = element.firstChildElement(QStringLiteral("LinkSettings"));
    return settings.ReadXml(element, warnings);
}

QDomElement ElementOf(QDomDocument& doc, const QString& xml, const QString& tag)
{
    doc.setContent(xml);
    return doc.elementsByTagName(tag).at(0).toElement();
}

// A record with every stored field away from its cleared value.
CfgDBLinkSettings FullRecord()
{
    CfgDBLinkSettings s;
    s.Fpga().SetFamily(QStringLiteral("Zynq UltraScale+"));
    if (s.Fpga().SetPart(QStringLiteral("xczu9eg-ffvb1156-2-e")) != 0)
        qFatal("the shipped device database has no xczu9eg-ffvb1156-2-e");
    CfgDBUpstream& up = s.Upstream();
    up.SetMGTType(QStringLiteral("GTH"));
    up.SetScrambleSync(true);
    up.SetBank(QStringLiteral("229"));
    up.SetMgtEnabled(3, false);
    up.TxDiffCtrl().SetFamily(false, true, false, QStringLiteral("GTH"));
    up.TxDiffCtrl().SetAdvanced(true);
    up.TxDiffCtrl().SetValue(1, 134);
    up.SetInsertVio(true);
    CfgDBDownstream& down = s.Downstream();
    down.SetMGTType(QStringLiteral("GTH"));
    down.SetBank(QStringLiteral("230"));
    down.SetLaneEnabled(2, true);
    down.SetSymLink(false);
    down.SetEqualization(2);
    down.TxDiffCtrl().SetFamily(false, true, false, QStringLiteral("GTH"));
    down.TxDiffCtrl().SetAdvanced(true);
    down.TxDiffCtrl().SetValue(0, 1000);
    down.SetSclPin(QStringLiteral("A1"));
    down.SetSclType(1);
    down.SetSdaPin(QStringLiteral("A2"));
    down.SetSdaType(0);
    CfgDBRefClock& clk = s.RefClock();
    clk.SetBank(QStringLiteral("230"));
    clk.SetRefClock(1);
    clk.SetFrequency(156250000.5);
    clk.SetXilPllType(-2);
    clk.SetLineRate(Q_UINT64_C(10312500000));
    clk.SetRefClockShared(true);
    s.Connector().SetType(0);
    s.Connector().SetOutputPower(true);
    return s;
}

}  // namespace

class LinkSettingsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The process-wide database, on the sample shipped with the build.
        if (FpgaDb::Instance()->Families().isEmpty())
            FpgaDb::Instance()->OpenFolder(ZarTest::BinaryDir() + QStringLiteral("/bin"));
        QVERIFY(!FpgaDb::Instance()->Families().isEmpty());
    }

    void clearedValues()
    {
        CfgDBLinkSettings s = FullRecord();
        s.RefClock().SetVoltage(1030);
        s.Upstream().SetTransceiverSites({QStringLiteral("GTHE4_CHANNEL_X0Y4")});
        s.Clear();
        QCOMPARE(s.Fpga().Part(), QString());
        QCOMPARE(s.Fpga().Family(), QString());
        QCOMPARE(s.Fpga().Package(), QString());
        const CfgDBUpstream& up = s.Upstream();
        QCOMPARE(up.MGTType(), QStringLiteral("GTX"));
        QCOMPARE(up.NrOfEnabledMgts(), 4);
        QCOMPARE(up.LinkDataWidth(), 16);
        QVERIFY(up.TransceiverSites().isEmpty());
        QVERIFY(!up.TxDiffCtrl().Advanced());
        QCOMPARE(up.TxDiffCtrl().Type(), QStringLiteral("GTY"));
        QVERIFY(!up.InsertVio());
        const CfgDBDownstream& down = s.Downstream();
        QCOMPARE(down.LinkType(), 1);
        QCOMPARE(down.LaneEnables(), (std::array<bool, 4>{{true, false, false, false}}));
        QVERIFY(down.SymLink());
        QCOMPARE(down.SclType(), 4);
        QCOMPARE(down.SdaTypeName(), QStringLiteral("LVCMOS33"));
        // The downstream swing is not reset by Clear.
        QVERIFY(down.TxDiffCtrl().Advanced());
        QCOMPARE(s.RefClock().Frequency(), 125000000.0);
        QCOMPARE(s.RefClock().Voltage(), 950);
        QCOMPARE(s.RefClock().LineRate(), Q_UINT64_C(0));
        QCOMPARE(s.Connector().Type(), 1);
        QVERIFY(!s.Connector().OutputPower());
    }

    void writeAndReadBack()
    {
        const CfgDBLinkSettings original = FullRecord();
        const QString xml = ToXml(original);

        QDomDocument doc;
        const QDomElement fpga = ElementOf(doc, xml, QStringLiteral("Fpga"));
        QCOMPARE(fpga.attribute(QStringLiteral("Part")), QStringLiteral("xczu9eg-ffvb1156-2-e"));
        QCOMPARE(fpga.attribute(QStringLiteral("TileType")), QStringLiteral("GTHE4_CHANNEL"));
        QVERIFY(!fpga.hasAttribute(QStringLiteral("Package")));
        QVERIFY(!fpga.hasAttribute(QStringLiteral("SpeedGrade")));
        const QDomElement up = ElementOf(doc, xml, QStringLiteral("Upstream"));
        QCOMPARE(up.attribute(QStringLiteral("TxDiffCtrlMGT1")), QStringLiteral("134"));
        QVERIFY(!up.hasAttribute(QStringLiteral("TxDiffCtrlMGT0")));  // the default is not written
        QCOMPARE(up.attribute(QStringLiteral("EnableMGT3")), QStringLiteral("0"));
        QCOMPARE(ElementOf(doc, xml, QStringLiteral("RefClock")).attribute(QStringLiteral("Frequency")),
                 QStringLiteral("156250000.5"));
        QVERIFY(!ElementOf(doc, xml, QStringLiteral("RefClock")).hasAttribute(QStringLiteral("Voltage")));

        CfgDBLinkSettings read;
        QCOMPARE(FromXml(xml, read), 0);
        QVERIFY(read == original);
        QVERIFY(read.SameIpConfiguration(original));
        QCOMPARE(read.Upstream().TxDiffCtrl().Value(1), 134);
        QCOMPARE(read.Downstream().TxDiffCtrl().Value(0), 1000);
        QCOMPARE(read.Fpga().Package(), QStringLiteral("ffvb1156"));
        QCOMPARE(read.Fpga().SpeedGrade(), QStringLiteral("-2"));
        QCOMPARE(read.RefClock().XilPllType(), -2);
        QCOMPARE(read.Downstream().SclTypeName(), QStringLiteral("LVCMOS15"));

        // A new record writes the default frequency as a whole number.
        QCOMPARE(ElementOf(doc, ToXml(CfgDBLinkSettings()), QStringLiteral("RefClock"))
                     .attribute(QStringLiteral("Frequency")),
                 QStringLiteral("125000000"));
    }

    // 959 is the GTP default, so an Advanced link with 959 everywhere
    // stores no lane values and still reads back as 959.
    void advancedDefaultSwing()
    {
        CfgDBLinkSettings s;
        s.Fpga().SetFamily(QStringLiteral("Artix-7"));
        QCOMPARE(s.Fpga().SetPart(QStringLiteral("xc7a35tcpg236-1")), quint32(0));
        s.Upstream().SetMGTType(QStringLiteral("GTP"));
        s.Downstream().SetMGTType(QStringLiteral("GTP"));  // it follows the upstream type when read
        s.Upstream().SetMgtEnabled(0, true);  // a cleared record says 16 bits until a lane is set
        s.Upstream().TxDiffCtrl().SetFamily(false, false, false, QStringLiteral("GTP"));
        s.Upstream().TxDiffCtrl().SetAdvanced(true);
        for (int lane = 0; lane < 4; ++lane)
            QCOMPARE(s.Upstream().TxDiffCtrl().SetValue(lane, 959), 0);
        const QString xml = ToXml(s);
        QVERIFY(!xml.contains(QLatin1String("TxDiffCtrlMGT")));
        QVERIFY(xml.contains(QLatin1String("AdvancedTransceivers=\"1\"")));

        CfgDBLinkSettings read;
        QCOMPARE(FromXml(xml, read), 0);
        QVERIFY(read.Upstream().TxDiffCtrl().Advanced());
        QCOMPARE(read.Upstream().TxDiffCtrl().Values(), (QList<qint32>{959, 959, 959, 959}));
        QVERIFY(read == s);
    }

    void readRules()
    {
        CfgDBLinkSettings s;
        const QString xml = QStringLiteral(
            "<LinkSettings><Unknown/>"
            "<Fpga Family=\"Artix-7 XA\" Part=\"XC7A35TCPG236-1\"/>"
            "<Upstream Bank=\"216\" MGTType=\"GTH\" EnableMGT0=\"1\" EnableMGT1=\"1\" EnableMGT3=\"5\""
            " TxDiffCtrlMGT0=\"253\" InsertVio=\"1\"/>"
            "<Downstream LinkType=\"0\" AdvancedTransceivers=\"1\">"
            "<TransceiverLink Bank=\"216\" EnableMGT0=\"1\" EnableMGT1=\"1\" TxDiffCtrlMGT2=\"1119\""
            " TxDiffCtrlMGT3=\"1\" PreferredLinkRateDivision=\"4\" LinkRateDivision=\"3\"/>"
            "<I2CLink SclPin=\"W5\" SclType=\"two\"/></Downstream>"
            "<RefClock Frequency=\"100e6\" RefClockShared=\"2\" LineRate=\"junk\"/>"
            "</LinkSettings>");
        QCOMPARE(FromXml(xml, s), 0);
        QCOMPARE(s.Fpga().Family(), QStringLiteral("Artix-7 Automotive"));
        QCOMPARE(s.Fpga().Part(), QStringLiteral("XC7A35TCPG236-1"));
        QCOMPARE(s.Fpga().Package(), QStringLiteral("cpg236"));
        QVERIFY(!s.Upstream().ScrambleSync());
        QCOMPARE(s.Upstream().MGTType(), QStringLiteral("GTH"));
        QCOMPARE(s.Downstream().MGTType(), QStringLiteral("GTH"));
        // Transceiver 2 has no flag, so it is off: three lanes of 16 bits.
        QCOMPARE(s.Upstream().MgtEnables(), (std::array<bool, 4>{{true, true, false, true}}));
        QCOMPARE(s.Upstream().LinkDataWidth(), 48);
        // Not Advanced upstream: lane values and InsertVio are not taken.
        QCOMPARE(s.Upstream().TxDiffCtrl().Value(0), 924);
        QVERIFY(!s.Upstream().InsertVio());
        // Advanced downstream: allowed values are taken, others ignored.
        QCOMPARE(s.Downstream().TxDiffCtrl().Values(), (QList<qint32>{924, 924, 1119, 924}));
        QCOMPARE(s.Downstream().PreferredLinkRateDivision(), 1u);
        QCOMPARE(s.Downstream().LinkRateDivision(), 1u);
        QVERIFY(!s.Downstream().SymLink());
        QCOMPARE(s.Downstream().LaneEnables(), (std::array<bool, 4>{{true, true, false, false}}));
        QCOMPARE(s.Downstream().NrOfEnabledLanes(), 0);  // LinkType 0
        s.Downstream().SetLinkType(1);
        QCOMPARE(s.Downstream().NrOfEnabledLanes(), 2);
        QCOMPARE(s.Downstream().SclPin(), QStringLiteral("W5"));
        QCOMPARE(s.Downstream().SclType(), 0);
        QCOMPARE(s.Downstream().SdaType(), 0);
        QCOMPARE(s.RefClock().Frequency(), 100e6);
        QVERIFY(!s.RefClock().RefClockShared());
        QCOMPARE(s.RefClock().LineRate(), Q_UINT64_C(0));
    }

    void olderPartForm_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("part");
        QTest::newRow("display name") << "Artix-7" << "xc7a35t-cpg236" << "1" << "xc7a35tcpg236-1";
        QTest::newRow("family key") << "artix7" << "xc7a35t-cpg236" << "2" << "xc7a35tcpg236-2";
        QTest::newRow("unknown grade") << "Artix-7" << "xc7a35t-cpg236" << "3" << "";
        QTest::newRow("three pieces") << "Artix-7" << "xc7a35t-cpg236-1" << "1" << "";
        QTest::newRow("unknown family") << "Spartan-7" << "xc7a35t-cpg236" << "1" << "";
    }
    void olderPartForm()
    {
        QFETCH(QString, family);
        QFETCH(QString, package);
        QFETCH(QString, grade);
        QFETCH(QString, part);
        CfgDBLinkSettings s;
        ZarRes warnings;
        const QString xml = QStringLiteral("<LinkSettings><Fpga Family=\"%1\" Package=\"%2\" SpeedGrade=\"%3\"/>"
                                           "<Connector Type=\"0\"/></LinkSettings>")
                                .arg(family, package, grade);
        QCOMPARE(FromXml(xml, s, &warnings), 0);
        QCOMPARE(s.Fpga().Part(), part);
        QCOMPARE(s.Connector().Type(), 0);
        QCOMPARE(warnings.HasCode(FpgaNotFound), part.isEmpty());
        QVERIFY(!warnings.HasError());
        if (!part.isEmpty()) {
            QCOMPARE(s.Fpga().Package(), QStringLiteral("cpg236"));
            QCOMPARE(s.Fpga().SpeedGrade(), QStringLiteral("-") + grade);
        }
    }

    // An "Fpga" element without a part stops reading: what came before
    // stays, what comes after is not read.
    void emptyPartStops()
    {
        CfgDBLinkSettings s;
        const QString xml = QStringLiteral("<LinkSettings><Connector Type=\"0\"/>"
                                           "<Fpga Family=\"Artix-7\" Part=\"\"/>"
                                           "<Upstream Bank=\"216\"/></LinkSettings>");
        QCOMPARE(FromXml(xml, s), -1);
        QCOMPARE(s.Connector().Type(), 0);
        QCOMPARE(s.Fpga().Family(), QStringLiteral("Artix-7"));
        QCOMPARE(s.Upstream().Bank(), QString());
        QCOMPARE(FromXml(QStringLiteral("<LinkSettings><Fpga/></LinkSettings>"), s), -1);
    }

    // A part the database does not know is kept as read, with a warning, so
    // that saving the project and loading it again loses nothing.
    void unknownPartSurvivesRoundTrip()
    {
        CfgDBLinkSettings s;
        s.Fpga().SetPackage(QStringLiteral("earlier"));
        ZarRes warnings;
        const QString xml = QStringLiteral("<LinkSettings><Fpga Family=\"Kintex UltraScale+\""
                                           " Part=\"xcku15p-ffve1517-2-e\" TileType=\"GTYE4_CHANNEL\"/>"
                                           "<Upstream Bank=\"224\" EnableMGT0=\"1\"/>"
                                           "<Connector Type=\"0\"/></LinkSettings>");
        QCOMPARE(FromXml(xml, s, &warnings), 0);
        QCOMPARE(s.Fpga().Part(), QStringLiteral("xcku15p-ffve1517-2-e"));
        QCOMPARE(s.Fpga().Package(), QStringLiteral("earlier"));
        QCOMPARE(s.Fpga().TileType(), QString());  // TileType comes from the database only
        QCOMPARE(s.Upstream().Bank(), QStringLiteral("224"));
        QCOMPARE(s.Connector().Type(), 0);
        QCOMPARE(warnings.Count(), 1);
        QCOMPARE(warnings.Entry(0).code, FpgaNotFound);
        QCOMPARE(warnings.Entry(0).severity, int(ZarRes::SevWarning));
        QVERIFY(warnings.Entry(0).text.contains(QLatin1String("xcku15p-ffve1517-2-e")));
        QVERIFY(!warnings.HasError());

        CfgDBLinkSettings again;
        QCOMPARE(FromXml(ToXml(s), again), 0);
        QCOMPARE(again.Fpga().Part(), QStringLiteral("xcku15p-ffve1517-2-e"));
        QCOMPARE(again.Upstream().Bank(), QStringLiteral("224"));
        QCOMPARE(again.Connector().Type(), 0);
    }

    void setPart()
    {
        CfgDBFpga fpga;
        fpga.SetFamily(QStringLiteral("Kintex UltraScale"));
        QCOMPARE(fpga.SetPart(QStringLiteral("XCKU040-FFVA1156-2-E")), quint32(0));
        QCOMPARE(fpga.Part(), QStringLiteral("XCKU040-FFVA1156-2-E"));
        QCOMPARE(fpga.Package(), QStringLiteral("ffva1156"));
        QCOMPARE(fpga.SpeedGrade(), QStringLiteral("-2"));
        QCOMPARE(fpga.TileType(), QStringLiteral("GTHE3_CHANNEL"));

        // Other callers see the unknown part emptied, the rest untouched.
        QCOMPARE(fpga.SetPart(QStringLiteral("xcku040")), FpgaNotFound);
        QCOMPARE(fpga.Part(), QString());
        QCOMPARE(fpga.Package(), QStringLiteral("ffva1156"));
        QCOMPARE(fpga.Family(), QStringLiteral("Kintex UltraScale"));
    }

    void sameIpConfiguration()
    {
        const CfgDBLinkSettings base = FullRecord();
        CfgDBLinkSettings other = base;
        QVERIFY(other == base);

        // What does not change the IP.
        other.Upstream().SetScrambleSync(false);
        other.Downstream().SetPreferredLinkRateDivision(2);
        other.Downstream().TxDiffCtrl().SetAdvanced(false);
        other.Downstream().SetSclPin(QStringLiteral("B9"));
        other.Downstream().SetSdaType(3);
        QVERIFY(other.SameIpConfiguration(base));
        QVERIFY(other != base);

        // Moving the disabled transceiver keeps the width; with link type 0
        // the individual flags are not compared.
        other = base;
        other.Upstream().SetMgtEnabled(3, true);
        other.Upstream().SetMgtEnabled(0, false);
        QVERIFY(other.SameIpConfiguration(base));
        QVERIFY(other != base);

        auto differs = [&base](const std::function<void(CfgDBLinkSettings&)>& change) {
            CfgDBLinkSettings changed = base;
            change(changed);
            return !changed.SameIpConfiguration(base) && changed != base;
        };
        QVERIFY(differs([](CfgDBLinkSettings& s) { s.Fpga().SetTileType(QStringLiteral("x")); }));
        QVERIFY(differs([](CfgDBLinkSettings& s) { s.Upstream().SetBank(QStringLiteral("230")); }));
        QVERIFY(differs([](CfgDBLinkSettings& s) { s.Upstream().SetMgtEnabled(3, true); }));
        QVERIFY(differs([](CfgDBLinkSettings& s) { s.Upstream().TxDiffCtrl().SetValue(0, 134); }));
        QVERIFY(differs([](CfgDBLinkSettings& s) { s.Upstream().SetInsertVio(false); }));
        QVERIFY(differs([](CfgDBLinkSettings& s) { s.Downstream().SetLaneEnabled(3, true); }));
        QVERIFY(differs([](CfgDBLinkSettings& s) { s.Downstream().SetLinkRateDivision(2); }));
        QVERIFY(differs([](CfgDBLinkSettings& s) { s.RefClock().SetVoltage(1120); }));
        QVERIFY(differs([](CfgDBLinkSettings& s) { s.RefClock().SetSpare64(1); }));
        QVERIFY(differs([](CfgDBLinkSettings& s) { s.RefClock().SetFrequency(156250000.0); }));
        QVERIFY(differs([](CfgDBLinkSettings& s) { s.Connector().SetOutputPower(false); }));
    }

    // The transceiver sites and the model's flag stay with their record.
    void copyLeavesSitesAndModelFlag()
    {
        CfgDBLinkSettings a = FullRecord();
        a.Upstream().SetTransceiverSites({QStringLiteral("GTHE4_CHANNEL_X0Y4")});
        a.Upstream().SetModelUpstream(true);
        a.Upstream().SetModelProbe(true);
        CfgDBLinkSettings b(a);
        QVERIFY(b == a);
        QVERIFY(b.Upstream().TransceiverSites().isEmpty());
        QVERIFY(!b.Upstream().ModelUpstream());
        QVERIFY(!b.Upstream().ModelProbe());

        CfgDBLinkSettings c;
        c.Upstream().SetTransceiverSites({QStringLiteral("own")});
        c = a;
        QVERIFY(c == a);
        QCOMPARE(c.Upstream().TransceiverSites(), QStringList{QStringLiteral("own")});
        QVERIFY(!c.Upstream().ModelUpstream());
        QVERIFY(!c.Upstream().ModelProbe());
        QCOMPARE(c.Upstream().TxDiffCtrl().Value(1), 134);
    }

    void linkWidths()
    {
        CfgDBLinkSettings s;
        s.Upstream().SetMGTType(QStringLiteral("GTP"));
        QCOMPARE(s.Upstream().InternalDataWidth(Q_UINT64_C(6600000001)), 16);
        QCOMPARE(s.Upstream().UserDataWidth(Q_UINT64_C(6600000001)), 64);
        s.Downstream().SetMGTType(QStringLiteral("GTY"));
        QCOMPARE(s.Downstream().InternalDataWidth(Q_UINT64_C(10312500000)), 64);
        QCOMPARE(CfgDBDownstream::UserDataWidth(Q_UINT64_C(16375000001)), 128);

        s.Upstream().SetMgtEnabled(0, false);
        s.Upstream().SetMgtEnabled(1, false);
        QCOMPARE(s.Upstream().LinkDataWidth(), 32);
        s.Upstream().SetMgtEnabled(2, false);
        s.Upstream().SetMgtEnabled(3, false);
        QCOMPARE(s.Upstream().LinkDataWidth(), 16);
        QCOMPARE(s.Upstream().NrOfEnabledMgts(), 0);
        s.Upstream().SetMgtEnabled(7, true);  // no such transceiver
        QCOMPARE(s.Upstream().NrOfEnabledMgts(), 0);
        QVERIFY(!s.Upstream().MgtEnabled(7));
    }
};

ZAR_TEST(LinkSettingsTest)
#include "tst_linksettings.moc"
