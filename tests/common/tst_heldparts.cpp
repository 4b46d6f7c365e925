// Parts of a target that a run writes beside it ("<target>.part-XXXXXX" and
// the work under that name): a run killed on the way leaves them, and the
// next run of the same target removes them, but never the parts of a run
// that goes on, names of other forms, or what a link leads to, not even
// when another account swaps a folder for a link while the clean-up runs.
#include "SharedFolder.h"
#include "ZarTest.h"

#include "common/ZarReplaceFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>

namespace {

QString Fresh(const QString& name)
{
    const QString folder = ZarTest::ScratchDir() + QStringLiteral("/heldparts-") + name;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

class HeldPartsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A part held, its work written and put in place: nothing is left
    // beside the target but the target.
    void aPartIsHeldUntilReleased()
    {
        const QString folder = Fresh(QStringLiteral("held"));
        const QString target = folder + QStringLiteral("/out.sdf");
        ZarHeldPart part;
        QString why;
        QVERIFY2(part.Take(target, QStringLiteral("part"), &why), qPrintable(why));
        QVERIFY(part.IsHeld());
        QVERIFY(part.Name().startsWith(target + QStringLiteral(".part-")));
        QCOMPARE(part.Name().size(), target.size() + 12);
        QCOMPARE(part.WorkName(), part.Name() + QStringLiteral(".new"));
        QVERIFY(Write(part.WorkName(), "the new database"));
        // A clean-up meanwhile (another run of the same target) keeps both.
        QCOMPARE(ZarRemoveLeftParts(target, QStringLiteral("part")), 0);
        QVERIFY(QFile::exists(part.Name()) && QFile::exists(part.WorkName()));
        QVERIFY(QFile::rename(part.WorkName(), target));
        part.Release();
        QVERIFY(!part.IsHeld());
        QCOMPARE(Names(folder), QStringList{"out.sdf"});
    }

    void aFolderThatTakesNoFileSaysWhy()
    {
        ZarHeldPart part;
        QString why;
        QVERIFY(!part.Take(QStringLiteral("/proc/no-such-folder/out.sdf"), QStringLiteral("part"), &why));
        QVERIFY(!part.IsHeld());
        QCOMPARE(why, QStringLiteral("No such file or directory"));
    }

    // What stands beside the target before a run, and what the run's
    // clean-up leaves of it.
    void leftPartsGo_data()
    {
        QTest::addColumn<QStringList>("made");  // "f name" file, "d name" folder with a file, "l name" link
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("an empty part of an earlier version")
            << QStringList{"f out.sdf.part-a1b2c3"} << QStringList{};
        QTest::newRow("a part with its work and the work's own temporary file")
            << QStringList{"f out.sdf.part-a1b2c3", "f out.sdf.part-a1b2c3.new", "f out.sdf.part-a1b2c3.new.Qx7Zp0"}
            << QStringList{};
        QTest::newRow("work whose part went") << QStringList{"f out.sdf.part-a1b2c3.new"} << QStringList{};
        QTest::newRow("a staging folder of an earlier version")
            << QStringList{"d out.sdf.part-Ab12Cd"} << QStringList{};
        QTest::newRow("a part with a staging folder and an entry set aside")
            << QStringList{"f out.sdf.part-a1b2c3", "d out.sdf.part-a1b2c3.Xy12ab", "d out.sdf.part-a1b2c3.Xy12ab.earlier"}
            << QStringList{};
        QTest::newRow("names of other forms stay")
            << QStringList{"f out.sdf.part-abc", "f out.sdf.part-abcdefg", "f out.sdf.partial", "f out.sdf.old-a1b2c3",
                           "f other.sdf.part-a1b2c3", "f out.sdf.part-a_b2c3"}
            << QStringList{"other.sdf.part-a1b2c3", "out.sdf.old-a1b2c3", "out.sdf.part-a_b2c3", "out.sdf.part-abc",
                           "out.sdf.part-abcdefg", "out.sdf.partial"};
        QTest::newRow("a link named like a part stays with its group, and what it leads to")
            << QStringList{"f kept.txt", "l out.sdf.part-a1b2c3", "f out.sdf.part-a1b2c3.new"}
            << QStringList{"kept.txt", "out.sdf.part-a1b2c3", "out.sdf.part-a1b2c3.new"};
        QTest::newRow("a link in a group goes as a link")
            << QStringList{"f kept.txt", "f out.sdf.part-a1b2c3", "l out.sdf.part-a1b2c3.new"}
            << QStringList{"kept.txt"};
    }
    void leftPartsGo()
    {
        QFETCH(QStringList, made);
        QFETCH(QStringList, kept);
        const QString folder = Fresh(QStringLiteral("left"));
        const QString target = folder + QStringLiteral("/out.sdf");
        QVERIFY(Write(target, "the earlier database"));
        for (const QString& entry : made) {
            const QString path = folder + QLatin1Char('/') + entry.mid(2);
            if (entry.startsWith(QLatin1Char('f'))) {
                QVERIFY(Write(path, ""));
            } else if (entry.startsWith(QLatin1Char('d'))) {
                QVERIFY(QDir().mkpath(path + QStringLiteral("/inner")));
                QVERIFY(Write(path + QStringLiteral("/inner/netlist.edf"), "netlist"));
            } else {
                QVERIFY(QFile::link(folder + QStringLiteral("/kept.txt"), path));
            }
        }
        ZarRemoveLeftParts(target, QStringLiteral("part"));
        kept.append(QStringLiteral("out.sdf"));
        kept.sort();
        QCOMPARE(Names(folder), kept);
        QFile earlier(target);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("the earlier database"));
        if (kept.contains(QStringLiteral("kept.txt")))
            QVERIFY(QFileInfo(folder + QStringLiteral("/kept.txt")).isFile());
    }

