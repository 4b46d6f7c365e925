#include "ZarTest.h"

#include "transceiver/FirmwareIndex.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

namespace {

// The attributes of the first element of an XML text.
QXmlStreamAttributes AttributesOf(const QString& element)
{
    QXmlStreamReader xml(element);
    while (!xml.atEnd() && !xml.isStartElement())
        xml.readNext();
    return xml.attributes();
}

quint32 ReadIndex(const QByteArray& text, QList<FirmwareProbePackage>* packages, QString* output = nullptr)
{
    QByteArray bytes = text;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return FirmwareIndexReader(packages, output).Read(&buffer);
}

const QByteArray GoodIndex = R"(<?xml version="1.0"?>
<FirmwarePackage>
  <Probe Type="ZP2">
    <Firmware Type="Golden" Enable="1" FpgaRevision="1A" FpgaBuild="0102" FirmwareFile="zp2_golden.bit"
              AllowDowngrade="1" ForceUpdate="0" EraseOnly="0"/>
    <Firmware Type="Application" Enable="2" FpgaRevision="1B" FpgaBuild="ff" FirmwareFile="zp2_app.bit"
              ForceUpdate="1"/>
    <Firmware Type="Parameters" Enable="1" FpgaRevision="77" FpgaBuild="77" FirmwareFile="zp2_par.bin"
              AllowDowngrade="1" ForceUpdate="1" EraseOnly="1"/>
    <Firmware Enable="1" FpgaRevision="99" FirmwareFile="untyped.bit"/>
    <Firmware Type="Other" Enable="1" FirmwareFile="other.bit"/>
  </Probe>
  <Probe Type="ZP3">
    <Firmware Type="Golden" Enable="0" FpgaRevision="2" FirmwareFile="zp3_golden.bit"><Note/></Firmware>
  </Probe>
  <Output File="out.bin"/>
</FirmwarePackage>
)";

}  // namespace

class FirmwareIndexTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newEntry()
    {
        const FirmwareImageEntry entry(QStringLiteral("Golden"));
        QCOMPARE(entry.Type(), QStringLiteral("Golden"));
        QVERIFY(!entry.Enable());
        QCOMPARE(entry.FpgaRevision(), 0u);
        QCOMPARE(entry.FpgaBuild(), 0u);
        QVERIFY(entry.FirmwareFile().isEmpty());
        QVERIFY(!entry.AllowDowngrade() && !entry.ForceUpdate() && !entry.EraseOnly());
    }

    // Flags are decimal, non-zero true; revision and build hexadecimal;
    // absent attributes keep a new entry's values.
    void entryFromAttributes_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<bool>("enable");
        QTest::addColumn<quint32>("revision");
        QTest::addColumn<quint32>("build");
        QTest::addColumn<bool>("eraseOnly");
        QTest::newRow("revision 1A reads 26, Enable 2 is true")
            << R"(<Firmware Enable="2" FpgaRevision="1A" FpgaBuild="10" EraseOnly="0"/>)" << true << 26u << 16u
            << false;
        QTest::newRow("nothing given") << "<Firmware/>" << false << 0u << 0u << false;
        QTest::newRow("not numbers") << R"(<Firmware Enable="yes" FpgaRevision="zz" EraseOnly="-1"/>)" << false << 0u
                                     << 0u << true;
    }
    void entryFromAttributes()
    {
        QFETCH(QString, element);
        QFETCH(bool, enable);
        QFETCH(quint32, revision);
        QFETCH(quint32, build);
        QFETCH(bool, eraseOnly);
        const FirmwareImageEntry entry = FirmwareImageEntry::FromAttributes(AttributesOf(element));
        QCOMPARE(entry.Enable(), enable);
        QCOMPARE(entry.FpgaRevision(), revision);
        QCOMPARE(entry.FpgaBuild(), build);
        QCOMPARE(entry.EraseOnly(), eraseOnly);
        QVERIFY(entry.Type().isEmpty());
    }

    // Each image lands in its probe model's record: Golden and Application
    // whole, Parameters only enable, file and erase-only; untyped and other
    // images change nothing.
    void readIndex()
    {
        QList<FirmwareProbePackage> packages{FirmwareProbePackage(QStringLiteral("ZP3"))};
        QString output;
        QCOMPARE(ReadIndex(GoodIndex, &packages, &output), 0u);
        QCOMPARE(output, QStringLiteral("out.bin"));
        QCOMPARE(packages.size(), 2);
        QCOMPARE(packages.at(0).ProbeType(), QStringLiteral("ZP3"));
        QCOMPARE(packages.at(0).Golden().FirmwareFile(), QStringLiteral("zp3_golden.bit"));
        QCOMPARE(packages.at(0).Golden().FpgaRevision(), 2u);

        const FirmwareProbePackage& zp2 = packages.at(1);
        QCOMPARE(zp2.ProbeType(), QStringLiteral("ZP2"));
        QVERIFY(zp2.Golden().Enable());
        QCOMPARE(zp2.Golden().FpgaRevision(), 26u);
        QCOMPARE(zp2.Golden().FpgaBuild(), 0x102u);
        QVERIFY(zp2.Golden().AllowDowngrade());
        QVERIFY(zp2.Application().Enable());
        QCOMPARE(zp2.Application().FpgaBuild(), 255u);
        QVERIFY(zp2.Application().ForceUpdate());
        QCOMPARE(zp2.Application().FirmwareFile(), QStringLiteral("zp2_app.bit"));

        const FirmwareImageEntry& parameters = zp2.Parameters();
        QVERIFY(parameters.Enable());
        QVERIFY(parameters.EraseOnly());
        QCOMPARE(parameters.FirmwareFile(), QStringLiteral("zp2_par.bin"));
        QCOMPARE(parameters.FpgaRevision(), 0u);
        QCOMPARE(parameters.FpgaBuild(), 0u);
        QVERIFY(!parameters.AllowDowngrade());
        QVERIFY(!parameters.ForceUpdate());
    }

    // A bad index gives its code and leaves the records and the output
    // file as they were.
    void badIndex_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<quint32>("code");
        QTest::newRow("unknown probe model")
            << QByteArray(R"(<P><Probe Type="ZP1"><Firmware Type="Golden" FirmwareFile="x"/></Probe></P>)")
            << 0x80020b0du;
        QTest::newRow("unknown model after a good one")
            << QByteArray(R"(<P><Probe Type="ZP2"><Firmware Type="Golden" FirmwareFile="new.bit"/></Probe>)"
                          R"(<Probe Type="zp3"/></P>)")
            << 0x80020b0du;
        QTest::newRow("cut short")
            << QByteArray(R"(<P><Output File="new"/><Probe Type="ZP2"><Firmware Type="Golden" Firmw)")
            << 0x80020b06u;
        QTest::newRow("not XML") << QByteArray("firmware") << 0x80020b06u;
    }
    void badIndex()
    {
        QFETCH(QByteArray, text);
        QFETCH(quint32, code);
        QList<FirmwareProbePackage> packages;
        QString output = QStringLiteral("kept");
        QCOMPARE(ReadIndex(GoodIndex, &packages), 0u);
        QCOMPARE(ReadIndex(text, &packages, &output), code);
        QCOMPARE(output, QStringLiteral("kept"));
        QCOMPARE(packages.size(), 2);
        QCOMPARE(packages.at(0).Golden().FirmwareFile(), QStringLiteral("zp2_golden.bit"));
    }

    // A probe without Type has no record; its images are skipped.
    void probeWithoutType()
    {
        QList<FirmwareProbePackage> packages;
        QCOMPARE(ReadIndex(R"(<P><Probe><Firmware Type="Golden" FirmwareFile="x"/></Probe>)"
                           R"(<Firmware Type="Golden" FirmwareFile="y"/></P>)",
                           &packages),
                 0u);
        QVERIFY(packages.isEmpty());
    }

    void readFile()
    {
        const QString path = QDir(ZarTest::ScratchDir()).filePath(QStringLiteral("index.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(GoodIndex);
        file.close();
        QList<FirmwareProbePackage> packages;
        FirmwareIndexReader reader(&packages);
        QCOMPARE(reader.Read(path), 0u);
        QCOMPARE(packages.size(), 2);
        QCOMPARE(reader.Read(path + QStringLiteral(".missing")), 0x80020b0bu);
        QCOMPARE(packages.size(), 2);
    }
};

ZAR_TEST(FirmwareIndexTest)
#include "tst_firmwareindex.moc"
