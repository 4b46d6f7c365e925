// Halvern's embedded viewer as the capture engine drives it: merged waves on
// a stand-in unit process on loopback open through a pointer file and the
// wrapper's own unit client; a wrong password, a unit that does not answer,
// a pointer file that cannot be written and a local file that is missing
// each end with a clear error; closing the waves logs the user out and
// drops a temporary pointer file. The password reaches neither the pointer
// file nor the log.

#include "ZarTest.h"
#include "tests/insertion/ModalDialogs.h"
#include "tests/sdf/SdfProducerTestUtil.h"
#include "tests/unitclient/StandinFixture.h"

#include "common/ZarMsgBox.h"
#include "halvern/HCapture.h"
#include "halvern/HalvernCfg.h"
#include "halvern/HalvernSettings.h"
#include "halvern/ui/HSyrinthWrapper.h"
#include "sdf/RsdfFileInfo.h"
#include "unitclient/DcCfg.h"
#include "unitclient/DruneIntf.h"
#include "viewer/widgets/Syrinth.h"
#include "viewer/model/WaveDataBase.h"
#include "viewer/widgets/WavePanel.h"
#include "viewer/model/WavePanelRefresh.h"

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QSignalSpy>

#include <memory>

using namespace StandinFixture;

namespace {

const QString RemotePath = QStringLiteral("HOME/sessions/session_7/merged.sdf");

// The values of signal id as the access object walks them.
QVector<SdfProducerTestUtil::Change> Values(SdfIntf& sdf, quint32 id)
{
    const bool holdCache = false;
    sdf.Lock(holdCache);
    QVector<SdfProducerTestUtil::Change> changes = SdfProducerTestUtil::Changes(sdf, id);
    sdf.Unlock();
    return changes;
}

// The wrapper with the engine of a project in Drune mode; the wrapper's
// unit client finds the stand-in unit's ports, as a client on the unit's
// host would.
struct Bench
{
    explicit Bench(const DruneStandinProcess& unit, const QString& projectFile = QString())
    {
        qputenv("ZAR_TEST_UNIT_PORTS", QStringLiteral("dmt=%1 kh=%2 discovery=%3")
                                           .arg(unit.DmtPort())
                                           .arg(unit.KhPort())
                                           .arg(unit.DiscoveryPort())
                                           .toLatin1());
        project.SetMode(HalvernCfg::Drune);
        project.SetFileName(projectFile);
        wrapper = std::make_unique<HSyrinthWrapper>();
        capture = std::make_unique<HCapture>(&project);
        capture->SetSyrinthWrapper(wrapper.get());
        QObject::connect(wrapper.get(), &HSyrinthWrapper::Log, wrapper.get(),
                         [this](const QString& text, ZarLog::MessageType type, bool) {
                             logs << QStringLiteral("%1 %2").arg(type).arg(text);
                         });
        wrapper->resize(800, 600);
        wrapper->show();
    }
    ~Bench()
    {
        capture.reset();
        wrapper.reset();
    }

    WavePanel* Panel() const { return wrapper->Viewer()->findChild<WavePanel*>(); }
    // Whether any log line holds the text.
    bool Logged(const QString& text) const { return !logs.filter(text).isEmpty(); }

    HalvernCfg project;
    std::unique_ptr<HSyrinthWrapper> wrapper;
    std::unique_ptr<HCapture> capture;
    QStringList logs;
};

QString ProjectFile(const QString& name)
{
    const QString folder = ZarTest::ScratchDir() + QStringLiteral("/") + name;
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/run.hvn");
    WriteLocal(path, "<Halvern/>\n");
    return path;
}

}  // namespace

class SyrinthWrapperTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<DruneStandinProcess> unit;
    QString localCopy;

