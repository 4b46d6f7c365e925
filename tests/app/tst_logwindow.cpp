#include "ZarTest.h"

#include "BoxWatcher.h"
#include "app/LogWindow.h"
#include "common/ZarLogWidget.h"
#include "common/ZarMsgBox.h"

class LogWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(true); }

    void withoutViewNothingHappens()
    {
        LogWindow window;
        QVERIFY(!window.LogWidget());
        BoxWatcher boxes;
        window.Log(QStringLiteral("lost"));
        window.Log(QStringLiteral("lost"), ZarLog::Error, true);
        window.Log(QStringList{QStringLiteral("a"), QStringLiteral("b")}, ZarLog::Warning);
        QVERIFY(boxes.seen.isEmpty());
    }

    void typesShownInTheView_data()
    {
        QTest::addColumn<uint>("type");
        QTest::addColumn<QString>("line");
        QTest::newRow("info") << uint(ZarLog::Info) << "Info : text";
        QTest::newRow("warning") << uint(ZarLog::Warning) << "Warning : text";
        QTest::newRow("error") << uint(ZarLog::Error) << "Error : text";
        QTest::newRow("critical error") << uint(ZarLog::CriticalError) << "Info : text";
        QTest::newRow("debug") << uint(ZarLog::Debug) << "Info : text";
        QTest::newRow("broadcast") << uint(ZarLog::Broadcast) << "Info : text";
        QTest::newRow("unknown") << 99u << "Info : text";
    }
    void typesShownInTheView()
    {
        QFETCH(uint, type);
        QFETCH(QString, line);
        ZarLogWidget view;
        view.timestamp = false;
        LogWindow window;
        window.SetLogWidget(&view);
        window.Log(QStringLiteral("text"), type);
        QCOMPARE(view.toPlainText(), line);
    }

    void overloads()
    {
        ZarLogWidget view;
        view.timestamp = false;
        LogWindow window;
        window.SetLogWidget(&view);
        window.Log(QStringLiteral("plain"));
        window.Log(QStringList{QStringLiteral("one"), QStringLiteral("two")}, ZarLog::Warning);
        window.Log(QStringList{QStringLiteral("three")}, ZarLog::Debug);
        window.FeedbackLog(QStringLiteral("feedback"), ZarLog::Error);
        QCOMPARE(view.toPlainText(), QStringLiteral("Info : plain\nWarning : one\nWarning : two\nInfo : three\n"
                                                    "Error : feedback"));
    }

    // A critical line with the box flag reaches the view as information and
    // opens an information box.
    void criticalWithBoxOpensInformationBox()
    {
        QWidget parent;
        auto* view = new ZarLogWidget(&parent);
        view->timestamp = false;
        LogWindow window;
        window.SetLogWidget(view);
        BoxWatcher boxes;
        window.Log(QStringLiteral("unit lost"), ZarLog::CriticalError, true);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.at(0).icon, QMessageBox::Information);
        QCOMPARE(boxes.seen.at(0).text, QStringLiteral("unit lost"));
        QCOMPARE(view->toPlainText(), QStringLiteral("Info : unit lost"));
    }

    // Components connect their Log signals, also from worker threads.
    void connectedComponentsReachTheView()
    {
        ZarLogWidget view;
        view.timestamp = false;
        LogWindow window;
        window.SetLogWidget(&view);
        LoggingQObject component;
        connect(&component, &LoggingQObject::Log, &window, QOverload<QString, uint, bool>::of(&LogWindow::Log));
        Q_EMIT component.Log(QStringLiteral("from a component"), ZarLog::Warning, false);
        QCOMPARE(view.toPlainText(), QStringLiteral("Warning : from a component"));

        QThread* worker = QThread::create([&window] {
            QMetaObject::invokeMethod(&window, "Log", Qt::QueuedConnection, Q_ARG(QString, QStringLiteral("queued")),
                                      Q_ARG(uint, uint(ZarLog::Error)), Q_ARG(bool, false));
        });
        worker->start();
        worker->wait();
        delete worker;
        QVERIFY(ZarTest::WaitFor([&] { return view.toPlainText().endsWith(QLatin1String("Error : queued")); }));
    }

    void viewDeletedFirst()
    {
        LogWindow window;
        auto* view = new ZarLogWidget;
        window.SetLogWidget(view);
        delete view;
        QVERIFY(!window.LogWidget());
        window.Log(QStringLiteral("after the view"), ZarLog::Warning);
    }
};

ZAR_TEST(LogWindowTest)
#include "tst_logwindow.moc"
