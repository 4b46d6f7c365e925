// Receives the log lines of the main program's components and hands them to
// the log view of the main window. Until the window sets the view, lines are
// dropped. Called on the GUI thread only (components on worker threads reach
// it through queued connections).
#pragma once

#include "common/UserFeedback.h"
#include "common/ZarLogWidget.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class LogWindow : public QObject, public UserFeedbackSink
{
    Q_OBJECT
public:
    LogWindow();
    ~LogWindow() override;

    void SetLogWidget(ZarLogWidget* widget);
    ZarLogWidget* LogWidget() const { return logWidget; }

    void FeedbackLog(const QString& text, uint type) override;

public Q_SLOTS:
    // The view shows warnings and errors as such and every other type
    // (critical errors, debug and broadcast lines too) as information.
    void Log(QString text);
    void Log(QString text, uint type, bool msgBox = false);
    void Log(QStringList text, uint type);

private:
    QPointer<ZarLogWidget> logWidget;
};
