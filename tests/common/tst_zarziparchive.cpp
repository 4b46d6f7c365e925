// The zip reader of archives from outside: sound archives read whole,
// damaged ones refused with a reason before anything is read or allocated.
#include "TestZip.h"
#include "ZarTest.h"

#include "common/ZarZipArchive.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

using TestZip::Member;

Q_DECLARE_METATYPE(TestZip::Member)

namespace {

const QByteArray Text = QByteArrayLiteral("<index Id=\"x\" Version=\"1.2\"/>\n");

QString Write(const QByteArray& bytes)
{
    static int next = 0;
    const QString path = ZarTest::ScratchDir() + QStringLiteral("/archive%1.zip").arg(++next);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

}  // namespace

class ZarZipArchiveTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void soundArchive()
    {
        const QByteArray big = QByteArray("0123456789abcdef").repeated(4096);
        const QString path = Write(TestZip::Archive({Member("Note.txt", "a note", false), Member("index.xml", Text),
                                                     Member("big.bin", big), Member("Note.txt", "again", false),
                                                     Member("empty", QByteArray())}));
        const ZarZipArchive zip(path);
        QVERIFY2(zip.IsSound(), qPrintable(zip.Problem()));
        QCOMPARE(zip.Names(), (QStringList{"Note.txt", "index.xml", "big.bin", "empty"}));
        QCOMPARE(zip.StatedSize("big.bin"), qint64(big.size()));
        QCOMPARE(zip.StatedSize("none"), qint64(-1));
        QString problem = "left over";
        QCOMPARE(zip.Entry("Note.txt", 100, &problem), QByteArray("a note"));
        QVERIFY(problem.isEmpty());
        QCOMPARE(zip.Entry("index.xml", 100, &problem), Text);
        QCOMPARE(zip.Entry("big.bin", big.size(), &problem), big);
        QCOMPARE(zip.Entry("empty", 0, &problem), QByteArray());
        QVERIFY(problem.isEmpty());

        QCOMPARE(zip.Entry("big.bin", big.size() - 1, &problem), QByteArray());
        QCOMPARE(problem, QStringLiteral("\"big.bin\" is larger than 65535 bytes"));
        QCOMPARE(zip.Entry("none", 100, &problem), QByteArray());
        QCOMPARE(problem, QStringLiteral("it holds no \"none\""));
    }

