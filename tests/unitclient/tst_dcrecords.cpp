// The unit client's records and files on this computer: the client
// configuration, the saved accounts, the memory distribution, the remote
// file tree and the outputs that commands hand to their senders.

#include "ZarTest.h"

#include "unitclient/DcCfg.h"
#include "unitclient/DcCfgList.h"
#include "unitclient/DcCmd.h"
#include "unitclient/DcErrorCodes.h"
#include "unitclient/DcErrorMessages.h"
#include "unitclient/DcGrpcServiceBase.h"
#include "unitclient/DcMemoryConfig.h"
#include "unitclient/DcRfmFileItem.h"
#include "unitclient/DcUserAccounts.h"
#include "unitclient/MemoryDistributor.h"

#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnitSettings.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray AliceDigest = HashPassword(QStringLiteral("alice secret"));

// Two units: one with two cards (the second with two links), one unnamed
// with a single card and link.
void FillUnits(DcCfgList& list)
{
    auto* bench = new DcCfgDrune;
    bench->name = QStringLiteral("bench");
    bench->serialNumber = QStringLiteral("DRS-0001");
    auto* eth0 = new DcCfgNic(bench);
    eth0->name = QStringLiteral("eth0");
    eth0->address = QHostAddress(QStringLiteral("192.168.1.10"));
    eth0->subnetMask = QHostAddress(QStringLiteral("255.255.255.0"));
    eth0->gateway = QHostAddress(QStringLiteral("192.168.1.1"));
    eth0->fixedAddress = true;
    bench->AddNic(eth0);
    auto* alice = new DcCfgLink(eth0);
    alice->uuid = 11;
    alice->userName = QStringLiteral("alice");
    alice->password = AliceDigest;
    alice->sessionId = 7;
    alice->autoConnect = true;
    eth0->AddLink(alice);
    auto* eth1 = new DcCfgNic(bench);
    eth1->name = QStringLiteral("eth1");
    eth1->address = QHostAddress(QStringLiteral("fe80::1"));
    bench->AddNic(eth1);
    for (const char* name : {"bob", "carol"}) {
        auto* link = new DcCfgLink(eth1);
        link->uuid = name[0] == 'b' ? 12 : 13;
        link->userName = QString::fromLatin1(name);
        link->password = HashPassword(QString::fromLatin1(name));
        eth1->AddLink(link);
    }
    list.AddDrune(bench);

    auto* other = new DcCfgDrune;
    auto* nic = new DcCfgNic(other);
    nic->address = QHostAddress(QStringLiteral("10.0.0.5"));
    other->AddNic(nic);
    auto* link = new DcCfgLink(nic);
    link->uuid = 21;
    nic->AddLink(link);
    list.AddDrune(other);
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Write(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

mode_t Mode(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// A record that counts how many of it exist, for the lists of new records
// that commands hand over.
struct Tracked
{
    static int alive;
    Tracked() { ++alive; }
    ~Tracked() { --alive; }
};
int Tracked::alive = 0;

// Opens the base's members to the test.
class OpenServiceBase : public DcGrpcServiceBase
{
public:
    using DcGrpcServiceBase::mutex;
    using DcGrpcServiceBase::result;
    using DcGrpcServiceBase::semaphore;
};

class OutputCmd : public DcCmd
{
public:
    OutputCmd() : DcCmd(0x7fff) {}
    DcCmdOut<int> count{this};
    DcCmdOwnedListOut<Tracked> items{this};
};

}  // namespace

class DcCfgFileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { RegisterDcErrorMessages(); }

    // Units, cards and links come back as written; no password and no
    // digest ever reach the file.
    void roundTripWithoutSecrets()
    {
        const QString path = ZarTest::ScratchDir() + QStringLiteral("/roundtrip/DruneClient.cfg");
        DcCfgList list;
        FillUnits(list);
        QVERIFY(!list.Save(path).HasError());

        const QByteArray bytes = ReadAll(path);
        QVERIFY(!bytes.isEmpty());
        QVERIFY(!bytes.contains(AliceDigest));
        QVERIFY(!bytes.contains(HashPassword(QStringLiteral("bob"))));
        QVERIFY(!bytes.toLower().contains("password"));
        QVERIFY(!QFile::exists(path + QStringLiteral(".tmp")));

        DcCfgList read;
        QVERIFY(!read.Load(path).HasError());
        QCOMPARE(read.Drunes().size(), 2);
        const DcCfgDrune* bench = read.Drunes().at(0);
        QCOMPARE(bench->name, QStringLiteral("bench"));
        QCOMPARE(bench->serialNumber, QStringLiteral("DRS-0001"));
        QCOMPARE(bench->nics.size(), 2);
        const DcCfgNic* eth0 = bench->nics.at(0);
        QCOMPARE(eth0->name, QStringLiteral("eth0"));
        QCOMPARE(eth0->address, QHostAddress(QStringLiteral("192.168.1.10")));
        QCOMPARE(eth0->subnetMask, QHostAddress(QStringLiteral("255.255.255.0")));
        QCOMPARE(eth0->gateway, QHostAddress(QStringLiteral("192.168.1.1")));
        QVERIFY(eth0->fixedAddress);
        QCOMPARE(eth0->drune, bench);
        QCOMPARE(eth0->links.size(), 1);
        const DcCfgLink* alice = eth0->links.first();
        QCOMPARE(alice->uuid, 11u);
        QCOMPARE(alice->userName, QStringLiteral("alice"));
        QCOMPARE(alice->sessionId, 7u);
        QVERIFY(alice->autoConnect);
        QVERIFY(alice->password.isEmpty());
        QCOMPARE(alice->nic, eth0);
        QVERIFY(!alice->userConnected && !alice->sessionConnected);
        QCOMPARE(bench->nics.at(1)->address, QHostAddress(QStringLiteral("fe80::1")));
        QCOMPARE(bench->nics.at(1)->links.size(), 2);
        QCOMPARE(bench->nics.at(1)->links.at(1)->userName, QStringLiteral("carol"));
        QVERIFY(bench->nics.at(1)->subnetMask.isNull());
        const DcCfgDrune* other = read.Drunes().at(1);
        QVERIFY(other->name.isEmpty());
        QCOMPARE(other->nics.first()->links.first()->uuid, 21u);
    }

    void missingFileIsAnEmptyList()
    {
        DcCfgList list;
        FillUnits(list);
        QVERIFY(!list.Load(ZarTest::ScratchDir() + QStringLiteral("/none/DruneClient.cfg")).HasError());
        QVERIFY(list.Drunes().isEmpty());
    }

    void damagedFileIsRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not XML") << QByteArray("\x00\x01garbage", 9);
        QTest::newRow("cut short") << QByteArray("<?xml version=\"1.0\"?><DruneClient><Drune name=\"a\"><Nic");
        QTest::newRow("other root") << QByteArray("<Cfg/>");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("bad address")
            << QByteArray("<DruneClient><Drune><Nic address=\"999.1.1.1\"/></Drune></DruneClient>");
        QTest::newRow("bad uuid")
            << QByteArray("<DruneClient><Drune><Nic><Link uuid=\"-4\"/></Nic></Drune></DruneClient>");
        QByteArray many("<DruneClient><Drune><Nic>");
        for (int i = 0; i < 100; ++i)
            many += "<Link/>";
        many += "</Nic></Drune></DruneClient>";
        QTest::newRow("too many links") << many;
    }
    void damagedFileIsRefused()
    {
        QFETCH(QByteArray, content);
        const QString path = ZarTest::ScratchDir() + QStringLiteral("/damaged.cfg");
        QVERIFY(Write(path, content));
        DcCfgList list;
        FillUnits(list);
        const ZarRes res = list.Load(path);
        QVERIFY(res.HasCode(DcErr::ClientCfgDamaged));
        QVERIFY(res.Entry(0).text.contains(path));
        QVERIFY(list.Drunes().isEmpty());
    }

    // A file cannot be written where a plain file stands in for its folder.
    void failedSaveIsReported()
    {
        const QString blocker = ZarTest::ScratchDir() + QStringLiteral("/blocker");
        QVERIFY(Write(blocker, "x"));
        DcCfgList list;
        FillUnits(list);
        const ZarRes res = list.Save(blocker + QStringLiteral("/DruneClient.cfg"));
        QVERIFY(res.HasCode(DcErr::ClientCfgWrite));
        QCOMPARE(ReadAll(blocker), QByteArray("x"));
        DcUserAccounts accounts(blocker + QStringLiteral("/ClientAccounts.bin"));
        accounts.AddOrUpdate(QStringLiteral("alice"), AliceDigest);
        QVERIFY(accounts.Save().HasCode(DcErr::AccountsWrite));
    }

    // A failed save keeps the file that was there.
    void failedSaveKeepsTheOldFile()
    {
        const QString folder = ZarTest::ScratchDir() + QStringLiteral("/readonly");
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/DruneClient.cfg");
        DcCfgList list;
        FillUnits(list);
        QVERIFY(!list.Save(path).HasError());
        const QByteArray before = ReadAll(path);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        list.Drunes().first()->name = QStringLiteral("renamed");
        const ZarRes res = list.Save(path);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (::geteuid() == 0)
            QSKIP("the superuser writes into read-only folders");
        QVERIFY(res.HasCode(DcErr::ClientCfgWrite));
        QCOMPARE(ReadAll(path), before);
    }

    // The last link of a unit takes the unit with it; the current unit is
    // cleared when it goes.
    void removingTheLastLinkRemovesTheUnit()
    {
        DcCfgList list;
        FillUnits(list);
        DcCfgDrune* other = list.Drunes().at(1);
        list.SetCurrent(other);
        DcCfgLink* bob = list.Drunes().at(0)->nics.at(1)->links.at(0);
        list.RemoveLink(bob);
        QCOMPARE(list.Links().size(), 3);
        QVERIFY(!list.Contains(bob));
        list.RemoveLink(other->nics.first()->links.first());
        QCOMPARE(list.Drunes().size(), 1);
        QVERIFY(!list.Current());
        QVERIFY(!list.Contains(other));
        const quint32 uuid = list.NewLinkUuid();
        QVERIFY(uuid != 0);
        for (const DcCfgLink* link : list.Links())
            QVERIFY(link->uuid != uuid);
    }

    void addingReplacesByName()
    {
        DcCfgList list;
        FillUnits(list);
        auto* again = new DcCfgDrune;
        again->name = QStringLiteral("bench");
        list.AddDrune(again);
        QCOMPARE(list.Drunes().size(), 2);
        QCOMPARE(list.Drunes().at(0), again);
        auto* unnamed = new DcCfgDrune;
        list.AddDrune(unnamed);
        QCOMPARE(list.Drunes().size(), 3);
        QCOMPARE(DcCfgDruneByAddress(list.Drunes(), QHostAddress(QStringLiteral("10.0.0.5"))), list.Drunes().at(1));
        QVERIFY(!DcCfgDruneByAddress(list.Drunes(), QHostAddress(QStringLiteral("10.0.0.6"))));
    }

    // Every link of every card of every unit, in order, after what the list
    // held.
    void collectLinks()
    {
        DcCfgList list;
        FillUnits(list);
        QList<DcCfgLink*> links{nullptr};
        CollectDcCfgLinks(list.Drunes(), links);
        QList<quint32> uuids;
        for (int i = 1; i < links.size(); ++i)
            uuids << links.at(i)->uuid;
        QVERIFY(!links.first());
        QCOMPARE(uuids, (QList<quint32>{11, 12, 13, 21}));
    }

    // The callback services' base starts with a free mutex, a semaphore
    // without count and an empty result.
    void serviceBaseStartsEmpty()
    {
        OpenServiceBase base;
        QVERIFY(base.mutex->tryLock());
        base.mutex->unlock();
        QCOMPARE(base.semaphore->available(), 0);
        QVERIFY(base.result->IsEmpty());
    }

    // Of the units with a session in use, the first; of it, the first link
    // connected to a session.
    void firstConnectedLink()
    {
        DcCfgList list;
        FillUnits(list);
        QVERIFY(DrunesWithSessionInUse(list.Drunes()).isEmpty());
        QVERIFY(!FirstConnectedLink(list.Drunes()));

        DcCfgDrune* bench = list.Drunes().at(0);
        auto* session = new DcCfgSession;
        session->uuid = 7;
        bench->AddSession(session);
        QVERIFY(DrunesWithSessionInUse(list.Drunes()).isEmpty());
        session->state.inUse = true;
        QCOMPARE(DrunesWithSessionInUse(list.Drunes()), QList<DcCfgDrune*>{bench});
        QVERIFY(!FirstConnectedLink(list.Drunes()));
        DcCfgLink* carol = bench->nics.at(1)->links.at(1);
        carol->sessionConnected = true;
        QCOMPARE(FirstConnectedLink(list.Drunes()), carol);
        DcCfgLink* alice = bench->nics.at(0)->links.at(0);
        alice->sessionConnected = true;
        QCOMPARE(FirstConnectedLink(list.Drunes()), alice);
    }
};

