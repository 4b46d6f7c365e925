#include "ZarTest.h"

#include "common/ZarGuiRequest.h"
#include "common/ZarMsgBox.h"

#include "StreamCapture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSignalSpy>

namespace {

// The message box currently open, if any.
QMessageBox* OpenBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w))
            if (box->isVisible())
                return box;
    return nullptr;
}

}  // namespace

class ZarMsgBoxTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(true); }
    void cleanup() { ZarMsgBox::setGuiEnabled(true); }

    void boxesOffQuestionAnswersYesThroughChannelOnly()
    {
        ZarMsgBox::setGuiEnabled(false);
        QSignalSpy channel(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel);
        QSignalSpy log(ZarMsgBox::Instance(), &ZarMsgBox::Log);
        QCOMPARE(ZarMsgBox::question(nullptr, QStringLiteral("T"), QStringLiteral("Proceed?"), QMessageBox::Ok),
                 QMessageBox::Yes);
        QCOMPARE(channel.count(), 1);
        QCOMPARE(channel.at(0).at(0).toString(), QStringLiteral("Proceed?"));
        QCOMPARE(log.count(), 0);
        QVERIFY(!OpenBox());
    }

    void boxesOffNoticesGoToChannelAndLog_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("type");
        QTest::newRow("critical") << 0 << int(ZarLog::CriticalError);
        QTest::newRow("information") << 1 << int(ZarLog::Info);
        QTest::newRow("warning") << 2 << int(ZarLog::Warning);
    }
    void boxesOffNoticesGoToChannelAndLog()
    {
        QFETCH(int, kind);
        QFETCH(int, type);
        ZarMsgBox::setGuiEnabled(false);
        QVERIFY(!ZarMsgBox::guiEnabled());
        QStringList order;
        auto* box = ZarMsgBox::Instance();
        auto c1 = connect(box, &ZarMsgBox::MessageChannel, this, [&](QString t) { order << "channel:" + t; });
        auto c2 = connect(box, &ZarMsgBox::Log, this, [&](QString t, ZarLog::MessageType ty, bool b) {
            order << QStringLiteral("log:%1:%2:%3").arg(t).arg(int(ty)).arg(b);
        });
        const QString text = QStringLiteral("Disk full");
        ZarMsgBox::Button answer = QMessageBox::NoButton;
        if (kind == 0)
            answer = ZarMsgBox::critical(nullptr, QStringLiteral("Title"), text);
        else if (kind == 1)
            answer = ZarMsgBox::information(nullptr, QStringLiteral("Title"), text);
        else
            answer = ZarMsgBox::warning(nullptr, text);
        disconnect(c1);
        disconnect(c2);
        QCOMPARE(answer, QMessageBox::Ok);
        QCOMPARE(order, (QStringList{"channel:Disk full", QStringLiteral("log:Disk full:%1:0").arg(type)}));
        QVERIFY(!OpenBox());
    }

    // Boxes on, asked from a worker thread: the GUI thread shows the box,
    // parented to the given widget, and the worker gets the pressed button.
    // While it is open the GUI thread is inside work the worker waits for,
    // so that a close then is put off until the box is answered.
    void workerThreadBoxIsShownByGuiThread()
    {
        QWidget parent;
        QSignalSpy channel(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel);
        std::atomic<int> answer{-1};
        QThread* worker = QThread::create([&] {
            answer = ZarMsgBox::question(&parent, QStringLiteral("Worker asks"), QStringLiteral("Keep going?"),
                                         QMessageBox::Yes | QMessageBox::No);
        });
        // The box runs its own event loop on the GUI thread; a timer is what
        // gets to look at it and press a button there.
        QString text, title;
        QWidget* boxParent = nullptr;
        QThread* boxThread = nullptr;
        int answerWhileOpen = 0;
        bool waitedWhileOpen = false;
        QTimer poke;
        connect(&poke, &QTimer::timeout, this, [&] {
            QMessageBox* box = OpenBox();
            if (!box)
                return;
            poke.stop();
            text = box->text();
            title = box->windowTitle();
            boxParent = box->parentWidget();
            boxThread = box->thread();
            answerWhileOpen = answer.load();
            waitedWhileOpen = ZarGuiRequest::InWaitedWork();
            box->button(QMessageBox::No)->click();
        });
        poke.start(10);
        worker->start();
        QVERIFY(ZarTest::WaitFor([&] { return worker->isFinished(); }));
        delete worker;
        QCOMPARE(text, QStringLiteral("Keep going?"));
        QCOMPARE(title, QStringLiteral("Worker asks"));
        QCOMPARE(boxParent, &parent);
        QCOMPARE(boxThread, QApplication::instance()->thread());
        QCOMPARE(answerWhileOpen, -1);  // the worker was still waiting
        QVERIFY(waitedWhileOpen);
        QVERIFY(!ZarGuiRequest::InWaitedWork());
        QCOMPARE(answer.load(), int(QMessageBox::No));
        QCOMPARE(channel.count(), 0);
    }

    void guiThreadBoxEmitsNothingAndUsesDisplayName()
    {
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Zar Test App"));
        QSignalSpy channel(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel);
        QSignalSpy log(ZarMsgBox::Instance(), &ZarMsgBox::Log);
        QString title;
        QTimer poke;
        connect(&poke, &QTimer::timeout, this, [&] {
            if (QMessageBox* box = OpenBox()) {
                poke.stop();
                title = box->windowTitle();
                box->button(QMessageBox::Ok)->click();
            }
        });
        poke.start(10);
        QCOMPARE(ZarMsgBox::warning(nullptr, QStringLiteral("Careful")), QMessageBox::Ok);
        QVERIFY(title.startsWith(QStringLiteral("Zar Test App")));
        QCOMPARE(channel.count(), 0);
        QCOMPARE(log.count(), 0);
    }

    void consoleReport_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("warning") << "abc" << 1 << QByteArray("Warning : abc\n");
        QTest::newRow("info") << "x" << 0 << QByteArray("Info : x\n");
        QTest::newRow("error") << "y" << 2 << QByteArray("Error : y\n");
        QTest::newRow("no prefix") << "abc" << 5 << QByteArray("abc\n");
        QTest::newRow("own line feed") << "abc\n" << 5 << QByteArray("abc\n");
        QTest::newRow("empty") << "" << 1 << QByteArray();
        QTest::newRow("percent kept") << "100% %s" << 0 << QByteArray("Info : 100% %s\n");
    }
    void consoleReport()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(QByteArray, out);
        ZarTest::StreamCapture capture(stdout);
        ConsoleReport(text, type, false);
        QCOMPARE(capture.Take(), out);
    }

    void consoleReportBoxWhenAsked()
    {
        ZarMsgBox::setGuiEnabled(false);  // the box goes to the channel instead
        QSignalSpy channel(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel);
        ZarTest::StreamCapture capture(stdout);
        ConsoleReport(QStringLiteral("boxed\n"), 2, true);
        ConsoleReport(QString(), 2, true);
        ConsoleReport(QStringLiteral("debug"), 4, true);
        capture.Take();
        QCOMPARE(channel.count(), 1);
        QCOMPARE(channel.at(0).at(0).toString(), QStringLiteral("boxed\n"));
    }
};

ZAR_TEST(ZarMsgBoxTest)
#include "tst_zarmsgbox.moc"
