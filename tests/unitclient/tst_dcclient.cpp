// The unit client engine against a stand-in unit on loopback, driven by unit
// commands as the dialogs and script contexts send them: adding and finding
// a unit, users and sessions, lost units, memory allocation, accounts,
// files, link diagnostics and exports on the unit.

#include "ClientFixture.h"
#include "FileSizeLimit.h"
#include "tests/sdf/SdfProducerTestUtil.h"

#include "unitclient/DcCmdFiles.h"
#include "unitclient/DcCmdHandlers.h"
#include "unitclient/DcErrorCodes.h"
#include "unitclient/DcUserAccounts.h"
#include "unitclient/DruneConnection.h"
#include "unitclient/DsCmd.h"

#include "common/AppKeys.h"
#include "common/AppState.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>

#include <sys/stat.h>

using namespace ClientFixture;

namespace {

using Bench = UnitBench;

// The session as another login sees it on the unit.
bool SessionInUse(const DruneStandinProcess& unit)
{
    ZarRes res;
    auto admin = Connect(unit, AdminName, AdminPassword, &res);
    DcCfgSession session;
    res.AddMessages(admin->SessionInfoByUuid(SessionUuid, session));
    admin->DisconnectUser();
    return !res.HasError() && session.state.inUse;
}

mode_t Mode(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

}  // namespace

class DcClientFlowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A unit added by address is found, a user and a session connect, the
    // unit's sessions and users are read, and everything ends again.
    void addFindConnectAndDisconnect()
    {
        auto unit = Start(QStringLiteral("flow"), ClientFixture::Config());
        QVERIFY(unit);
        DruneIntf intf(false, nullptr);
        DruneClient* client = intf.Client();
        Isolate(client, *unit, QStringLiteral("flow"));
        CmdHandlerIrq irq;
        intf.AddCmdHandler(&irq);
        QSignalSpy linkStates(&irq, &CmdHandlerIrq::IpLinkState);
        QSignalSpy connected(&intf, &DruneIntf::DruneConnected);
        QSignalSpy sessions(&intf, &DruneIntf::SessionConnected);

        DcCfgLink* link = AddUnit(intf);
        QVERIFY(link);
        DcCfgDrune* drune = link->Drune();
        QCOMPARE(drune->name, QStringLiteral("Drune Stand-in"));
        QCOMPARE(drune->serialNumber, QStringLiteral("DRS-0001"));
        QCOMPARE(link->nic->name, QStringLiteral("eth0"));
        QVERIFY(!client->IsConnected());

        VERIFY_OK(ConnectUser(intf, link, UserName, UserPassword));
        QVERIFY(client->IsConnected());
        QVERIFY(link->userConnected);
        QCOMPARE(link->role, 0);
        QVERIFY(ZarTest::WaitFor([&] { return connected.count() == 1; }));
        QCOMPARE(connected.first().at(0).toBool(), true);

        // The session list, as the connection panel reads it.
        int count = -1;
        auto* countCmd = new DcCmdSessionCount;
        countCmd->link = link;
        countCmd->count.SetTarget(&count);
        VERIFY_OK(Send(intf, countCmd));
        QCOMPARE(count, 1);
        DcCfgSession first;
        auto* info = new DcCmdSessionGetInfo;
        info->link = link;
        info->byIndex = true;
        info->index = 0;
        info->session.SetTarget(&first);
        VERIFY_OK(Send(intf, info));
        QCOMPARE(first.uuid, SessionUuid);
        QCOMPARE(first.name, QStringLiteral("Bench"));
        QCOMPARE(first.logicalUnits.size(), 1);
        QCOMPARE(first.logicalUnits.first()->uuid, LogicalUnitUuid);
        QCOMPARE(first.logicalUnits.first()->connectorIds, (QList<QPair<quint16, quint16>>{qMakePair(2, 3)}));
        QVERIFY(!first.state.inUse);

        QString folder;
        VERIFY_OK(ConnectSession(intf, link, SessionUuid, &folder));
        QCOMPARE(folder, QStringLiteral("HOME/sessions/session_7"));
        QVERIFY(link->sessionConnected);
        QCOMPARE(link->sessionId, SessionUuid);
        QCOMPARE(client->Cfg()->Current(), drune);
        QCOMPARE(client->Cfg()->CurrentSession()->uuid, SessionUuid);
        QCOMPARE(client->Cfg()->CurrentLogicalUnit()->uuid, LogicalUnitUuid);
        QVERIFY(client->Cfg()->CurrentSession()->state.inUse);
        QVERIFY(ZarTest::WaitFor([&] { return sessions.count() == 1; }));
        QCOMPARE(sessions.first().at(0).toBool(), true);
        // The unit tells the state of the session's IP link.
        QVERIFY(ZarTest::WaitFor([&] { return linkStates.count() == 1; }));
        QCOMPARE(linkStates.first(), (QList<QVariant>{LogicalUnitUuid, true}));
        QVERIFY(SessionInUse(*unit));

        auto* users = new DcCmdUsersManagement;
        users->getUserInfo = true;
        users->cfgDrune = drune;
        VERIFY_OK(Send(intf, users));
        QStringList names;
        for (const DcCfgUser* user : drune->users)
            names << user->userName;
        QCOMPARE(names, (QStringList{AdminName, UserName}));

        // The user name and session stay in the configuration; the digest
        // never does.
        const QByteArray file = ReadLocal(client->CfgFilePath());
        QVERIFY(file.contains("userName=\"alice\""));
        QVERIFY(file.contains("sessionId=\"7\""));
        QVERIFY(!file.contains(HashPassword(UserPassword)));

        VERIFY_OK(Disconnect(intf, link));
        QVERIFY(!client->IsConnected());
        QVERIFY(!link->userConnected);
        QVERIFY(!link->sessionConnected);
        QVERIFY(!client->Cfg()->CurrentSession());
        QVERIFY(ZarTest::WaitFor([&] { return connected.count() == 2 && sessions.count() == 2; }));
        QCOMPARE(connected.last().at(0).toBool(), false);
        QCOMPARE(sessions.last().at(0).toBool(), false);
        QVERIFY(!SessionInUse(*unit));

        // A new client reads the unit list back.
        DruneClient again;
        VERIFY_OK(again.LoadCfg(client->CfgFilePath()));
        QCOMPARE(again.Cfg()->Links().size(), 1);
        QCOMPARE(again.Cfg()->Links().first()->userName, UserName);
    }