class DcUserAccountsTest : public QObject
{
    Q_OBJECT

    QString Path(const QString& name) const { return ZarTest::ScratchDir() + QStringLiteral("/accounts/") + name; }

private Q_SLOTS:
    void initTestCase() { RegisterDcErrorMessages(); }

    // Only the owner may read the digests, which log a user in as well as
    // the password does.
    void savedForTheOwnerOnly()
    {
        const QString path = Path(QStringLiteral("owner/ClientAccounts.bin"));
        DcUserAccounts accounts(path);
        accounts.AddOrUpdate(QStringLiteral("alice"), AliceDigest);
        accounts.AddOrUpdate(QStringLiteral("bob"), HashPassword(QStringLiteral("b")));
        QVERIFY(!accounts.Save().HasError());
        QCOMPARE(Mode(path), mode_t(0600));

        // Saved again over a file that others could read.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        accounts.AddOrUpdate(QStringLiteral("alice"), HashPassword(QStringLiteral("new")));
        QVERIFY(!accounts.Save().HasError());
        QCOMPARE(Mode(path), mode_t(0600));

        DcUserAccounts read(path);
        bool present = false;
        QVERIFY(!read.Load(&present).HasError());
        QVERIFY(present);
        QCOMPARE(read.Count(), 2);
        QCOMPARE(read.At(0).userName, QStringLiteral("alice"));
        QCOMPARE(read.At(0).password, HashPassword(QStringLiteral("new")));
        QCOMPARE(read.FindUser(QStringLiteral("bob")).value.password, HashPassword(QStringLiteral("b")));
        QVERIFY(read.At(5).userName.isEmpty());
        QVERIFY(read.Remove(QStringLiteral("bob")));
        QVERIFY(!read.Remove(QStringLiteral("bob")));
    }

