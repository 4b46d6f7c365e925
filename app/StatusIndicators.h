// The strip of indicators at the left of the main window's status bar: the
// project's target platform and flow, and lamps for the Vivado link, the
// unit, the USB probe, the link with the debug IP and whether that IP
// matches the project. It keeps no state beyond its widgets: the main window
// calls its slots whenever a state changes.
#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

class StatusIndicators : public QWidget
{
    Q_OBJECT
public:
    enum class Lamp { Vivado, Drune, ProbeDetected, ProbeUsed, FpgaLink, ValidIp };
    enum class LampState { Good, NotGood, Error };

    // Built for the edition currently set (AppEdition).
    explicit StatusIndicators(QWidget* parent = nullptr);
    ~StatusIndicators() override;

    // What a lamp shows, and its tooltip.
    LampState State(Lamp lamp) const;
    QString ToolTip(Lamp lamp) const;

Q_SIGNALS:
    // The user pressed "Reconnect FPGA".
    void ReconnectFpga();

public Q_SLOTS:
    void SetTargetPlatform(const QString& name);
    void SetFlowType(const QString& name);
    // msg becomes the lamp's tooltip; retrying tells a lost link that is
    // being re-established from one that is simply down.
    void SetVivadoConnected(bool connected, const QString& msg = QString(), bool retrying = false);
    void SetDruneConnected(bool connected);
    void SetProbeConnected(bool connected);
    void SetProbeUsed(bool used);
    void SetFpgaConnected(bool connected);
    void SetFpgaLink(const QString& linkType);
    void ShowFpgaReconnect(bool show);
    void SetValidIp(bool valid);

private Q_SLOTS:
    void ReconnectFpgaSlot();

private:
    QLabel* Caption(const QString& text, const char* objectName);
    QLabel* ValueLabel(const char* objectName);
    QLabel* NewLamp(const char* objectName);
    QFrame* Separator();
    void SetLamp(Lamp lamp, LampState state, const QString& toolTip);
    QLabel* LampLabel(Lamp lamp) const;

    QPalette textPalette;
    QLabel* platformValue = nullptr;
    QLabel* flowValue = nullptr;
    QLabel* vivadoLamp = nullptr;
    QLabel* druneLamp = nullptr;
    QLabel* probeDetectedLamp = nullptr;
    QLabel* probeUsedLamp = nullptr;
    QLabel* fpgaLinkLamp = nullptr;
    QLabel* validIpLamp = nullptr;
    QLabel* fpgaLinkType = nullptr;
    QPushButton* reconnectButton = nullptr;
    bool fpgaLinkGroupShown = false;
};
