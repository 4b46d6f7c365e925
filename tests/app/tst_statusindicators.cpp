#include "ZarTest.h"
#include "WidgetLook.h"

#include "app/StatusIndicators.h"

#include "common/AppEdition.h"

#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>

namespace {

using Lamp = StatusIndicators::Lamp;
using State = StatusIndicators::LampState;

const QList<Lamp> AllLamps{Lamp::Vivado, Lamp::Drune, Lamp::ProbeDetected, Lamp::ProbeUsed, Lamp::FpgaLink,
                           Lamp::ValidIp};

QString Text(const StatusIndicators& strip, const char* name)
{
    auto* label = strip.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

QStringList VisibleTexts(StatusIndicators& strip)
{
    QStringList texts;
    for (QLabel* label : strip.findChildren<QLabel*>())
        if (label->isVisibleTo(&strip) && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

int VisibleSeparators(StatusIndicators& strip)
{
    int count = 0;
    for (QFrame* frame : strip.findChildren<QFrame*>())
        if (frame->frameShape() == QFrame::VLine && frame->isVisibleTo(&strip))
            ++count;
    return count;
}

int VisibleLamps(StatusIndicators& strip)
{
    int count = 0;
    for (QLabel* label : strip.findChildren<QLabel*>())
        if (label->objectName().endsWith(QLatin1String("_lamp")) && label->isVisibleTo(&strip))
            ++count;
    return count;
}

}  // namespace

class StatusIndicatorsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        AppEdition::Set(AppEdition::Kernwell);
    }

    void startState_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("lamps");
        QTest::addColumn<int>("separators");
        QTest::newRow("Kernwell") << int(AppEdition::Kernwell)
                                  << QStringList{"Platform :", "Undefined", "Flow :", "Undefined",
                                                 "Link with AMD Vivado"}
                                  << 1 << 3;
        QTest::newRow("Drune Client") << int(AppEdition::DruneClient)
                                      << QStringList{"Zarnith Drune", "FPGA link", "Valid IP"} << 3 << 1;
    }

    void startState()
    {
        QFETCH(int, edition);
        AppEdition::Set(AppEdition::Id(edition));
        StatusIndicators strip;
        QCOMPARE(strip.objectName(), QStringLiteral("StatusIndicators"));
        for (Lamp lamp : AllLamps)
            QCOMPARE(strip.State(lamp), State::NotGood);
        QCOMPARE(strip.ToolTip(Lamp::Vivado), QString());
        QCOMPARE(strip.ToolTip(Lamp::Drune), QStringLiteral("Zarnith Drune is disconnected."));
        QCOMPARE(strip.ToolTip(Lamp::ProbeDetected), QStringLiteral("Zarnith Probe is disconnected."));
        QCOMPARE(strip.ToolTip(Lamp::ProbeUsed), QStringLiteral("Zarnith Probe is released."));
        QCOMPARE(strip.ToolTip(Lamp::FpgaLink), QStringLiteral("The link with Zarnith IP is down."));
        QCOMPARE(strip.ToolTip(Lamp::ValidIp), QStringLiteral("The connected IP is not valid."));
        QCOMPARE(Text(strip, "platformValue_label"), QStringLiteral("Undefined"));
        QCOMPARE(Text(strip, "flowValue_label"), QStringLiteral("Undefined"));

        QTEST(VisibleTexts(strip), "shown");
        QTEST(VisibleLamps(strip), "lamps");
        QTEST(VisibleSeparators(strip), "separators");
        auto* button = strip.findChild<QPushButton*>();
        QVERIFY(button && !button->isVisibleTo(&strip));
        QCOMPARE(button->text(), QStringLiteral("Reconnect FPGA"));
        for (QLabel* label : strip.findChildren<QLabel*>())
            if (label->objectName().endsWith(QLatin1String("_lamp")))
                QVERIFY(!label->pixmap(Qt::ReturnByValue).isNull());
    }