    // A file that others may read is made owner-only when it is read.
    void loadTightensPermissions()
    {
        const QString path = Path(QStringLiteral("open/ClientAccounts.bin"));
        DcUserAccounts accounts(path);
        accounts.AddOrUpdate(QStringLiteral("alice"), AliceDigest);
        QVERIFY(!accounts.Save().HasError());
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                | QFileDevice::ReadOther));
        DcUserAccounts read(path);
        QVERIFY(!read.Load().HasError());
        QCOMPARE(Mode(path), mode_t(0600));
    }

    void missingFileAndUnknownUser()
    {
        DcUserAccounts accounts(Path(QStringLiteral("none/ClientAccounts.bin")));
        bool present = true;
        QVERIFY(accounts.Load(&present).HasCode(DcErr::AccountsRead));
        QVERIFY(!present);
        QCOMPARE(accounts.Count(), 0);
        const ZarResV<DcCfgUser> found = accounts.FindUser(QStringLiteral("alice"));
        QVERIFY(found.HasCode(DcErr::NoSavedAccount));
        QVERIFY(found.value.userName.isEmpty());
    }

    // Every cut of a valid file, and files of the wrong kind, are refused
    // and leave no account.
    void damagedFilesAreRefused()
    {
        const QString good = Path(QStringLiteral("good.bin"));
        DcUserAccounts accounts(good);
        accounts.AddOrUpdate(QStringLiteral("alice"), AliceDigest);
        accounts.AddOrUpdate(QStringLiteral("bob"), AliceDigest);
        QVERIFY(!accounts.Save().HasError());
        const QByteArray bytes = ReadAll(good);

        QList<QPair<QString, QByteArray>> cases;
        for (int size = 0; size < bytes.size(); ++size)
            cases << qMakePair(QStringLiteral("cut at %1").arg(size), bytes.left(size));
        QByteArray magic = bytes;
        magic[0] = 'X';
        cases << qMakePair(QStringLiteral("other magic"), magic);
        QByteArray version = bytes;
        version[7] = 2;
        cases << qMakePair(QStringLiteral("later version"), version);
        QByteArray digest = bytes;
        digest[digest.size() - 1] = 'Z';
        cases << qMakePair(QStringLiteral("digest not hexadecimal"), digest);
        cases << qMakePair(QStringLiteral("trailing bytes"), bytes + QByteArray("x"));
        QByteArray count = bytes;
        count[8] = '\x7f';
        cases << qMakePair(QStringLiteral("count beyond the file"), count);

        const QString path = Path(QStringLiteral("damaged.bin"));
        for (const auto& one : cases) {
            QVERIFY(Write(path, one.second));
            DcUserAccounts read(path);
            const ZarRes res = read.Load();
            QVERIFY2(res.HasCode(DcErr::AccountsDamaged), qPrintable(one.first));
            QVERIFY2(read.Count() == 0, qPrintable(one.first));
        }
    }
};

class DcMemoryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void distribute_data()
    {
        QTest::addColumn<quint32>("total");
        QTest::addColumn<QList<quint32>>("probes");
        QTest::addColumn<QList<quint32>>("bySize");
        QTest::addColumn<QList<quint32>>("bySamples");
        QTest::newRow("even") << 4096u << QList<quint32>{32, 32} << QList<quint32>{2048, 2048}
                              << QList<quint32>{2048, 2048};
        QTest::newRow("rounded down") << 1000u << QList<quint32>{1, 2, 4} << QList<quint32>{333, 333, 333}
                                      << QList<quint32>{142, 285, 571};
        QTest::newRow("no probes") << 1000u << QList<quint32>{0, 0} << QList<quint32>{500, 500}
                                   << QList<quint32>{7, 7};
        QTest::newRow("empty") << 1000u << QList<quint32>{} << QList<quint32>{} << QList<quint32>{};
        // probes x total needs more than 32 bits.
        QTest::newRow("large unit") << 4194304u << QList<quint32>{2048, 2048} << QList<quint32>{2097152, 2097152}
                                    << QList<quint32>{2097152, 2097152};
    }
    void distribute()
    {
        QFETCH(quint32, total);
        QFETCH(QList<quint32>, probes);
        QFETCH(QList<quint32>, bySize);
        QFETCH(QList<quint32>, bySamples);
        MemoryAllocationEntries entries;
        for (quint32 count : probes)
            entries << MemoryAllocationEntry(QStringLiteral("cu"), count, 7);
        MemoryAllocationEntries samples = entries;
        MemoryDistributor(total, &entries).DistributeBySize();
        MemoryDistributor(total, &samples).DistributeBySamples();
        QList<quint32> sizes;
        QList<quint32> sampleSizes;
        for (int i = 0; i < entries.size(); ++i) {
            sizes << entries.at(i).Size();
            sampleSizes << samples.at(i).Size();
        }
        QCOMPARE(sizes, bySize);
        QCOMPARE(sampleSizes, bySamples);
    }

    void bytesAndMBytes()
    {
        QCOMPARE(CaptureMemoryBytes(0), quint64(0));
        QCOMPARE(CaptureMemoryBytes(512), quint64(536870912));
        QCOMPARE(CaptureMemoryBytes(0xffffffffu), quint64(0xffffffffu) * 1048576u);
        QCOMPARE(CaptureMemoryMBytes(536870912), 512u);
        QCOMPARE(CaptureMemoryMBytes(1048575), 0u);
        QCOMPARE(CaptureMemoryMBytes(Q_UINT64_C(1) << 60), 0xffffffffu);
    }

    // The project takes the listed capture units' memory in bytes; one
    // without an entry gets 0.
    void projectTakesBytes()
    {
        CfgDB project;
        project.CoreInsertion()->CaptureUnits()->AddCaptureUnit(true);
        project.CoreInsertion()->CaptureUnits()->AddCaptureUnit(true);
        project.DesignDebugging()->SyncCaptureUnits(*project.CoreInsertion()->CaptureUnits());
        QCOMPARE(project.DesignDebugging()->Count(), 2);
        project.DesignDebugging()->CaptureUnitSettingsAt(1)->CaptureSettings().SetCaptureMemory(99);
        QVERIFY(ApplyCaptureMemory(*project.DesignDebugging(), {{0, 512}}));
        QCOMPARE(project.DesignDebugging()->CaptureUnitSettingsAt(0)->CaptureSettings().CaptureMemory(),
                 quint64(536870912));
        QCOMPARE(project.DesignDebugging()->CaptureUnitSettingsAt(1)->CaptureSettings().CaptureMemory(), quint64(0));
        QVERIFY(!ApplyCaptureMemory(*project.DesignDebugging(), {{0, 512}}));
        const MemoryAllocationEntries entries = CaptureMemoryEntries(project);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).Size(), 512u);
        QCOMPARE(entries.at(1).Size(), 0u);
    }
};

class DcRfmFileItemTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void treeAndPaths()
    {
        DcFileInfo info;
        QCOMPARE(info.size, qint64(0));
        QVERIFY(info.readOnly);
        QVERIFY(!info.modified.isValid());

        DcRfmFileItem root(DcRfmFileItem::Folder, QStringLiteral("HOME"));
        auto* cap = new DcRfmFileItem(DcRfmFileItem::Folder, QStringLiteral("cap"));
        auto* file = new DcRfmFileItem(DcRfmFileItem::File, QStringLiteral("c.sdf"),
                                       DcFileInfo{42, false, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))});
        root.AppendChild(cap);
        cap->AppendChild(file);
        QCOMPARE(root.Path(), QString());
        QCOMPARE(cap->Path(), QStringLiteral("cap"));
        QCOMPARE(file->Path(), QStringLiteral("cap/c.sdf"));
        QCOMPARE(file->Depth(), 2);
        QCOMPARE(root.Row(), 0);
        QCOMPARE(file->Row(), 0);
        QVERIFY(!root.Child(1));
        QVERIFY(!root.Child(-1));
        QCOMPARE(file->Data(0).toString(), QStringLiteral("c.sdf"));
        QCOMPARE(file->Data(1).toString(), QStringLiteral("42"));
        QCOMPARE(file->Data(2).toString(), QStringLiteral("false"));
        QCOMPARE(file->Data(3).toString(), QStringLiteral("Mon May 6 07:08:09 2024"));
        QVERIFY(!file->Data(4).isValid());
        QCOMPARE(DcRfmFileItem::HeaderData(2).toString(), QStringLiteral("Read Only"));
        QVERIFY(!DcRfmFileItem::HeaderData(4).isValid());

        QVERIFY(cap->RemoveChild(file));
        QVERIFY(!cap->RemoveChild(file));
        QCOMPARE(file->Row(), 0);
        QVERIFY(!file->parent);
        delete file;
    }

    void checkedPaths_data()
    {
        QTest::addColumn<int>("folderState");
        QTest::addColumn<int>("fileState");
        QTest::addColumn<bool>("filesOnly");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("checked folder, not descended") << 2 << 2 << false << QStringList{"a", "top.log"};
        QTest::newRow("files only descends a checked folder") << 2 << 2 << true << QStringList{"a/b.sdf", "top.log"};
        QTest::newRow("partly checked folder is descended") << 1 << 1 << false << QStringList{"a/b.sdf", "top.log"};
        QTest::newRow("nothing checked below") << 0 << 0 << false << QStringList{"top.log"};
    }
    void checkedPaths()
    {
        QFETCH(int, folderState);
        QFETCH(int, fileState);
        QFETCH(bool, filesOnly);
        QFETCH(QStringList, paths);
        DcRfmFileItem root(DcRfmFileItem::Folder, QStringLiteral("HOME"));
        auto* folder = new DcRfmFileItem(DcRfmFileItem::Folder, QStringLiteral("a"), DcFileInfo(), folderState);
        folder->AppendChild(new DcRfmFileItem(DcRfmFileItem::File, QStringLiteral("b.sdf"), DcFileInfo(), fileState));
        root.AppendChild(folder);
        root.AppendChild(new DcRfmFileItem(DcRfmFileItem::File, QStringLiteral("top.log"), DcFileInfo(), 2));
        QStringList got;
        root.CollectCheckedPaths(got, filesOnly);
        QCOMPARE(got, paths);
    }
};

