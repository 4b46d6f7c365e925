#include "ZarTest.h"

#include "common/ZarDbgCfg.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

QString WriteCfg(const QTemporaryDir& dir, const QByteArray& content)
{
    const QString path = dir.path() + QStringLiteral("/DbgCfg.ini");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(content);
    return path;
}

}  // namespace

class ZarDbgCfgTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fileLivesInTheProgramFolder()
    {
        QCOMPARE(ZarDbgCfg::DefaultFilePath(), QCoreApplication::applicationDirPath() + QStringLiteral("/DbgCfg.ini"));
        QCOMPARE(ZarDbgCfg().FilePath(), ZarDbgCfg::DefaultFilePath());
    }

    void withoutFileEverythingIsOff()
    {
        const ZarDbgCfg cfg(ZarTest::ScratchDir() + QStringLiteral("/no-such-folder/DbgCfg.ini"));
        QVERIFY(!cfg.IgnorePlatformLimits());
        QVERIFY(!cfg.IgnoreEcoCompatible());
        QVERIFY(!cfg.KeepTempDir());
        QVERIFY(!cfg.InsertVioErrGen());
        QVERIFY(cfg.ZipFileName().isEmpty());
        QCOMPARE(cfg.StartGuiSeconds(), -1);
        QVERIFY(!cfg.DiagnosticMode());
        QVERIFY(!cfg.KeepMarkDebug());
        QVERIFY(!cfg.KeepVivadoLog());
        QCOMPARE(cfg.VivadoLogPath(), QStringLiteral("."));
        QVERIFY(!cfg.LinkWidth64());
    }

    // One switch per row: the file's content and whether the switch is on.
    void switches_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("on");
        // Exact rule, any letter case.
        QTest::newRow("E upper case") << "KeepTempDir" << QByteArray("KeepTempDir = TRUE\n") << true;
        QTest::newRow("E two blanks") << "KeepTempDir" << QByteArray("KeepTempDir  = true\n") << false;
        QTest::newRow("E no blanks") << "KeepTempDir" << QByteArray("KeepTempDir=true\n") << false;
        QTest::newRow("E trailing blank") << "KeepTempDir" << QByteArray("KeepTempDir = true \n") << false;
        QTest::newRow("E commented") << "KeepTempDir" << QByteArray("#KeepTempDir = true\n") << false;
        QTest::newRow("E crlf, no final newline") << "KeepVivadoLog" << QByteArray("x\r\nKeepVivadoLog = True\r\n")
                                                  << true;
        QTest::newRow("E last line unterminated") << "IgnoreEcoCompatible" << QByteArray("IgnoreEcoCompatible = true")
                                                  << true;
        QTest::newRow("E any line turns on") << "IgnoreEcoCompatible"
                                             << QByteArray("IgnoreEcoCompatible = true\nIgnoreEcoCompatible = false\n")
                                             << true;
        QTest::newRow("E other key") << "KeepTempDir" << QByteArray("KeepTempDirs = true\n") << false;
        // Contains rule, exact "true".
        QTest::newRow("C upper case") << "InsertVioErrGen" << QByteArray("InsertVioErrGen = TRUE\n") << false;
        QTest::newRow("C commented") << "InsertVioErrGen" << QByteArray("#InsertVioErrGen = true\n") << true;
        QTest::newRow("C two parts") << "InsertVioErrGen" << QByteArray("InsertVioErrGen true\n") << false;
        QTest::newRow("C two blanks") << "InsertVioErrGen" << QByteArray("InsertVioErrGen  = true\n") << false;
        QTest::newRow("C last line decides off") << "InsertVioErrGen"
                                                 << QByteArray("InsertVioErrGen = true\nInsertVioErrGen = false\n")
                                                 << false;
        QTest::newRow("C last line decides on") << "DiagnosticMode"
                                                << QByteArray("DiagnosticMode = false\nDiagnosticMode = true\n")
                                                << true;
        QTest::newRow("C short line skipped") << "KeepMarkDebug"
                                              << QByteArray("KeepMarkDebug = true\nKeepMarkDebug\n") << true;
        QTest::newRow("C any line wins") << "IgnorePlatformLimits"
                                         << QByteArray("IgnorePlatformLimits = true\nIgnorePlatformLimits = no\n")
                                         << true;
        QTest::newRow("C key inside") << "IgnorePlatformLimits"
                                      << QByteArray("; IgnorePlatformLimits true\nxIgnorePlatformLimitsx = true\n")
                                      << true;
        QTest::newRow("C link width 64") << "LinkWidth" << QByteArray("LinkWidth = 64\nLinkWidth = 32\n") << true;
        QTest::newRow("C link width 32") << "LinkWidth" << QByteArray("LinkWidth = 32\n") << false;
        QTest::newRow("C link width text") << "LinkWidth" << QByteArray("LinkWidth = wide\n") << false;
    }
    void switches()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, content);
        QFETCH(bool, on);
        QTemporaryDir dir(ZarTest::ScratchDir() + QStringLiteral("/dbg-XXXXXX"));
        const ZarDbgCfg cfg(WriteCfg(dir, content));
        bool value = false;
        if (key == QLatin1String("KeepTempDir"))
            value = cfg.KeepTempDir();
        else if (key == QLatin1String("KeepVivadoLog"))
            value = cfg.KeepVivadoLog();
        else if (key == QLatin1String("IgnoreEcoCompatible"))
            value = cfg.IgnoreEcoCompatible();
        else if (key == QLatin1String("InsertVioErrGen"))
            value = cfg.InsertVioErrGen();
        else if (key == QLatin1String("DiagnosticMode"))
            value = cfg.DiagnosticMode();
        else if (key == QLatin1String("KeepMarkDebug"))
            value = cfg.KeepMarkDebug();
        else if (key == QLatin1String("IgnorePlatformLimits"))
            value = cfg.IgnorePlatformLimits();
        else if (key == QLatin1String("LinkWidth"))
            value = cfg.LinkWidth64();
        else
            QFAIL("unknown key");
        QCOMPARE(value, on);
    }

    void startGui_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("seconds");
        QTest::newRow("with seconds") << QByteArray("StartGui = true 5\n") << 5;
        QTest::newRow("default wait") << QByteArray("StartGui = true\n") << 30;
        QTest::newRow("any case") << QByteArray("StartGui = TRUE\n") << 30;
        QTest::newRow("seconds not a number") << QByteArray("StartGui = true soon\n") << 0;
        QTest::newRow("first part must be the key") << QByteArray("#StartGui = true 5\n") << -1;
        QTest::newRow("off") << QByteArray("StartGui = false 5\n") << -1;
        QTest::newRow("last line decides") << QByteArray("StartGui = true 5\nStartGui = true 7\n") << 7;
        QTest::newRow("last line turns off") << QByteArray("StartGui = true 5\nStartGui = no\n") << -1;
    }
    void startGui()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, seconds);
        QTemporaryDir dir(ZarTest::ScratchDir() + QStringLiteral("/dbg-XXXXXX"));
        QCOMPARE(ZarDbgCfg(WriteCfg(dir, content)).StartGuiSeconds(), seconds);
    }

    void paths()
    {
        QTemporaryDir dir(ZarTest::ScratchDir() + QStringLiteral("/dbg-XXXXXX"));
        const ZarDbgCfg cfg(WriteCfg(dir, "ZipFileName = /opt/hdl/first.zip\n"
                                          "ZipFileName = /opt/my hdl/blank.zip\n"
                                          "ZipFileName = /opt/hdl/last.zip\n"
                                          "ZipFileName = \n"
                                          "ZipFileName =\n"
                                          "VivadoLogPath = logs\n"
                                          "VivadoLogPath = \n"));
        QCOMPARE(cfg.ZipFileName(), QStringLiteral("/opt/hdl/last.zip"));
        // An empty folder would put the logs at the root.
        QCOMPARE(cfg.VivadoLogPath(), QStringLiteral("logs"));
        QCOMPARE(cfg.ExactValues(QStringLiteral("ZipFileName")),
                 (QStringList{"/opt/hdl/first.zip", "/opt/hdl/last.zip", ""}));
    }

    // Nothing is cached: a changed file counts at the next query.
    void fileIsReadAtEveryUse()
    {
        QTemporaryDir dir(ZarTest::ScratchDir() + QStringLiteral("/dbg-XXXXXX"));
        const ZarDbgCfg cfg(WriteCfg(dir, "KeepTempDir = false\n"));
        QVERIFY(!cfg.KeepTempDir());
        WriteCfg(dir, "KeepTempDir = true\n");
        QVERIFY(cfg.KeepTempDir());
        QVERIFY(QFile::remove(cfg.FilePath()));
        QVERIFY(!cfg.KeepTempDir());
    }
};

ZAR_TEST(ZarDbgCfgTest)
#include "tst_zardbgcfg.moc"
