// Bus edits of a signal database file in the storage of a stand-in unit
// process, asked through the access object over the client's remote file
// operations: the unit makes them in its file, and the file read back from
// the unit holds the same definitions and values as the same edits made in
// a local copy.

#include "StandinFixture.h"

#include "../sdf/SdfProducerTestUtil.h"

#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"
#include "unitclient/DcErrorCodes.h"
#include "unitclient/DcRemoteFiles.h"

#include <atomic>

using namespace StandinFixture;
using namespace SdfTestUtil;
using namespace SdfProducerTestUtil;

namespace {

constexpr int Samples = 3000;

// Every definition and every value of every signal, as text.
QStringList Dump(SdfIntf& sdf)
{
    QStringList lines;
    sdf.Lock(false);
    for (const SdfSignal* s : sdf.Signals()) {
        lines << Describe(s);
        for (const Change& c : Changes(sdf, s->id))
            lines << QStringLiteral("  %1 %2").arg(c.first).arg(QString::fromLatin1(c.second.toHex()));
    }
    sdf.Unlock();
    return lines;
}

// One edit, made on an open file.
using Edit = std::function<int(SdfIntf& sdf, std::atomic<quint8>* progress, bool* modified)>;

}  // namespace

class SdfRemoteBusEditsTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<DruneStandinProcess> unit;
    std::unique_ptr<DcGrpcClient> client;
    DcRemoteFiles files;
    int fileNumber = 0;

    // A fresh fixture file, locally and in the unit's storage; its local
    // path and its unit path.
    bool Fixture(QString& local, QString& remote)
    {
        const QString name = QStringLiteral("bus%1.sdf").arg(++fileNumber);
        local = Path(name);
        QFile::remove(local);
        if (EncodeSamples(local, BusFixtureSignals, BusFixtureSampleBytes, BusFixtureSamples(Samples)) != 0)
            return false;
        remote = QStringLiteral("HOME/sdf/") + name;
        const QString stored = unit->HomeFolder() + QStringLiteral("/sdf/") + name;
        QFile::remove(stored);
        return QFile::copy(local, stored);
    }

