// The remote-SDF pointer file as the capture page writes it and the viewer
// reads it; its failures reach the user as messages.
#include "FileSizeLimit.h"
#include "SdfTestUtil.h"
#include "ZarTest.h"

#include "common/ZarMsgBox.h"
#include "sdf/RsdfFileInfo.h"

#include <QSignalSpy>

#include <sys/stat.h>

using namespace SdfTestUtil;

class SdfRsdfTest : public QObject
{
    Q_OBJECT

    QStringList messages;

private Q_SLOTS:
    void initTestCase()
    {
        ZarMsgBox::setGuiEnabled(false);
        connect(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel, this, [this](const QString& text) { messages << text; });
    }

    void init() { messages.clear(); }

    // The capture page sets the path only: three lines.
    void writeFilePathOnly()
    {
        RsdfFileInfo info;
        info.SetFilePath(QStringLiteral("HOME/cu0_dg0.sdf"));
        const QString path = Path(QStringLiteral("only.rsdf"));
        QCOMPARE(info.Write(path), 0);
        QCOMPARE(QString::fromUtf8(Read(path)),
                 QStringLiteral("<Root uuid=\"2c1a4d14-9391-11eb-a8b3-0242ac130003\">\n"
                                " <fileInfo filePath=\"HOME/cu0_dg0.sdf\"/>\n"
                                "</Root>\n"));
    }

    void roundTrip()
    {
        RsdfFileInfo info;
        info.SetIpAddress(QHostAddress(QStringLiteral("10.1.2.3")));
        info.SetUser(QStringLiteral("anna"));
        info.SetFilePath(QStringLiteral("HOME/run/cu1_dg0.sdf"));
        const QString path = Path(QStringLiteral("full.rsdf"));
        QCOMPARE(info.Write(path), 0);
        RsdfFileInfo back;
        QCOMPARE(back.Read(path), 0);
        QCOMPARE(back.IpAddress(), QHostAddress(QStringLiteral("10.1.2.3")));
        QCOMPARE(back.User(), QStringLiteral("anna"));
        QCOMPARE(back.FilePath(), QStringLiteral("HOME/run/cu1_dg0.sdf"));
        QCOMPARE(back.Uuid(), RsdfFileInfo::FileType);
        QVERIFY(messages.isEmpty());
    }