    // In a folder that every account may write, another account keeps two
    // names that the clean-up takes for a killed run's work, a folder of its
    // own and a link to this user's private folder, and exchanges them over
    // and over. Each clean-up removes both (the folder with what it holds,
    // the link as a link) and nothing in the private folder.
    void aFolderSwappedForALinkMeanwhileIsRemovedAsALink()
    {
        if (!ZarTest::CanRace())
            QSKIP("Only root can have another account race the clean-up.");
        ZarTest::SharedFolder place;
        QVERIFY(place.valid);
        for (int i = 0; i < 100; ++i)
            QVERIFY(Write(place.privateFolder + QStringLiteral("/kept-%1").arg(i), "kept"));
        const QString target = place.shared + QStringLiteral("/out.sdf");
        QVERIFY(Write(target, "the earlier database"));
        ZarTest::Racer racer;
        QVERIFY2(racer.Start({QStringLiteral("swap"), place.shared, QStringLiteral("out.sdf.part-s1w2p3.a"),
                              QStringLiteral("out.sdf.part-s1w2p3.b"), place.privateFolder}),
                 qPrintable(racer.Said()));
        int removed = 0;
        for (int run = 0; run < 40; ++run) {
            removed += ZarRemoveLeftParts(target, QStringLiteral("part"));
            // The racer makes its names again before the next clean-up.
            ZarTest::WaitFor([&] { return Names(place.shared).size() == 3; });
        }
        const QString raced = racer.Stop();
        QVERIFY2(raced.startsWith(QStringLiteral("swaps ")) && raced.mid(6).toLong() > 0, qPrintable(raced));
        QVERIFY(removed > 0);
        QCOMPARE(Names(place.privateFolder).size(), 101);
        QFile earlier(target);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("the earlier database"));
    }

    // The part of a run that goes on in another process stays, whatever
    // stands beside it; killed (kill -9), that run's part goes with the
    // next clean-up: the system gave its lock up.
    void thePartOfARunningProcessStaysUntilItIsKilled()
    {
        const QString folder = Fresh(QStringLiteral("running"));
        const QString target = folder + QStringLiteral("/out.sdf");
        const QString part = target + QStringLiteral(".part-r1n2n3");
        QVERIFY(Write(part, ""));
        QVERIFY(Write(part + QStringLiteral(".new"), "written so far"));
        // flock(1) holds the lock as our own runs do, in the process that
        // then sleeps, until it is killed.
        QProcess holder;
        holder.start(QStringLiteral("flock"), {QStringLiteral("--no-fork"), QStringLiteral("-x"), part,
                                               QStringLiteral("sleep"), QStringLiteral("60")});
        QVERIFY(holder.waitForStarted(10000));
        QVERIFY(ZarTest::WaitFor(
            [&] {
                QProcess probe;
                probe.start(QStringLiteral("flock"), {QStringLiteral("-n"), part, QStringLiteral("true")});
                return probe.waitForFinished(10000) && probe.exitCode() != 0;
            },
            10000));
        QCOMPARE(ZarRemoveLeftParts(target, QStringLiteral("part")), 0);
        QCOMPARE(Names(folder), (QStringList{"out.sdf.part-r1n2n3", "out.sdf.part-r1n2n3.new"}));
        holder.kill();
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(ZarRemoveLeftParts(target, QStringLiteral("part")), 2);
        QCOMPARE(Names(folder), QStringList());
    }
};

ZAR_TEST(HeldPartsTest)
#include "tst_heldparts.moc"