    void damagedArchives_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        const QByteArray sound = TestZip::Archive({Member("index.xml", Text)});
        QTest::newRow("no file") << QByteArray() << "it cannot be opened: No such file or directory";
        QTest::newRow("no zip") << QByteArray("just some text, long enough to hold an end record") << "it is not a zip archive";
        QTest::newRow("too short for an end record") << sound.right(21) << "it is not a zip archive";
        // The sizes that once made Qt's zip reader loop for ever or allocate
        // gigabytes: refused from the directory alone.
        Member huge("index.xml", Text);
        huge.statedCompressedSize = 0xFFFFFFFF;
        QTest::newRow("compressed size 0xFFFFFFFF") << TestZip::Archive({huge})
                                                    << "the sizes given for \"index.xml\" do not fit the archive";
        QByteArray countTooHigh = sound;
        countTooHigh[countTooHigh.size() - 12] = 2;
        QTest::newRow("more members counted than listed") << countTooHigh << "its directory is damaged";
        QByteArray directoryBeyond = sound;
        directoryBeyond[directoryBeyond.size() - 5] = char(0x7f);
        QTest::newRow("directory beyond the file") << directoryBeyond << "its directory lies beyond the file";
    }
    void damagedArchives()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        const QString path = bytes.isNull() ? ZarTest::ScratchDir() + QStringLiteral("/absent.zip") : Write(bytes);
        const ZarZipArchive zip(path);
        QVERIFY(!zip.IsSound());
        QCOMPARE(zip.Problem(), problem);
        QVERIFY(zip.Names().isEmpty());
        QString entryProblem;
        QCOMPARE(zip.Entry("index.xml", 100, &entryProblem), QByteArray());
        QCOMPARE(entryProblem, problem);
        QVERIFY(!zip.CheckEntry("index.xml", &entryProblem));
        QCOMPARE(entryProblem, problem);
    }

    void damagedMembers_data()
    {
        QTest::addColumn<Member>("member");
        QTest::addColumn<QString>("problem");
        const QByteArray zeros(1 << 20, '\0');
        // A member that states 16 bytes and holds a stream of a megabyte:
        // the inflater stops at the 16 bytes.
        Member bomb("index.xml", zeros);
        bomb.statedSize = 16;
        QTest::newRow("inflates to more than stated") << bomb << "\"index.xml\" does not inflate to its stated size";
        // Far more than deflate can give from its stream.
        Member ratio("index.xml", Text);
        ratio.statedSize = 0x7FFFFFFF;
        QTest::newRow("a size deflate cannot reach")
            << ratio << "the sizes given for \"index.xml\" do not fit the archive";
        Member padded("index.xml", Text);
        padded.WithStream(TestZip::RawDeflate(Text) + QByteArray(4096, '\0'));
        QTest::newRow("a stream far longer than its content")
            << padded << "the sizes given for \"index.xml\" do not fit the archive";
        Member stored("index.xml", Text, false);
        stored.statedSize = Text.size() + 1;
        QTest::newRow("stored, sizes differ") << stored << "the sizes given for \"index.xml\" do not fit the archive";
        Member crc("index.xml", Text);
        crc.statedCrc = 1234;
        QTest::newRow("wrong checksum") << crc << "\"index.xml\" fails its checksum";
        Member encrypted("index.xml", Text);
        encrypted.flags = 1;
        QTest::newRow("encrypted")
            << encrypted << "\"index.xml\" is encrypted or compressed in a way that is not read";
        Member shortStream("index.xml", Text);
        shortStream.WithStream(TestZip::RawDeflate(Text).left(8));
        QTest::newRow("cut short") << shortStream << "\"index.xml\" does not inflate to its stated size";
    }
    void damagedMembers()
    {
        QFETCH(Member, member);
        QFETCH(QString, problem);
        const ZarZipArchive zip(Write(TestZip::Archive({member, Member("other", "fine")})));
        QVERIFY2(zip.IsSound(), qPrintable(zip.Problem()));
        QString entryProblem;
        QCOMPARE(zip.Entry("index.xml", 1 << 20, &entryProblem), QByteArray());
        QCOMPARE(entryProblem, problem);
        // The check piece by piece finds what the whole read finds.
        QVERIFY(!zip.CheckEntry("index.xml", &entryProblem));
        QCOMPARE(entryProblem, problem);
        // The other members stay readable.
        QCOMPARE(zip.Entry("other", 100, &entryProblem), QByteArray("fine"));
        QVERIFY(zip.CheckEntry("other", &entryProblem));
        QVERIFY(entryProblem.isEmpty());
    }

    // Zip64 archives as tools write them: sizes and offsets in the members'
    // zip64 extra fields and the directory's place in the zip64 end record,
    // the classic fields marked 0xFFFFFFFF, whatever the sizes. unzip, where
    // the machine has it, finds each of them sound too.
    void zip64Archives_data()
    {
        QTest::addColumn<int>("fields");
        QTest::addColumn<bool>("zip64End");
        QTest::newRow("as zip -fz writes it") << int(TestZip::Zip64Size) << true;
        QTest::newRow("every field in zip64 form")
            << int(TestZip::Zip64Size | TestZip::Zip64CompressedSize | TestZip::Zip64Offset) << true;
        QTest::newRow("zip64 sizes, classic end")
            << int(TestZip::Zip64Size | TestZip::Zip64CompressedSize) << false;
        QTest::newRow("classic members, zip64 end") << 0 << true;
    }
    void zip64Archives()
    {
        QFETCH(int, fields);
        QFETCH(bool, zip64End);
        const QByteArray big = QByteArray("0123456789abcdef").repeated(4096);
        QList<Member> members{Member("index.xml", Text), Member("big.bin", big), Member("stored.txt", "as is", false)};
        for (Member& member : members)
            member.zip64Fields = fields;
        const QString path = Write(TestZip::Archive(members, zip64End ? TestZip::End::Zip64 : TestZip::End::Classic));
        const ZarZipArchive zip(path);
        QVERIFY2(zip.IsSound(), qPrintable(zip.Problem()));
        QCOMPARE(zip.Names(), (QStringList{"index.xml", "big.bin", "stored.txt"}));
        QCOMPARE(zip.StatedSize("big.bin"), qint64(big.size()));
        QString problem;
        QCOMPARE(zip.Entry("index.xml", 100, &problem), Text);
        QCOMPARE(zip.Entry("big.bin", big.size(), &problem), big);
        QCOMPARE(zip.Entry("stored.txt", 100, &problem), QByteArray("as is"));
        for (const QString& name : zip.Names())
            QVERIFY2(zip.CheckEntry(name, &problem), qPrintable(problem));
        const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
        if (!unzip.isEmpty()) {
            QProcess test;
            test.start(unzip, {QStringLiteral("-tq"), path});
            QVERIFY(test.waitForFinished(30000));
            QVERIFY2(test.exitCode() == 0, test.readAllStandardOutput().constData());
        }
    }

    // Zip64 fields that state what the archive does not hold are refused as
    // the classic ones are.
    void damagedZip64Archives_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        Member marked("index.xml", Text);
        marked.zip64Fields = TestZip::Zip64Size;
        const QByteArray sound = TestZip::Archive({marked}, TestZip::End::Zip64);
        // The directory's zip64 field under an id of another kind: the mark
        // stays as the size, which no stream of that length gives.
        QByteArray noField = sound;
        const int directory = noField.indexOf(QByteArray::fromHex("504b0102"));
        const int field = noField.indexOf(QByteArray::fromHex("01000800"), directory);
        QVERIFY(directory > 0 && field > directory);
        noField[field] = char(0x09);
        QTest::newRow("a mark without its zip64 field")
            << noField << "the sizes given for \"index.xml\" do not fit the archive";
        Member huge("index.xml", Text);
        huge.statedSize = qint64(1) << 40;
        QTest::newRow("a zip64 size deflate cannot reach")
            << TestZip::Archive({huge}, TestZip::End::Zip64)
            << "the sizes given for \"index.xml\" do not fit the archive";
        Member far("index.xml", Text);
        far.statedCompressedSize = qint64(1) << 33;
        QTest::newRow("a zip64 compressed size beyond the file")
            << TestZip::Archive({far}) << "the sizes given for \"index.xml\" do not fit the archive";
        // The locator's offset of the zip64 end record: 8 bytes from the
        // locator's start, 20 + 22 bytes before the file's end.
        QByteArray beyond = sound;
        beyond[beyond.size() - 22 - 20 + 8 + 4] = char(0x7f);
        QTest::newRow("zip64 end record beyond the file") << beyond << "its directory lies beyond the file";
        QByteArray notThere = sound;
        notThere[notThere.size() - 22 - 20 + 8] = char(notThere.at(notThere.size() - 22 - 20 + 8) + 1);
        QTest::newRow("zip64 end record not where the locator says")
            << notThere << "its directory lies beyond the file";
    }
    void damagedZip64Archives()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        const ZarZipArchive zip(Write(bytes));
        QString entryProblem;
        if (zip.IsSound()) {
            QVERIFY(!zip.CheckEntry("index.xml", &entryProblem));
            QCOMPARE(entryProblem, problem);
        } else {
            QCOMPARE(zip.Problem(), problem);
        }
        QCOMPARE(zip.Entry("index.xml", 1 << 20, &entryProblem), QByteArray());
        QCOMPARE(entryProblem, problem);
    }

    // A member of many pieces (stored and deflated, content that does not
    // compress and content that does): sound as written, and with any one
    // byte of its data changed, no longer.
    void largeMembersCheckedPieceByPiece_data()
    {
        QTest::addColumn<bool>("deflated");
        QTest::addColumn<bool>("random");
        QTest::newRow("stored") << false << true;
        QTest::newRow("deflated, random") << true << true;
        QTest::newRow("deflated, compressible") << true << false;
    }
    void largeMembersCheckedPieceByPiece()
    {
        QFETCH(bool, deflated);
        QFETCH(bool, random);
        QByteArray content(3 * 1024 * 1024 + 17, Qt::Uninitialized);
        if (random) {
            QRandomGenerator generator(11);
            for (char& byte : content)
                byte = char(generator.bounded(256));
        } else {
            for (int i = 0; i < content.size(); ++i)
                content[i] = char("payload "[i % 8] + (i / 4096) % 3);
        }
        const QByteArray archive = TestZip::Archive({Member("index.xml", Text), Member("payload.bin", content, deflated)});
        QString problem;
        QVERIFY2(ZarZipArchive(Write(archive)).CheckEntry("payload.bin", &problem), qPrintable(problem));
        // The member's data begins after its local header and name.
        const int dataStart = archive.indexOf("payload.bin") + int(qstrlen("payload.bin"));
        for (const double at : {0.0, 0.5, 0.999}) {
            QByteArray damaged = archive;
            const int offset = dataStart + int(at * (archive.lastIndexOf("payload.bin") - dataStart - 64));
            damaged[offset] = char(damaged[offset] ^ 0x01);
            QVERIFY2(!ZarZipArchive(Write(damaged)).CheckEntry("payload.bin", &problem), qPrintable(QString::number(at)));
            QVERIFY(!problem.isEmpty());
        }
    }
};

ZAR_TEST(ZarZipArchiveTest)
#include "tst_zarziparchive.moc"
