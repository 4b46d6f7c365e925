// The error table, passwords and the local paths of downloads: no unit needed.

#include "StandinFixture.h"

#include "unitclient/DcErrorCodes.h"
#include "unitclient/DcErrorMessages.h"
#include "unitclient/DcDruneLink.h"

#include <QHash>

class DcErrorTableTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tableFillsResultTexts()
    {
        const QHash<quint32, QString>& own = RegisterDcErrorMessages();
        QCOMPARE(own.value(0x80000005u), QStringLiteral("File Nics.cfg could not be read."));
        QCOMPARE(own.value(0x90090004u), QStringLiteral("Failed to delete file."));
        // Registered twice: the texts stay, nothing is duplicated.
        const int size = own.size();
        QCOMPARE(RegisterDcErrorMessages().size(), size);

        ZarRes res;
        res.AddErrorCode(0x90010004u);
        QCOMPARE(res.Entry(0).text, QStringLiteral("Failed to ping the Drune. (ERROR : 0x90010004)"));
        QCOMPARE(res.Entry(0).severity, int(ZarRes::SevError));
        QCOMPARE(ZarRes::ErrorText(0x9009ffffu), QStringLiteral("Unkown error."));
    }

    void everyRaisedCodeHasText()
    {
        RegisterDcErrorMessages();
        const quint32 codes[] = {
            DcErr::NicNotFound,     DcErr::StubExists,        DcErr::LoginRefused,     DcErr::UserNotConnected,
            DcErr::AdminRequired,   DcErr::NotReady,          DcErr::NoDruneConnected, DcErr::SessionInUse,
            DcErr::SessionUnknown,  DcErr::FileOpen,          DcErr::FileClose,        DcErr::FileOutsideStorage,
            DcErr::FileRead,        DcErr::FileWrite,         DcErr::FileMap,          DcErr::FileExists,
            DcErr::FileSize,        DcErr::Communication,     DcErr::Refused,          DcErr::ChannelCreate,
            DcErr::Ping,            DcErr::NotConnected,      DcErr::InterruptServer,  DcErr::StreamBroken,
            DcErr::UpdateFailed,    DcErr::CreateFolder,      DcErr::Download,         DcErr::DeleteFile,
            DcErr::StreamFile,      DcErr::StreamFileAbort,   DcErr::UnsafeLocalPath,  DcErr::VersionRead, DcErr::EyeScanStart,
        };
        for (quint32 code : codes)
            QVERIFY2(ZarRes::ErrorText(code) != QStringLiteral("Unkown error."),
                     qPrintable(QString::number(code, 16)));
    }

    void passwordDigest()
    {
        // SHA-512 of "abc", lower-case hexadecimal.
        QCOMPARE(HashPassword(QStringLiteral("abc")),
                 QByteArray("ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                            "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"));
    }
};

class DcLocalPathTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void downloadPath_data()
    {
        QTest::addColumn<QString>("unitPath");
        QTest::addColumn<bool>("keepPath");
        QTest::addColumn<QString>("expected");  // relative to the folder; empty: refused
        QTest::newRow("home kept") << "HOME/cap/c.sdf" << true << "cap/c.sdf";
        QTest::newRow("home bare") << "HOME/cap/c.sdf" << false << "c.sdf";
        QTest::newRow("absolute home") << "/usr/share/drune/home/cap/c.sdf" << true << "cap/c.sdf";
        QTest::newRow("only the leading HOME/ removed") << "HOME/x/HOME/c.sdf" << true << "x/HOME/c.sdf";
        QTest::newRow("inner HOME/ does not hide an escape") << "HOME/x/HOME/../../../c.sdf" << true << "";
        QTest::newRow("dot parts") << "HOME/./cap//c.sdf" << true << "cap/c.sdf";
        QTest::newRow("up one") << "HOME/../log/a.log" << true << "";
        QTest::newRow("up inside") << "HOME/cap/../../../etc/x" << true << "";
        QTest::newRow("backslash up") << "HOME\\..\\..\\x" << true << "";
        QTest::newRow("absolute elsewhere") << "/etc/passwd" << true << "";
        QTest::newRow("drive letter") << "C:/Windows/x.dll" << true << "";
        QTest::newRow("bare up") << "HOME/cap/.." << false << "";
        QTest::newRow("bare name of absolute") << "/etc/passwd" << false << "passwd";
        QTest::newRow("home itself") << "HOME" << true << "";
    }
    void downloadPath()
    {
        QFETCH(QString, unitPath);
        QFETCH(bool, keepPath);
        QFETCH(QString, expected);
        const QString folder = QStringLiteral("/tmp/target");
        const QString local = DcGrpcClient::LocalDownloadPath(unitPath, folder, keepPath);
        if (expected.isEmpty())
            QVERIFY2(local.isEmpty(), qPrintable(local));
        else
            QCOMPARE(local, folder + QLatin1Char('/') + expected);
    }
};

