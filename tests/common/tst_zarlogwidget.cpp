#include "ZarTest.h"

#include "common/ZarCircularProgress.h"
#include "common/ZarLogWidget.h"
#include "common/ZarMsgBox.h"
#include "common/ZarProgressDialog.h"

#include "FileSizeLimit.h"
#include "StreamCapture.h"

#include <QApplication>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Closes every message box that opens while it lives and remembers what it
// showed, so a test on the GUI thread never blocks on a modal box.
class BoxWatcher : public QObject
{
public:
    struct Seen
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        QWidget* parent;
    };

    BoxWatcher()
    {
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box && box->isVisible()) {
                    seen.append({box->icon(), box->windowTitle(), box->text(), box->parentWidget()});
                    box->done(QMessageBox::Ok);
                }
            }
        });
        timer.start();
    }

    QList<Seen> seen;

private:
    QTimer timer;
};

}  // namespace

class ZarLogWidgetTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(true); }
    void cleanup() { ZarMsgBox::setGuiEnabled(true); }

    void linesAppearInThePane()
    {
        QWidget parent;
        auto* pane = new ZarLogWidget(&parent);
        pane->timestamp = false;
        BoxWatcher boxes;
        pane->Log(QStringLiteral("first"), ZarLog::Info);
        pane->Log(QStringLiteral("second <b>"), ZarLog::Warning);
        pane->Log(QStringLiteral("debug with box"), ZarLog::Debug, true);
        pane->Log(QStringLiteral("broadcast with box"), ZarLog::Broadcast, true);
        QCOMPARE(pane->toPlainText(), QStringLiteral("Info : first\nWarning : second <b>\n"
                                                     "Debug : debug with box\nBroadcast : broadcast with box"));
        QVERIFY(boxes.seen.isEmpty());
    }

    // Lines from engine objects arrive through the Log signal.
    void lineFromLoggingObject()
    {
        ZarLogWidget pane;
        pane.timestamp = false;
        LoggingQObject engine;
        connect(&engine, SIGNAL(Log(QString, ZarLog::MessageType, bool)), &pane,
                SLOT(Log(QString, ZarLog::MessageType, bool)));
        Q_EMIT engine.Log(QStringLiteral("from engine"), ZarLog::Error, false);
        QCOMPARE(pane.toPlainText(), QStringLiteral("Error : from engine"));
    }

    void boxLinesShowTheMatchingBox_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("icon");
        QTest::newRow("info") << int(ZarLog::Info) << int(QMessageBox::Information);
        QTest::newRow("warning") << int(ZarLog::Warning) << int(QMessageBox::Warning);
        QTest::newRow("error") << int(ZarLog::Error) << int(QMessageBox::Critical);
        QTest::newRow("critical") << int(ZarLog::CriticalError) << int(QMessageBox::Critical);
    }
    void boxLinesShowTheMatchingBox()
    {
        QFETCH(int, type);
        QFETCH(int, icon);
        QWidget parent;
        auto* pane = new ZarLogWidget(&parent);
        pane->timestamp = false;
        BoxWatcher boxes;
        pane->Log(QStringLiteral("look"), ZarLog::MessageType(type), true);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(int(boxes.seen.at(0).icon), icon);
        QCOMPARE(boxes.seen.at(0).text, QStringLiteral("look"));
        QCOMPARE(boxes.seen.at(0).title, QGuiApplication::applicationDisplayName());
        QCOMPARE(boxes.seen.at(0).parent, &parent);
        QVERIFY(pane->toPlainText().endsWith(QLatin1String(": look")));
    }

    void boxesOffLineReachesLogOnce_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<int>("channelMessages");
        QTest::newRow("warning") << int(ZarLog::Warning) << "Warning : disk nearly full" << 1;
        QTest::newRow("error") << int(ZarLog::Error) << "Critical error : disk nearly full" << 1;
        // No box to lose: the line stays in the log, nothing reaches the
        // message channel.
        QTest::newRow("debug") << int(ZarLog::Debug) << "Debug : disk nearly full" << 0;
        QTest::newRow("broadcast") << int(ZarLog::Broadcast) << "Broadcast : disk nearly full" << 0;
    }

    // With boxes off the pane leaves a box line to the message box, which
    // sends it back as its own Log line: it reaches the log once.
    void boxesOffLineReachesLogOnce()
    {
        QFETCH(int, type);
        QFETCH(QString, logged);
        QFETCH(int, channelMessages);
        ZarMsgBox::setGuiEnabled(false);
        ZarLogWidget pane;
        pane.timestamp = false;
        auto c = connect(ZarMsgBox::Instance(), SIGNAL(Log(QString, ZarLog::MessageType, bool)), &pane,
                         SLOT(Log(QString, ZarLog::MessageType, bool)));
        QSignalSpy channel(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel);
        pane.Log(QStringLiteral("disk nearly full"), ZarLog::MessageType(type), true);
        disconnect(c);
        QCOMPARE(pane.toPlainText(), logged);
        QCOMPARE(channel.count(), channelMessages);
    }

    // Under a file size limit (a full quota) the log file takes what fits;
    // the pane and the error output then say once why the file stops, and
    // every line still appears in the pane.
    void logFileBeyondTheLimitIsReportedOnce()
    {
        QTemporaryDir dir;
        ZarLogWidget pane;
        pane.timestamp = false;
        const QString path = dir.path() + QStringLiteral("/run.html");
        pane.SetLogFile(true, path, false, ZarLog::Html);
        const QString said = QStringLiteral("Failed to write to log file '%1'; the log goes on without it.").arg(path);
        ZarTest::StreamCapture errors(stderr);
        {
            ZarTest::FileSizeLimit limit(1000);
            for (int i = 0; i < 40; ++i)
                pane.Log(QStringLiteral("line %1 of the run").arg(i));
        }
        QCOMPARE(QString::fromLocal8Bit(errors.Take()), said + QStringLiteral("\nFile too large\n"));
        QCOMPARE(QFileInfo(path).size(), qint64(1000));
        const QStringList shown = pane.toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(shown.count(QStringLiteral("Error : ") + said), 1);
        QCOMPARE(shown.count(QStringLiteral("Error : File too large")), 1);
        for (int i = 0; i < 40; ++i)
            QVERIFY(shown.contains(QStringLiteral("Info : line %1 of the run").arg(i)));
        QCOMPARE(shown.size(), 42);
    }

    void contextMenuClearsAll()
    {
        ZarLogWidget pane;
        pane.timestamp = false;
        pane.resize(300, 200);
        pane.show();
        pane.Log(QStringLiteral("something"));
        QStringList texts;
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            poll.stop();
            QAction* clear = nullptr;
            for (QAction* action : menu->actions()) {
                texts << action->text();
                if (action->text() == QLatin1String("Clear All"))
                    clear = action;
            }
            if (clear)
                clear->trigger();
            menu->close();
        });
        poll.start();
        Q_EMIT pane.customContextMenuRequested(QPoint(10, 10));
        QVERIFY(texts.contains(QStringLiteral("Clear All")));
        QCOMPARE(texts.last(), QStringLiteral("Clear All"));
        QVERIFY(pane.toPlainText().isEmpty());
    }

    void progressDialogForm()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Zarnith Kernwell"));
        ZarProgressDialog dialog(QStringLiteral("Reading"), QStringLiteral("Stop"), 5, 50);
        QCOMPARE(dialog.objectName(), QStringLiteral("ZarProgressDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Zarnith Kernwell"));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(dialog.minimumWidth(), 400);
        QCOMPARE(dialog.ShowDelay(), 4000);
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("label"));
        auto* bar = dialog.findChild<QProgressBar*>(QStringLiteral("progressBar"));
        auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("cancel_pushButton"));
        QVERIFY(label && bar && cancel);
        QCOMPARE(label->text(), QStringLiteral("Reading"));
        QCOMPARE(cancel->text(), QStringLiteral("Stop"));
        QCOMPARE(bar->minimum(), 5);
        QCOMPARE(bar->maximum(), 50);

        dialog.setBusy(true);
        QCOMPARE(bar->maximum(), 0);
        dialog.setBusy(false);
        QCOMPARE(bar->maximum(), 100);
        dialog.setLabelText(QStringLiteral("Writing"));
        QCOMPARE(label->text(), QStringLiteral("Writing"));

        ZarProgressDialog plain;
        QCOMPARE(plain.findChild<QLabel*>(QStringLiteral("label"))->text(), QStringLiteral("-"));
        QCOMPARE(plain.findChild<QPushButton*>(QStringLiteral("cancel_pushButton"))->text(), QStringLiteral("Cancel"));
    }

    // Work that reports values for 3 s and then ends never shows the dialog:
    // values arriving while the show timer runs do not restart it, and the
    // timer goes with the dialog.
    void shortWorkNeverShowsTheDialog()
    {
        auto* dialog = new ZarProgressDialog(QStringLiteral("Short work"), QStringLiteral("Cancel"), 0, 100);
        QVERIFY(!dialog->ShowTimer());
        dialog->setValue(1);
        QPointer<QTimer> timer = dialog->ShowTimer();
        QVERIFY(timer);
        QVERIFY(timer->isSingleShot());
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 4000);
        const int id = timer->timerId();
        for (int v = 2; v <= 30; ++v)  // one value every 100 ms for 3 s
            dialog->setValue(v);
        QCOMPARE(dialog->ShowTimer(), timer.data());
        QCOMPARE(timer->timerId(), id);
        QCOMPARE(dialog->findChild<QProgressBar*>()->value(), 30);
        QVERIFY(!dialog->isVisible());
        delete dialog;
        QVERIFY(timer.isNull());
    }

    // Work still reporting when the delay passes shows the dialog then,
    // sized to its label.
    void longWorkShowsTheDialogAfterTheDelay()
    {
        ZarProgressDialog dialog;
        dialog.setLabelText(QStringLiteral("A label that is a good deal wider than the dialog's own minimum width"));
        dialog.setValue(10);
        QTimer* timer = dialog.ShowTimer();
        QVERIFY(timer);
        QVERIFY(!dialog.isVisible());
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));  // the delay has passed
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.ShowTimer());
        const QMargins margins = dialog.layout()->contentsMargins();
        const int labelWidth = dialog.findChild<QLabel*>(QStringLiteral("label"))->sizeHint().width();
        QVERIFY(labelWidth + margins.left() + margins.right() > 400);
        QCOMPARE(dialog.width(), labelWidth + margins.left() + margins.right());

        // Values while shown start no timer; a later hidden phase does.
        dialog.setValue(20);
        QVERIFY(!dialog.ShowTimer());
        dialog.hide();
        dialog.setValue(30);
        QVERIFY(dialog.ShowTimer());
        QCOMPARE(dialog.ShowTimer()->interval(), 4000);
    }

    // Closing the dialog before the delay drops the pending show.
    void closedBeforeTheDelayStaysClosed()
    {
        ZarProgressDialog dialog;
        dialog.setMinimumDuration(250);
        dialog.setValue(1);
        QPointer<QTimer> timer = dialog.ShowTimer();
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 250);
        dialog.close();
        QVERIFY(!dialog.ShowTimer());
        QVERIFY(!timer || !timer->isActive());
        QVERIFY(!dialog.isVisible());
    }

    void cancelOnlyOnce()
    {
        ZarProgressDialog dialog;
        dialog.show();
        QSignalSpy canceled(&dialog, &ZarProgressDialog::canceled);
        auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("cancel_pushButton"));
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(canceled.count(), 1);
        QVERIFY(!cancel->isEnabled());
        QVERIFY(dialog.isVisible());
        dialog.setCancelVisible(false);
        QVERIFY(cancel->isHidden());
    }

    void busyIndicatorGeometry_data()
    {
        QTest::addColumn<int>("extent");
        QTest::addColumn<int>("outer");
        QTest::addColumn<int>("capsuleHeight");
        QTest::addColumn<int>("capsuleWidth");
        QTest::newRow("20") << 20 << 9 << 6 << 2;
        QTest::newRow("32 uses 0.35") << 32 << 15 << 10 << 3;
        QTest::newRow("33 uses 0.23") << 33 << 16 << 10 << 2;
    }
    void busyIndicatorGeometry()
    {
        QFETCH(int, extent);
        QFETCH(int, outer);
        QFETCH(int, capsuleHeight);
        QFETCH(int, capsuleWidth);
        const ZarCircularProgress::Geometry g = ZarCircularProgress::GeometryFor(extent);
        QCOMPARE(g.outerRadius, outer);
        QCOMPARE(g.capsuleHeight, capsuleHeight);
        QCOMPARE(g.capsuleWidth, capsuleWidth);
        QCOMPARE(g.cornerRadius, capsuleWidth / 2.0);
    }

    void busyIndicatorRunsAndStops()
    {
        CircularProgressIndicator indicator;
        QCOMPARE(indicator.sizeHint(), QSize(20, 20));
        QCOMPARE(indicator.heightForWidth(37), 37);
        QCOMPARE(indicator.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(indicator.focusPolicy(), Qt::NoFocus);
        QCOMPARE(indicator.property("delay").toInt(), 40);
        QCOMPARE(indicator.property("color").value<QColor>(), QColor(Qt::black));
        QVERIFY(!indicator.property("displayedWhenStopped").toBool());

        indicator.setAnimationDelay(10);
        QVERIFY(!indicator.isAnimated());
        QCOMPARE(indicator.animationDelay(), 10);

        indicator.startAnimation();
        QVERIFY(indicator.isAnimated());
        QVERIFY(ZarTest::WaitFor([&] { return indicator.angle() != 0; }, 10000));
        QCOMPARE(indicator.angle() % 30, 0);
        indicator.setAnimationDelay(15);
        QVERIFY(indicator.isAnimated());
        indicator.stopAnimation();
        QVERIFY(!indicator.isAnimated());
        const int stoppedAt = indicator.angle();
        QCoreApplication::processEvents();
        QCOMPARE(indicator.angle(), stoppedAt);

        // Painting, stopped and visible, and running.
        indicator.setColor(Qt::darkGray);
        indicator.setDisplayedWhenStopped(true);
        indicator.resize(33, 40);
        QVERIFY(!indicator.grab().isNull());
        indicator.startAnimation();
        QCOMPARE(indicator.angle(), 0);
        QVERIFY(!indicator.grab().isNull());
    }
};

ZAR_TEST(ZarLogWidgetTest)
#include "tst_zarlogwidget.moc"
