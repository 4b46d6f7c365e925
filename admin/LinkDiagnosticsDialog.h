// IBERT and eye scans on the transceiver lanes between the user's debug IP
// and a unit, for a session connected for that purpose. The upper half
// shows the eye scans in tabs (an overview, then one per channel), the lower
// half the IBERT panel; the dialog routes the panel's eye-scan signals to
// the views of the channel, passes its commands and log lines on, and shuts
// it down (IBERT stopped, session disconnected) when it goes.
#pragma once

#include "common/ZarLog.h"
#include "unitclient/DsCmd.h"

#include <QDialog>
#include <QList>

class DcCfgLink;
class DcCfgSession;
class DcCmd;
class EyeScanOverviewWidget;
class EyeScanWidget;
class IbertWidget;
class QPushButton;
class QSplitter;
class QTabWidget;

class LinkDiagnosticsDialog : public QDialog
{
    Q_OBJECT
public:
    // Neither record is owned; both must outlive the dialog. The channels
    // are the lane numbers the session's logical unit uses; the swings are
    // in millivolts.
    LinkDiagnosticsDialog(DcCfgLink* link, DcCfgSession* session, const QList<quint8>& channels,
                          const QList<int>& allowedSwings, int defaultSwing, QWidget* parent = nullptr);
    ~LinkDiagnosticsDialog() override;

    IbertWidget* Ibert() const { return ibert; }
    QTabWidget* Tabs() const { return tabs; }
    EyeScanWidget* ChannelView(int index) const { return channelViews.value(index); }
    EyeScanOverviewWidget* Overview() const { return overview; }

Q_SIGNALS:
    void DcCmdSignal(DcCmd* cmd);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

public Q_SLOTS:
    void splitterMoved(int pos, int index);
    void setRunning(int channelNr, bool running);
    void SetEyeScanSize(DsEyeScanReply::Config config);
    void SetEyeScanValue(DsEyeScanValue::Value value, bool done);
    void EyeScanRunning(bool running);
    void on_close_pushButton_clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateEyeScanTabs();
    int IndexOf(quint32 chId) const;

    QList<quint8> channels;
    QList<EyeScanWidget*> channelViews;
    EyeScanOverviewWidget* overview = nullptr;
    IbertWidget* ibert;
    QTabWidget* tabs;
    QSplitter* splitter;
    QPushButton* closeButton;
    bool splitterUntouched = true;
};
