#include "ZarTest.h"

#include "BoxWatcher.h"
#include "app/LogWindow.h"
#include "common/AppEdition.h"
#include "common/UserFeedback.h"
#include "common/ZarLogWidget.h"
#include "common/ZarMsgBox.h"

#include <QSignalSpy>

namespace {

// Runs fn on a thread of its own and waits for it to end.
void OnWorker(const std::function<void()>& fn)
{
    QThread* worker = QThread::create(fn);
    worker->start();
    worker->wait();
    delete worker;
}

}  // namespace

class UserFeedbackTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        ZarMsgBox::setGuiEnabled(true);
        view.reset(new ZarLogWidget);
        view->timestamp = false;
        window.reset(new LogWindow);
        window->SetLogWidget(view.get());
        UserFeedback::Instance()->SetLogWindow(window.get());
    }
    void cleanup()
    {
        UserFeedback::Instance()->SetLogWindow(nullptr);
        UserFeedback::Instance()->SetDefaultTitle(QString());
        AppEdition::Set(AppEdition::Kernwell);
        ZarMsgBox::setGuiEnabled(true);
        window.reset();
        view.reset();
    }

    void oneInstanceOnTheGuiThread()
    {
        UserFeedback* feedback = nullptr;
        OnWorker([&] { feedback = UserFeedback::Instance(); });
        QCOMPARE(feedback, UserFeedback::Instance());
        QCOMPARE(feedback->thread(), QCoreApplication::instance()->thread());
    }

    // A message from a worker is served later, on the GUI thread.
    void logMessageFromAWorker()
    {
        OnWorker([] { Q_EMIT UserFeedback::Instance()->ShowLogMessage(QStringLiteral("linked"), ZarLog::Warning); });
        QCOMPARE(view->toPlainText(), QString());
        QVERIFY(ZarTest::WaitFor([&] { return !view->toPlainText().isEmpty(); }));
        QCOMPARE(view->toPlainText(), QStringLiteral("Warning : linked"));

        UserFeedback::Instance()->ShowLogMessageSlot(QStringLiteral("plain"));
        QCOMPARE(view->toPlainText(), QStringLiteral("Warning : linked\nInfo : plain"));
    }

    void statusMessages()
    {
        BoxWatcher boxes;
        Q_EMIT UserFeedback::Instance()->ShowStatusMessage(QStringLiteral("quiet"), 2000, false);
        Q_EMIT UserFeedback::Instance()->ShowStatusMessage(QStringLiteral("Project saved"), 3000, true);
        QVERIFY(ZarTest::WaitFor([&] { return !view->toPlainText().isEmpty(); }));
        QCoreApplication::processEvents();
        QCOMPARE(view->toPlainText(), QStringLiteral("Info : Project saved"));
        QVERIFY(boxes.seen.isEmpty());
    }

    void dialogMessages_data()
    {
        QTest::addColumn<uint>("type");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("line");
        QTest::newRow("information") << 0u << int(QMessageBox::Information) << "Info : msg";
        QTest::newRow("question with OK only") << 1u << int(QMessageBox::Question) << "Info : msg";
        QTest::newRow("warning") << 2u << int(QMessageBox::Warning) << "Warning : msg";
        QTest::newRow("critical") << 3u << int(QMessageBox::Critical) << "Error : msg";
        QTest::newRow("other type") << 7u << int(QMessageBox::Information) << "Info : msg";
    }
    void dialogMessages()
    {
        QFETCH(uint, type);
        QFETCH(int, icon);
        QFETCH(QString, line);
        BoxWatcher boxes;
        OnWorker([type] {
            Q_EMIT UserFeedback::Instance()->ShowDialogMessage(QStringLiteral("Project"), QStringLiteral("msg"), type,
                                                               true);
        });
        QVERIFY(ZarTest::WaitFor([&] { return !boxes.seen.isEmpty(); }));
        QCOMPARE(boxes.seen.size(), 1);
        const BoxWatcher::Seen& box = boxes.seen.at(0);
        QCOMPARE(int(box.icon), icon);
        QCOMPARE(box.title, QStringLiteral("Project"));
        QCOMPARE(box.text, QStringLiteral("msg"));
        QCOMPARE(box.parent, nullptr);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(view->toPlainText(), line);
    }

    void emptyTitleAndNoLog()
    {
        BoxWatcher boxes;
        UserFeedback* feedback = UserFeedback::Instance();
        feedback->ShowDialogMessageSlot(QString(), QStringLiteral("No recent files found"), 0, false);
        AppEdition::Set(AppEdition::DruneClient);
        feedback->ShowDialogMessageSlot(QString(), QStringLiteral("b"), 2, false);
        feedback->SetDefaultTitle(QStringLiteral("Zarnith Drune"));
        feedback->ShowDialogMessageSlot(QString(), QStringLiteral("c"), 3, false);
        QCOMPARE(boxes.seen.size(), 3);
        QCOMPARE(boxes.seen.at(0).title, QStringLiteral("Zarnith Kernwell"));
        QCOMPARE(boxes.seen.at(1).title, QStringLiteral("Zarnith Drune Client"));
        QCOMPARE(boxes.seen.at(2).title, QStringLiteral("Zarnith Drune"));
        QCOMPARE(view->toPlainText(), QString());
    }

    // Before the main window sets its log window, boxes still open but
    // nothing is logged.
    void beforeTheLogWindowIsSet()
    {
        UserFeedback* feedback = UserFeedback::Instance();
        feedback->SetLogWindow(nullptr);
        BoxWatcher boxes;
        feedback->ShowLogMessageSlot(QStringLiteral("nowhere"), ZarLog::Error);
        feedback->ShowStatusMessageSlot(QStringLiteral("nowhere"), 2000, true);
        feedback->ShowDialogMessageSlot(QStringLiteral("T"), QStringLiteral("still shown"), 3, true);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.at(0).text, QStringLiteral("still shown"));
        QCOMPARE(view->toPlainText(), QString());
    }

    void logWindowLeaving()
    {
        UserFeedback* feedback = UserFeedback::Instance();
        LogWindow* other = new LogWindow;
        delete other;  // not the one set: the set one stays
        QCOMPARE(feedback->LogWindow(), window.get());
        window.reset();
        QVERIFY(!feedback->LogWindow());
        feedback->ShowLogMessageSlot(QStringLiteral("after"), ZarLog::Info);
    }

    // With boxes off the text leaves through the message channel instead.
    void boxesOff()
    {
        ZarMsgBox::setGuiEnabled(false);
        QSignalSpy channel(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel);
        BoxWatcher boxes;
        UserFeedback::Instance()->ShowDialogMessageSlot(QStringLiteral("T"), QStringLiteral("unattended"), 1, true);
        QCOMPARE(channel.count(), 1);
        QCOMPARE(channel.at(0).at(0).toString(), QStringLiteral("unattended"));
        QVERIFY(boxes.seen.isEmpty());
        QCOMPARE(view->toPlainText(), QStringLiteral("Info : unattended"));
    }

private:
    std::unique_ptr<ZarLogWidget> view;
    std::unique_ptr<LogWindow> window;
};

ZAR_TEST(UserFeedbackTest)
#include "tst_userfeedback.moc"
