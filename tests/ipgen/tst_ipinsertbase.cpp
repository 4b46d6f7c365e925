#include "IpGenTestSupport.h"
#include "SlowThreadEnd.h"

#include "ipgen/IPGenPipeline.h"

#include <QSignalSpy>

using namespace IpGenTest;

class IpInsertBaseTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void finishText_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("done shows the time") << 1 << 83 << "Done (0:01:23)";
        QTest::newRow("done right after the start") << 1 << 0 << "Done (0:00:00)";
        QTest::newRow("error shows the time") << 2 << 3725 << "Error (1:02:05)";
        QTest::newRow("cancelled shows the time") << 3 << 5 << "Cancelled (0:00:05)";
        QTest::newRow("skipped without a time") << 4 << 83 << "Skipped";
        QTest::newRow("kind 0 shows nothing") << 0 << 83 << "";
        QTest::newRow("kind 5 shows nothing") << 5 << 83 << "";
    }

    // As the progress list sees it: the seconds the ticker last reported,
    // then the final text of the current item.
    void finishText()
    {
        QFETCH(int, kind);
        QFETCH(int, seconds);
        QFETCH(QString, text);
        IpInsertBase step;
        Recorder recorder;
        recorder.Attach(&step);
        step.StartItem(IpInsertItem::CreateCoreProject);
        // Waits for the ticker's first tick, then stands in for later ones.
        QVERIFY(ZarTest::WaitFor([&] { return !recorder.statuses.isEmpty(); }, 5000));
        step.TimerTimeout(seconds);
        const int before = recorder.statuses.size();
        step.FinishItem(kind);
        if (text.isEmpty()) {
            QCOMPARE(recorder.statuses.size(), before);
        } else {
            QCOMPARE(recorder.statuses.size(), before + 1);
            QCOMPARE(recorder.statuses.last(), qMakePair(quint32(IpInsertItem::CreateCoreProject), text));
        }
        QVERIFY(recorder.progress.isEmpty());
    }

    // A tick that the ticker sent before it saw the item finish must not
    // make the finished item the running one again in the progress list.
    void tickAfterTheFinishIsDropped()
    {
        IpInsertBase step;
        Recorder recorder;
        recorder.Attach(&step);
        step.StartItem(IpInsertItem::Synthesize);
        QVERIFY(ZarTest::WaitFor([&] { return !recorder.statuses.isEmpty(); }, 5000));
        step.FinishItem(IpInsertBase::FinishDone);
        const QPair<quint32, QString> done = recorder.statuses.last();
        QCOMPARE(done.first, quint32(IpInsertItem::Synthesize));
        QVERIFY2(done.second.startsWith(QLatin1String("Done (")), qPrintable(done.second));
        // The late tick of the finished item, as the ticker thread runs it.
        step.TimerTimeout(7);
        QCOMPARE(recorder.statuses.last(), done);
        // The next item counts again.
        step.StartItem(IpInsertItem::ExportNetlistFlow);
        step.TimerTimeout(2);
        QCOMPARE(recorder.statuses.last(), qMakePair(quint32(IpInsertItem::ExportNetlistFlow), QStringLiteral("0:00:02")));
        step.FinishItem(IpInsertBase::FinishDone);
    }

    void tickerCountsOnItsOwnThread()
    {
        IpInsertBase step;
        QThread* stepThread = QThread::currentThread();
        QThread* tickThread = nullptr;
        QString first;
        connect(&step, &IpInsertBase::StatusUpdate, &step, [&](quint32, const QString& text) {
            if (first.isEmpty()) {
                first = text;
                tickThread = QThread::currentThread();
            }
        }, Qt::DirectConnection);
        step.StartItem(IpInsertItem::Synthesize);
        QVERIFY(ZarTest::WaitFor([&] { return !first.isEmpty(); }, 5000));
        QCOMPARE(first, QStringLiteral("0:00:00"));
        QVERIFY(tickThread != stepThread);
        QCOMPARE(tickThread->objectName(), QStringLiteral("TimerThread"));
        step.FinishItem(IpInsertBase::FinishDone);
    }

    // A step that goes while its ticker counts ends the ticker cleanly.
    void destroyedWhileCounting()
    {
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type != QtDebugMsg && type != QtInfoMsg)
                warnings << text;
        });
        {
            auto* step = new IpInsertBase;
            bool ticked = false;
            connect(step, &IpInsertBase::StatusUpdate, step, [&] { ticked = true; });
            step->StartItem(IpInsertItem::Synthesize);
            QVERIFY(ZarTest::WaitFor([&] { return ticked; }, 5000));
            delete step;
        }
        qInstallMessageHandler(previous);
        QCOMPARE(warnings, QStringList());
    }

    // A step goes also when its ticker's thread is slow to end: the thread
    // is left to end by itself, never ended by force, and goes with the
    // ticker afterwards.
    void destroyedWhileTheTickerThreadIsSlowToEnd()
    {
        auto* step = new IpInsertBase;
        bool ticked = false;
        connect(step, &IpInsertBase::StatusUpdate, step, [&] { ticked = true; });
        ZarTest::SlowThreadEnd slow(step->TickerThread());
        QVERIFY(slow.Exists());
        step->StartItem(IpInsertItem::Synthesize);
        QVERIFY(ZarTest::WaitFor([&] { return ticked; }, 5000));
        delete step;
        QVERIFY(ZarTest::WaitFor([&] { return slow.Held(); }));
        QVERIFY(slow.Exists());
        slow.Release();
        QVERIFY(ZarTest::WaitFor([&] { return slow.Gone(); }));
        for (const QString& text : ZarTest::SlowThreadEnd::Collected())
            QVERIFY2(!text.contains(QLatin1String("Destroyed while thread is still running")), qPrintable(text));
    }

    void skipLeavesTheCurrentItem()
    {
        IpInsertBase step;
        Recorder recorder;
        recorder.Attach(&step);
        step.StartItem(IpInsertItem::Synthesize);
        step.SkipItem(IpInsertItem::GenerateMemories);
        QVERIFY(recorder.statuses.contains(qMakePair(quint32(IpInsertItem::GenerateMemories),
                                                     QStringLiteral("Skipped : used cache"))));
        QCOMPARE(step.CurrentItem(), int(IpInsertItem::Synthesize));
        QVERIFY(recorder.progress.isEmpty());
        step.FinishItem(IpInsertBase::FinishDone);
    }

    void logShortensTheWorkFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("named twice, both replaced")
            << "/tmp/run1" << "copy /tmp/run1/src/a.vhd to /tmp/run1/out" << "copy ./src/a.vhd to ./out";
        QTest::newRow("no work folder") << "" << "copy /tmp/run1/src" << "copy /tmp/run1/src";
        QTest::newRow("other letter case stays") << "/tmp/Run1" << "copy /tmp/run1/src" << "copy /tmp/run1/src";
    }

    void logShortensTheWorkFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        IpInsertBase step;
        step.SetWorkFolder(folder);
        QSignalSpy spy(&step, &IpInsertBase::Log);
        step.EmitLog(text, ZarLog::Warning, true);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), shown);
        QCOMPARE(spy.at(0).at(1).value<ZarLog::MessageType>(), ZarLog::Warning);
        QCOMPARE(spy.at(0).at(2).toBool(), true);
    }

    void progressRecord()
    {
        const InsertionProgressState none;
        QCOMPARE(none.item, -1);
        QCOMPARE(none.status, 0);
        QCOMPARE(none.rangeMin, -1);
        QCOMPARE(none.rangeMax, -1);
        QCOMPARE(none.value, -1);
        const InsertionProgressState running(15, 2);
        QCOMPARE(running.item, 15);
        QCOMPARE(running.status, 2);
        QCOMPARE(running.value, -1);
        const InsertionProgressState valued(17, 3, 50);
        QCOMPARE(valued.rangeMin, -1);
        QCOMPARE(valued.rangeMax, -1);
        QCOMPARE(valued.value, 50);
        IpInsertBase::RegisterMetaTypes();
        QVERIFY(QMetaType::type("InsertionProgressState") != QMetaType::UnknownType);
    }

    // A record crosses threads as the progress list receives it.
    void progressCrossesThreads()
    {
        IpInsertBase step;
        QThread receiverThread;
        QObject receiver;
        receiver.moveToThread(&receiverThread);
        receiverThread.start();
        InsertionProgressState received;
        bool arrived = false;
        connect(&step, &IpInsertBase::ProgressUpdate, &receiver,
                [&](const InsertionProgressState& state) {
                    received = state;
                    arrived = true;
                },
                Qt::QueuedConnection);
        Q_EMIT step.ProgressUpdate(InsertionProgressState(17, 3, 66));
        QVERIFY(ZarTest::WaitFor([&] { return arrived; }, 5000));
        receiverThread.quit();
        receiverThread.wait();
        QCOMPARE(received, InsertionProgressState(17, 3, 66));
    }
};

class IPGenPipelineTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void policies_data()
    {
        QTest::addColumn<QList<int>>("codes");  // per stage: StopOnError a, Advisory b, StopOnError c, Always d
        QTest::addColumn<int>("cancelAfter");   // stages run before the cancel, -1 never
        QTest::addColumn<QString>("ran");
        QTest::addColumn<int>("result");
        QTest::newRow("all succeed") << QList<int>{0, 0, 0, 0} << -1 << "a b c d" << 0;
        QTest::newRow("an advisory failure does not count") << QList<int>{0, 7, 0, 0} << -1 << "a b c d" << 0;
        QTest::newRow("the first failure stops, close still runs") << QList<int>{5, 0, 0, 0} << -1 << "a d" << 5;
        QTest::newRow("a later failure is the result") << QList<int>{0, 0, 9, 0} << -1 << "a b c d" << 9;
        QTest::newRow("an always stage's code does not count") << QList<int>{0, 0, 0, 3} << -1 << "a b c d" << 0;
        QTest::newRow("a cancel starts nothing but the close") << QList<int>{0, 0, 0, 0} << 1 << "a d" << 0;
        QTest::newRow("a cancel keeps an earlier failure") << QList<int>{4, 0, 0, 0} << 1 << "a d" << 4;
    }

    void policies()
    {
        QFETCH(QList<int>, codes);
        QFETCH(int, cancelAfter);
        QFETCH(QString, ran);
        QFETCH(int, result);
        int started = 0;
        IPGenPipeline stages;
        const IPGenStage::Policy policies[] = {IPGenStage::StopOnError, IPGenStage::Advisory, IPGenStage::StopOnError,
                                               IPGenStage::Always};
        const char* names[] = {"a", "b", "c", "d"};
        for (int i = 0; i < 4; ++i)
            stages.Add(QLatin1String(names[i]), policies[i], [&started, code = codes.at(i)] {
                ++started;
                return code;
            });
        QStringList names_ran;
        const int code = stages.Run([&] { return cancelAfter >= 0 && started >= cancelAfter; }, &names_ran);
        QCOMPARE(names_ran.join(QLatin1Char(' ')), ran);
        QCOMPARE(code, result);
    }
};

ZAR_TEST(IpInsertBaseTest)
ZAR_TEST(IPGenPipelineTest)
#include "tst_ipinsertbase.moc"