private Q_SLOTS:
    void initTestCase()
    {
        unit = Start(QStringLiteral("unit"));
        QVERIFY(unit);
        QVERIFY(QDir().mkpath(unit->HomeFolder() + QStringLiteral("/sdf")));
        ZarRes res;
        client = Connect(*unit, UserName, UserPassword, &res);
        VERIFY_OK(res);
        files.SetClient(client.get());
    }
    void cleanupTestCase()
    {
        client.reset();
        unit.reset();
    }

    // Each edit, and an edit of its result, made by the unit gives the file
    // that the same edits give locally; repeating them writes nothing.
    void sameAsLocal_data()
    {
        QTest::addColumn<QVector<int>>("steps");
        // 1 expand data; 2 create a bus of a, b, c; 3 swap nib; 4 swap the
        // swapped nib (its source: nothing new).
        QTest::newRow("expand") << QVector<int>{1};
        QTest::newRow("create") << QVector<int>{2};
        QTest::newRow("swap, swap back") << QVector<int>{3, 4};
        QTest::newRow("all") << QVector<int>{1, 2, 3};
    }
    void sameAsLocal()
    {
        QFETCH(QVector<int>, steps);
        QString localPath, remotePath;
        QVERIFY(Fixture(localPath, remotePath));
        SdfIntf local;
        QCOMPARE(local.Open(new SdfFileLocal(localPath)), 0);
        SdfIntf remote;
        QCOMPARE(remote.Open(new SdfFileRemote(remotePath, &files)), 0);

        for (SdfIntf* sdf : {&local, &remote}) {
            quint32 swapped = 0;
            for (int step : steps) {
                std::atomic<quint8> progress{0};
                bool modified = false;
                int result = -1;
                QString what;
                sdf->Lock(false);
                if (step == 1) {
                    QVector<quint32> members;
                    result = sdf->ExpandBus(1, members, &progress, &modified);
                    what = QStringLiteral("expand");
                    QCOMPARE(members, (QVector<quint32>{6, 7, 8, 9, 10, 11, 12, 13}));
                } else if (step == 2) {
                    quint32 bus = 0;
                    result = sdf->CreateBus({2, 3, 4}, bus, QStringLiteral("abc"), &progress, &modified);
                    QVERIFY(bus != 0);
                } else if (step == 3) {
                    result = sdf->SwapBus(5, swapped, &progress, &modified);
                    QVERIFY(swapped != 0);
                } else {
                    quint32 back = 0;
                    result = sdf->SwapBus(swapped, back, &progress, &modified);
                    QCOMPARE(back, quint32(5));
                }
                sdf->Unlock();
                QCOMPARE(result, 0);
                QCOMPARE(modified, step != 4);
                if (modified) {
                    // The unit's last report; a local edit this small may
                    // end before its first.
                    if (sdf == &remote)
                        QCOMPARE(int(progress.load()), 100);
                    QCOMPARE(sdf->Reopen(), 0);
                }
            }
        }
        const QStringList expected = Dump(local);
        const QStringList got = Dump(remote);
        QVERIFY(expected.size() > 100);
        QCOMPARE(got, expected);

        // An expansion asked again finds it made, with the unit's ids.
        if (steps.contains(1)) {
            remote.Lock(false);
            QVector<quint32> members;
            bool modified = true;
            QCOMPARE(remote.ExpandBus(1, members, nullptr, &modified), 0);
            remote.Unlock();
            QVERIFY(!modified);
            QCOMPARE(members, (QVector<quint32>{6, 7, 8, 9, 10, 11, 12, 13}));
        }
    }

    // A refused edit gives the unit interface's code for it, with the
    // unit's reason before it; the file stays as it was.
    void refused_data()
    {
        QTest::addColumn<int>("edit");
        QTest::addColumn<quint32>("code");
        QTest::newRow("create on an unknown member") << 1 << DcErr::CreateBus;
        QTest::newRow("expand an unknown bus") << 2 << DcErr::ExpandBus;
        QTest::newRow("swap an unknown bus") << 3 << DcErr::SwapBus;
    }
    void refused()
    {
        QFETCH(int, edit);
        QFETCH(quint32, code);
        QString localPath, remotePath;
        QVERIFY(Fixture(localPath, remotePath));
        const QByteArray before = Read(unit->HomeFolder() + QStringLiteral("/sdf/") + QFileInfo(localPath).fileName());
        SdfIntf remote;
        QCOMPARE(remote.Open(new SdfFileRemote(remotePath, &files)), 0);
        // Not found made already, so asked of the unit, which refuses.
        remote.Lock(false);
        bool modified = false;
        int result = 0;
        if (edit == 1) {
            quint32 bus = 0;
            result = remote.CreateBus({2, 99}, bus, QStringLiteral("x"), nullptr, &modified);
        } else if (edit == 2) {
            QVector<quint32> members;
            result = remote.ExpandBus(99, members, nullptr, &modified);
        } else {
            quint32 swapped = 0;
            result = remote.SwapBus(99, swapped, nullptr, &modified);
        }
        remote.Unlock();
        QCOMPARE(quint32(result), code);
        QVERIFY(modified);
        QCOMPARE(Read(unit->HomeFolder() + QStringLiteral("/sdf/") + QFileInfo(localPath).fileName()), before);
    }

    // Through the unit client's files: a missing file, and no connection.
    void unitInterfaceFailures()
    {
        quint32 bus = 0;
        ZarRes res = files.SdfCreateBus(QStringLiteral("HOME/sdf/none.sdf"), {1, 2}, bus, QStringLiteral("x"),
                                        nullptr);
        QVERIFY(res.HasError());
        QCOMPARE(res.Entry(res.Count() - 1).code, DcErr::CreateBus);
        QVERIFY2(res.Count() >= 2, qPrintable(Text(res)));  // the unit's reason first
        QCOMPARE(bus, quint32(0));

        DcRemoteFiles unconnected;
        QVector<quint32> members;
        res = unconnected.SdfExpandBus(QStringLiteral("HOME/sdf/bus1.sdf"), 1, members, nullptr);
        QVERIFY(res.HasError());
        QCOMPARE(res.Entry(res.Count() - 1).code, DcErr::ExpandBus);
        QVERIFY(members.isEmpty());
    }
};

ZAR_TEST(SdfRemoteBusEditsTest)
#include "tst_sdfremotebusedits.moc"
