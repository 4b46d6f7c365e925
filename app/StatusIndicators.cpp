#include "StatusIndicators.h"

#include "AppImages.h"

#include "common/AppEdition.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {

const char* const LampStateProperty = "lampState";

QString LampPicture(StatusIndicators::LampState state)
{
    switch (state) {
    case StatusIndicators::LampState::Good:
        return QStringLiteral(":/images/Status/Good.png");
    case StatusIndicators::LampState::Error:
        return QStringLiteral(":/images/Status/Error.png");
    case StatusIndicators::LampState::NotGood:
        break;
    }
    return QStringLiteral(":/images/Status/NotGood.png");
}

QString SubjectIs(const QString& subject, const QString& state)
{
    return QStringLiteral("%1 is ").arg(subject) + state;
}

const QString DruneName = QStringLiteral("Zarnith Drune");
const QString ProbeName = QStringLiteral("Zarnith Probe");
const QString IpName = QStringLiteral("Zarnith IP");

}  // namespace

StatusIndicators::StatusIndicators(QWidget* parent) : QWidget(parent)
{
    InitAppImages();
    setObjectName(QStringLiteral("StatusIndicators"));
    setWindowTitle(QStringLiteral("Form"));
    resize(112, 16);

    textPalette = palette();
    const QBrush text(QColor(50, 50, 50), Qt::SolidPattern);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        textPalette.setBrush(group, QPalette::WindowText, text);

    using Widgets = std::initializer_list<QWidget*>;
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->setAlignment(Qt::AlignLeft);

    QLabel* platformCaption = Caption(QStringLiteral("Platform :"), "platform_label");
    platformValue = ValueLabel("platformValue_label");
    QFrame* platformSeparator = Separator();
    QLabel* flowCaption = Caption(QStringLiteral("Flow :"), "flow_label");
    flowValue = ValueLabel("flowValue_label");
    QFrame* flowSeparator = Separator();
    QLabel* vivadoCaption = Caption(QStringLiteral("Link with AMD Vivado"), "vivado_label");
    vivadoLamp = NewLamp("vivado_lamp");
    QFrame* vivadoSeparator = Separator();
    QLabel* druneCaption = Caption(DruneName, "drune_label");
    druneLamp = NewLamp("drune_lamp");
    QFrame* druneSeparator = Separator();
    QLabel* probeDetectedCaption = Caption(QStringLiteral("%1 detected").arg(ProbeName), "probeDetected_label");
    probeDetectedLamp = NewLamp("probeDetected_lamp");
    QLabel* probeUsedCaption = Caption(QStringLiteral("%1 used").arg(ProbeName), "probeUsed_label");
    probeUsedLamp = NewLamp("probeUsed_lamp");
    QLabel* fpgaLinkCaption = Caption(QStringLiteral("FPGA link"), "fpgaLink_label");
    fpgaLinkType = ValueLabel("fpgaLinkType_label");
    fpgaLinkLamp = NewLamp("fpgaLink_lamp");
    reconnectButton = new QPushButton(QStringLiteral("Reconnect FPGA"), this);
    reconnectButton->setObjectName(QStringLiteral("reconnectFpga_pushButton"));
    reconnectButton->setFocusPolicy(Qt::NoFocus);
    reconnectButton->hide();
    connect(reconnectButton, &QPushButton::clicked, this, &StatusIndicators::ReconnectFpgaSlot);
    QLabel* validIpCaption = Caption(QStringLiteral("Valid IP"), "validIp_label");
    validIpLamp = NewLamp("validIp_lamp");
    // The two groups without a separator between them keep some air.
    probeUsedCaption->setContentsMargins(8, 0, 0, 0);
    fpgaLinkCaption->setContentsMargins(8, 0, 0, 0);
    validIpCaption->setContentsMargins(8, 0, 0, 0);

    for (QWidget* widget : Widgets{
             platformCaption, platformValue, platformSeparator, flowCaption, flowValue, flowSeparator,
             vivadoCaption, vivadoLamp, vivadoSeparator, druneCaption, druneLamp, druneSeparator,
             probeDetectedCaption, probeDetectedLamp, probeUsedCaption, probeUsedLamp, fpgaLinkCaption,
             fpgaLinkType, fpgaLinkLamp, reconnectButton, validIpCaption, validIpLamp})
        layout->addWidget(widget);

    const bool client = AppEdition::Current() == AppEdition::DruneClient;
    for (QWidget* widget : Widgets{platformCaption, platformValue, platformSeparator, flowCaption, flowValue, flowSeparator,
                            vivadoCaption, vivadoLamp, vivadoSeparator})
        widget->setVisible(!client);
    for (QWidget* widget : Widgets{druneCaption, druneLamp, druneSeparator, fpgaLinkCaption, fpgaLinkLamp,
                                   validIpCaption, validIpLamp})
        widget->setVisible(client);
    fpgaLinkGroupShown = client;
    fpgaLinkType->hide();
    for (QWidget* widget : Widgets{probeDetectedCaption, probeDetectedLamp, probeUsedCaption, probeUsedLamp})
        widget->hide();

    SetLamp(Lamp::Vivado, LampState::NotGood, QString());
    SetDruneConnected(false);
    SetProbeConnected(false);
    SetProbeUsed(false);
    setLayout(layout);
    platformValue->setText(QStringLiteral("Undefined"));
    flowValue->setText(QStringLiteral("Undefined"));
}

