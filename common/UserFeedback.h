// One process-wide object through which code on any thread puts a message
// into the main window's log, or into a message box and the log. Signals may
// be emitted from any thread; each is served later, queued, on the thread
// that owns the instance (the GUI thread).
#pragma once

#include <QObject>
#include <QString>

// The main window's log sink as seen from here. The window itself belongs to
// the program, above this library.
class UserFeedbackSink
{
public:
    virtual ~UserFeedbackSink();
    // One line of a log message type (ZarLog numbering), without a box.
    virtual void FeedbackLog(const QString& text, uint type) = 0;
};

class UserFeedback : public QObject
{
    Q_OBJECT
public:
    static UserFeedback* Instance();
    ~UserFeedback() override;

    // Set by the main window; until then (and after null) nothing is logged,
    // though dialog messages still open their boxes. GUI thread only.
    void SetLogWindow(UserFeedbackSink* window);
    UserFeedbackSink* LogWindow() const { return logWindow; }
    // A log window leaving the process calls this, so that no message
    // reaches it afterwards; another window set meanwhile stays.
    static void Detach(UserFeedbackSink* window);

    // Title of a dialog message given with an empty title: the edition title
    // unless a program sets its own.
    void SetDefaultTitle(const QString& title) { defaultTitle = title; }
    QString DefaultTitle() const;

Q_SIGNALS:
    void ShowLogMessage(QString msg, uint type);
    // The time-out is not used; without sendToLog nothing happens.
    void ShowStatusMessage(QString msg, int timeout, bool sendToLog);
    // Type 1 question, 2 warning, 3 critical, anything else information;
    // the box has the single button OK.
    void ShowDialogMessage(QString title, QString msg, uint type, bool sendToLog);

public Q_SLOTS:
    void ShowLogMessageSlot(QString msg, uint type);
    void ShowLogMessageSlot(QString msg);
    void ShowStatusMessageSlot(QString msg, int timeout, bool sendToLog);
    void ShowDialogMessageSlot(QString title, QString msg, uint type, bool sendToLog);

private:
    UserFeedback();
    Q_DISABLE_COPY(UserFeedback)

    void ToLog(const QString& text, uint type);

    UserFeedbackSink* logWindow = nullptr;
    QString defaultTitle;
};
