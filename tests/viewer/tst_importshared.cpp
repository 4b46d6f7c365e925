// A dump imported over an earlier database in a folder that every account
// may write (mode 1777, like /tmp), as the viewer's open-file operation
// runs it (viewer_importalone), while another account races it there: what
// it plants beside the database (a link in the place of the import's work
// file or of the database, a folder it swaps for a link to this user's
// private folder) never leads the import to write, remove or hand its mode
// to anything outside the shared folder. A raw capture's import likewise.
#include "ImportTestUtil.h"
#include "SharedFolder.h"

#include "sdf/RawCaptureFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

using namespace ImportTestUtil;

namespace {

const QByteArray SmallVcd = "$scope module top $end\n$var wire 1 ! clk $end\n$var wire 2 # st [1:0] $end\n"
                            "$upscope $end\n$enddefinitions $end\n#0\n0!\nb10 #\n#5\n1!\n#10\n0!\nb01 #\n";
const char* const SmallVcdDump = "samples 11\n/top/clk 1: 0=0 5=1 10=0\n/top/st 2: 0=10 10=01";

// What one import of the dump answers ("result <code>\nsdf <name>" and its
// boxes).
QString ImportAlone(const QString& vcd)
{
    QProcess child;
    child.start(ZarTest::BinaryDir() + QStringLiteral("/tests/viewer_importalone"), {vcd});
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("(the import did not end)");
    return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
}

mode_t ModeOf(const QString& path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
}

}  // namespace

class SharedFolderImportTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        if (!ZarTest::CanRace())
            QSKIP("Only root can have another account race the import.");
    }

    // The other account makes "<part>.new" a link to this user's private
    // file the moment a part appears. The import made that file itself
    // before the part was there: its database goes in place as a file, and
    // the private file stays as it was (content and mode).
    void theWorkFileIsMadeBeforeAnyoneCanPutALinkThere()
    {
        ZarTest::SharedFolder place;
        QVERIFY(place.valid);
        const QString vcd = place.shared + QStringLiteral("/run.vcd");
        const QString sdf = place.shared + QStringLiteral("/run.sdf");
        QVERIFY(WriteFile(vcd, SmallVcd));
        QVERIFY(WriteFile(sdf, "the earlier database"));
        ZarTest::Racer racer;
        QVERIFY2(racer.Start({QStringLiteral("plant"), place.shared, QStringLiteral("run.sdf.part-"), place.secret}),
                 qPrintable(racer.Said()));
        QStringList answers;
        for (int run = 0; run < 2; ++run)
            answers << ImportAlone(vcd);
        const QString raced = racer.Stop();
        QVERIFY2(raced.startsWith(QStringLiteral("seen ")) && raced.section(QLatin1Char(' '), 1, 1).toInt() >= 2,
                 qPrintable(raced));

        QCOMPARE(ReadFile(place.secret), QByteArray(ZarTest::SharedFolder::SecretText));
        QCOMPARE(ModeOf(place.secret) & 07777, mode_t(0600));
        QCOMPARE(answers, QStringList(QVector<QString>(2, QStringLiteral("result 0\nsdf %1").arg(sdf)).toList()));
        QVERIFY(S_ISREG(ModeOf(sdf)));
        QCOMPARE(Dump(sdf), QString::fromLatin1(SmallVcdDump));
        QCOMPARE(raced, QStringLiteral("seen 2 planted 0"));
        QCOMPARE(QDir(place.shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 (QStringList{"run.sdf", "run.vcd"}));
    }

    // A raw capture's import writes "<database>.tmp" first: the other
    // account made that name a link to this user's private file before the
    // import. The link goes as a name, the import writes a file of its own
    // there and puts it in place; the private file stays as it was.
    void theRawImportsTemporaryFileIsNeverALinkPlantedBefore()
    {
        ZarTest::SharedFolder place;
        QVERIFY(place.valid);
        const QString rawi = place.shared + QStringLiteral("/run.rawi");
        const QString sdf = place.shared + QStringLiteral("/run.sdf");
        RawCaptureFiles::CaptureFields capture;
        capture.nrOfCaptures = 1;
        capture.samplesPerCapture = 4;
        QVERIFY(RawCaptureFiles::WriteInfoFile(rawi, {RawCaptureFiles::SignalField{QStringLiteral("clk"), 1, 0, 0}},
                                               capture));
        QVERIFY(WriteFile(place.shared + QStringLiteral("/run.rawd"), QByteArray("\x00\x00\x01\x00\x00\x00\x01\x00", 8)));
        QVERIFY(WriteFile(sdf, "the earlier database"));
        QVERIFY(ZarTest::Racer::Once({QStringLiteral("link"), place.secret, sdf + QStringLiteral(".tmp")}));

        QCOMPARE(ImportAlone(rawi), QStringLiteral("result 0\nsdf %1").arg(sdf));
        QCOMPARE(ReadFile(place.secret), QByteArray(ZarTest::SharedFolder::SecretText));
        QCOMPARE(ModeOf(place.secret) & 07777, mode_t(0600));
        QVERIFY(S_ISREG(ModeOf(sdf)));
        QCOMPARE(Dump(sdf), QStringLiteral("samples 4\nclk 1: 0=0 1=1 2=0 3=1"));
        QCOMPARE(QDir(place.shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 (QStringList{"run.rawd", "run.rawi", "run.sdf"}));
    }

    // The database's name is the other account's link to a file of its own
    // that everyone may write; the user answers Yes to "Overwrite File". The
    // new database replaces the link and takes a new file's mode, not the
    // mode of what the link led to: the other account cannot write it.
    void aLinkInTheDatabasesPlaceHandsOnNoMode()
    {
        ZarTest::SharedFolder place;
        QVERIFY(place.valid);
        const QString vcd = place.shared + QStringLiteral("/run.vcd");
        const QString sdf = place.shared + QStringLiteral("/run.sdf");
        const QString theirs = place.shared + QStringLiteral("/theirs.sdf");
        QVERIFY(WriteFile(vcd, SmallVcd));
        QVERIFY(WriteFile(theirs, "their file"));
        QCOMPARE(::chown(QFile::encodeName(theirs).constData(), ZarTest::RacingUser, ZarTest::RacingUser), 0);
        QCOMPARE(::chmod(QFile::encodeName(theirs).constData(), 0666), 0);
        QVERIFY(ZarTest::Racer::Once({QStringLiteral("link"), theirs, sdf}));
        const mode_t mask = ::umask(0);
        ::umask(mask);

        QCOMPARE(ImportAlone(vcd), QStringLiteral("result 0\nsdf %1").arg(sdf));
        QVERIFY(S_ISREG(ModeOf(sdf)));
        QCOMPARE(ModeOf(sdf) & 07777, mode_t(0666 & ~mask));
        QCOMPARE(Dump(sdf), QString::fromLatin1(SmallVcdDump));
        QCOMPARE(ReadFile(theirs), QByteArray("their file"));
    }

    // The other account keeps, beside the database, names that the clean-up
    // of left parts takes for a killed import's work: a folder of its own
    // and a link to this user's private folder, exchanged over and over.
    // Each import's clean-up removes them, and never anything the link
    // leads to.
    void theCleanUpNeverRemovesThroughAFolderSwappedForALink()
    {
        ZarTest::SharedFolder place;
        QVERIFY(place.valid);
        for (int i = 0; i < 200; ++i)
            QVERIFY(WriteFile(place.privateFolder + QStringLiteral("/kept-%1").arg(i), "kept"));
        const QString vcd = place.shared + QStringLiteral("/run.vcd");
        const QString sdf = place.shared + QStringLiteral("/run.sdf");
        QVERIFY(WriteFile(vcd, SmallVcd));
        QVERIFY(WriteFile(sdf, "the earlier database"));
        ZarTest::Racer racer;
        QVERIFY2(racer.Start({QStringLiteral("swap"), place.shared, QStringLiteral("run.sdf.part-r4c3r5.a"),
                              QStringLiteral("run.sdf.part-r4c3r5.b"), place.privateFolder}),
                 qPrintable(racer.Said()));
        QStringList answers;
        for (int run = 0; run < 5; ++run)
            answers << ImportAlone(vcd);
        const QString raced = racer.Stop();
        QVERIFY2(raced.startsWith(QStringLiteral("swaps ")) && raced.mid(6).toLong() > 0, qPrintable(raced));

        QCOMPARE(QDir(place.privateFolder).entryList(QDir::Files | QDir::Hidden).size(), 201);
        QCOMPARE(ReadFile(place.secret), QByteArray(ZarTest::SharedFolder::SecretText));
        QCOMPARE(answers, QStringList(QVector<QString>(5, QStringLiteral("result 0\nsdf %1").arg(sdf)).toList()));
        QCOMPARE(Dump(sdf), QString::fromLatin1(SmallVcdDump));
    }
};

ZAR_TEST(SharedFolderImportTest)
#include "tst_importshared.moc"
