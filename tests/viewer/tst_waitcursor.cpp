#include "ZarTest.h"

#include "viewer/model/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

namespace {

bool WaitCursorShown()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

// Runs work on a thread of its own and returns once it has finished.
void OnWorker(const std::function<void()>& work)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    thread->wait();
}

}  // namespace

class WaitCursorTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }

    void overlappingOperationsShowOneBusySpell()
    {
        WaitCursor cursor;
        cursor.Request();
        QVERIFY(WaitCursorShown());
        cursor.Request();
        cursor.Release();
        QVERIFY(WaitCursorShown());  // not at the first release
        cursor.Release();
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void aReleaseWithoutRequestIsIgnored()
    {
        WaitCursor cursor;
        cursor.Release();
        QVERIFY(!cursor.Busy());
        cursor.Request();
        QVERIFY(WaitCursorShown());
        cursor.Release();
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void requestsFromAWorkerChangeTheCursorOnTheGuiThread()
    {
        WaitCursor cursor;
        OnWorker([&] { cursor.Request(); });
        QVERIFY(cursor.Busy());
        QVERIFY(ZarTest::WaitFor([] { return WaitCursorShown(); }));
        OnWorker([&] { cursor.Release(); });
        QVERIFY(ZarTest::WaitFor([] { return !QGuiApplication::overrideCursor(); }));
    }

    // A worker's request still on its way when the GUI thread releases must
    // not leave the wait cursor up.
    void aLateWorkerRequestLeavesNoCursorBehind()
    {
        WaitCursor cursor;
        OnWorker([&] { cursor.Request(); });
        cursor.Release();
        QCoreApplication::processEvents();
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void builtOnAWorkerItStillChangesTheCursorOnTheGuiThread()
    {
        WaitCursor* cursor = nullptr;
        OnWorker([&] { cursor = new WaitCursor; });
        QCOMPARE(cursor->thread(), qApp->thread());
        cursor->Request();
        QVERIFY(WaitCursorShown());
        delete cursor;
        // Gone while busy: the cursor is restored.
        QVERIFY(!QGuiApplication::overrideCursor());
    }
};

ZAR_TEST(WaitCursorTest)
#include "tst_waitcursor.moc"