// What a command produces reaches its sender only while the sender waits.
class DcCmdOutputTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void deliveredWhileTheSenderWaits()
    {
        int count = -1;
        QList<Tracked*> items;
        auto* cmd = new OutputCmd;
        cmd->count.SetTarget(&count);
        cmd->items.SetTarget(&items);
        ZarCmdWait waiter(cmd);
        QThread* worker = QThread::create([cmd] {
            cmd->count.value = 3;
            cmd->items.value << new Tracked << new Tracked;
            delete cmd;
        });
        worker->start();
        QVERIFY(waiter.Wait(5000));
        worker->wait();
        delete worker;
        QCOMPARE(count, 3);
        QCOMPARE(items.size(), 2);
        QCOMPARE(Tracked::alive, 2);
        qDeleteAll(items);
    }

    // The sender gave up: its variables stay as they were, and the records
    // meant for it go with the command.
    void notDeliveredAfterTheSenderGaveUp()
    {
        int count = -1;
        QList<Tracked*> items;
        auto* cmd = new OutputCmd;
        cmd->count.SetTarget(&count);
        cmd->items.SetTarget(&items);
        QSemaphore go;
        QThread* worker;
        {
            ZarCmdWait waiter(cmd);
            worker = QThread::create([cmd, &go] {
                go.acquire();
                cmd->count.value = 3;
                cmd->items.value << new Tracked;
                delete cmd;
            });
            worker->start();
            QVERIFY(!waiter.Wait(50));
        }
        go.release();
        worker->wait();
        delete worker;
        QCOMPARE(count, -1);
        QVERIFY(items.isEmpty());
        QCOMPARE(Tracked::alive, 0);
    }
};

ZAR_TEST(DcCfgFileTest)
ZAR_TEST(DcUserAccountsTest)
ZAR_TEST(DcMemoryTest)
ZAR_TEST(DcRfmFileItemTest)
ZAR_TEST(DcCmdOutputTest)
#include "tst_dcrecords.moc"
