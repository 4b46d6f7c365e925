#include "ZarTest.h"

#include "common/ZarLog.h"

#include "StreamCapture.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

class CapturingLog : public ZarLog
{
public:
    void WriteLine(const QString& htmlLine) override
    {
        lines << htmlLine;
        ZarLog::WriteLine(htmlLine);
    }
    QStringList lines;
};

class Node : public LoggingQObject
{
    Q_OBJECT
public:
    using LoggingQObject::LoggingQObject;
};

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

}  // namespace

class ZarLogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void linesAreEscapedColouredAndSplit()
    {
        CapturingLog log;
        log.timestamp = false;
        log.Log(QStringLiteral("a<b>\n\tc"), ZarLog::Warning);
        QCOMPARE(log.lines,
                 (QStringList{QStringLiteral("<font color=\"blue\">Warning : a&lt;b&gt;</font>"),
                              QStringLiteral("<font color=\"blue\">Warning : &nbsp;&nbsp;&nbsp;c</font>")}));
        log.lines.clear();
        log.Log(QString(), ZarLog::Broadcast);
        QCOMPARE(log.lines, QStringList{QStringLiteral("<font color=\"gold\">Broadcast : </font>")});
    }

    void typeColoursAndNames_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("name");
        QTest::newRow("info") << 0 << "darkGreen" << "Info";
        QTest::newRow("warning") << 1 << "blue" << "Warning";
        QTest::newRow("error") << 2 << "darkRed" << "Error";
        QTest::newRow("critical") << 3 << "red" << "Critical error";
        QTest::newRow("debug") << 4 << "darkMagenta" << "Debug";
        QTest::newRow("broadcast") << 5 << "gold" << "Broadcast";
    }
    void typeColoursAndNames()
    {
        QFETCH(int, type);
        QFETCH(QString, color);
        QFETCH(QString, name);
        ZarLog log;
        QCOMPARE(log.Color(ZarLog::MessageType(type)), color);
        QCOMPARE(log.TypeName(ZarLog::MessageType(type)), name);
    }

    void timestampPrefix()
    {
        CapturingLog log;
        log.Log(QStringLiteral("x"), ZarLog::Info);
        QCOMPARE(log.lines.size(), 1);
        const QRegularExpression re(QStringLiteral("^<font color=\"darkGreen\">\\w+ \\d{1,2} \\d\\d:\\d\\d:\\d\\d - Info : x</font>$"));
        QVERIFY2(re.match(log.lines.first()).hasMatch(), qPrintable(log.lines.first()));
    }

    void setColorStoresLowerCaseHex()
    {
        ZarLog log;
        log.SetColor(ZarLog::Error, QColor(255, 8, 0));
        QCOMPARE(log.Color(ZarLog::Error), QStringLiteral("#ff0800"));
    }

    void suffixCompletion_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("used");
        QTest::newRow("html added") << "out/run" << 0 << "out/run.html";
        QTest::newRow("htm kept") << "out/run.htm" << 0 << "out/run.htm";
        QTest::newRow("txt kept for plain") << "out/run.txt" << 1 << "out/run.txt";
        QTest::newRow("txt gets html") << "out/run.txt" << 0 << "out/run.txt.html";
        QTest::newRow("log added") << "out/run" << 1 << "out/run.log";
        QTest::newRow("case matters") << "out/run.LOG" << 1 << "out/run.LOG.log";
        QTest::newRow("other format unchanged") << "out/run" << 7 << "out/run";
    }
    void suffixCompletion()
    {
        QFETCH(QString, given);
        QFETCH(int, format);
        QFETCH(QString, used);
        ZarLog log;
        log.SetLogFile(false, given, false, format);
        QCOMPARE(log.filePath, used);
    }

    void filesStartEmptyUnlessSamePath()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/sub/deeper/run.html");
        QDir().mkpath(dir.path() + QStringLiteral("/sub/deeper"));
        WriteFile(path, "stale");

        ZarLog log;
        log.timestamp = false;
        log.SetLogFile(true, path, false, ZarLog::Html);
        QVERIFY(!QFile::exists(path));
        log.Log(QStringLiteral("one"), ZarLog::Info);
        log.Log(QStringLiteral("two"), ZarLog::Error);
        QCOMPARE(ReadFile(path), QByteArray("<font color=\"darkGreen\">Info : one</font><br>"
                                            "<font color=\"darkRed\">Error : two</font><br>"));
        log.SetLogFile(true, path, false, ZarLog::Html);
        log.Log(QStringLiteral("three"), ZarLog::Info);
        QVERIFY(ReadFile(path).startsWith("<font color=\"darkGreen\">Info : one</font>"));

        // A folder that does not exist yet is created.
        const QString fresh = dir.path() + QStringLiteral("/new/folder/plain");
        log.SetLogFile(true, fresh, false, ZarLog::PlainText);
        log.Log(QStringLiteral("a<b"), ZarLog::Warning);
        QCOMPARE(ReadFile(fresh + QStringLiteral(".log")), QByteArray("Warning : a<b\n"));
    }

    void rotationKeepsFiveOldFiles()
    {
        QTemporaryDir dir;
        ZarLog log;
        log.timestamp = false;
        log.SetLogFile(true, dir.path() + QStringLiteral("/run.log"), false, ZarLog::PlainText);
        QCOMPARE(log.RotatedName(1), dir.path() + QStringLiteral("/run_1.log"));
        for (int n = 1; n <= 5; ++n)
            WriteFile(log.RotatedName(n), QByteArray::number(n));

        // A current file just below the limit: the next line takes it past.
        QFile current(log.filePath);
        QVERIFY(current.open(QIODevice::WriteOnly));
        QVERIFY(current.resize(ZarLog::RotateSize));
        current.close();
        log.Log(QStringLiteral("over"), ZarLog::Info);

        QVERIFY(!QFile::exists(log.filePath));
        QCOMPARE(QFileInfo(log.RotatedName(1)).size(), ZarLog::RotateSize + 12);
        QCOMPARE(ReadFile(log.RotatedName(2)), QByteArray("1"));
        QCOMPARE(ReadFile(log.RotatedName(5)), QByteArray("4"));  // the old 5 is gone
        QVERIFY(!QFile::exists(log.RotatedName(6)));

        log.Log(QStringLiteral("next"), ZarLog::Info);
        QCOMPARE(ReadFile(log.filePath), QByteArray("Info : next\n"));

        // Rotation on start instead of removal.
        log.SetLogFile(true, log.filePath, true, ZarLog::PlainText);
        QVERIFY(!QFile::exists(log.filePath));
        QCOMPARE(ReadFile(log.RotatedName(1)), QByteArray("Info : next\n"));
    }

    void rotatedNameUsesFirstDot()
    {
        ZarLog log;
        log.filePath = QStringLiteral("logs/run.2024.html");
        QCOMPARE(log.RotatedName(3), QStringLiteral("logs/run_3.2024.html"));
    }

    // A log file that cannot be opened loses its lines, and says so once:
    // on the error output and as an Error line of the log itself, which the
    // file is not asked to take. Once per file: pointed at the same file
    // again (each project save does), the log does not tell it anew; once a
    // line has reached the file again, a new failure is told.
    void unopenableFileIsReportedOnce()
    {
        QTemporaryDir dir;
        CapturingLog log;
        log.timestamp = false;
        const QString blocked = dir.filePath(QStringLiteral("blocked.log"));
        QVERIFY(QDir().mkdir(blocked));
        // A folder cannot be opened as a file.
        log.SetLogFile(true, blocked, false, ZarLog::PlainText);
        const QString said = QStringLiteral("Failed to write to log file '%1'; the log goes on without it.\n"
                                            "Is a directory")
                                 .arg(blocked);
        ZarTest::StreamCapture errors(stderr);
        log.Log(QStringLiteral("lost"), ZarLog::Info);
        log.Log(QStringLiteral("lost too"), ZarLog::Info);
        QCOMPARE(QString::fromLocal8Bit(errors.Take()), said + QLatin1Char('\n'));
        QCOMPARE(log.lines, (QStringList{QStringLiteral("<font color=\"darkGreen\">Info : lost</font>"),
                                         QStringLiteral("<font color=\"darkRed\">Error : Failed to write to log file "
                                                        "'%1'; the log goes on without it.</font>")
                                             .arg(blocked),
                                         QStringLiteral("<font color=\"darkRed\">Error : Is a directory</font>"),
                                         QStringLiteral("<font color=\"darkGreen\">Info : lost too</font>")}));

        log.SetLogFile(true, blocked, false, ZarLog::PlainText);
        log.SetLogFile(true, blocked, false, ZarLog::PlainText);
        ZarTest::StreamCapture notAgain(stderr);
        log.Log(QStringLiteral("lost again"), ZarLog::Info);
        QCOMPARE(QString::fromLocal8Bit(notAgain.Take()), QString());

        // The file takes a line again, then fails anew.
        QVERIFY(QDir().rmdir(blocked));
        log.Log(QStringLiteral("kept"), ZarLog::Info);
        QVERIFY(ReadFile(blocked).contains("Info : kept"));
        QVERIFY(QFile::remove(blocked));
        QVERIFY(QDir().mkdir(blocked));
        ZarTest::StreamCapture again(stderr);
        log.Log(QStringLiteral("lost at last"), ZarLog::Info);
        QCOMPARE(QString::fromLocal8Bit(again.Take()), said + QLatin1Char('\n'));
    }

    void logRisesThroughParents()
    {
        Node root;
        Node middle(&root);
        Node leaf(&middle);
        QSignalSpy atRoot(&root, &LoggingQObject::Log);
        QSignalSpy atMiddle(&middle, &LoggingQObject::Log);
        Q_EMIT leaf.Log(QStringLiteral("up"), ZarLog::Warning, true);
        QCOMPARE(atMiddle.count(), 1);
        QCOMPARE(atRoot.count(), 1);
        QCOMPARE(atRoot.at(0).at(0).toString(), QStringLiteral("up"));
        QCOMPARE(atRoot.at(0).at(1).value<ZarLog::MessageType>(), ZarLog::Warning);
        QCOMPARE(atRoot.at(0).at(2).toBool(), true);
    }

    void hubWritesOnTheGuiThread()
    {
        QTemporaryDir dir;
        ZarMsgHub* hub = ZarMsgHub::Instance(nullptr);
        QCOMPARE(ZarMsgHub::Instance(reinterpret_cast<QWidget*>(0x1)), hub);  // later widgets are ignored
        const QString path = dir.path() + QStringLiteral("/hub.html");
        hub->SetLogFile(true, path);

        QThread* worker = QThread::create([hub] {
            Q_EMIT hub->LogToMainThread(QStringLiteral("w1\nw2"), 1, false);
            Q_EMIT hub->LogToMainThread(QStringLiteral("bc"), 5, false);
            Q_EMIT hub->LogToMainThread(QStringLiteral("err"), 2, false);
        });
        worker->start();
        QVERIFY(worker->wait(10000));
        delete worker;
        QVERIFY(ZarTest::WaitFor([&] { return ReadFile(path).contains("err"); }));
        QCOMPARE(ReadFile(path), QByteArray("<font color=\"blue\">Warning : w1</font><br>"
                                            "<font color=\"blue\">Warning : w2</font><br>"
                                            "<font color=\"green\">Info : bc</font><br>"
                                            "<font color=\"red\">Error : err</font><br>"));
        hub->SetLogFile(false, QString());
    }
};

ZAR_TEST(ZarLogTest)
#include "tst_zarlog.moc"