    void captionsUseOneDarkGrey()
    {
        StatusIndicators strip;
        for (QLabel* label : strip.findChildren<QLabel*>()) {
            if (label->objectName().endsWith(QLatin1String("_lamp")))
                continue;
            for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                QCOMPARE(label->palette().color(group, QPalette::WindowText), QColor(50, 50, 50));
        }
    }

    void textSlots()
    {
        StatusIndicators strip;
        strip.SetTargetPlatform(QStringLiteral("KCU105"));
        strip.SetFlowType(QStringLiteral("Netlist"));
        QCOMPARE(Text(strip, "platformValue_label"), QStringLiteral("KCU105"));
        QCOMPARE(Text(strip, "flowValue_label"), QStringLiteral("Netlist"));
        strip.SetTargetPlatform(QString());
        strip.SetFlowType(QString());
        QCOMPARE(Text(strip, "platformValue_label"), QStringLiteral("Undefined"));
        QCOMPARE(Text(strip, "flowValue_label"), QStringLiteral("Undefined"));

    }

    void linkType_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<bool>("shown");
        QTest::newRow("Kernwell") << int(AppEdition::Kernwell) << false;
        QTest::newRow("Drune Client") << int(AppEdition::DruneClient) << true;
    }

    // "(type)", or nothing at all rather than "()"; in Kernwell, whose strip
    // has no FPGA link group, the text is kept but never shown.
    void linkType()
    {
        QFETCH(int, edition);
        QFETCH(bool, shown);
        AppEdition::Set(AppEdition::Id(edition));
        StatusIndicators strip;
        auto* type = strip.findChild<QLabel*>(QStringLiteral("fpgaLinkType_label"));
        strip.SetFpgaLink(QStringLiteral("GTY x4"));
        QCOMPARE(type->text(), QStringLiteral("(GTY x4)"));
        QCOMPARE(type->isVisibleTo(&strip), shown);
        strip.SetFpgaLink(QString());
        QCOMPARE(type->text(), QString());
        QVERIFY(!type->isVisibleTo(&strip));
    }

    void vivadoLamp_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("retrying");
        QTest::addColumn<int>("state");
        QTest::newRow("up") << true << false << int(State::Good);
        QTest::newRow("up while retrying") << true << true << int(State::Good);
        QTest::newRow("lost, retrying") << false << true << int(State::Error);
        QTest::newRow("down") << false << false << int(State::NotGood);
    }

    void vivadoLamp()
    {
        QFETCH(bool, connected);
        QFETCH(bool, retrying);
        StatusIndicators strip;
        const QString msg = QStringLiteral("Vivado 2023.2 on localhost:%1 <b>as is</b>").arg(int(retrying));
        strip.SetVivadoConnected(connected, msg, retrying);
        QTEST(int(strip.State(Lamp::Vivado)), "state");
        QCOMPARE(strip.ToolTip(Lamp::Vivado), msg);
        strip.SetVivadoConnected(connected);
        QCOMPARE(strip.ToolTip(Lamp::Vivado), QString());
    }

    void lampSlots_data()
    {
        QTest::addColumn<int>("lamp");
        QTest::addColumn<QString>("onTip");
        QTest::addColumn<QString>("offTip");
        QTest::newRow("unit") << int(Lamp::Drune) << "Zarnith Drune is connected." << "Zarnith Drune is disconnected.";
        QTest::newRow("probe detected") << int(Lamp::ProbeDetected) << "Zarnith Probe is connected."
                                        << "Zarnith Probe is disconnected.";
        QTest::newRow("probe used") << int(Lamp::ProbeUsed) << "Zarnith Probe is used." << "Zarnith Probe is released.";
        QTest::newRow("FPGA link") << int(Lamp::FpgaLink) << "The link with Zarnith IP is up."
                                   << "The link with Zarnith IP is down.";
        QTest::newRow("valid IP") << int(Lamp::ValidIp) << "The connected IP is valid." << "The connected IP is not valid.";
    }

    void lampSlots()
    {
        QFETCH(int, lamp);
        StatusIndicators strip;
        auto set = [&](bool on) {
            switch (Lamp(lamp)) {
            case Lamp::Drune: strip.SetDruneConnected(on); break;
            case Lamp::ProbeDetected: strip.SetProbeConnected(on); break;
            case Lamp::ProbeUsed: strip.SetProbeUsed(on); break;
            case Lamp::FpgaLink: strip.SetFpgaConnected(on); break;
            default: strip.SetValidIp(on); break;
            }
        };
        set(true);
        QCOMPARE(strip.State(Lamp(lamp)), State::Good);
        QTEST(strip.ToolTip(Lamp(lamp)), "onTip");
        set(false);
        QCOMPARE(strip.State(Lamp(lamp)), State::NotGood);
        QTEST(strip.ToolTip(Lamp(lamp)), "offTip");
    }

    // Losing the unit or the probe means no IP link and no known IP, even if
    // no IP event arrives; gaining them changes nothing about the IP.
    void losingUnitOrProbeDropsIpLamps()
    {
        StatusIndicators strip;
        for (bool probe : {false, true}) {
            strip.SetFpgaConnected(true);
            strip.SetValidIp(true);
            probe ? strip.SetProbeConnected(true) : strip.SetDruneConnected(true);
            QCOMPARE(strip.State(Lamp::FpgaLink), State::Good);
            QCOMPARE(strip.State(Lamp::ValidIp), State::Good);
            probe ? strip.SetProbeConnected(false) : strip.SetDruneConnected(false);
            QCOMPARE(strip.State(Lamp::FpgaLink), State::NotGood);
            QCOMPARE(strip.State(Lamp::ValidIp), State::NotGood);
        }
        strip.SetFpgaConnected(true);
        strip.SetProbeUsed(false);
        QCOMPARE(strip.State(Lamp::FpgaLink), State::Good);
    }

    void reconnectButton()
    {
        AppEdition::Set(AppEdition::DruneClient);
        StatusIndicators strip;
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        auto* button = strip.findChild<QPushButton*>();
        QVERIFY(!button->isVisible());

        strip.ShowFpgaReconnect(true);
        QVERIFY(button->isVisible());
        QVERIFY(button->isEnabled());

        bool enabledWhenEmitted = true;
        int emitted = 0;
        connect(&strip, &StatusIndicators::ReconnectFpga, this, [&] {
            ++emitted;
            enabledWhenEmitted = button->isEnabled();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(emitted, 1);
        QVERIFY(!enabledWhenEmitted);
        // A second click on the disabled button is not taken.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(emitted, 1);
        QVERIFY(button->isVisible());

        strip.ShowFpgaReconnect(true);
        QVERIFY(button->isEnabled());
        strip.ShowFpgaReconnect(false);
        QVERIFY(!button->isVisible());
        QVERIFY(!button->isEnabled());
    }

    void look_data()
    {
        QTest::addColumn<int>("edition");
        QTest::newRow("Kernwell") << int(AppEdition::Kernwell);
        QTest::newRow("Drune Client") << int(AppEdition::DruneClient);
    }

    // In a status bar, nothing of the strip is cut off, even with long
    // values and the reconnect button shown.
    void look()
    {
        QFETCH(int, edition);
        AppEdition::Set(AppEdition::Id(edition));
        QMainWindow window;
        auto* strip = new StatusIndicators;
        window.statusBar()->addWidget(strip, 0);
        window.resize(1200, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList clipped = WidgetLook::Clipped(&window);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join('\n')));

        strip->SetTargetPlatform(QStringLiteral("Xilinx Kintex UltraScale+ KCU116"));
        strip->SetFlowType(QStringLiteral("Netlist insertion"));
        strip->SetVivadoConnected(true, QStringLiteral("Connected"));
        strip->SetDruneConnected(true);
        strip->SetFpgaConnected(true);
        strip->SetFpgaLink(QStringLiteral("GTY x4"));
        strip->ShowFpgaReconnect(true);
        QVERIFY(ZarTest::WaitFor([&] { return WidgetLook::Clipped(&window).isEmpty(); }, 5000));
        WidgetLook::Snapshot(&window, QStringLiteral("status-%1").arg(edition));
    }
};

ZAR_TEST(StatusIndicatorsTest)
#include "tst_statusindicators.moc"