    void wrongPasswordIsRefused()
    {
        Bench bench;
        QVERIFY(!bench.Start(QStringLiteral("refused"), false, UserName, QStringLiteral("wrong")));
        QVERIFY(bench.link);
        QSignalSpy connected(bench.intf.get(), &DruneIntf::DruneConnected);
        const ZarRes res = ConnectUser(*bench.intf, bench.link, UserName, QStringLiteral("wrong"));
        QVERIFY(res.HasCode(DcErr::ConnectFailed));
        QVERIFY(res.HasCode(DcErr::LoginRefused));
        QVERIFY(res.Entry(0).text.contains(QStringLiteral("Failed to connect to the Drune 'Drune Stand-in'.")));
        QVERIFY(!bench.intf->Client()->IsConnected());
        QVERIFY(!bench.link->userConnected);
        QCOMPARE(connected.count(), 0);
    }

    // A command names a link that has left the configuration meanwhile:
    // refused, nothing touched.
    void removedLinkIsNotUsed()
    {
        auto unit = Start(QStringLiteral("removed"), ClientFixture::Config());
        QVERIFY(unit);
        DruneIntf intf(false, nullptr);
        Isolate(intf.Client(), *unit, QStringLiteral("removed"));
        DcCfgLink* link = AddUnit(intf);
        QVERIFY(link);
        auto* remove = new DcCmdDruneAddRemove(ZarCmd::AnyThread);
        remove->removeDrune = true;
        remove->link = link;
        VERIFY_OK(Send(intf, remove));
        QVERIFY(intf.Client()->Cfg()->Drunes().isEmpty());
        auto* connect = new DcCmdDruneConnection;
        connect->connectUser = true;
        connect->link = link;
        QVERIFY(Send(intf, connect).HasCode(DcErr::UnitLinkNotFound));
        QVERIFY(!intf.Client()->IsConnected());
    }

    // A connected link is not removed.
    void connectedLinkStays()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("stays"), false));
        auto* remove = new DcCmdDruneAddRemove(ZarCmd::AnyThread);
        remove->removeDrune = true;
        remove->link = bench.link;
        QVERIFY(Send(*bench.intf, remove).HasCode(DcErr::DruneConnectedRemove));
        QCOMPARE(bench.intf->Client()->Cfg()->Links().size(), 1);
        VERIFY_OK(bench.intf->DisconnectDrune());
        QVERIFY(!bench.intf->Client()->IsConnected());
    }
};

// A unit that stops answering, or goes away, is noticed: the link ends and
// the client says it is no longer connected, while this thread keeps
// serving its events.
class DcLostUnitTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unitStopsAnswering()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("silent"), true));
        QSignalSpy connected(bench.intf.get(), &DruneIntf::DruneConnected);
        QSignalSpy sessions(bench.intf.get(), &DruneIntf::SessionConnected);
        QElapsedTimer gap;
        qint64 longestGap = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestGap = qMax(longestGap, gap.restart());
        });
        ticker.start(20);
        gap.start();

        QElapsedTimer timer;
        timer.start();
        QVERIFY(bench.unit->Pause());
        QVERIFY(ZarTest::WaitFor([&] { return connected.count() == 1; }, 20000));
        const qint64 noticed = timer.elapsed();
        QCOMPARE(connected.first().at(0).toBool(), false);
        QVERIFY(ZarTest::WaitFor([&] { return sessions.count() == 1; }));
        QCOMPARE(sessions.first().at(0).toBool(), false);
        QVERIFY(!bench.intf->Client()->IsConnected());
        QVERIFY(!bench.link->userConnected);
        QVERIFY(!bench.link->sessionConnected);
        // Five seconds of silence, and the turns of the watch and the queue
        // around it (with room for a loaded machine); never the minutes of
        // the transport's keep-alive. This thread was never held up for the
        // silence.
        QVERIFY2(noticed >= 4500 && noticed < 12000, qPrintable(QString::number(noticed)));
        QVERIFY2(longestGap < 2500, qPrintable(QString::number(longestGap)));

        QVERIFY(bench.unit->Resume());
        VERIFY_OK(ConnectUser(*bench.intf, bench.link, UserName, UserPassword));
        QVERIFY(bench.intf->Client()->IsConnected());
    }

    void unitGoesAway()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("gone"), false));
        QSignalSpy connected(bench.intf.get(), &DruneIntf::DruneConnected);
        QElapsedTimer timer;
        timer.start();
        bench.unit->Kill();
        QVERIFY(ZarTest::WaitFor([&] { return connected.count() == 1; }, 20000));
        QVERIFY2(timer.elapsed() < 12000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!bench.intf->Client()->IsConnected());
        // Nothing waits for the unit any more.
        VERIFY_OK(bench.intf->DisconnectDrune());
    }
};

class DcMemoryAllocationTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The user who holds the session divides its memory; the records follow.
    void sessionHolderAllocates()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("memory"), true));
        DruneClient* client = bench.intf->Client();
        VERIFY_OK(client->ChangeMemoryAllocation(QStringLiteral("Drune Stand-in"), QStringLiteral("Bench"),
                                                 LogicalUnitUuid, {{0, 256}, {1, 1792}}));
        const DcCfgLogicalUnit* unit = client->Cfg()->CurrentLogicalUnit();
        QCOMPARE(unit->captureUnits.at(0).memory, 256u);
        QCOMPARE(unit->captureUnits.at(1).memory, 1792u);

        // What the unit keeps, as a new read shows.
        VERIFY_OK(client->RefreshSessions(bench.link));
        QCOMPARE(client->Cfg()->CurrentLogicalUnit()->captureUnits.at(1).memory, 1792u);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("holdSession");
        QTest::addColumn<quint32>("second");
        QTest::addColumn<quint32>("reason");
        QTest::newRow("more than the unit has") << UserName << UserPassword << true << 2000u << DcErr::MemoryAllocation;
        QTest::newRow("administrator without the session")
            << AdminName << AdminPassword << false << 100u << DcErr::SessionNotAllowed;
    }
    // A refused allocation leaves the records and the unit as they were.
    void refusals()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, holdSession);
        QFETCH(quint32, second);
        QFETCH(quint32, reason);
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("memory-refused"), holdSession, user, password));
        DruneClient* client = bench.intf->Client();
        VERIFY_OK(client->RefreshSessions(bench.link));
        const ZarRes res = client->ChangeMemoryAllocation(QStringLiteral("Drune Stand-in"), QStringLiteral("Bench"),
                                                          LogicalUnitUuid, {{0, 100}, {1, second}});
        QVERIFY(res.HasCode(DcErr::MemoryAllocation));
        QVERIFY(res.HasCode(reason));
        QCOMPARE(res.Entry(0).text,
                 QStringLiteral("Failed to change the memory allocation for Drune 'Drune Stand-in'. (ERROR : 0x80030038)"));
        QVERIFY(res.Entry(0).msgBox);
        const DcCfgSession* session = bench.Unit()->SessionByUuid(SessionUuid);
        QCOMPARE(session->logicalUnits.first()->captureUnits.at(0).memory, 512u);
        VERIFY_OK(client->RefreshSessions(bench.link));
        QCOMPARE(bench.Unit()->SessionByUuid(SessionUuid)->logicalUnits.first()->captureUnits.at(0).memory, 512u);
    }
};

class DcAccountsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Accounts added, changed and deleted on the unit follow in the saved
    // accounts of this computer, which only their owner reads.
    void accountsFollowTheUnit()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("accounts"), false, AdminName, AdminPassword));
        QCOMPARE(bench.link->role, 1);
        DruneClient* client = bench.intf->Client();
        QSignalSpy logs(client, &DruneClient::Log);

        auto* add = new DcCmdUsersManagement;
        add->addUser = true;
        add->link = bench.link;
        add->newCfgUser.userName = QStringLiteral("dave");
        add->newCfgUser.fullName = QStringLiteral("Dave");
        add->newCfgUser.password = HashPassword(QStringLiteral("dave secret"));
        VERIFY_OK(Send(*bench.intf, add));
        DcUserAccounts saved(client->AccountsFilePath());
        VERIFY_OK(saved.Load());
        QCOMPARE(saved.FindUser(QStringLiteral("dave")).value.password, HashPassword(QStringLiteral("dave secret")));
        QCOMPARE(Mode(client->AccountsFilePath()), mode_t(0600));
        QVERIFY(bench.Unit()->users.last()->password.isEmpty());
        QVERIFY(ZarTest::WaitFor([&] {
            for (const QList<QVariant>& args : logs)
                if (args.at(0).toString() == QStringLiteral("Successfully added user 'dave' to Drune 'Drune Stand-in'."))
                    return args.at(2).toBool();
            return false;
        }));
        // Not a digest in any line.
        for (const QList<QVariant>& args : logs)
            QVERIFY(!args.at(0).toString().contains(QString::fromLatin1(HashPassword(QStringLiteral("dave secret")))));

        auto* change = new DcCmdUsersManagement;
        change->changePassword = true;
        change->link = bench.link;
        change->newCfgUser.userName = QStringLiteral("dave");
        change->newCfgUser.password = HashPassword(QStringLiteral("dave secret"));
        change->newPassword = HashPassword(QStringLiteral("dave new"));
        VERIFY_OK(Send(*bench.intf, change));
        VERIFY_OK(saved.Load());
        QCOMPARE(saved.FindUser(QStringLiteral("dave")).value.password, HashPassword(QStringLiteral("dave new")));

        auto* remove = new DcCmdUsersManagement;
        remove->deleteUser = true;
        remove->link = bench.link;
        remove->cfgUser.userName = QStringLiteral("dave");
        VERIFY_OK(Send(*bench.intf, remove));
        VERIFY_OK(saved.Load());
        QVERIFY(saved.FindUser(QStringLiteral("dave")).HasCode(DcErr::NoSavedAccount));

        // A standard user may not add accounts: the failure names the
        // account and the unit, with a box.
        auto* refused = new DcCmdUsersManagement;
        refused->addUser = true;
        refused->cfgDrune = bench.Unit();
        refused->newCfgUser.userName = QStringLiteral("eve");
        refused->newCfgUser.password = HashPassword(QStringLiteral("e"));
        VERIFY_OK(Disconnect(*bench.intf, bench.link));
        VERIFY_OK(ConnectUser(*bench.intf, bench.link, UserName, UserPassword));
        const ZarRes res = Send(*bench.intf, refused);
        QVERIFY(res.HasCode(DcErr::UserAddFailed));
        QVERIFY(res.HasCode(DcErr::AdminRequired));
        QCOMPARE(res.Entry(0).text,
                 QStringLiteral("Failed to add user account 'eve' to Drune 'Drune Stand-in'. (ERROR : 0x8002000d)"));
        QVERIFY(res.Entry(0).msgBox);
    }

    // On a full disk (a file size limit below the file's size) the file
    // saved before stays whole. A user added fails with the reason (the
    // saved accounts). A login does not fail because the unit list could not
    // be saved: it is kept for the run, and the reason is said once, as a
    // warning of the log, however many saves fail after it.
    void aFullDiskKeepsTheSavedFile_data()
    {
        QTest::addColumn<bool>("accounts");
        QTest::newRow("accounts: a user added") << true;
        QTest::newRow("unit list: a login") << false;
    }
    void aFullDiskKeepsTheSavedFile()
    {
        QFETCH(bool, accounts);
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("full-%1").arg(accounts ? "accounts" : "units"), false, AdminName,
                            AdminPassword));
        DruneClient* client = bench.intf->Client();
        auto add = [&bench](const char* name) {
            auto* cmd = new DcCmdUsersManagement;
            cmd->addUser = true;
            cmd->link = bench.link;
            cmd->newCfgUser.userName = QString::fromLatin1(name);
            cmd->newCfgUser.password = HashPassword(QString::fromLatin1(name));
            return Send(*bench.intf, cmd);
        };
        VERIFY_OK(add("frank"));
        if (!accounts)
            VERIFY_OK(Disconnect(*bench.intf, bench.link));
        const QString path = accounts ? client->AccountsFilePath() : client->CfgFilePath();
        const QByteArray before = ReadLocal(path);
        QVERIFY(before.size() > 64);

        ZarRes res;
        QSignalSpy logs(client, &DruneClient::Log);
        {
            ZarTest::FileSizeLimit full(64);
            if (accounts) {
                res = add("gina");
            } else {
                res = ConnectUser(*bench.intf, bench.link, AdminName, AdminPassword);
                // A second login, a second failed save: nothing more is said.
                VERIFY_OK(Disconnect(*bench.intf, bench.link));
                VERIFY_OK(ConnectUser(*bench.intf, bench.link, AdminName, AdminPassword));
            }
        }
        if (accounts) {
            QVERIFY2(res.HasCode(DcErr::AccountsWrite), qPrintable(StandinFixture::Text(res)));
            for (int i = 0; i < res.Count(); ++i)
                if (res.Entry(i).code == DcErr::AccountsWrite)
                    QVERIFY2(res.Entry(i).text.contains(path + QStringLiteral(".\nFile too large")),
                             qPrintable(res.Entry(i).text));
        } else {
            VERIFY_OK(res);
            QVERIFY(bench.link->userConnected);
            QStringList said;
            for (const QList<QVariant>& log : qAsConst(logs))
                if (log.at(0).toString().contains(QStringLiteral("client configuration file")))
                    said << log.at(0).toString();
            QCOMPARE(said.size(), 1);
            QVERIFY2(said.first().contains(path + QStringLiteral(".\nFile too large")), qPrintable(said.first()));
            QVERIFY2(said.first().endsWith(QStringLiteral("\nThe unit list is kept for this run only.")),
                     qPrintable(said.first()));
        }
        QCOMPARE(ReadLocal(path), before);
        const QFileInfo info(path);
        QCOMPARE(info.dir().entryList({info.fileName() + QLatin1Char('*')}, QDir::Files | QDir::Hidden),
                 QStringList{info.fileName()});
    }
};

class DcFileCommandsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void diskListingDownloadRemove()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("files"), false));
        const QString home = bench.unit->HomeFolder();
        QVERIFY(WriteLocal(home + QStringLiteral("/cap/b.sdf"), QByteArray(300000, 'b')));
        QVERIFY(WriteLocal(home + QStringLiteral("/cap/a.sdf"), QByteArray("aaa")));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/cap/z-folder")));

        quint64 size = 0;
        quint64 used = 0;
        quint64 free = 0;
        quint8 usage = 255;
        auto* disk = new DcCmdFileManagement;
        disk->SetDiskUsage(true);
        disk->SetDiskUsageOutputs(&size, &used, &free, &usage);
        VERIFY_OK(Send(*bench.intf, disk));
        QVERIFY(size > 0);
        QVERIFY(used + free <= size);
        QVERIFY(usage <= 100);

        // Folders first, then files.
        QList<DcRfmFileItem*> items;
        auto* list = new DcCmdFileManagement;
        list->SetGetFolderInfo(true);
        list->SetFolderPath(QStringLiteral("HOME/cap"));
        list->SetFolderInfoOutput(&items);
        VERIFY_OK(Send(*bench.intf, list));
        QStringList names;
        for (const DcRfmFileItem* item : items)
            names << item->name + QLatin1Char(':') + QString::number(item->type);
        QCOMPARE(names, (QStringList{"z-folder:0", "a.sdf:1", "b.sdf:1"}));
        QCOMPARE(items.at(2)->info.size, qint64(300000));
        QVERIFY(!items.at(2)->info.readOnly);
        QVERIFY(items.at(2)->info.modified.isValid());
        qDeleteAll(items);

        // The download reports progress and sets its done flag last.
        const QString target = ZarTest::ScratchDir() + QStringLiteral("/files-download");
        DcCmdProgressProxy proxy;
        QSignalSpy progress(&proxy, &DcCmdProgressProxy::Progress);
        const DcCmdFlag done = NewDcCmdFlag();
        ZarRes downloaded;
        auto* download = new DcCmdFileManagement;
        download->SetDownload(true);
        download->SetSourcePath(QStringLiteral("HOME/cap/b.sdf"));
        download->SetDestination(target);
        download->SetKeepPath(true);
        download->SetDoneFlag(done);
        download->SetProgressProxy(&proxy);
        download->result = &downloaded;
        bench.intf->DcCmdSlot(download);
        QVERIFY(ZarTest::WaitFor([&] { return done->load(); }));
        VERIFY_OK(downloaded);
        QCOMPARE(ReadLocal(target + QStringLiteral("/cap/b.sdf")), QByteArray(300000, 'b'));
        QVERIFY(ZarTest::WaitFor([&] { return !progress.isEmpty(); }));
        QCOMPARE(progress.last().at(0).value<DcProgress>().percent, quint8(100));

        // A missing file: the done flag is still set, with the failure.
        const DcCmdFlag missingDone = NewDcCmdFlag();
        ZarRes missing;
        auto* none = new DcCmdFileManagement;
        none->SetDownload(true);
        none->SetSourcePath(QStringLiteral("HOME/cap/none.sdf"));
        none->SetDestination(target);
        none->SetDoneFlag(missingDone);
        none->result = &missing;
        bench.intf->DcCmdSlot(none);
        QVERIFY(ZarTest::WaitFor([&] { return missingDone->load(); }));
        QVERIFY(missing.HasCode(DcErr::Download));
        QVERIFY(!QFile::exists(target + QStringLiteral("/none.sdf")));

        auto* remove = new DcCmdFileManagement;
        remove->SetRemoveFile(true);
        remove->SetSourcePath(QStringLiteral("HOME/cap/a.sdf"));
        VERIFY_OK(Send(*bench.intf, remove));
        QVERIFY(!QFile::exists(home + QStringLiteral("/cap/a.sdf")));
        auto* outside = new DcCmdFileManagement;
        outside->SetRemoveFile(true);
        outside->SetSourcePath(QStringLiteral("HOME/../../x"));
        const ZarRes refused = Send(*bench.intf, outside);
        QVERIFY(refused.HasCode(DcErr::DeleteFile));
        QVERIFY(refused.HasCode(DcErr::FileOutsideStorage));
    }

    // A download onto a full disk (a file size limit) fails with the reason
    // and keeps the file there before: a raw capture's information file,
    // cut at its last flush, and its data, cut while written.
    void aFullDiskKeepsTheEarlierDownload_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<qint64>("limit");
        QTest::newRow("information file") << "run.rawi" << 600 << qint64(64);
        QTest::newRow("data file") << "run.rawd" << 300000 << qint64(4096);
    }
    void aFullDiskKeepsTheEarlierDownload()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(qint64, limit);
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("full-") + name, false));
        QVERIFY(WriteLocal(bench.unit->HomeFolder() + QStringLiteral("/cap/") + name, QByteArray(size, 'r')));
        const QString target = ZarTest::ScratchDir() + QStringLiteral("/full-download-") + name;
        const QString earlier = target + QStringLiteral("/cap/") + name;
        QVERIFY(WriteLocal(earlier, "the earlier download"));

        const DcCmdFlag done = NewDcCmdFlag();
        ZarRes downloaded;
        auto* download = new DcCmdFileManagement;
        download->SetDownload(true);
        download->SetSourcePath(QStringLiteral("HOME/cap/") + name);
        download->SetDestination(target);
        download->SetKeepPath(true);
        download->SetDoneFlag(done);
        download->result = &downloaded;
        {
            ZarTest::FileSizeLimit full(limit);
            bench.intf->DcCmdSlot(download);
            QVERIFY(ZarTest::WaitFor([&] { return done->load(); }));
        }
        QVERIFY(downloaded.HasCode(DcErr::Download));
        QStringList texts;
        for (int i = 0; i < downloaded.Count(); ++i)
            texts << downloaded.Entry(i).text;
        QVERIFY2(texts.contains(QStringLiteral("File too large")), qPrintable(texts.join(QLatin1Char('\n'))));
        QCOMPARE(ReadLocal(earlier), QByteArray("the earlier download"));
        QCOMPARE(QDir(target + QStringLiteral("/cap")).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    // The unit's registers and folders through the unit interface; without
    // a unit, each says so.
    void registersAndFoldersThroughTheInterface()
    {
        DruneIntf alone(false, nullptr);
        quint32 value = 0;
        QVERIFY(alone.MmrRead(0x10, value).HasCode(DcErr::NotConnected));
        RemoteDirItem* tree = nullptr;
        QVERIFY(alone.GetDirInfo(QStringLiteral("HOME"), tree).HasCode(DcErr::NotConnected));
        QVERIFY(!tree);

        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("registers"), false));
        VERIFY_OK(bench.intf->MmrWrite(0x10, 0xabcd, 0xffff));
        VERIFY_OK(bench.intf->MmrRead(0x10, value));
        QCOMPARE(value, 0xabcdu);
        QVERIFY(WriteLocal(bench.unit->HomeFolder() + QStringLiteral("/deep/er/x.txt"), "x"));
        VERIFY_OK(bench.intf->GetDirInfo(QStringLiteral("HOME/deep"), tree));
        QVERIFY(tree);
        QCOMPARE(tree->ChildCount(), 1);
        QCOMPARE(tree->getChild(0)->ChildCount(), 1);
        QCOMPARE(tree->getChild(0)->getChild(0)->name, QStringLiteral("x.txt"));
        RemoteDirItem::DeleteTree(&tree);
    }
};

class DcLinkDiagnosticsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void ibertAndEyeScan()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("ibert"), true));
        DruneIntf& intf = *bench.intf;

        auto* config = new DcCmdIbert;
        config->link = bench.link;
        config->config = std::make_unique<DsCmdConfigIbert>();
        for (int channel : {0, 1}) {
            DsIbertChannelCfg cfg;
            cfg.channelIndex = quint32(channel);
            cfg.prbsType = int(DsPrbsType::Prbs31);
            cfg.txInjectError = channel == 1;
            config->config->channels.insert(channel, cfg);
        }
        VERIFY_OK(Send(intf, config));
        auto* start = new DcCmdIbert;
        start->link = bench.link;
        start->control = std::make_unique<DsCmdControlIbert>();
        start->control->control.channels = {0, 1};
        start->control->control.start = true;
        VERIFY_OK(Send(intf, start));
        QList<DsIbertState> states;
        auto* state = new DcCmdIbert;
        state->link = bench.link;
        state->state = std::make_unique<DsCmdIbertState>();
        state->states.SetTarget(&states);
        VERIFY_OK(Send(intf, state));
        QCOMPARE(states.size(), 2);
        QVERIFY(states.at(0).locked);
        QCOMPARE(states.at(0).errors, 0.0);
        QCOMPARE(states.at(1).channelIndex, 1u);
        QVERIFY(states.at(1).bitErrorRate > 0);

        QList<DsEyeScanReply::Config> grid;
        auto* scan = new DcCmdEyeScan;
        scan->link = bench.link;
        scan->control = std::make_unique<DsCmdEyeScanControl>();
        scan->control->cfg.channels = {DsEyeScanChannel{1, DsEyeScanChannel::Fast}};
        scan->control->cfg.start = true;
        scan->replies.SetTarget(&grid);
        VERIFY_OK(Send(intf, scan));
        QCOMPARE(grid.size(), 1);
        QCOMPARE(grid.first().chId, 1u);
        QCOMPARE(grid.first().xSteps, 16u);

        auto proxy = std::shared_ptr<EyeScanProxy>(new EyeScanProxy, [](EyeScanProxy* p) { p->deleteLater(); });
        QList<DsEyeScanValue> values;
        QObject::connect(proxy.get(), &EyeScanProxy::Value, this, [&](const DsEyeScanValue& v) { values << v; });
        auto* points = new DcCmdEyeScanValue;
        points->link = bench.link;
        points->channelId = 1;
        points->proxy = proxy;
        VERIFY_OK(Send(intf, points));
        QVERIFY(proxy->Started());
        QVERIFY(ZarTest::WaitFor([&] { return !values.isEmpty() && values.last().done; }));
        int count = 0;
        for (const DsEyeScanValue& v : values)
            count += v.values.size();
        QCOMPARE(count, 16 * 16);

        // A channel without a scan: the stream ends at once, with the error.
        auto other = std::shared_ptr<EyeScanProxy>(new EyeScanProxy, [](EyeScanProxy* p) { p->deleteLater(); });
        auto* none = new DcCmdEyeScanValue;
        none->link = bench.link;
        none->channelId = 5;
        none->proxy = other;
        const ZarRes refused = Send(intf, none);
        QVERIFY(refused.HasCode(DcErr::Communication));
        QVERIFY(refused.HasCode(DcErr::EyeScanStart));
        QVERIFY(!other->Started());
    }

    // Without a session there is no logical unit to diagnose.
    void needsASession()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("ibert-nosession"), false));
        auto* state = new DcCmdIbert;
        state->link = bench.link;
        state->state = std::make_unique<DsCmdIbertState>();
        QVERIFY(Send(*bench.intf, state).HasCode(DcErr::LogicalUnitUnknown));
    }
};

class DcUnitExportTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The unit exports, the client copies the file (with the unit file's
    // suffix) and removes it on the unit.
    void exportCopiedAndRemoved()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("export"), false));
        const QString sdf = bench.unit->HomeFolder() + QStringLiteral("/cap/c.sdf");
        QVERIFY(WriteLocal(sdf, QByteArray()));
        QCOMPARE(SdfProducerTestUtil::EncodeSamples(sdf, {{1, 1, "a", 1, 0}}, 1, QByteArray("\x00\x01\x01", 3)), 0);
        QSignalSpy progress(bench.intf.get(), &DruneIntfBase::SdfExportProgress);
        const QString target = ZarTest::ScratchDir() + QStringLiteral("/export/out.txt");
        DruneIntf::SdfExportOptions options;
        options.ranges = QStringLiteral("0-99");
        bool aborted = true;
        VERIFY_OK(bench.intf->SdfExport(QStringLiteral("HOME/cap/c.sdf"), target, options, &aborted));
        QVERIFY(!aborted);
        QCOMPARE(ReadLocal(target + QStringLiteral(".csv")), QByteArray("# Sample Nr,a\n# -,1\n# -,bin\n\n0,0\n1,1\n2,1\n"));
        QVERIFY(!QFile::exists(bench.unit->HomeFolder() + QStringLiteral("/cap/c.csv")));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().at(0).value<short>(), short(100));

        const ZarRes missing = bench.intf->SdfExport(QStringLiteral("HOME/cap/none.sdf"), target, options);
        QVERIFY(missing.HasCode(DcErr::FileNotFound));
    }

    // The unit refuses what it cannot export as asked, with its reason,
    // and writes nothing: range texts that are no sample numbers (they used
    // to export sample 0 alone) and range types it does not know.
    void exportRefusesWhatItCannotWrite_data()
    {
        QTest::addColumn<int>("rangeType");
        QTest::addColumn<QString>("ranges");
        QTest::addColumn<QByteArray>("written");
        const QByteArray none;
        QTest::newRow("a number past 64 bits") << 3 << "0-99999999999999999999999" << none;
        QTest::newRow("dashes and words") << 3 << "-,--,a-b,0,0,0" << none;
        QTest::newRow("a negative number") << 3 << "-1" << none;
        QTest::newRow("a range with three ends") << 3 << "0-1-2" << none;
        QTest::newRow("an empty part") << 3 << "0,,2" << none;
        QTest::newRow("range type 9") << 9 << "0" << none;
        QTest::newRow("a range backwards, with blanks")
            << 3 << " 2 - 1 " << QByteArray("# Sample Nr,a\n# -,1\n# -,bin\n\n0,1\n1,1\n");
        // Each range is numbered from 0.
        QTest::newRow("single samples") << 3 << "0,2" << QByteArray("# Sample Nr,a\n# -,1\n# -,bin\n\n0,0\n0,1\n");
    }
    void exportRefusesWhatItCannotWrite()
    {
        QFETCH(int, rangeType);
        QFETCH(QString, ranges);
        QFETCH(QByteArray, written);
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("export-refused"), false));
        const QString sdf = bench.unit->HomeFolder() + QStringLiteral("/cap/c.sdf");
        QVERIFY(WriteLocal(sdf, QByteArray()));
        QCOMPARE(SdfProducerTestUtil::EncodeSamples(sdf, {{1, 1, "a", 1, 0}}, 1, QByteArray("\x00\x01\x01", 3)), 0);
        const QString target = ZarTest::ScratchDir() + QStringLiteral("/export-refused/out.csv");
        QFile::remove(target);
        DruneIntf::SdfExportOptions options;
        options.rangeType = rangeType;
        options.ranges = ranges;
        const ZarRes res = bench.intf->SdfExport(QStringLiteral("HOME/cap/c.sdf"), target, options);
        if (written.isEmpty()) {
            QVERIFY(res.HasError());
            QVERIFY(res.HasCode(DcErr::Refused));
            QVERIFY(!QFile::exists(target));
            QCOMPARE(QDir(bench.unit->HomeFolder() + QStringLiteral("/cap")).entryList(QDir::Files),
                     QStringList{QStringLiteral("c.sdf")});
        } else {
            VERIFY_OK(res);
            QCOMPARE(ReadLocal(target), written);
        }
    }

    // A target in the unit's notation is the unit's own file: the export
    // stays there, and nothing lands in a folder "HOME" of the working
    // folder. Under another name than the unit wrote, a warning names where
    // it is.
    void exportToAUnitPathStaysOnTheUnit()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("export-unit"), false));
        const QString sdf = bench.unit->HomeFolder() + QStringLiteral("/cap/c.sdf");
        QVERIFY(WriteLocal(sdf, QByteArray()));
        QCOMPARE(SdfProducerTestUtil::EncodeSamples(sdf, {{1, 1, "a", 1, 0}}, 1, QByteArray("\x00\x01\x01", 3)), 0);
        const QString working = QDir::currentPath();
        const QString scratch = ZarTest::ScratchDir() + QStringLiteral("/export-unit-cwd");
        QVERIFY(QDir().mkpath(scratch));
        QVERIFY(QDir::setCurrent(scratch));
        auto back = qScopeGuard([&working] { QDir::setCurrent(working); });
        DruneIntf::SdfExportOptions options;
        options.ranges = QStringLiteral("0-99");
        VERIFY_OK(bench.intf->SdfExport(QStringLiteral("HOME/cap/c.sdf"), QStringLiteral("HOME/cap/c.csv"), options));
        QCOMPARE(ReadLocal(bench.unit->HomeFolder() + QStringLiteral("/cap/c.csv")),
                 QByteArray("# Sample Nr,a\n# -,1\n# -,bin\n\n0,0\n1,1\n2,1\n"));
        QVERIFY(!QFileInfo::exists(scratch + QStringLiteral("/HOME")));

        const ZarRes elsewhere =
            bench.intf->SdfExport(QStringLiteral("HOME/cap/c.sdf"), QStringLiteral("HOME/other/x.csv"), options);
        QVERIFY(!elsewhere.HasError());
        QVERIFY(elsewhere.HasCode(DcErr::Download));
        QVERIFY2(Text(elsewhere).contains(QStringLiteral("HOME/cap/c.csv")), qPrintable(Text(elsewhere)));
        QVERIFY(QFile::exists(bench.unit->HomeFolder() + QStringLiteral("/cap/c.csv")));
        QVERIFY(!QFileInfo::exists(scratch + QStringLiteral("/HOME")));
    }
};

// The project file goes to each logical unit of the connected session, and
// is removed there when the connection closes and the client is asked to.
class DcProjectOnUnitTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sentAndRemovedOnClose()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("project"), true));
        const QString path = ZarTest::ScratchDir() + QStringLiteral("/project/proj.dpf");
        QVERIFY(WriteLocal(path, "<?xml version=\"1.0\"?>\n<Cfg VendorName=\"AMD\" TargetPlatform=\"Drune\" Flow=\"0\"/>\n"));
        DruneConnection connection(nullptr, bench.intf.get(), nullptr);
        QSignalSpy sent(&connection, &DruneConnection::ProjectFileSent);
        QCOMPARE(connection.SendProjectToSessions(bench.intf->Client(), bench.Unit(), path), 0u);
        QCOMPARE(sent.count(), 1);
        const QString onUnit = bench.unit->HomeFolder() + QStringLiteral("/projects/session_7/lu_70/proj.dpf");
        QVERIFY(ReadLocal(onUnit).contains("TargetPlatform=\"Drune\""));

        QCOMPARE(connection.SendProjectToSessions(bench.intf->Client(), nullptr, path), 0x80028001u);
        QCOMPARE(connection.SendProjectToSessions(bench.intf->Client(), bench.Unit(),
                                                  ZarTest::ScratchDir() + QStringLiteral("/project/none.dpf")),
                 0x80010002u);

        bench.intf->SetDeleteRemoteProject(true);
        VERIFY_OK(bench.intf->DisconnectDrune());
        QVERIFY(!QFile::exists(onUnit));

        // The unit is known, its session too, but no link is left.
        QCOMPARE(connection.SendProjectToSessions(bench.intf->Client(), bench.Unit(), path), 0x80010007u);
        QCOMPARE(sent.count(), 1);
    }

    void noSessionNoProject()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("project-nosession"), false));
        // The login read the unit's session; the unit record is left
        // without any.
        {
            QMutexLocker lock(&bench.intf->Client()->CfgMutex());
            for (DcCfgSession* session : QList<DcCfgSession*>(bench.Unit()->sessions))
                bench.Unit()->RemoveSession(session, true);
        }
        DruneConnection connection(nullptr, bench.intf.get(), nullptr);
        QCOMPARE(connection.SendProjectToSessions(bench.intf->Client(), bench.Unit(), QStringLiteral("x.dpf")),
                 0x80028002u);
    }
};

