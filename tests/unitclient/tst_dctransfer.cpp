// Transfers that do not end well: a unit that dies mid-transfer, a unit that
// stops sending, and a download that the user aborts. Each ends with a
// clear result within the deadline and leaves no partial file.

#include "StandinFixture.h"

#include "unitclient/DcErrorCodes.h"
#include "unitclient/DcRemoteFiles.h"

#include <QElapsedTimer>

using namespace StandinFixture;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// A unit that sends its downloads slowly, in small slices.
std::unique_ptr<DruneStandinProcess> SlowUnit(const QString& name, int sliceDelayMs)
{
    QJsonObject config = Config();
    config[QStringLiteral("downloadSliceBytes")] = 256 * 1024;
    config[QStringLiteral("downloadSliceDelayMs")] = sliceDelayMs;
    auto unit = Start(name, config);
    if (unit) {
        QDir().mkpath(unit->HomeFolder() + QStringLiteral("/cap"));
        QFile file(unit->HomeFolder() + QStringLiteral("/cap/big.bin"));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(int(10 * MiB), 'x'));
    }
    return unit;
}

// Nothing but the folder itself: no target, no temporary file.
bool FolderEmpty(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
}

}  // namespace

class DcTransferFailureTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unitDiesMidDownload()
    {
        auto unit = SlowUnit(QStringLiteral("dies"), 20);
        QVERIFY(unit);
        ZarRes res;
        auto client = Connect(*unit, UserName, UserPassword, &res);
        VERIFY_OK(res);
        client->SetDeadline(5000);
        const QString target = ZarTest::ScratchDir() + QStringLiteral("/dies-target");
        QVERIFY(QDir().mkpath(target));
        int slices = 0;
        res = client->DownloadFile(QStringLiteral("HOME/cap/big.bin"), target, false, [&](quint8) {
            // The unit goes away after the first slices arrived.
            if (++slices == 2)
                unit->Kill();
        });
        QVERIFY2(res.HasCode(DcErr::Download), qPrintable(Text(res)));
        QVERIFY(res.HasCode(DcErr::Communication));
        QVERIFY(slices >= 2);
        QVERIFY2(FolderEmpty(target), qPrintable(QDir(target).entryList().join(QLatin1Char(' '))));

        // Every later call fails at once instead of waiting on the dead unit.
        DcRemoteFiles files(client.get());
        qint64 size = 0;
        QElapsedTimer timer;
        timer.start();
        res = files.Size(QStringLiteral("HOME/cap/big.bin"), size);
        QVERIFY(res.HasCode(DcErr::Communication));
        QByteArray buffer(16, 0);
        QVERIFY(files.Map(1, 0, 16, buffer.data()).HasCode(DcErr::FileMap));
        qint64 count = 16;
        QVERIFY(files.Read(1, buffer.data(), count).HasCode(DcErr::Communication));
        QCOMPARE(count, qint64(0));
        QVERIFY(timer.elapsed() < 3 * 5000);
    }

    void unitDiesMidMap()
    {
        auto unit = SlowUnit(QStringLiteral("dies-map"), 0);
        QVERIFY(unit);
        ZarRes res;
        auto client = Connect(*unit, UserName, UserPassword, &res);
        VERIFY_OK(res);
        client->SetDeadline(5000);
        DcRemoteFiles files(client.get());
        qint32 handle = -1;
        VERIFY_OK(files.Open(QStringLiteral("HOME/cap/big.bin"), QIODevice::ReadOnly, handle));
        QByteArray buffer(int(10 * MiB), 0);
        VERIFY_OK(files.Map(handle, 0, buffer.size(), buffer.data()));
        unit->Kill();
        res = files.Map(handle, 0, buffer.size(), buffer.data());
        QVERIFY(res.HasCode(DcErr::FileMap));
        QVERIFY(res.HasCode(DcErr::Communication));
    }

    void stalledUnitEndsAtDeadline()
    {
        // The unit waits far longer between slices than the client allows.
        auto unit = SlowUnit(QStringLiteral("stalls"), 30000);
        QVERIFY(unit);
        ZarRes res;
        auto client = Connect(*unit, UserName, UserPassword, &res);
        VERIFY_OK(res);
        client->SetDeadline(500);
        const QString target = ZarTest::ScratchDir() + QStringLiteral("/stalls-target");
        QVERIFY(QDir().mkpath(target));
        res = client->DownloadFile(QStringLiteral("HOME/cap/big.bin"), target, false);
        QVERIFY2(res.HasCode(DcErr::Download), qPrintable(Text(res)));
        QVERIFY(FolderEmpty(target));
    }

    void userAbortsDownload()
    {
        auto unit = SlowUnit(QStringLiteral("aborts"), 20);
        QVERIFY(unit);
        ZarRes res;
        auto client = Connect(*unit, UserName, UserPassword, &res);
        VERIFY_OK(res);
        const QString target = ZarTest::ScratchDir() + QStringLiteral("/aborts-target");
        QVERIFY(QDir().mkpath(target));
        // An earlier file of the same name survives the aborted download.
        QFile old(target + QStringLiteral("/big.bin"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        bool aborted = false;
        int slices = 0;
        res = client->DownloadFile(
            QStringLiteral("HOME/cap/big.bin"), target, false,
            [&](quint8) {
                if (++slices == 1)
                    VERIFY_OK(client->StreamFileAbort());
            },
            &aborted);
        QVERIFY2(!res.HasError(), qPrintable(Text(res)));
        QVERIFY(aborted);
        QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("big.bin")});
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }
};

ZAR_TEST(DcTransferFailureTest)
#include "tst_dctransfer.moc"
