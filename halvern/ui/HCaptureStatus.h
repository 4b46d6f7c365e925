// The capture status panel of the run-capture page: one dot per selected
// unit and one per session, coloured by state with the details in a
// tooltip, the switch that connects or disconnects all sessions, the
// session progress text with its spinner and the capture status with its
// progress bar. From the session states it decides whether the capture
// buttons may be used.
#pragma once

#include "halvern/HAction.h"

#include "common/ZarLog.h"

#include <QMap>
#include <QWidget>

class CircularProgressIndicator;
class HCapture;
class HDrune;
class HSession;
class HalvernCfg;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class ZarToggleSwitch;

// A row of state dots. Clicking a dot that is not red asks for its
// session's log (SessionLogRequested); a red one logs a warning.
class LedsWidget : public QWidget
{
    Q_OBJECT
public:
    enum Color : int { Green = 0, Blue = 1, Orange = 2, Red = 3 };

    explicit LedsWidget(QWidget* parent = nullptr);
    ~LedsWidget() override;

    // Returns the dot's number; numbers only grow, so dots keep their order.
    qint64 AddLed(int color, const QString& tooltip, HDrune* unit, HSession* session);
    void Clear();
    int Count() const { return leds.size(); }
    // The dot labels in order.
    QList<QLabel*> Dots() const;
    static QString ImageOf(int color);

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);
    void SessionLogRequested(HSession* session);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct LedEntry
    {
        QLabel* label;
        HDrune* unit;
        HSession* session;
    };
    void UpdateLedPixmap(QLabel* label);

    QHBoxLayout* layout;
    QMap<qint64, LedEntry> leds;
};

class HCaptureStatus : public QWidget
{
    Q_OBJECT
public:
    explicit HCaptureStatus(QWidget* parent = nullptr);

    void SetCapture(HCapture* value);
    void UpdateModeTexts();
    void UpdateDruneLeds();
    void UpdateSessionLeds();
    void SetProgress(quint32 percent, const QString& message);
    void HandleAction(HAction* action);

    ZarToggleSwitch* ConnectSwitch() const { return connectSwitch; }
    LedsWidget* DruneLeds() const { return druneLeds; }
    LedsWidget* SessionLeds() const { return sessionLeds; }
    QLabel* SessionProgressLabel() const { return sessionProgress; }
    CircularProgressIndicator* Spinner() const { return spinner; }
    QLabel* StatusLabel() const { return statusValue; }
    QProgressBar* ProgressBar() const { return progressBar; }

Q_SIGNALS:
    void Action(HAction* action);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);
    // A session dot was clicked: the window opens that session's log.
    void SessionLogRequested(HSession* session);

public Q_SLOTS:
    void on_recheckDruneState_pushButton_clicked();
    void ConnectSessions(bool connect);
    void ConnectSessionsFailed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AllLinksUpAndValid(bool allUp);
    bool CheckProjectFiles();
    // A stored password for the project mode's account, asked for when
    // missing; false (switch off, reason logged) when none is given.
    bool CheckAccount();
    bool AnyUnitRunning() const;

    HCapture* capture = nullptr;
    HalvernCfg* project = nullptr;
    HActionEmit actionEmit;

    ZarToggleSwitch* connectSwitch;
    QLabel* connectLabel;
    QLabel* drunesLabel;
    QLabel* targetsLabel;
    LedsWidget* druneLeds;
    QPushButton* recheck;
    LedsWidget* sessionLeds;
    QLabel* sessionProgress;
    CircularProgressIndicator* spinner;
    QLabel* statusValue;
    QProgressBar* progressBar;
    QTimer* reenable;
};
