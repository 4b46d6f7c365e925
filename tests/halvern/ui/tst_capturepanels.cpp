// The run-capture page as the user meets it: the capture control panel
// (capture length against the units' range, trigger position, start and
// stop), the capture status panel (unit and session dots, the connect
// switch, progress), the capture actions carried out in their fixed order,
// the trigger equation toolbar and the floating selected-signals window.

#include "../HCaptureFixture.h"
#include "ZarTest.h"

#include "halvern/HCaptureFsm.h"
#include "halvern/HProjectActions.h"
#include "halvern/HalvernSettings.h"
#include "halvern/HSession.h"
#include "halvern/ui/EquationToolbar.h"
#include "halvern/ui/HCaptureControl.h"
#include "halvern/ui/HCaptureStatus.h"
#include "halvern/ui/HRunCaptureWidget.h"
#include "halvern/ui/HSelectUserDialog.h"
#include "halvern/ui/HSignalAction.h"
#include "halvern/ui/HSyrinthWrapper.h"
#include "halvern/ui/TriggerSignalsTreeView.h"

#include "common/ZarCircularProgress.h"
#include "common/ZarMsgBox.h"
#include "common/ZarToggleSwitch.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {
// The fixture's capture with one session per IP, every session connected,
// and capture units whose common range is 10 us to 2500 us.
struct ConnectedCapture
{
    HCaptureFixture fx;
    HCapture capture{&fx.project};

    ConnectedCapture()
    {
        SetRange(fx.a, 100000000, 1000, 1000000);
        SetRange(fx.b, 200000000, 2000, 500000);
        SetRange(fx.c, 100000000, 1, 1000000000);
        SetRange(fx.d, 100000000, 1, 1000000000);
        capture.CreateSessions();
        for (HSession* session : capture.Sessions()->Items())
            session->SetState(HSession::Connected);
    }
    static void SetRange(HCaptureUnit* unit, quint64 frequency, quint64 minimum, quint64 maximum)
    {
        unit->SetSamplingFrequency(frequency);
        unit->CaptureRange().SetSamplesPerCaptureRange({minimum, maximum});
    }
};

template <typename T>
T* Child(QWidget* parent, const char* name)
{
    return parent->findChild<T*>(QLatin1String(name));
}

void Type(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

QString WidgetItems(const HAction* action)
{
    QStringList items;
    for (const auto& item : static_cast<const HAWidgets*>(action)->items)
        items << QStringLiteral("%1:%2").arg(item.first).arg(item.second);
    return items.join(QLatin1Char(' '));
}
}  // namespace

class CaptureControlTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void triggerField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("position");
        QTest::newRow("below 5 gives 5") << "3" << "5" << 5;
        QTest::newRow("above 95 gives 95") << "100" << "95" << 95;
        QTest::newRow("a whole number is taken") << "40" << "40" << 40;
        QTest::newRow("a fraction is refused") << "12.5" << "5" << 5;
    }
    void triggerField()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, position);
        HCaptureCfg cfg;
        HCaptureControl control;
        control.SetCaptureCfg(&cfg);
        control.show();
        Type(Child<QLineEdit>(&control, "triggerPosition_lineEdit"), typed);
        QCOMPARE(Child<QLineEdit>(&control, "triggerPosition_lineEdit")->text(), shown);
        QCOMPARE(Child<QSlider>(&control, "triggerPosition_horizontalSlider")->value(), position);
        QCOMPARE(int(cfg.TriggerPosition()), position);
    }

    void triggerSliderStaysWithin5And95_data()
    {
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("position");
        QTest::newRow("0 gives 5") << 0 << 5;
        QTest::newRow("100 gives 95") << 100 << 95;
        QTest::newRow("60 stays") << 60 << 60;
    }
    void triggerSliderStaysWithin5And95()
    {
        QFETCH(int, moved);
        QFETCH(int, position);
        HCaptureCfg cfg;
        HCaptureControl control;
        control.SetCaptureCfg(&cfg);
        Child<QSlider>(&control, "triggerPosition_horizontalSlider")->setValue(moved);
        QCOMPARE(Child<QSlider>(&control, "triggerPosition_horizontalSlider")->value(), position);
        QCOMPARE(Child<QLineEdit>(&control, "triggerPosition_lineEdit")->text(), QString::number(position));
        QCOMPARE(int(cfg.TriggerPosition()), position);
    }

    void sliderMapping_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("linear");
        QTest::addColumn<quint32>("length");
        QTest::newRow("linear middle") << 500000000 << true << 500u;
        QTest::newRow("logarithmic middle") << 500000000 << false << 31u;
        QTest::newRow("linear end") << 1000000000 << true << 1000u;
        QTest::newRow("logarithmic end") << 1000000000 << false << 1000u;
        QTest::newRow("start") << 0 << true << 1u;
    }
    void sliderMapping()
    {
        QFETCH(int, position);
        QFETCH(bool, linear);
        QFETCH(quint32, length);
        QCOMPARE(HCaptureControl::SliderToLength(1, 1000, position, 1000000000, linear), length);
        QCOMPARE(HCaptureControl::SliderToLength(0, 1000, position, 1000000000, linear), 0u);
        // Equal bounds put the slider at its start.
        QCOMPARE(HCaptureControl::LengthToSlider(7, 7, 7, 1000000000, linear), 0);
        QCOMPARE(HCaptureControl::LengthToSlider(1, 1000, 5000, 1000000000, linear), 1000000000);
    }

    void lengthInNanoseconds_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("ns");
        QTest::newRow("2.5 ms") << "ms" << "2.5" << qint64(2500000);
        QTest::newRow("a tenth of a millionth ns") << "ns" << "0.0000001" << qint64(0);
        QTest::newRow("3 s") << "s" << "3" << qint64(3000000000);
        QTest::newRow("no range known") << "ns" << "-" << qint64(-1);
    }
    void lengthInNanoseconds()
    {
        QFETCH(QString, unit);
        QFETCH(QString, text);
        QFETCH(qint64, ns);
        HCaptureControl control;
        control.UnitBox(1)->setCurrentText(unit);
        Child<QLineEdit>(&control, "captureLength_lineEdit")->setText(text);
        QCOMPARE(control.CaptureLengthInNs(), ns);
    }

    void rangeOfTheConnectedUnits()
    {
        ConnectedCapture cc;
        cc.fx.project.CaptureCfg()->SetLength(QStringLiteral("20us"));
        HCaptureControl control;
        control.SetCaptureCfg(cc.fx.project.CaptureCfg());
        QCOMPARE(Child<QLabel>(&control, "minCaptureLength_label")->text(), QStringLiteral("min."));
        QCOMPARE(Child<QLineEdit>(&control, "captureLength_lineEdit")->text(), QStringLiteral("-"));
        control.SetCapture(&cc.capture);
        control.RefreshCaptureRange();
        QCOMPARE(Child<QLabel>(&control, "minCaptureLength_label")->text(), QStringLiteral("10"));
        QCOMPARE(Child<QLabel>(&control, "maxCaptureLength_label")->text(), QStringLiteral("2500"));
        QCOMPARE(Child<QLineEdit>(&control, "captureLength_lineEdit")->text(), QStringLiteral("20"));
        for (int box = 0; box < 3; ++box)
            QCOMPARE(control.UnitBox(box)->currentText(), QStringLiteral("us"));
        QCOMPARE(cc.fx.project.CaptureCfg()->LengthText(), QStringLiteral("20us"));
        QCOMPARE(control.CaptureLengthInNs(), qint64(20000));

        // A slider over a billion steps draws a handful of ticks, not one
        // per page step (which froze the window on every paint).
        auto* slider = Child<QSlider>(&control, "captureLength_horizontalSlider");
        QVERIFY((slider->maximum() - slider->minimum()) / slider->tickInterval() <= 100);

        // Below the range: the stored length comes back.
        control.show();
        Type(Child<QLineEdit>(&control, "captureLength_lineEdit"), QStringLiteral("5"));
        QCOMPARE(Child<QLineEdit>(&control, "captureLength_lineEdit")->text(), QStringLiteral("20"));
        // Within: taken, and the slider follows.
        Type(Child<QLineEdit>(&control, "captureLength_lineEdit"), QStringLiteral("1255"));
        QCOMPARE(cc.fx.project.CaptureCfg()->LengthText(), QStringLiteral("1255us"));
        QCOMPARE(Child<QSlider>(&control, "captureLength_horizontalSlider")->value(), 500000000);

        // The logarithmic scale moves the slider, not the length.
        Child<QRadioButton>(&control, "captureLengthLog_radioButton")->setChecked(true);
        QCOMPARE(cc.fx.project.CaptureCfg()->Scale(), HCaptureCfg::Log);
        QVERIFY(Child<QSlider>(&control, "captureLength_horizontalSlider")->value() > 800000000);
        QCOMPARE(Child<QLineEdit>(&control, "captureLength_lineEdit")->text(), QStringLiteral("1255"));

        // A session that is not connected hides the range again.
        cc.capture.Sessions()->Items().first()->SetState(HSession::Disconnected);
        control.RefreshCaptureRange();
        QCOMPARE(Child<QLineEdit>(&control, "captureLength_lineEdit")->text(), QStringLiteral("-"));
        QCOMPARE(control.CaptureLengthInNs(), qint64(-1));
    }

    // A length read from the project is shown and sent as it stands: five
    // rounds of save, reopen and connect change neither the length nor the
    // samples each capture takes (the slider's steps are coarser than the
    // length's digits, and only a move of the user may round to them).
    void lengthKeptThroughReopenAndConnect_data()
    {
        QTest::addColumn<QString>("length");
        QTest::addColumn<bool>("logarithmic");
        QTest::addColumn<qint64>("samplesAt100MHz");
        QTest::newRow("linear, 12.345 us") << "12.345us" << false << qint64(1234);
        QTest::newRow("linear, 2 ms") << "2ms" << false << qint64(200000);
        QTest::newRow("linear, the lower bound") << "10us" << false << qint64(1000);
        QTest::newRow("logarithmic, 1999 us") << "1999us" << true << qint64(199900);
        QTest::newRow("logarithmic, 20 us") << "20us" << true << qint64(2000);
    }
    void lengthKeptThroughReopenAndConnect()
    {
        QFETCH(QString, length);
        QFETCH(bool, logarithmic);
        QFETCH(qint64, samplesAt100MHz);
        ConnectedCapture cc;
        HCaptureCfg* cfg = cc.fx.project.CaptureCfg();
        cfg->SetLength(length);
        cfg->SetScale(logarithmic ? HCaptureCfg::Log : HCaptureCfg::Linear);
        for (int round = 0; round < 5; ++round) {
            QByteArray saved;
            {
                QXmlStreamWriter writer(&saved);
                QVERIFY(cfg->WriteXml(writer).IsEmpty());
            }
            *cfg = HCaptureCfg();
            QXmlStreamReader reader(saved);
            QVERIFY(reader.readNextStartElement());
            cfg->ReadXml(reader);
            HCaptureControl control;
            control.SetCaptureCfg(cfg);
            control.SetCapture(&cc.capture);
            control.LoadFromCfg();
            control.RefreshCaptureRange();
            QCOMPARE(cfg->LengthText(), length);
            QCOMPARE(HCaptureFsm::SamplesPerCapture(100000000, quint64(control.CaptureLengthInNs())),
                     samplesAt100MHz);
        }
        // A move of the slider by the user still sets the length.
        HCaptureControl control;
        control.SetCaptureCfg(cfg);
        control.SetCapture(&cc.capture);
        control.LoadFromCfg();
        control.RefreshCaptureRange();
        Child<QSlider>(&control, "captureLength_horizontalSlider")->setValue(0);
        QCOMPARE(control.CaptureLengthInNs(), qint64(10000));
        QVERIFY(cfg->LengthText() != length || length == QLatin1String("10us"));
    }

    void syncTimeUnits()
    {
        ConnectedCapture cc;
        cc.fx.project.CaptureCfg()->SetLength(QStringLiteral("20us"));
        HCaptureControl control;
        control.SetCaptureCfg(cc.fx.project.CaptureCfg());
        control.SetCapture(&cc.capture);
        control.RefreshCaptureRange();
        control.show();
        // Without sync a box converts only its own field.
        control.UnitBox(0)->setCurrentText(QStringLiteral("ns"));
        QCOMPARE(Child<QLabel>(&control, "minCaptureLength_label")->text(), QStringLiteral("10000"));
        QCOMPARE(Child<QLineEdit>(&control, "captureLength_lineEdit")->text(), QStringLiteral("20"));

        QTest::mousePress(control.UnitBox(2), Qt::RightButton);
        auto* menu = control.findChild<QMenu*>(QStringLiteral("syncTimeUnits_menu"));
        QVERIFY(menu);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Sync Time Units"));
        menu->actions().first()->trigger();
        QVERIFY(control.Synced());
        QVERIFY(control.UnitBox(0)->property("synced").toBool());
        // With sync, the right-clicked box's unit went to all three.
        QCOMPARE(control.UnitBox(0)->currentText(), QStringLiteral("us"));
        control.UnitBox(2)->setCurrentText(QStringLiteral("ms"));
        QCOMPARE(Child<QLabel>(&control, "minCaptureLength_label")->text(), QStringLiteral("0.01"));
        QCOMPARE(Child<QLineEdit>(&control, "captureLength_lineEdit")->text(), QStringLiteral("0.02"));
        QCOMPARE(Child<QLabel>(&control, "maxCaptureLength_label")->text(), QStringLiteral("2.5"));
        for (int box = 0; box < 3; ++box)
            QCOMPARE(control.UnitBox(box)->currentText(), QStringLiteral("ms"));
        QCOMPARE(control.CaptureLengthInNs(), qint64(20000));
    }

    void startWithoutSignalsSavesAndFails()
    {
        HCaptureFixture fx;
        fx.project.SelectedSignals().Clear();
        HCapture capture(&fx.project);
        HCaptureControl control;
        control.SetCapture(&capture);
        QList<qint32> actions;
        QStringList logs;
        connect(&control, &HCaptureControl::Action, this, [&](HAction* action) {
            actions << action->Type();
            if (action->Type() == HActionType::HalvernProject)
                QVERIFY(static_cast<HAHalvernProject*>(action)->save);
            action->SetDone(true);
            delete action;
        });
        connect(&control, &HCaptureControl::Log, this, [&](const QString& text, ZarLog::MessageType type, bool box) {
            logs << QStringLiteral("%1 %2 %3").arg(type).arg(box).arg(text);
        });
        QSignalSpy finished(&control, &HCaptureControl::StartFinished);
        QTest::mouseClick(Child<QPushButton>(&control, "captureWithTrigger_pushButton"), Qt::LeftButton);
        QVERIFY(ZarTest::WaitFor([&] { return finished.count() == 1; }));
        QVERIFY(ZarTest::WaitFor([&] { return logs.size() == 2; }));
        QCOMPARE(actions, QList<qint32>({HActionType::HalvernProject}));
        QCOMPARE(logs, QStringList({"3 0 The capture can't be started because no signals are selected.",
                                    "3 1 Failed to start the capture."}));
    }

    void stopWithoutARunningCaptureSaysNothing()
    {
        HCaptureFixture fx;
        HCapture capture(&fx.project);
        HCaptureControl control;
        control.SetCapture(&capture);
        QSignalSpy logs(&control, &HCaptureControl::Log);
        QTest::mouseClick(Child<QPushButton>(&control, "captureStop_pushButton"), Qt::LeftButton);
        QCOMPARE(logs.count(), 0);
    }

    void lengthFieldWidth()
    {
        HCaptureControl control;
        auto* edit = Child<QLineEdit>(&control, "captureLength_lineEdit");
        edit->setText(QStringLiteral("1"));
        QCOMPARE(edit->width(), 75);
        const QString wide = QStringLiteral("123456789.123456789");
        edit->setText(wide);
        const int advance = edit->fontMetrics().horizontalAdvance(QStringLiteral("  ") + wide + QStringLiteral("  "));
        QVERIFY(advance >= 65);
        QCOMPARE(edit->width(), advance + 10);
    }
};

class CaptureStatusTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void progress()
    {
        HCaptureStatus status;
        status.SetProgress(0xFFFFFFFFu, QStringLiteral("Capture running..."));
        QCOMPARE(status.ProgressBar()->maximum(), 0);
        QCOMPARE(status.StatusLabel()->text(), QStringLiteral("Capture running..."));
        status.SetProgress(40, QStringLiteral("Transferring..."));
        QCOMPARE(status.ProgressBar()->maximum(), 100);
        QCOMPARE(status.ProgressBar()->value(), 40);
    }

    void sessionDotsAndCaptureButtons_data()
    {
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<QString>("colors");
        QTest::addColumn<QString>("widgets");
        QTest::newRow("all ready enables start") << QList<int>{8, 8} << "0 0" << "4:1 7:0";
        QTest::newRow("valid but not ready keeps them off") << QList<int>{8, 6} << "0 0" << "4:0";
        QTest::newRow("connecting and connected") << QList<int>{3, 2} << "1 2" << "4:0";
        QTest::newRow("invalid id and disconnected") << QList<int>{7, 0} << "3 3" << "4:0";
        QTest::newRow("no sessions") << QList<int>{} << "" << "4:0";
    }
    void sessionDotsAndCaptureButtons()
    {
        QFETCH(QList<int>, states);
        QFETCH(QString, colors);
        QFETCH(QString, widgets);
        ConnectedCapture cc;
        if (states.isEmpty())
            cc.capture.CloseAll();
        for (int i = 0; i < states.size(); ++i)
            cc.capture.Sessions()->Items().at(i)->SetState(states.at(i));
        HCaptureStatus status;
        status.SetCapture(&cc.capture);
        QStringList seen;
        connect(&status, &HCaptureStatus::Action, this, [&](HAction* action) {
            if (action->Type() == HActionType::Widgets) {
                QVERIFY(action->RunInGuiThread());
                seen << WidgetItems(action);
            }
            delete action;
        });
        status.UpdateSessionLeds();
        QStringList shown;
        for (QLabel* dot : status.SessionLeds()->Dots())
            shown << dot->property("color").toString();
        QCOMPARE(shown.join(QLatin1Char(' ')), colors);
        QCOMPARE(seen, QStringList({widgets}));
        if (!states.isEmpty())
            QCOMPARE(status.SessionLeds()->Dots().first()->toolTip(),
                     QStringLiteral("Drune : Alpha \nIP Address : 127.0.0.1\n\nSession : ip1\nSlot : 1\nConnector : "
                                    "1\n\nState : %1\n\nClick the dot for more inforamtion.")
                         .arg(cc.capture.Sessions()->Items().first()->StateText()));
    }

    void unitDotsAndTheSwitch()
    {
        HCaptureFixture fx;
        HCapture capture(&fx.project);
        HCaptureStatus status;
        status.SetCapture(&capture);
        status.UpdateDruneLeds();
        QCOMPARE(status.DruneLeds()->Count(), 2);
        QCOMPARE(status.DruneLeds()->Dots().first()->property("color").toInt(), 0);
        QCOMPARE(status.DruneLeds()->Dots().first()->toolTip(),
                 QStringLiteral("Drune : Alpha \nIP Address : 127.0.0.1\n\nState : ?"));
        QVERIFY(status.ConnectSwitch()->isEnabled());
        for (HDrune* unit : fx.project.Drunes().Selected())
            unit->SetUp(false);
        status.UpdateDruneLeds();
        QCOMPARE(status.DruneLeds()->Dots().first()->property("color").toInt(), 3);
        QVERIFY(!status.ConnectSwitch()->isEnabled());
        QVERIFY(!status.ConnectSwitch()->isChecked());
        // A red dot only tells.
        QStringList logs;
        connect(&status, &HCaptureStatus::Log, this,
                [&](const QString& text, ZarLog::MessageType type, bool) { logs << QStringLiteral("%1 %2").arg(type).arg(text); });
        QTest::mouseClick(status.DruneLeds()->Dots().first(), Qt::LeftButton);
        QCOMPARE(logs, QStringList({"1 Not connected to the a session."}));
        fx.project.Drunes().Selected().clear();
        status.UpdateDruneLeds();
        QCOMPARE(status.DruneLeds()->Count(), 0);
    }

    void sessionDotOpensItsLog()
    {
        ConnectedCapture cc;
        HCaptureStatus status;
        status.SetCapture(&cc.capture);
        connect(&status, &HCaptureStatus::Action, this, [](HAction* action) { delete action; });
        status.UpdateSessionLeds();
        QSignalSpy asked(&status, &HCaptureStatus::SessionLogRequested);
        QTest::mouseClick(status.SessionLeds()->Dots().at(1), Qt::LeftButton);
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.first().first().value<HSession*>(), cc.capture.Sessions()->Items().at(1));
    }

    void connectSwitchSequence()
    {
        HCaptureFixture fx;
        HCapture capture(&fx.project);
        HCaptureStatus status;
        status.SetCapture(&capture);
        status.UpdateDruneLeds();
        QStringList sent;
        QStringList logs;
        connect(&status, &HCaptureStatus::Action, this, [&](HAction* action) {
            QString line = QString::number(action->Type());
            if (action->Type() == HActionType::Capture) {
                auto* request = static_cast<HCaptureAction*>(action);
                line += QStringLiteral(" create=%1 connect=%2 close=%3 leds=%4")
                            .arg(request->createSessions)
                            .arg(request->connectSessions)
                            .arg(request->closeSessions)
                            .arg(request->updateSessionLeds);
            }
            sent << line + (action->RunInGuiThread() ? QStringLiteral(" gui") : QString());
            delete action;
        });
        connect(&status, &HCaptureStatus::Log, this,
                [&](const QString& text, ZarLog::MessageType, bool box) { logs << QStringLiteral("%1 %2").arg(box).arg(text); });
        // The design project files are missing: nothing connects.
        status.ConnectSwitch()->setChecked(true);
        QVERIFY(sent.isEmpty());
        QVERIFY(!status.ConnectSwitch()->isChecked());
        QCOMPARE(logs, QStringList({"1 The capture could not started because following .dpf files are missing:"
                                    "\n\t/projects/ip1.dpf\n\t/projects/ip2.dpf"}));
        for (HIp* ip : {fx.ip1, fx.ip2}) {
            const QString file = ZarTest::ScratchDir() + QStringLiteral("/%1.dpf").arg(ip->Name());
            QFile touch(file);
            QVERIFY(touch.open(QIODevice::WriteOnly));
            ip->SetProjectFile(file);
        }
        // No password stored and nobody to ask (headless): nothing
        // connects, and the log says where to enter one.
        QVERIFY(HAccountStore::WritePassword(HalvernCfg::Drune, QString()));
        const bool boxes = ZarMsgBox::guiEnabled();
        ZarMsgBox::setGuiEnabled(false);
        logs.clear();
        status.ConnectSwitch()->setChecked(true);
        QVERIFY(sent.isEmpty());
        QVERIFY(!status.ConnectSwitch()->isChecked());
        QCOMPARE(logs, QStringList({"0 No password is set for the Drune account 'admin': enter it with Tools > Select User."}));
        // With a window the user is asked; a cancel connects nothing.
        ZarMsgBox::setGuiEnabled(true);
        QString typed = QStringLiteral("cancel");
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<HSelectUserDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (typed == QLatin1String("cancel")) {
                dialog->reject();
                return;
            }
            QCOMPARE(dialog->UserEdit()->text(), QStringLiteral("admin"));
            QCOMPARE(dialog->PasswordEdit()->echoMode(), QLineEdit::Password);
            QVERIFY(!dialog->OkButton()->isEnabled());
            QTest::keyClicks(dialog->PasswordEdit(), typed);
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        });
        answer.start(10);
        status.ConnectSwitch()->setChecked(true);
        QVERIFY(sent.isEmpty());
        QVERIFY(!status.ConnectSwitch()->isChecked());
        // The password given is stored, and the connection goes on.
        typed = QStringLiteral("s3cret");
        status.ConnectSwitch()->setChecked(true);
        answer.stop();
        ZarMsgBox::setGuiEnabled(boxes);
        QCOMPARE(fx.project.LoginPassword(), QStringLiteral("s3cret"));
        QCOMPARE(sent, QStringList({"260 gui", "71", "258 create=1 connect=0 close=0 leds=0 gui",
                                    "258 create=0 connect=1 close=0 leds=0"}));
        sent.clear();
        status.ConnectSwitch()->setChecked(false);
        QCOMPARE(sent, QStringList({"258 create=0 connect=0 close=1 leds=1 gui", "261 gui"}));
        // A failed connection turns the switch off, which disconnects.
        status.ConnectSwitch()->setChecked(true);
        sent.clear();
        Q_EMIT capture.ConnectSessionsFailed();
        QVERIFY(!status.ConnectSwitch()->isChecked());
        QCOMPARE(sent, QStringList({"258 create=0 connect=0 close=1 leds=1 gui", "261 gui"}));
    }

    void connectionStatusAction()
    {
        HCaptureStatus status;
        HConnectionStatusAction start;
        start.message = QStringLiteral("Connecting sessions...");
        start.startSpinning = true;
        status.HandleAction(&start);
        QVERIFY(start.Done());
        QCOMPARE(status.SessionProgressLabel()->text(), QStringLiteral("Connecting sessions..."));
        QVERIFY(status.Spinner()->isAnimated());
        HConnectionStatusAction stop;
        stop.stopSpinning = true;
        status.HandleAction(&stop);
        QVERIFY(!status.Spinner()->isAnimated());
        QVERIFY(status.SessionProgressLabel()->text().isEmpty());
        HAction other(HActionType::Capture);
        status.HandleAction(&other);
        QVERIFY(!other.Done());
    }
};

class RunCapturePageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pageForm()
    {
        HRunCaptureWidget page;
        QCOMPARE(page.ControlSplitter()->objectName(), QStringLiteral("control_splitter"));
        QCOMPARE(page.ControlSplitter()->count(), 3);
        QCOMPARE(page.ControlSplitter()->widget(2)->objectName(), QStringLiteral("dummyTriggerSignals_frame"));
        QVERIFY(page.findChild<QWidget*>(QStringLiteral("connectSessions_widget")));
        QVERIFY(page.findChild<QWidget*>(QStringLiteral("captureWithTrigger_pushButton")));
        QVERIFY(page.findChild<QWidget*>(QStringLiteral("captureWaveViewer_frame"))->isAncestorOf(page.SyrinthWrapper()));
    }

    void captureActionsInTheirOrder()
    {
        ConnectedCapture cc;
        HRunCaptureWidget page;
        page.SetCapture(&cc.capture);
        page.SetCaptureCfg(cc.fx.project.CaptureCfg());
        connect(&page, &HRunCaptureWidget::Action, this, [](HAction* action) { delete action; });
        HCaptureActionHandler handler;
        quint32 equation = 1;
        EquationToolbar toolbar(&equation);
        QWidget host;
        toolbar.CreateButtons(&host);
        handler.Init(&page, &toolbar);

        // No request: only marked done.
        HCaptureAction nothing;
        handler.Handle(&nothing);
        QVERIFY(nothing.Done());

        // The dots are drawn before the sessions close.
        for (HSession* session : cc.capture.Sessions()->Items())
            session->SetState(HSession::Ready);
        HCaptureAction close;
        close.closeSessions = true;
        close.updateSessionLeds = true;
        handler.Handle(&close);
        QVERIFY(close.Done());
        QCOMPARE(page.CaptureStatus()->SessionLeds()->Dots().first()->property("color").toInt(), 0);
        // Closed sessions are gone: they point at IPs a project close deletes.
        QCOMPARE(cc.capture.Sessions()->Count(), 0);

        // The equation button follows the project's value.
        equation = 1;
        HCaptureAction refresh;
        refresh.refreshEquation = true;
        refresh.loadCaptureCfg = true;
        cc.fx.project.CaptureCfg()->SetTriggerPosition(30);
        handler.Handle(&refresh);
        QCOMPARE(toolbar.Button(QStringLiteral("buttonEquation"))->toolTip(), QStringLiteral("OR equation"));
        QCOMPARE(page.findChild<QLineEdit*>(QStringLiteral("triggerPosition_lineEdit"))->text(), QStringLiteral("30"));

        // Progress goes to the status panel.
        HCaptureActionState state(HCaptureActionState::NoPercent, QStringLiteral("Capture running..."), false);
        handler.Handle(&state);
        QVERIFY(state.Done());
        QCOMPARE(page.CaptureStatus()->ProgressBar()->maximum(), 0);
        HConnectionStatusAction status;
        status.message = QStringLiteral("Connecting sessions...");
        handler.Handle(&status);
        QVERIFY(status.Done());
        // Others are not this handler's.
        HAction other(HActionType::Widgets);
        handler.Handle(&other);
        QVERIFY(!other.Done());
    }

    void equationToolbar()
    {
        quint32 equation = 1;
        EquationToolbar toolbar(&equation);
        QWidget host;
        new QVBoxLayout(&host);
        toolbar.CreateButtons(&host);
        // Building the buttons shows AND and sets it.
        QCOMPARE(equation, 0u);
        QStringList names;
        for (QPushButton* button : host.findChildren<QPushButton*>())
            names << button->objectName();
        QCOMPARE(names, QStringList({"buttonAdd", "buttonRemove", "buttonEquation", "buttonChecked", "buttonUnchecked"}));
        QVERIFY(toolbar.Button(QStringLiteral("buttonAdd"))->styleSheet().contains(
            QStringLiteral("padding-top: 8px; padding-bottom: 8px;")));
        equation = 1;
        toolbar.RefreshEquationButton();
        QCOMPARE(toolbar.Button(QStringLiteral("buttonEquation"))->toolTip(), QStringLiteral("OR equation"));
        equation = 5;
        toolbar.RefreshEquationButton();
        QCOMPARE(equation, 5u);

        TriggerSignalsTreeView view;
        toolbar.SetSignalsView(&view);
        QList<HAction*> sent;
        connect(&toolbar, &EquationToolbar::Action, this, [&](HAction* action) { sent << action; });
        QTest::mouseClick(toolbar.Button(QStringLiteral("buttonRemove")), Qt::LeftButton);
        QTest::mouseClick(toolbar.Button(QStringLiteral("buttonAdd")), Qt::LeftButton);
        QCOMPARE(sent.size(), 2);
        auto* remove = dynamic_cast<HSignalAction*>(sent.first());
        QVERIFY(remove);
        QCOMPARE(remove->Type(), qint32(HSignalActionType::Delete));
        QCOMPARE(remove->SourceView(), 2);
        QVERIFY(remove->Items().isEmpty());
        QVERIFY(remove->RunInGuiThread());
        QCOMPARE(sent.at(1)->Type(), qint32(HActionType::ShowSelectedSignalsDialog));
        qDeleteAll(sent);
        toolbar.SetButtonsVisible(false);
        QVERIFY(host.isHidden());
    }

    void equationChooser()
    {
        quint32 equation = 0;
        EquationToolbar toolbar(&equation);
        QWidget host;
        toolbar.CreateButtons(&host);
        // Escape leaves the value; the OR button sets it.
        QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
        toolbar.buttonEquationClicked();
        QCOMPARE(equation, 0u);
        QTimer::singleShot(0, [] {
            QTest::mouseClick(QApplication::activeModalWidget()->findChild<QPushButton*>(QStringLiteral("buttonOr")),
                              Qt::LeftButton);
        });
        toolbar.buttonEquationClicked();
        QCOMPARE(equation, 1u);
        QCOMPARE(toolbar.Button(QStringLiteral("buttonEquation"))->toolTip(), QStringLiteral("OR equation"));
    }

    void selectedSignalsWindowPlacement_data()
    {
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<QRect>("placed");
        const QRect area(0, 0, 1920, 1080);
        QTest::newRow("room everywhere") << QPoint(1000, 250) << QRect(400, 50, 600, 800);
        QTest::newRow("near the bottom moves up") << QPoint(1000, 1000) << QRect(400, 280, 600, 800);
        QTest::newRow("near the left edge moves right") << QPoint(100, 250) << QRect(0, 50, 600, 800);
        QTest::newRow("near the top leaves the title bar room") << QPoint(1000, 100) << QRect(400, 20, 600, 800);
        Q_UNUSED(area)
    }
    void selectedSignalsWindowPlacement()
    {
        QFETCH(QPoint, cursor);
        QFETCH(QRect, placed);
        QCOMPARE(SelectedSignalsDialog::PlaceAt(cursor, QRect(0, 0, 1920, 1080), 20), placed);
    }

    void selectedSignalsWindowGivesThePanelBack()
    {
        QWidget tab;
        auto* layout = new QVBoxLayout(&tab);
        auto* splitter = new QSplitter(&tab);
        layout->addWidget(splitter);
        auto* left = new QWidget;
        auto* panel = new QWidget;
        auto* right = new QWidget;
        splitter->addWidget(left);
        splitter->addWidget(panel);
        splitter->addWidget(right);
        tab.show();
        SelectedSignalsDialog dialog(&tab, splitter, panel);
        QSignalSpy done(&dialog, &SelectedSignalsDialog::Done);
        dialog.ShowAtCursor();
        QCOMPARE(panel->parentWidget(), &dialog);
        QCOMPARE(splitter->count(), 2);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(done.count(), 1);
        QCOMPARE(splitter->indexOf(panel), 1);
        QCOMPARE(splitter->count(), 3);
    }
};

ZAR_TEST(CaptureControlTest)
ZAR_TEST(CaptureStatusTest)
ZAR_TEST(RunCapturePageTest)
#include "tst_capturepanels.moc"