    void read_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("filePath");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("message");  // %1: the path
        QTest::newRow("uuid in braces and capitals")
            << QByteArray("<Root uuid=\"{2C1A4D14-9391-11EB-A8B3-0242AC130003}\"><fileInfo filePath=\"a.sdf\"/></Root>")
            << 0 << "a.sdf" << "" << "";
        QTest::newRow("another root name")
            << QByteArray("<Pointer uuid=\"2c1a4d14-9391-11eb-a8b3-0242ac130003\"><fileInfo filePath=\"b.sdf\" "
                          "ipAddress=\"::1\"/></Pointer>")
            << 0 << "b.sdf" << "::1" << "";
        QTest::newRow("no filePath") << QByteArray("<Root uuid=\"2c1a4d14-9391-11eb-a8b3-0242ac130003\"><fileInfo "
                                                   "user=\"u\"/><other filePath=\"x\"/></Root>")
                                     << 0 << "" << "" << "";
        QTest::newRow("a later fileInfo overrides")
            << QByteArray("<Root uuid=\"2c1a4d14-9391-11eb-a8b3-0242ac130003\"><fileInfo filePath=\"one\"/>"
                          "<fileInfo filePath=\"two\"/></Root>")
            << 0 << "two" << "" << "";
        QTest::newRow("no uuid") << QByteArray("<Root><fileInfo filePath=\"a.sdf\"/></Root>") << -1 << "" << ""
                                 << "File %1 is not a valid .rsdf file.";
        QTest::newRow("another uuid") << QByteArray("<Root uuid=\"da9cf284-1b1f-4852-9de5-1849e0804fd0\"/>") << -1
                                      << "" << "" << "File %1 is not a valid .rsdf file.";
        QTest::newRow("not XML") << QByteArray("HOME/a.sdf") << -1 << "" << "" << "File %1 is corrupted.";
        // Once exhausted the parser's stack.
        QTest::newRow("30,000 nested elements") << FuzzInput(QStringLiteral("fuzz-rsdf/deep-nesting.rsdf")) << -1
                                                << "" << "" << "File %1 is corrupted.";
    }

    void read()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, result);
        QFETCH(QString, filePath);
        QFETCH(QString, address);
        QFETCH(QString, message);
        const QString path = Write(QStringLiteral("read.rsdf"), xml);
        RsdfFileInfo info;
        QCOMPARE(info.Read(path), result);
        if (result != 0) {
            QCOMPARE(messages, QStringList{message.arg(path)});
            QCOMPARE(Read(path), xml);  // a damaged file stays as it is
            return;
        }
        QVERIFY(messages.isEmpty());
        QCOMPARE(info.FilePath(), filePath);
        QCOMPARE(info.IpAddress(), address.isEmpty() ? QHostAddress() : QHostAddress(address));
    }

    void readMissing()
    {
        const QString path = Path(QStringLiteral("absent.rsdf"));
        RsdfFileInfo info;
        QCOMPARE(info.Read(path), -1);
        QCOMPARE(messages, QStringList{QStringLiteral("File %1 does not exist.").arg(path)});
    }

    // A pointer that is no regular file is refused with the reason, at
    // once: a pipe held the viewer until a writer came, a device was read
    // whole without end.
    void readRefusesWhatIsNoFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a pipe") << "fifo" << "It is a pipe, not a regular file.";
        QTest::newRow("a link to /dev/zero") << "zero" << "It is a character device, not a regular file.";
        QTest::newRow("larger than any pointer") << "large" << "It holds more than 1048576 bytes.";
    }
    void readRefusesWhatIsNoFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString name = QStringLiteral("odd-%1.rsdf").arg(kind);
        const QString path = Path(name);
        QFile::remove(path);
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == QLatin1String("zero"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else
            QCOMPARE(Write(name, QByteArray(RsdfFileInfo::MaxFileBytes + 1, ' ')), path);
        RsdfFileInfo info;
        QCOMPARE(info.Read(path), -1);
        QCOMPARE(messages, QStringList{QStringLiteral("Failed to read file %1.\n%2").arg(path, reason)});
    }

    void writeRefused()
    {
        RsdfFileInfo info;
        const QString path = Path(QStringLiteral("no-folder/x.rsdf"));
        QCOMPARE(info.Write(path), -1);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith(QStringLiteral("Failed to write file %1.\n").arg(path)),
                 qPrintable(messages.first()));
    }

    // A new pointer on a full disk (a file size limit below its size): the
    // message says why and the pointer written before stays whole.
    void writeOnAFullDiskKeepsThePointer()
    {
        RsdfFileInfo info;
        info.SetFilePath(QStringLiteral("HOME/cu0_dg0.sdf"));
        const QString path = Path(QStringLiteral("kept.rsdf"));
        QCOMPARE(info.Write(path), 0);
        const QByteArray before = Read(path);
        info.SetIpAddress(QHostAddress(QStringLiteral("10.1.2.3")));
        info.SetUser(QStringLiteral("anna"));
        {
            ZarTest::FileSizeLimit full(64);
            QCOMPARE(info.Write(path), -1);
        }
        QCOMPARE(messages, QStringList{QStringLiteral("Failed to write file %1.\nFile too large").arg(path)});
        QCOMPARE(Read(path), before);
        QCOMPARE(QDir(QFileInfo(path).path()).entryList({QStringLiteral("*kept.rsdf*")}, QDir::Files | QDir::Hidden),
                 QStringList{"kept.rsdf"});
    }
};

ZAR_TEST(SdfRsdfTest)
#include "tst_sdfrsdf.moc"
