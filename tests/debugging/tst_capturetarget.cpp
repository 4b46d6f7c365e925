#include "ZarTest.h"

#include "debugging/CaptureTarget.h"

#include <QSignalSpy>

namespace {

// Emits a target from a worker thread to show that it survives a queued hop.
class TargetSender : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void Send(CaptureTarget target);
};

}  // namespace

class CaptureTargetTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaultTargetNamesNothing()
    {
        const CaptureTarget target;
        QCOMPARE(target.getDeviceSerialNr(), QString());
        QCOMPARE(target.getLogicalUnit(), -1);
        QCOMPARE(target.CaptureUnitIndexCount(), 0);
        QCOMPARE(target.CaptureUnitIndex(0), -1);
        QCOMPARE(target.CaptureUnitIndex(-1), -1);
    }

    void constructedWithOneIndex()
    {
        const CaptureTarget none(QStringLiteral("SN42"), 3, -1);
        QCOMPARE(none.getDeviceSerialNr(), QStringLiteral("SN42"));
        QCOMPARE(none.getLogicalUnit(), 3);
        QCOMPARE(none.CaptureUnitIndexCount(), 0);

        const CaptureTarget one(QStringLiteral("SN42"), 3, 2);
        QCOMPARE(one.CaptureUnitIndexCount(), 1);
        QCOMPARE(one.CaptureUnitIndex(0), 2);
        QCOMPARE(one.CaptureUnitIndex(1), -1);
    }

    void addedIndexesKeepOrderAndDuplicates()
    {
        CaptureTarget target(QStringLiteral("SN1"), 0, 4);
        target.AddCaptureUnitIndex(1);
        target.AddCaptureUnitIndex(4);
        QCOMPARE(target.CaptureUnitIndexCount(), 3);
        QCOMPARE(target.CaptureUnitIndex(0), 4);
        QCOMPARE(target.CaptureUnitIndex(1), 1);
        QCOMPARE(target.CaptureUnitIndex(2), 4);

        // A copy is a whole, independent value.
        CaptureTarget copy = target;
        copy.AddCaptureUnitIndex(7);
        QCOMPARE(target.CaptureUnitIndexCount(), 3);
        QCOMPARE(copy.CaptureUnitIndexCount(), 4);
        QCOMPARE(copy.getDeviceSerialNr(), QStringLiteral("SN1"));
    }

    void travelsThroughQueuedSignals()
    {
        CaptureTarget::RegisterMetaType();
        CaptureTarget::RegisterMetaType();
        QCOMPARE(QMetaType::type("CaptureTarget"), qMetaTypeId<CaptureTarget>());

        TargetSender sender;
        CaptureTarget received;
        bool arrived = false;
        connect(&sender, &TargetSender::Send, this,
                [&](CaptureTarget t) {
                    received = t;
                    arrived = true;
                },
                Qt::QueuedConnection);
        QThread* worker = QThread::create([&] {
            CaptureTarget target(QStringLiteral("SN9"), 1, 0);
            target.AddCaptureUnitIndex(5);
            Q_EMIT sender.Send(target);
        });
        worker->start();
        QVERIFY(ZarTest::WaitFor([&] { return arrived; }));
        worker->wait();
        delete worker;
        QCOMPARE(received.getDeviceSerialNr(), QStringLiteral("SN9"));
        QCOMPARE(received.getLogicalUnit(), 1);
        QCOMPARE(received.CaptureUnitIndexCount(), 2);
        QCOMPARE(received.CaptureUnitIndex(1), 5);
    }
};

ZAR_TEST(CaptureTargetTest)
#include "tst_capturetarget.moc"
