// The error table, passwords and the local paths of downloads: no unit needed.

#include "StandinFixture.h"

#include "unitclient/DcErrorCodes.h"
#include "unitclient/DcErrorMessages.h"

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

ZAR_TEST(DcErrorTableTest)
ZAR_TEST(DcLocalPathTest)
#include "tst_dcbasics.moc"