// A user interface that only notes which dialog ran, and on which thread.
class NotingUi : public DcClientUi
{
public:
    void RunAddDruneDialog(DruneClient&) override { Note(QStringLiteral("add")); }
    void RunConnectionDialog(DruneClient&, DcCfgLink* link) override
    {
        Note(QStringLiteral("connection ") + link->userName);
    }
    void RunAdminConsole(DruneClient&, DcCfgLink* link) override { Note(QStringLiteral("admin ") + link->userName); }

    void Note(const QString& what)
    {
        QMutexLocker lock(&mutex);
        ran << what;
        threads << QThread::currentThread();
    }
    QStringList Ran()
    {
        QMutexLocker lock(&mutex);
        return ran;
    }

    QMutex mutex;
    QStringList ran;
    QList<QThread*> threads;
};

class DcAdministrationTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Sessions are made, changed and removed by an administrator; the
    // unit's records follow.
    void sessionsAdministered()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("admin-sessions"), false, AdminName, AdminPassword));
        DruneIntf& intf = *bench.intf;
        quint32 uuid = 0;
        auto* fresh = new DcCmdSessionNewUuid;
        fresh->link = bench.link;
        fresh->uuid.SetTarget(&uuid);
        VERIFY_OK(Send(intf, fresh));
        QVERIFY(uuid != 0 && uuid != SessionUuid);

        auto* add = new DcCmdSessionAddRemove;
        add->link = bench.link;
        add->add = true;
        add->session.uuid = uuid;
        add->session.name = QStringLiteral("Night runs");
        add->session.allowAllUsers = true;
        VERIFY_OK(Send(intf, add));
        QVERIFY(bench.Unit()->SessionByUuid(uuid));

        auto* update = new DcCmdSessionUpdate;
        update->session = *bench.Unit()->SessionByUuid(uuid);
        update->session.notes = QStringLiteral("weekends too");
        VERIFY_OK(Send(intf, update));
        QCOMPARE(bench.Unit()->SessionByUuid(uuid)->notes, QStringLiteral("weekends too"));
        VERIFY_OK(bench.intf->Client()->RefreshSessions(bench.link));
        QCOMPARE(bench.Unit()->SessionByUuid(uuid)->notes, QStringLiteral("weekends too"));

        QString folder;
        auto* target = new DcCmdSessionGetTargetFolder;
        target->link = bench.link;
        target->uuid = uuid;
        target->targetFolder.SetTarget(&folder);
        VERIFY_OK(Send(intf, target));
        QCOMPARE(folder, QStringLiteral("HOME/sessions/session_%1").arg(uuid));

        auto* remove = new DcCmdSessionAddRemove;
        remove->link = bench.link;
        remove->remove = true;
        remove->session.uuid = uuid;
        VERIFY_OK(Send(intf, remove));
        QVERIFY(!bench.Unit()->SessionByUuid(uuid));

        // An update for a session no unit has goes nowhere.
        auto* lost = new DcCmdSessionUpdate;
        lost->session.uuid = 999;
        QVERIFY(Send(intf, lost).HasCode(DcErr::SessionUnknown));
    }

    // Another user's session is not closed here: the user is told where it
    // can be.
    void othersSessionStays()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("admin-other"), true));
        DruneIntf admin(false, nullptr);
        Isolate(admin.Client(), *bench.unit, QStringLiteral("admin-other-2"));
        DcCfgLink* link = AddUnit(admin);
        QVERIFY(link);
        VERIFY_OK(ConnectUser(admin, link, AdminName, AdminPassword));
        QSignalSpy logs(admin.Client(), &DruneClient::Log);
        auto* close = new DcCmdSessionConnection;
        close->link = link;
        close->disconnect = true;
        close->uuid = SessionUuid;
        QVERIFY(Send(admin, close).HasCode(DcErr::SessionInUse));
        QVERIFY(ZarTest::WaitFor([&] {
            for (const QList<QVariant>& args : logs)
                if (args.at(0).toString().startsWith(QStringLiteral("Failed to close the session because it is owned "
                                                                    "by another user.")))
                    return args.at(1).value<ZarLog::MessageType>() == ZarLog::Error && args.at(2).toBool();
            return false;
        }));
        QVERIFY(SessionInUse(*bench.unit));
        QVERIFY(bench.link->sessionConnected);
    }

    // The init state of a card the client reaches, and of one it does not.
    void initStateText()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("admin-init"), false));
        DruneClient* client = bench.intf->Client();
        bool answered = false;
        QCOMPARE(client->InitStateText(bench.link->nic, &answered), QStringLiteral("The Drune is up and running."));
        QVERIFY(answered);
        bench.link->nic->accessible = false;
        answered = false;
        QCOMPARE(client->InitStateText(bench.link->nic, &answered), QStringLiteral("Not accessible."));
        QVERIFY(!answered);
    }

    // A card other than the link's gets its new address on the unit and in
    // the client configuration.
    void otherCardChangesAddress()
    {
        QJsonObject config = ClientFixture::Config();
        QJsonArray nics = config.value(QStringLiteral("nics")).toArray();
        QJsonObject eth1;
        eth1[QStringLiteral("name")] = QStringLiteral("eth1");
        // A card of a documentation network: the unit reports it, the test
        // never reaches it.
        eth1[QStringLiteral("address")] = QStringLiteral("192.0.2.10");
        eth1[QStringLiteral("subnetMask")] = QStringLiteral("255.255.255.0");
        eth1[QStringLiteral("gateway")] = QStringLiteral("192.0.2.1");
        nics.append(eth1);
        config[QStringLiteral("nics")] = nics;
        auto unit = Start(QStringLiteral("admin-nic"), config);
        QVERIFY(unit);
        DruneIntf intf(false, nullptr);
        Isolate(intf.Client(), *unit, QStringLiteral("admin-nic"));
        DcCfgLink* link = AddUnit(intf);
        QVERIFY(link);
        VERIFY_OK(ConnectUser(intf, link, AdminName, AdminPassword));
        DcCfgNic* other = link->Drune()->NicByName(QStringLiteral("eth1"));
        QVERIFY(other);

        auto* change = new DcCmdDruneNicManagement;
        change->link = link;
        change->nic = other;
        change->changeNicAddress = true;
        change->newIpAddress = QHostAddress(QStringLiteral("10.1.2.3"));
        change->newSubnetMask = QHostAddress(QStringLiteral("255.255.0.0"));
        change->newGateway = QHostAddress(QStringLiteral("10.1.0.1"));
        VERIFY_OK(Send(intf, change));
        QCOMPARE(other->address, QHostAddress(QStringLiteral("10.1.2.3")));
        QVERIFY(ReadLocal(intf.Client()->CfgFilePath()).contains("address=\"10.1.2.3\""));
        QList<DcNicInfo> cards;
        VERIFY_OK(intf.GetLink().value->Grpc()->GetNics(cards));
        QCOMPARE(cards.at(1).address, QHostAddress(QStringLiteral("10.1.2.3")));
        // The link's own card is untouched and still works.
        QVERIFY(intf.Client()->IsConnected());
        VERIFY_OK(intf.DisconnectDrune());
    }

    void usbProbeAndFileCopy()
    {
        QJsonObject config = ClientFixture::Config();
        QJsonObject probe;
        probe[QStringLiteral("serialNumber")] = QStringLiteral("ZP-2-0042");
        probe[QStringLiteral("fpgaRevision")] = 5;
        probe[QStringLiteral("fpgaBuild")] = 0x1234;
        probe[QStringLiteral("isPageGolden")] = true;
        config[QStringLiteral("usbProbe")] = probe;
        auto unit = Start(QStringLiteral("admin-probe"), config);
        QVERIFY(unit);
        DruneIntf intf(false, nullptr);
        Isolate(intf.Client(), *unit, QStringLiteral("admin-probe"));
        DcCfgLink* link = AddUnit(intf);
        QVERIFY(link);
        VERIFY_OK(ConnectUser(intf, link, UserName, UserPassword));

        DcUsbProbeInfo info;
        info.fpgaRevision = 99;
        auto* read = new DcCmdGetUsbProbeInfo;
        read->link = link;
        read->info.SetTarget(&info);
        VERIFY_OK(Send(intf, read));
        QCOMPARE(info.serialNumber, QStringLiteral("ZP-2-0042"));
        QCOMPARE(info.fpgaRevision, 5u);
        QCOMPARE(info.fpgaBuild, 0x1234u);
        QVERIFY(info.isPageGolden);
        QVERIFY(!info.isPageFactory);
        info.Clear();
        QVERIFY(info.serialNumber.isEmpty() && info.fpgaRevision == 0 && !info.isPageGolden);

        QVERIFY(WriteLocal(unit->HomeFolder() + QStringLiteral("/logs/run.log"), "line one\n"));
        const QString target = ZarTest::ScratchDir() + QStringLiteral("/copy/kept.log");
        QVERIFY(WriteLocal(target, "old"));
        VERIFY_OK(intf.Client()->CopyFileFromDruneWithProgress(QStringLiteral("HOME/logs/run.log"), target));
        QCOMPARE(ReadLocal(target), QByteArray("line one\n"));
        QVERIFY(!QFile::exists(ZarTest::ScratchDir() + QStringLiteral("/copy/run.log")));
        QVERIFY(intf.Client()->CopyFileFromDruneWithProgress(QStringLiteral("HOME/logs/none.log"), target).HasError());
        QCOMPARE(ReadLocal(target), QByteArray("line one\n"));
    }

    // The dialogs that commands open run on the GUI thread, through the
    // user interface a program installs; the add dialog's done flag is set
    // when it has closed.
    void dialogsRunOnTheGuiThread()
    {
        NotingUi ui;
        DruneClient::SetUi(&ui);
        DruneIntf intf(false, nullptr);
        // No unit answers at 127.0.0.1 on the client's ports, whatever else
        // runs on this machine.
        RefusingPorts nobody;
        QVERIFY(nobody.Valid());
        intf.Client()->SetLinkSettings(nobody.Settings(QStringLiteral("dialogs")));
        intf.Client()->LoadCfg(ZarTest::ScratchDir() + QStringLiteral("/dialogs/DruneClient.cfg"));
        const DcCmdFlag done = NewDcCmdFlag();
        auto* add = new DcCmdDruneAddRemove;
        QCOMPARE(add->threadType, qint32(ZarCmd::GuiThread));
        add->showAddDruneDialog = true;
        add->done = done;
        VERIFY_OK(Send(intf, add));
        QVERIFY(done->load());

        // A card that discovery never saw is offline: no dialog.
        intf.Client()->AddDrune(QHostAddress(QHostAddress::LocalHost));
        DcCfgLink* link = intf.Client()->Cfg()->Links().first();
        link->userName = QStringLiteral("alice");
        auto* show = new DcCmdDruneConnection;
        show->showConnectionDialog = true;
        show->link = link;
        QVERIFY(Send(intf, show).HasCode(DcErr::CardOffline));
        link->nic->online = true;
        auto* again = new DcCmdDruneConnection;
        again->showConnectionDialog = true;
        again->link = link;
        QVERIFY(Send(intf, again).HasCode(DcErr::CardNotAccessible));

        auto* console = new DcCmdStartAdminConsole;
        console->link = link;
        VERIFY_OK(Send(intf, console));
        QVERIFY(ZarTest::WaitFor([&] { return ui.Ran().size() == 2; }));
        DruneClient::SetUi(nullptr);
        QCOMPARE(ui.Ran(), (QStringList{QStringLiteral("add"), QStringLiteral("admin alice")}));
        for (QThread* thread : ui.threads)
            QCOMPARE(thread, QThread::currentThread());
    }
};

ZAR_TEST(DcAdministrationTest)
ZAR_TEST(DcClientFlowTest)
ZAR_TEST(DcLostUnitTest)
ZAR_TEST(DcMemoryAllocationTest)
ZAR_TEST(DcAccountsTest)
ZAR_TEST(DcFileCommandsTest)
ZAR_TEST(DcLinkDiagnosticsTest)
ZAR_TEST(DcUnitExportTest)
ZAR_TEST(DcProjectOnUnitTest)
#include "tst_dcclient.moc"