// The program started against a stand-in unit on loopback takes the unit's
// ports from its environment; anything but a port leaves the fixed ones.
class DcLinkEnvironmentTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void portsFromTheEnvironment_data()
    {
        QTest::addColumn<QString>("dmt");
        QTest::addColumn<QString>("kh");
        QTest::addColumn<QString>("discovery");
        QTest::addColumn<QString>("host");
        QTest::addColumn<uint>("dmtPort");
        QTest::addColumn<uint>("khPort");
        QTest::addColumn<uint>("discoveryPort");
        QTest::addColumn<QString>("bindAddress");
        QTest::newRow("nothing set keeps the unit's fixed ports")
            << "" << "" << "" << "" << 5000u << 4999u << 61234u << "0.0.0.0";
        QTest::newRow("every port and the loopback callback address")
            << "40001" << "40002" << " 40003 " << "127.0.0.1" << 40001u << 40002u << 40003u << "127.0.0.1";
        QTest::newRow("the largest port") << "65535" << "" << "" << "" << 65535u << 4999u << 61234u << "0.0.0.0";
        QTest::newRow("zero is no port") << "0" << "0" << "0" << "" << 5000u << 4999u << 61234u << "0.0.0.0";
        QTest::newRow("a port too large is not cut to 16 bits")
            << "65536" << "70000" << "131072" << "" << 5000u << 4999u << 61234u << "0.0.0.0";
        QTest::newRow("no number") << "port" << "-1" << "0x10" << "" << 5000u << 4999u << 61234u << "0.0.0.0";
    }
    void portsFromTheEnvironment()
    {
        QFETCH(QString, dmt);
        QFETCH(QString, kh);
        QFETCH(QString, discovery);
        QFETCH(QString, host);
        QFETCH(uint, dmtPort);
        QFETCH(uint, khPort);
        QFETCH(uint, discoveryPort);
        QFETCH(QString, bindAddress);
        const QHash<QString, QString> environment{{QStringLiteral("ZAR_TEST_DMT_PORT"), dmt},
                                                  {QStringLiteral("ZAR_TEST_KH_PORT"), kh},
                                                  {QStringLiteral("ZAR_TEST_DISCOVERY_PORT"), discovery},
                                                  {QStringLiteral("ZAR_TEST_LISTEN_HOST"), host}};
        const DcLinkSettings settings = DcLinkSettingsFromEnvironment(
            DcLinkSettings(), [&](const char* name) { return environment.value(QLatin1String(name)); });
        QCOMPARE(uint(settings.managementPort), dmtPort);
        QCOMPARE(uint(settings.maintenancePort), khPort);
        QCOMPARE(uint(settings.discoveryPort), discoveryPort);
        QCOMPARE(settings.interruptBindAddress, bindAddress);
    }
};

ZAR_TEST(DcErrorTableTest)
ZAR_TEST(DcLocalPathTest)
ZAR_TEST(DcLinkEnvironmentTest)
#include "tst_dcbasics.moc"