StatusIndicators::~StatusIndicators() = default;

QLabel* StatusIndicators::Caption(const QString& text, const char* objectName)
{
    QLabel* label = ValueLabel(objectName);
    label->setText(text);
    return label;
}

QLabel* StatusIndicators::ValueLabel(const char* objectName)
{
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setPalette(textPalette);
    return label;
}

QLabel* StatusIndicators::NewLamp(const char* objectName)
{
    auto* lamp = new QLabel(this);
    lamp->setObjectName(QString::fromLatin1(objectName));
    lamp->setScaledContents(true);
    lamp->setFixedSize(16, 16);
    return lamp;
}

QFrame* StatusIndicators::Separator()
{
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setLineWidth(1);
    return line;
}

QLabel* StatusIndicators::LampLabel(Lamp lamp) const
{
    switch (lamp) {
    case Lamp::Vivado:
        return vivadoLamp;
    case Lamp::Drune:
        return druneLamp;
    case Lamp::ProbeDetected:
        return probeDetectedLamp;
    case Lamp::ProbeUsed:
        return probeUsedLamp;
    case Lamp::FpgaLink:
        return fpgaLinkLamp;
    case Lamp::ValidIp:
        break;
    }
    return validIpLamp;
}

void StatusIndicators::SetLamp(Lamp lamp, LampState state, const QString& toolTip)
{
    QLabel* label = LampLabel(lamp);
    label->setPixmap(QPixmap(LampPicture(state)));
    label->setProperty(LampStateProperty, int(state));
    label->setToolTip(toolTip);
}

StatusIndicators::LampState StatusIndicators::State(Lamp lamp) const
{
    return LampState(LampLabel(lamp)->property(LampStateProperty).toInt());
}

QString StatusIndicators::ToolTip(Lamp lamp) const
{
    return LampLabel(lamp)->toolTip();
}

void StatusIndicators::SetTargetPlatform(const QString& name)
{
    platformValue->setText(name.isEmpty() ? QStringLiteral("Undefined") : name);
}

void StatusIndicators::SetFlowType(const QString& name)
{
    flowValue->setText(name.isEmpty() ? QStringLiteral("Undefined") : name);
}

void StatusIndicators::SetVivadoConnected(bool connected, const QString& msg, bool retrying)
{
    const LampState state = connected ? LampState::Good : (retrying ? LampState::Error : LampState::NotGood);
    SetLamp(Lamp::Vivado, state, msg);
}

void StatusIndicators::SetDruneConnected(bool connected)
{
    SetLamp(Lamp::Drune, connected ? LampState::Good : LampState::NotGood,
            SubjectIs(DruneName, connected ? QStringLiteral("connected.") : QStringLiteral("disconnected.")));
    if (!connected) {
        SetFpgaConnected(false);
        SetValidIp(false);
    }
}

void StatusIndicators::SetProbeConnected(bool connected)
{
    SetLamp(Lamp::ProbeDetected, connected ? LampState::Good : LampState::NotGood,
            SubjectIs(ProbeName, connected ? QStringLiteral("connected.") : QStringLiteral("disconnected.")));
    if (!connected) {
        SetFpgaConnected(false);
        SetValidIp(false);
    }
}

void StatusIndicators::SetProbeUsed(bool used)
{
    SetLamp(Lamp::ProbeUsed, used ? LampState::Good : LampState::NotGood,
            SubjectIs(ProbeName, used ? QStringLiteral("used.") : QStringLiteral("released.")));
}

void StatusIndicators::SetFpgaConnected(bool connected)
{
    SetLamp(Lamp::FpgaLink, connected ? LampState::Good : LampState::NotGood,
            QStringLiteral("The link with %1 is ").arg(IpName) +
                (connected ? QStringLiteral("up.") : QStringLiteral("down.")));
}

void StatusIndicators::SetFpgaLink(const QString& linkType)
{
    fpgaLinkType->setText(linkType.isEmpty() ? QString() : QStringLiteral("(%1)").arg(linkType));
    // An empty label would still take the layout's spacing on both sides.
    fpgaLinkType->setVisible(fpgaLinkGroupShown && !linkType.isEmpty());
}

void StatusIndicators::ShowFpgaReconnect(bool show)
{
    reconnectButton->setEnabled(show);
    reconnectButton->setVisible(show);
}

void StatusIndicators::SetValidIp(bool valid)
{
    SetLamp(Lamp::ValidIp, valid ? LampState::Good : LampState::NotGood,
            QStringLiteral("The connected IP is ") + (valid ? QStringLiteral("valid.") : QStringLiteral("not valid.")));
}

void StatusIndicators::ReconnectFpgaSlot()
{
    // Paint the disabled button and keep a second click from being taken
    // before the reconnection starts.
    reconnectButton->setEnabled(false);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    Q_EMIT ReconnectFpga();
}
