#include "LogWindow.h"

#include "common/ZarLogWidget.h"

namespace {

ZarLog::MessageType ViewType(uint type)
{
    if (type == ZarLog::Warning || type == ZarLog::Error)
        return ZarLog::MessageType(type);
    return ZarLog::Info;
}

}  // namespace

LogWindow::LogWindow() : QObject(nullptr) {}

LogWindow::~LogWindow()
{
    UserFeedback::Detach(this);
}

void LogWindow::SetLogWidget(ZarLogWidget* widget)
{
    logWidget = widget;
}

void LogWindow::FeedbackLog(const QString& text, uint type)
{
    Log(text, type, false);
}

void LogWindow::Log(QString text)
{
    Log(text, ZarLog::Info, false);
}

void LogWindow::Log(QString text, uint type, bool msgBox)
{
    if (!logWidget)
        return;
    logWidget->Log(text, ViewType(type), msgBox);
}

void LogWindow::Log(QStringList text, uint type)
{
    for (const QString& line : text)
        Log(line, type, false);
}