private Q_SLOTS:
    void initTestCase()
    {
        ZarMsgBox::setGuiEnabled(false);
        unit = StandinFixture::Start(QStringLiteral("wrapper-unit"));
        QVERIFY(unit);
        using namespace SdfProducerTestUtil;
        localCopy = ZarTest::ScratchDir() + QStringLiteral("/local-merged.sdf");
        QCOMPARE(EncodeSamples(localCopy, BusFixtureSignals, BusFixtureSampleBytes, BusFixtureSamples(64)), 0);
        QVERIFY(WriteLocal(unit->HomeFolder() + QStringLiteral("/sessions/session_7/merged.sdf"), ReadLocal(localCopy)));
    }
    void cleanupTestCase() { unit.reset(); }

    // The merged file on the unit opens in the viewer through a pointer
    // file: next to a saved project (kept after closing) or, without a
    // project file, a temporary one (deleted by closing). The values the
    // viewer reads on the unit equal the file's own.
    void remoteWavesOpenThroughThePointerFile_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::newRow("saved project: run.rsdf beside it, kept") << true;
        QTest::newRow("no project file: temporary pointer, dropped") << false;
    }
    void remoteWavesOpenThroughThePointerFile()
    {
        QFETCH(bool, saved);
        const QString projectFile = saved ? ProjectFile(QStringLiteral("saved")) : QString();
        const QString beside = saved ? QFileInfo(projectFile).absolutePath() + QStringLiteral("/run.rsdf") : QString();
        if (saved)
            QVERIFY(WriteLocal(beside, "an older pointer"));
        Bench b(*unit, projectFile);
        QSignalSpy changed(b.wrapper->Viewer(), &Syrinth::DataBaseChanged);

        const ZarRes res = b.wrapper->LoadRemoteWaves(Loopback(), RemotePath, UserName, UserPassword);
        QVERIFY2(!res.HasError(), qPrintable(Text(res)));
        QCOMPARE(b.wrapper->Viewer()->DataBase(), RemotePath);
        QVERIFY(b.wrapper->UnitIntf()->IsUnitConnected());
        QVERIFY(ZarTest::WaitFor([&] { return changed.count() == 1; }));
        const QString pointer = changed.at(0).at(0).toString();
        QVERIFY2(pointer.endsWith(QLatin1String(".rsdf")), qPrintable(pointer));
        QCOMPARE(changed.at(0).at(1).toBool(), true);
        if (saved)
            QCOMPARE(pointer, beside);

        // The pointer names the unit, the account and the file; neither the
        // password nor its digest is in it or in the log.
        RsdfFileInfo info;
        QCOMPARE(info.Read(pointer), 0);
        QCOMPARE(info.IpAddress(), Loopback());
        QCOMPARE(info.User(), UserName);
        QCOMPARE(info.FilePath(), RemotePath);
        const QByteArray pointerBytes = ReadLocal(pointer);
        for (const QByteArray& secret : {UserPassword.toUtf8(), HashPassword(UserPassword)}) {
            QVERIFY(!pointerBytes.contains(secret));
            QVERIFY(!b.logs.join(QLatin1Char('\n')).toUtf8().contains(secret));
        }

        // Read through the viewer: the values of the file on the unit.
        WavePanel* panel = b.Panel();
        QVERIFY(panel);
        panel->WaitIdle();
        {
            QMutexLocker lock(&panel->RefreshEngine().RefreshLock());
            SdfIntf local;
            QCOMPARE(local.Open(new SdfFileLocal(localCopy)), 0);
            const auto expected = Values(local, 1);
            QVERIFY(expected.size() > 2);
            QCOMPARE(Values(panel->DataBaseState().Sdf(), 1), expected);
        }

        // Closing empties the viewer and logs the user out; only a
        // temporary pointer file goes.
        VERIFY_OK(b.wrapper->CloseWaves());
        QVERIFY(b.wrapper->Viewer()->DataBase().isEmpty());
        QVERIFY(!b.wrapper->UnitIntf()->IsUnitConnected());
        QCOMPARE(QFileInfo::exists(pointer), saved);
    }

    // Refusals end the load with their reason, open nothing and leave no
    // user logged in on the unit.
    void remoteLoadRefusals_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("password");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("wrong password: the unit refuses the login")
            << "127.0.0.1" << "not the password" << quint32(0) << "Failed to connect to the Drune";
        QTest::newRow("no unit answers at the address")
            << "127.0.0.2" << UserPassword << HSyrinthWrapper::ErrDruneNotFound << "No Drune answered at 127.0.0.2.";
    }
    void remoteLoadRefusals()
    {
        QFETCH(QString, address);
        QFETCH(QString, password);
        QFETCH(quint32, code);
        QFETCH(QString, text);
        Bench b(*unit);
        ZarRes res = b.wrapper->LoadRemoteWaves(QHostAddress(address), RemotePath, UserName, password);
        QVERIFY2(res.HasError(), qPrintable(b.logs.join(QLatin1Char('\n'))));
        QVERIFY2(Text(res).contains(text), qPrintable(Text(res)));
        if (code != 0)
            QCOMPARE(res.Codes(), QList<quint32>({code}));
        QVERIFY(b.wrapper->Viewer()->DataBase().isEmpty());
        QVERIFY(!b.wrapper->UnitIntf()->IsUnitConnected());
        QVERIFY(!b.logs.join(QLatin1Char('\n')).contains(password));
        VERIFY_OK(b.wrapper->CloseWaves());
    }

    // A pointer file that cannot be written beside the project (here a
    // folder has its name) goes to run_1.rsdf with a warning; when that
    // cannot be written either, the load fails before any unit is called.
    void pointerFileThatCannotBeWritten_data()
    {
        QTest::addColumn<int>("blocked");
        QTest::newRow("run.rsdf blocked: run_1.rsdf") << 1;
        QTest::newRow("run.rsdf and run_1.rsdf blocked: refused") << 2;
    }
    void pointerFileThatCannotBeWritten()
    {
        QFETCH(int, blocked);
        const QString projectFile = ProjectFile(QStringLiteral("blocked%1").arg(blocked));
        const QString folder = QFileInfo(projectFile).absolutePath();
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/run.rsdf")));
        if (blocked == 2)
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/run_1.rsdf")));
        Bench b(*unit, projectFile);
        ZarRes res = b.wrapper->LoadRemoteWaves(Loopback(), RemotePath, UserName, UserPassword);
        if (blocked == 1) {
            QVERIFY2(!res.HasError(), qPrintable(Text(res)));
            QVERIFY(b.logs.contains(QStringLiteral("%1 Failed to open file '%2/run.rsdf'.\nSwitched to file '%2/run_1.rsdf'.")
                                        .arg(ZarLog::Warning)
                                        .arg(folder)));
            RsdfFileInfo info;
            QCOMPARE(info.Read(folder + QStringLiteral("/run_1.rsdf")), 0);
            QCOMPARE(b.wrapper->Viewer()->DataBase(), RemotePath);
        } else {
            QCOMPARE(res.Codes(), QList<quint32>({HSyrinthWrapper::ErrOpenRsdf}));
            QCOMPARE(Text(res), QStringLiteral("Failed to open .rsdf file '%1/run.rsdf'.").arg(folder));
            QVERIFY(!b.wrapper->UnitIntf()->IsUnitConnected());
        }
        VERIFY_OK(b.wrapper->CloseWaves());
    }

    // Probe mode: the merged file moves beside the saved project as
    // run.sdf, replacing an older one; a file that is not there is said,
    // and the load fails naming it.
    void localWaves_data()
    {
        QTest::addColumn<bool>("present");
        QTest::newRow("merged file moves beside the project") << true;
        QTest::newRow("merged file missing") << false;
    }
    void localWaves()
    {
        QFETCH(bool, present);
        const QString projectFile = ProjectFile(present ? QStringLiteral("local") : QStringLiteral("missing"));
        const QString beside = QFileInfo(projectFile).absolutePath() + QStringLiteral("/run.sdf");
        QVERIFY(WriteLocal(beside, "an older merged file"));
        const QString merged = ZarTest::ScratchDir() + QStringLiteral("/fusion/merged.sdf");
        QFile::remove(merged);
        if (present)
            QVERIFY(WriteLocal(merged, ReadLocal(localCopy)));
        Bench b(*unit, projectFile);
        ZarRes res = b.wrapper->LoadLocalWaves(merged);
        if (present) {
            QVERIFY2(!res.HasError(), qPrintable(Text(res)));
            QCOMPARE(b.wrapper->Viewer()->DataBase(), beside);
            // The user sees it: the viewer is a child inside the wrapper,
            // not a hidden window of its own.
            QVERIFY(!b.wrapper->Viewer()->isWindow());
            QVERIFY(b.wrapper->Viewer()->isVisible());
            QCOMPARE(b.wrapper->Viewer()->geometry(), b.wrapper->rect());
            QVERIFY(!QFileInfo::exists(merged));
            QCOMPARE(ReadLocal(beside), ReadLocal(localCopy));
        } else {
            QCOMPARE(res.Codes(), QList<quint32>({HSyrinthWrapper::ErrLoadWaves}));
            QCOMPARE(Text(res), QStringLiteral("Failed to load remote wave file '%1'.").arg(merged));
            QVERIFY(b.logs.contains(
                QStringLiteral("%1 Failed to move file '%2' to '%3'.").arg(ZarLog::Error).arg(merged, beside)));
            QVERIFY(b.logs.contains(
                QStringLiteral("%1 Using file '%2' in stead of '%3'.").arg(ZarLog::Error).arg(merged, beside)));
            // The older file beside the project stays.
            QVERIFY2(ReadLocal(beside) == QByteArray("an older merged file"), qPrintable(b.logs.join(QLatin1Char('\n'))));
            QVERIFY(b.wrapper->Viewer()->DataBase().isEmpty());
        }
        VERIFY_OK(b.wrapper->CloseWaves());
        QVERIFY(b.wrapper->Viewer()->DataBase().isEmpty());
    }

    // The viewer asks to connect the unit another pointer file names: the
    // address comes from a file, so nothing is sent unless the user agrees;
    // then the project's account logs in.
    void connectRequestOfTheViewer_data()
    {
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("expected");
        QTest::newRow("user agrees: connected") << true << AdminPassword << "127.0.0.1" << 0;
        QTest::newRow("message boxes off: nothing sent") << false << AdminPassword << "127.0.0.1" << -1;
        QTest::newRow("user agrees, no unit answers") << true << AdminPassword << "127.0.0.2" << -1;
        QTest::newRow("no password set: not asked, nothing sent") << false << QString() << "127.0.0.1" << -1;
    }
    void connectRequestOfTheViewer()
    {
        QFETCH(bool, asked);
        QFETCH(QString, password);
        QFETCH(QString, address);
        QFETCH(int, expected);
        QVERIFY(HAccountStore::WritePassword(HalvernCfg::Drune, password));
        Bench b(*unit);
        qint32 result = 7;
        bool shown = false;
        ZarMsgBox::setGuiEnabled(asked);
        if (asked)
            WhenShown<QMessageBox>([&shown](QMessageBox* box) {
                shown = true;
                box->button(QMessageBox::Yes)->click();
            });
        b.wrapper->ConnectDruneReq(QHostAddress(address), AdminName, &result);
        ZarMsgBox::setGuiEnabled(false);
        QCOMPARE(shown, asked);
        QCOMPARE(result, expected);
        QCOMPARE(b.wrapper->UnitIntf()->IsUnitConnected(), expected == 0);
        if (password.isEmpty())
            QVERIFY2(b.Logged(QStringLiteral("No password is set for the Drune account 'admin'")),
                     qPrintable(b.logs.join(QLatin1Char('\n'))));
        else
            QVERIFY(!b.logs.join(QLatin1Char('\n')).contains(password));
        VERIFY_OK(b.wrapper->CloseWaves());
        QVERIFY(!b.wrapper->UnitIntf()->IsUnitConnected());
    }
};

ZAR_TEST(SyrinthWrapperTest)
#include "tst_syrinthwrapper.moc"
