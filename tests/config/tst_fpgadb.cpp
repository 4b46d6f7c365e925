#include "ZarTest.h"

#include "config/Fpga.h"
#include "config/FpgaDb.h"

#include "common/UserFeedback.h"
#include "common/ZarLog.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtGui/private/qzipwriter_p.h>

namespace {

using Files = QMap<QString, QByteArray>;

QString FreshDir(const QString& name)
{
    const QString dir = ZarTest::ScratchDir() + QLatin1Char('/') + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

void WriteFolder(const QString& programFolder, const Files& files)
{
    QDir().mkpath(programFolder + QStringLiteral("/FpgaDb"));
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile f(programFolder + QStringLiteral("/FpgaDb/") + it.key());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(it.value());
    }
}

void WriteArchive(const QString& programFolder, const Files& files)
{
    QZipWriter zip(programFolder + QStringLiteral("/Fpga.db"));
    for (auto it = files.begin(); it != files.end(); ++it)
        zip.addFile(it.key(), it.value());
    zip.close();
    QCOMPARE(zip.status(), QZipWriter::NoError);
}

QStringList FamilyNames(const FpgaFamilyList& db)
{
    QStringList names;
    for (const FpgaFamily* family : db.Families())
        names.append(family->Name());
    return names;
}

QStringList PartNamesOf(const FpgaFamily* family)
{
    QStringList names;
    for (const Fpga* part : family->Parts())
        names.append(part->Part());
    return names;
}

Fpga* FindPart(FpgaDb& db, const QString& name)
{
    const FpgaFamily* family = db.FindFamilyOfPart(name);
    return family ? family->FindPart(name) : nullptr;
}

QByteArray Pin(const char* location, const char* name, const char* bank)
{
    return QByteArray("<Pin Location=\"") + location + "\" Name=\"" + name + "\" Bank=\"" + bank + "\"/>";
}

QByteArray MgtPin(const char* location, const char* name, const char* bank, int type, int index, int polarity,
                  const char* slr = "SLR0")
{
    return QByteArray("<Pin Location=\"") + location + "\" Name=\"" + name + "\" Bank=\"" + bank + "\" SLR=\"" +
           slr + "\" IoType=\"GTY\" MgtPinType=\"" + QByteArray::number(type) + "\" MgtPinIndex=\"" +
           QByteArray::number(index) + "\" Polarity=\"" + QByteArray::number(polarity) + "\"/>";
}

const QByteArray smallTop =
    "<Db>"
    "<F Name=\"kintexuplus\"><P Part=\"xcku5p-ffvb676-2-e\" Device=\"xcku5p\" Package=\"ffvb676\""
    " SpeedGrade=\"-2\" TileType=\"GTYE4_CHANNEL\"/></F>"
    "</Db>";

}  // namespace

class FpgaDbTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The database shipped with the build: families by display name in
    // order, parts in file order, and every lookup the link page makes.
    void shippedDatabase()
    {
        const QString bin = ZarTest::BinaryDir() + QStringLiteral("/bin");
        QVERIFY(QFile::exists(bin + QStringLiteral("/Fpga.db")));
        QVERIFY(FpgaDb::FilesPresent(bin));
        FpgaDb db;
        QCOMPARE(db.OpenFolder(bin), 0);
        QCOMPARE(db.Path(), bin + QStringLiteral("/FpgaDb/FpgaDb.xml"));

        const QStringList names = FamilyNames(db);
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(names, sorted);
        QVERIFY(names.contains(QStringLiteral("Artix-7")));
        QVERIFY(names.contains(QStringLiteral("Kintex UltraScale")));
        QVERIFY(names.contains(QStringLiteral("Versal Premium")));

        QVERIFY(db.FindFamily(QStringLiteral("versalprime")));
        QCOMPARE(db.FindFamily(QStringLiteral("versalprime")), db.FindFamily(QStringLiteral("Versal Prime")));
        QVERIFY(!db.FindFamily(QStringLiteral("versal prime")));

        const FpgaFamily* ku = db.FindFamilyOfPart(QStringLiteral("XCKU040"));
        QVERIFY(ku);
        QCOMPARE(ku->Name(), QStringLiteral("Kintex UltraScale"));
        Fpga* part = ku->FindPart(QStringLiteral("XCKU040-FFVA1156-2-E"));
        QVERIFY(part);
        QCOMPARE(part->Part(), QStringLiteral("xcku040-ffva1156-2-e"));
        QCOMPARE(ku->FindPart(QStringLiteral("xcku040")), nullptr);
        QCOMPARE(ku->FindPart(QStringLiteral("xcku040"), true), part);

        const FpgaFamily* artix = db.FindFamily(QStringLiteral("artix7"));
        QVERIFY(artix);
        QCOMPARE(artix->Packages(), QStringList{QStringLiteral("cpg236")});
        QCOMPARE(artix->SpeedGrades(QStringLiteral("cpg236")), (QStringList{"-1", "-2"}));
        QCOMPARE(artix->PartNames(QStringLiteral("cpg236"), QStringLiteral("-2")),
                 QStringList{QStringLiteral("xc7a35tcpg236-2")});
        QCOMPARE(artix->FilteredParts(QString(), QString()).size(), artix->Parts().size());
        QCOMPARE(artix->PartName(QStringLiteral("xc7a35t"), QStringLiteral("cpg236"), QStringLiteral("-1")),
                 QStringLiteral("xc7a35tcpg236-1"));
        QCOMPARE(artix->PartName(QStringLiteral("xc7a35t"), QStringLiteral("cpg236"), QStringLiteral("1")),
                 QString());

        // Pins come from the archive on first need.
        QCOMPARE(part->PinByLocation(QStringLiteral("A1")), nullptr);
        QVERIFY(!part->Pins().isEmpty());
        QCOMPARE(part->BankNames(), (QStringList{"224", "225", "226"}));
        const QList<FpgaPinMgt*> bank = part->BankMgtPins(QStringLiteral("225"));
        FpgaPinMgt* rxN3 = FindMgtPin(bank, FpgaPinMgt::Rx, 3, 1);
        QVERIFY(rxN3);
        QCOMPARE(rxN3->Name(), QStringLiteral("MGTHRXN3_225"));
        QCOMPARE(part->TransceiverTypeOfPin(rxN3->Location()), QStringLiteral("GTH"));
        QVERIFY(!part->IoPins().isEmpty());
        QCOMPARE(part->SlrsOfBanks({"224", "nobank", "225"}), (QStringList{"SLR0", "SLR0"}));

        Fpga* artixPart = FindPart(db, QStringLiteral("xc7a35tcpg236-1"));
        QVERIFY(artixPart);
        bool hasIoPin = false;
        for (const FpgaPin* pin : artixPart->IoPins())
            hasIoPin = hasIoPin || pin->Name() == QLatin1String("IO_L1P_T0_34");
        QVERIFY(hasIoPin);

        Fpga* vu = FindPart(db, QStringLiteral("xcvu27p-fsga2577-2-e"));
        QVERIFY(vu);
        QVERIFY(vu->BankNames().contains(QStringLiteral("128")));
        QCOMPARE(MgtTypeOfPinName(FindMgtPin(*vu->BankPins(QStringLiteral("128")), 0, 0, 0)->Name()),
                 QStringLiteral("GTY"));
        QCOMPARE(vu->SlrOfBank(QStringLiteral("128")), QStringLiteral("SLR1"));
    }

    // When the archive exists only the archive is read; a damaged archive
    // then gives an empty database rather than the folder's contents.
    void archiveWinsOverFolder()
    {
        const QString dir = FreshDir(QStringLiteral("both"));
        const QByteArray folderTop = "<Db><F Name=\"virtex7\"><P Part=\"xc7vx485tffg1761-2\"/></F></Db>";
        WriteFolder(dir, {{"FpgaDb.xml", folderTop}});
        WriteArchive(dir, {{"FpgaDb.xml", smallTop},
                           {"xcku5p-ffvb676-2-e.xml", "<Pins>" + Pin("A1", "IO_L1P_T0_64", "64") + "</Pins>"}});
        {
            FpgaDb db;
            db.OpenFolder(dir);
            QCOMPARE(FamilyNames(db), QStringList{QStringLiteral("Kintex UltraScale+")});
            Fpga* part = FindPart(db, QStringLiteral("xcku5p-ffvb676-2-e"));
            QVERIFY(part);
            QCOMPARE(part->TileType(), QStringLiteral("GTYE4_CHANNEL"));
            QCOMPARE(part->Pins().size(), 1);
        }

        QFile damaged(dir + QStringLiteral("/Fpga.db"));
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("this is not a zip archive");
        damaged.close();
        FpgaDb db;
        db.OpenFolder(dir);
        QVERIFY(db.Families().isEmpty());

        // An archive without the top file is no database either.
        WriteArchive(dir, {{"other.xml", "<x/>"}});
        FpgaDb db2;
        db2.OpenFolder(dir);
        QVERIFY(db2.Families().isEmpty());
    }

    void damagedArchive_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("problem");
        QTest::newRow("compressed size of 2^31") << "compressed-size-2g.db" << "the sizes given for \"FpgaDb.xml\"";
        QTest::newRow("size of 0x7FFFFFFF") << "size-7fffffff.db" << "the sizes given for \"FpgaDb.xml\"";
        QTest::newRow("size 0, deflated") << "size-zero-deflated.db" << "\"FpgaDb.xml\" does not inflate";
        QTest::newRow("top file 25,000 levels deep") << "deep-top.db" << "";
    }
    // Archives that once hung the reader, aborted it or exhausted its stack
    // are refused: the database stays empty, and the log says why.
    void damagedArchive()
    {
        QFETCH(QString, file);
        QFETCH(QString, problem);
        const QString dir = FreshDir(QStringLiteral("damaged-") + file);
        QVERIFY(QFile::copy(ZarTest::SourceDir() + QStringLiteral("/tests/config/data/fuzz/fpgadb/") + file,
                            dir + QStringLiteral("/Fpga.db")));
        QSignalSpy logs(UserFeedback::Instance(), &UserFeedback::ShowLogMessage);
        FpgaDb db;
        QCOMPARE(db.OpenFolder(dir), 0);
        QVERIFY(db.Families().isEmpty());
        if (problem.isEmpty())
            return;
        QCOMPARE(logs.size(), 1);
        const QString text = logs.at(0).at(0).toString();
        QVERIFY2(text.startsWith(QStringLiteral("The device database \"%1/Fpga.db\" is damaged (").arg(dir)) &&
                     text.contains(problem),
                 qPrintable(text));
        QCOMPARE(logs.at(0).at(1).toUInt(), uint(ZarLog::Error));
    }

    // A pin file nested too deeply gives the part no pins; a part listed
    // twice gets its pins once per copy, however often it is used.
    void damagedPinFileAndPartListedTwice()
    {
        const QString fixtures = ZarTest::SourceDir() + QStringLiteral("/tests/config/data/fuzz/fpgadb/");
        const QString deep = FreshDir(QStringLiteral("deep-pins"));
        QVERIFY(QFile::copy(fixtures + QStringLiteral("deep-pins.db"), deep + QStringLiteral("/Fpga.db")));
        FpgaDb deepDb;
        deepDb.OpenFolder(deep);
        Fpga* part = FindPart(deepDb, QStringLiteral("xc7a35tcpg236-1"));
        QVERIFY(part);
        QVERIFY(part->Pins().isEmpty());

        const QString twice = FreshDir(QStringLiteral("part-twice"));
        QVERIFY(QFile::copy(fixtures + QStringLiteral("part-twice.db"), twice + QStringLiteral("/Fpga.db")));
        FpgaDb db;
        db.OpenFolder(twice);
        QCOMPARE(db.Families().size(), 1);
        const QList<Fpga*> copies = db.Families().first()->Parts();
        QCOMPARE(copies.size(), 2);
        for (int i = 0; i < 1000; ++i)
            copies.at(1)->BankNames();
        QCOMPARE(copies.at(1)->Pins().size(), 66);
        QCOMPARE(copies.at(0)->Pins().size(), 66);
        copies.at(1)->IoPins();
        QCOMPARE(copies.at(0)->Pins().size(), 66);
        QCOMPARE(copies.at(1)->BankNames(), QStringList{QStringLiteral("216")});
    }

    void folderForm()
    {
        const QString dir = FreshDir(QStringLiteral("folder"));
        QVERIFY(!FpgaDb::FilesPresent(dir));
        WriteFolder(dir, {{"FpgaDb.xml", smallTop},
                          {"xcku5p-ffvb676-2-e.xml", "<Pins>" + MgtPin("B1", "MGTYTXP0_224", "224", 0, 0, 0) +
                                                         Pin("A1", "IO_L1P_T0_64", "64") + "</Pins>"}});
        QVERIFY(FpgaDb::FilesPresent(dir));
        FpgaDb db;
        db.OpenFolder(dir);
        Fpga* part = FindPart(db, QStringLiteral("xcku5p-ffvb676-2-e"));
        QVERIFY(part);
        QCOMPARE(part->BankNames(), QStringList{QStringLiteral("224")});
        QCOMPARE(part->IoPins().size(), 1);
        QCOMPARE(part->TransceiverTypeOfPin(QStringLiteral("B1")), QStringLiteral("GTY"));
        QCOMPARE(part->TransceiverTypeOfPin(QStringLiteral("Z9")), QString());
    }

    void unreadableDatabase_data()
    {
        QTest::addColumn<QByteArray>("top");
        QTest::newRow("invalid xml") << QByteArray("<Db><F Name=\"artix7\">");
        QTest::newRow("empty file") << QByteArray();
    }
    void unreadableDatabase()
    {
        QFETCH(QByteArray, top);
        const QString dir = FreshDir(QStringLiteral("unreadable"));
        WriteFolder(dir, {{"FpgaDb.xml", top}});
        FpgaDb db;
        QCOMPARE(db.OpenFolder(dir), 0);
        QVERIFY(db.Families().isEmpty());
        QCOMPARE(db.FindFamily(QStringLiteral("artix7")), nullptr);

        FpgaDb missing;
        QCOMPARE(missing.OpenFolder(dir + QStringLiteral("/nothing")), 0);
        QVERIFY(missing.Families().isEmpty());
    }

    // Family names: Spartan-7 display names are skipped, keys translated,
    // unknown names kept; families sorted, parts in file order.
    void familyNames()
    {
        const QString dir = FreshDir(QStringLiteral("names"));
        WriteFolder(dir, {{"FpgaDb.xml",
                           "<Db>"
                           "<F Name=\"zynquplus\"><P Part=\"z2\"/><P Part=\"z1\"/></F>"
                           "<F Name=\"Spartan-7 - Automotive\"><P Part=\"xa7s6cpga196-1i\"/></F>"
                           "<F Name=\"spartan7\"><P Part=\"xc7s6cpga196-1\"/></F>"
                           "<F Name=\"My Family\"><P Part=\"m1\"/></F>"
                           "<F Name=\"artix7\"><P Part=\"a1\"/></F>"
                           "<!-- comment --><F><P/></F>"
                           "</Db>"}});
        FpgaDb db;
        db.OpenFolder(dir);
        QCOMPARE(FamilyNames(db), (QStringList{"", "Artix-7", "My Family", "Spartan-7", "Zynq UltraScale+"}));
        QCOMPARE(PartNamesOf(db.FindFamily(QStringLiteral("zynquplus"))), (QStringList{"z2", "z1"}));
        QCOMPARE(db.FindFamilyOfPart(QStringLiteral("xa7s6")), nullptr);
        QCOMPARE(FamilyNameTable().size(), 53);
        QCOMPARE(TranslateFamilyName(QStringLiteral("qrversalaicore")), QStringLiteral("Versal AI Core - Space-grade"));
        QCOMPARE(TranslateFamilyName(QStringLiteral("Artix-7")), QStringLiteral("Artix-7"));

        // Opening again appends the same families again.
        db.OpenFolder(dir);
        QCOMPARE(db.Families().size(), 10);
    }

    void familyQueries()
    {
        FpgaFamily family;
        family.SetName(QStringLiteral("kintexu"));
        QCOMPARE(family.Name(), QStringLiteral("Kintex UltraScale"));
        const char* const rows[][3] = {
            {"p1", "ffva1156", "-2"}, {"p2", "", "-1"}, {"p3", "ffva1156", "-1"}, {"p4", "", "-3"}, {"p5", "aaa", "-1"}};
        for (const auto& row : rows) {
            auto* part = new Fpga;
            part->SetPart(QLatin1String(row[0]));
            part->SetPackage(QLatin1String(row[1]));
            part->SetSpeedGrade(QLatin1String(row[2]));
            family.AddPart(part);
        }
        QCOMPARE(family.Packages(), (QStringList{"", "aaa", "ffva1156"}));
        QCOMPARE(family.SpeedGrades(QString()), (QStringList{"-1", "-3"}));
        QCOMPARE(family.SpeedGrades(QStringLiteral("ffva1156")), (QStringList{"-1", "-2"}));
        QCOMPARE(family.FilteredParts(QString(), QString()).size(), 5);
        QCOMPARE(family.PartNames(QString(), QStringLiteral("-1")), (QStringList{"p2", "p3", "p5"}));
        QCOMPARE(family.PartNames(QStringLiteral("ffva1156"), QString()), (QStringList{"p1", "p3"}));
    }

    // Pins: loaded once, on demand, grouped by bank in order of first
    // appearance; GTM pins only for the parts that have them.
    void pinsOnDemand()
    {
        const QString dir = FreshDir(QStringLiteral("pins"));
        WriteFolder(dir, {{"FpgaDb.xml", "<Db><F Name=\"artix7\"><P Part=\"noMgt\"/><P Part=\"banks\"/>"
                                         "<P Part=\"nofile\"/><P Part=\"badfile\"/></F></Db>"},
                          {"noMgt.xml", "<Pins>" + Pin("A1", "IO_L1P_T0_34", "34") + "</Pins>"},
                          {"badfile.xml", "<Pins>"},
                          {"banks.xml", "<Pins>" + MgtPin("L3", "MGTYTXP3_225", "225", 0, 3, 0) +
                                            MgtPin("K1", "MGTYTXP1_224", "224", 0, 1, 0) +
                                            MgtPin("L1", "MGTYTXP1_225", "225", 0, 1, 0) +
                                            MgtPin("L0", "MGTYTXP0_225", "225", 0, 0, 0) +
                                            Pin("A1", "IO_L1P_T0_34", "34") +
                                            MgtPin("L2", "MGTYTXP2_225", "225", 0, 2, 0) +
                                            MgtPin("K0", "MGTREFCLK0N_224", "224", 2, 0, 1, "SLR2") +
                                            "<Pin Location=\"X1\" Name=\"MGTYRXP0_224\" Bank=\"224\""
                                            " MgtPinType=\"1\" MgtPinIndex=\"zero\"/>"
                                            "</Pins>"}});
        FpgaDb db;
        db.OpenFolder(dir);

        Fpga* noMgt = FindPart(db, QStringLiteral("noMgt"));
        QSignalSpy loads(noMgt, &Fpga::UsingPart);
        QVERIFY(noMgt->BankNames().isEmpty());
        QCOMPARE(noMgt->BankPins(QStringLiteral("34")), nullptr);
        QCOMPARE(noMgt->Pins().size(), 1);
        QCOMPARE(loads.count(), 1);

        Fpga* missing = FindPart(db, QStringLiteral("nofile"));
        QSignalSpy retries(missing, &Fpga::UsingPart);
        QVERIFY(missing->Pins().isEmpty());
        QVERIFY(missing->IoPins().isEmpty());
        QCOMPARE(retries.count(), 2);
        QVERIFY(FindPart(db, QStringLiteral("badfile"))->Pins().isEmpty());

        Fpga* part = FindPart(db, QStringLiteral("banks"));
        QCOMPARE(part->PinByLocation(QStringLiteral("L0")), nullptr);
        const QList<QList<FpgaPinMgt*>>& groups = part->MgtBankGroups();
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.at(0).first()->Bank(), QStringLiteral("225"));
        QCOMPARE(groups.at(0).size(), 4);
        QCOMPARE(groups.at(1).size(), 3);
        QCOMPARE(part->BankNames(), (QStringList{"224", "225"}));
        QCOMPARE(part->Pins().size(), 8);
        QCOMPARE(part->IoPins().size(), 1);

        QList<qint32> order;
        for (const FpgaPinMgt* pin : part->BankMgtPins(QStringLiteral("225")))
            order.append(pin->MgtPinIndex());
        QCOMPARE(order, (QList<qint32>{0, 1, 2, 3}));

        const FpgaPinMgt* refclk = FindMgtPin(*part->BankPins(QStringLiteral("224")), FpgaPinMgt::RefClk, 0, 1);
        QVERIFY(refclk);
        QCOMPARE(refclk->Location(), QStringLiteral("K0"));
        QCOMPARE(refclk->SLR(), QStringLiteral("SLR2"));
        QCOMPARE(refclk->IoType(), QStringLiteral("GTY"));
        QCOMPARE(FindMgtPin(*part->BankPins(QStringLiteral("224")), FpgaPinMgt::RefClk, 0, 0), nullptr);
        const auto* notNumber = dynamic_cast<FpgaPinMgt*>(part->PinByLocation(QStringLiteral("X1")));
        QVERIFY(notNumber);
        QCOMPARE(notNumber->MgtPinIndex(), 0);
        QCOMPARE(notNumber->Polarity(), 0);
        QCOMPARE(part->SlrOfBank(QStringLiteral("224")), QStringLiteral("SLR0"));
        QCOMPARE(part->SlrOfBank(QStringLiteral("34")), QString());
        QCOMPARE(part->SlrOfBank(QStringLiteral("999")), QString());
    }

    void gtmPins_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<bool>("kept");
        QTest::newRow("virtex-7") << "xc7vx690tffg1761-2" << false;
        QTest::newRow("zynq ultrascale+") << "xczu9eg-ffvb1156-2-e" << false;
        QTest::newRow("versal premium") << "xcvp1202-vsva2785-2MP-e-S" << true;
        QTest::newRow("virtex ultrascale+") << "xcvu27p-fsga2577-2-e" << true;
        QTest::newRow("defense-grade versal") << "xqvp1202-vsva2785-2MP-e-S" << true;
        QTest::newRow("upper case") << "XCVU27P-FSGA2577-2-E" << false;
    }
    void gtmPins()
    {
        QFETCH(QString, part);
        QFETCH(bool, kept);
        const QString dir = FreshDir(QStringLiteral("gtm"));
        WriteArchive(dir, {{"FpgaDb.xml", "<Db><F Name=\"x\"><P Part=\"" + part.toUtf8() + "\"/></F></Db>"},
                           {part + QStringLiteral(".xml"),
                            "<Pins>" + MgtPin("A1", "GTM_TXP0_230", "230", 0, 0, 0) +
                                MgtPin("A2", "MGTYTXP0_128", "128", 0, 0, 0) + Pin("A3", "GTM_", "5") +
                                Pin("A4", "XGTM_1", "5") + "</Pins>"}});
        FpgaDb db;
        db.OpenFolder(dir);
        Fpga* fpga = FindPart(db, part);
        QVERIFY(fpga);
        QCOMPARE(fpga->Pins().size(), kept ? 4 : 2);
        QCOMPARE(fpga->BankNames().contains(QStringLiteral("230")), kept);
        QCOMPARE(KeepsGtmPins(part), kept);
    }

    void mgtTypeOfPinName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("ultrascale+ gty") << "MGTYTXP0_128" << "GTY";
        QTest::newRow("ultrascale gth") << "MGTHRXN3_225" << "GTH";
        QTest::newRow("io") << "IO_L1P_T0_34" << "IO";
        QTest::newRow("gtm") << "GTM_TXP0_230" << "GTM";
        QTest::newRow("versal gtyp") << "GTYP_RXN2_103" << "GTYP";
        QTest::newRow("no underscore") << "DONE" << "DONE";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("short after MGT") << "XMGTA" << "GTA";
    }
    void mgtTypeOfPinName()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QCOMPARE(MgtTypeOfPinName(name), type);
    }

    void cloneKeepsClassAndValues()
    {
        FpgaPinMgt pin;
        pin.SetLocation(QStringLiteral("A1"));
        pin.SetName(QStringLiteral("MGTYTXN2_128"));
        pin.SetBank(QStringLiteral("128"));
        pin.SetIoType(QStringLiteral("GTY"));
        pin.SetSLR(QStringLiteral("SLR1"));
        pin.SetPolarity(1);
        pin.SetMgtPinIndex(2);
        pin.SetMgtPinType(FpgaPinMgt::Tx);
        std::unique_ptr<FpgaPin> copy(static_cast<const FpgaPin&>(pin).Clone());
        auto* mgt = dynamic_cast<FpgaPinMgt*>(copy.get());
        QVERIFY(mgt);
        QCOMPARE(mgt->Location(), pin.Location());
        QCOMPARE(mgt->Name(), pin.Name());
        QCOMPARE(mgt->Bank(), pin.Bank());
        QCOMPARE(mgt->IoType(), pin.IoType());
        QCOMPARE(mgt->SLR(), pin.SLR());
        QCOMPARE(mgt->Polarity(), 1);
        QCOMPARE(mgt->MgtPinIndex(), 2);

        FpgaPin io;
        io.SetName(QStringLiteral("IO"));
        std::unique_ptr<FpgaPin> ioCopy(io.Clone());
        QVERIFY(!dynamic_cast<FpgaPinDiff*>(ioCopy.get()));
        QCOMPARE(ioCopy->Name(), QStringLiteral("IO"));
    }

    void archivePath_data()
    {
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("archive");
        QTest::newRow("program folder") << "/opt/zar/bin/FpgaDb/FpgaDb.xml" << "/opt/zar/bin/Fpga.db";
        QTest::newRow("root") << "/FpgaDb/FpgaDb.xml" << "/Fpga.db";
        QTest::newRow("no parent") << "FpgaDb/FpgaDb.xml" << "";
        QTest::newRow("bare file") << "FpgaDb.xml" << "";
    }
    void archivePath()
    {
        QFETCH(QString, top);
        QFETCH(QString, archive);
        QCOMPARE(FpgaDb::ArchivePath(top), archive);
    }

    // The generator, run on a stand-in of Vivado's device commands, writes
    // files that this reader understands as intended.
    void generatorOutputReads()
    {
        QString tclsh = QStandardPaths::findExecutable(QStringLiteral("tclsh"));
        if (tclsh.isEmpty())
            tclsh = QStandardPaths::findExecutable(QStringLiteral("tclsh8.6"));
        if (tclsh.isEmpty())
            QSKIP("tclsh is not installed");
        const QString dir = FreshDir(QStringLiteral("generated"));
        QProcess tcl;
        tcl.setProcessChannelMode(QProcess::MergedChannels);
        tcl.start(tclsh, {});
        QVERIFY(tcl.waitForStarted());
        const QString script =
            QStringLiteral("source {%1/tests/config/data/VivadoStub.tcl}\nset argv [list {%2}]\n"
                           "source {%1/resources/FpgaDbGen.tcl}\nexit 0\n")
                .arg(ZarTest::SourceDir(), dir);
        tcl.write(script.toUtf8());
        tcl.closeWriteChannel();
        QVERIFY(tcl.waitForFinished(60000));
        QVERIFY2(tcl.exitCode() == 0, tcl.readAll().constData());

        FpgaDb db;
        db.OpenFolder(dir);
        QCOMPARE(FamilyNames(db), (QStringList{"Artix-7", "Versal Premium", "Virtex UltraScale+ 58G"}));
        QCOMPARE(db.FindFamily(QStringLiteral("artix7"))->PartName(QStringLiteral("xc7a35t"),
                                                                     QStringLiteral("cpg236"), QStringLiteral("-2")),
                 QStringLiteral("xc7a35tcpg236-2"));

        Fpga* artix = FindPart(db, QStringLiteral("xc7a35tcpg236-2"));
        QCOMPARE(artix->TileType(), QStringLiteral("GTPE2_CHANNEL"));
        QCOMPARE(artix->IoPins().size(), 2);  // power and configuration pins are not offered
        const QList<FpgaPinMgt*>* gtp = artix->BankPins(QStringLiteral("216"));
        QVERIFY(gtp);
        QCOMPARE(gtp->size(), 6);
        QCOMPARE(FindMgtPin(*gtp, FpgaPinMgt::Tx, 0, 0)->Location(), QStringLiteral("B4"));
        QCOMPARE(FindMgtPin(*gtp, FpgaPinMgt::Tx, 0, 1)->Location(), QStringLiteral("A4"));
        QCOMPARE(FindMgtPin(*gtp, FpgaPinMgt::Rx, 1, 1)->Location(), QStringLiteral("A8"));
        QCOMPARE(FindMgtPin(*gtp, FpgaPinMgt::RefClk, 0, 0)->Location(), QStringLiteral("F6"));
        QCOMPARE(FindMgtPin(*gtp, FpgaPinMgt::RefClk, 0, 0)->IoType(), QStringLiteral("GTP"));
        QCOMPARE(artix->TransceiverTypeOfPin(QStringLiteral("B4")), QStringLiteral("GTP"));
        QCOMPARE(artix->PinByLocation(QStringLiteral("W5"))->IoType(), QStringLiteral("HR"));

        Fpga* versal = FindPart(db, QStringLiteral("xcvp1202-vsva2785-2MP-e-S"));
        QCOMPARE(versal->BankNames(), (QStringList{"103", "202"}));
        const QList<FpgaPinMgt*>* gtyp = versal->BankPins(QStringLiteral("103"));
        QCOMPARE(FindMgtPin(*gtyp, FpgaPinMgt::Rx, 2, 1)->Location(), QStringLiteral("D1"));
        QCOMPARE(FindMgtPin(*gtyp, FpgaPinMgt::RefClk, 1, 0)->Location(), QStringLiteral("D2"));
        QCOMPARE(versal->TransceiverTypeOfPin(QStringLiteral("D1")), QStringLiteral("GTYP"));

        Fpga* vu = FindPart(db, QStringLiteral("xcvu27p-fsga2577-2-e"));
        QCOMPARE(vu->BankNames(), (QStringList{"128", "230"}));
        QCOMPARE(vu->SlrOfBank(QStringLiteral("230")), QStringLiteral("SLR1"));
    }
};

ZAR_TEST(FpgaDbTest)
#include "tst_fpgadb.moc"
