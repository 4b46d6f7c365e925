#include "UserFeedback.h"

#include "AppEdition.h"
#include "ZarLog.h"
#include "ZarMsgBox.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace {

std::atomic<UserFeedback*> liveInstance{nullptr};

enum DialogType : uint { DialogInformation = 0, DialogQuestion = 1, DialogWarning = 2, DialogCritical = 3 };

uint LogTypeOfDialog(uint type)
{
    switch (type) {
    case DialogWarning:
        return ZarLog::Warning;
    case DialogCritical:
        return ZarLog::Error;
    default:
        return ZarLog::Info;
    }
}

}  // namespace

UserFeedbackSink::~UserFeedbackSink() = default;

UserFeedback* UserFeedback::Instance()
{
    static UserFeedback instance;
    return &instance;
}

UserFeedback::UserFeedback()
{
    // The first use may come from a worker; the work belongs on the GUI thread.
    if (QCoreApplication* app = QCoreApplication::instance())
        moveToThread(app->thread());
    connect(this, &UserFeedback::ShowLogMessage, this,
            QOverload<QString, uint>::of(&UserFeedback::ShowLogMessageSlot), Qt::QueuedConnection);
    connect(this, &UserFeedback::ShowStatusMessage, this, &UserFeedback::ShowStatusMessageSlot,
            Qt::QueuedConnection);
    connect(this, &UserFeedback::ShowDialogMessage, this, &UserFeedback::ShowDialogMessageSlot,
            Qt::QueuedConnection);
    liveInstance.store(this);
}

UserFeedback::~UserFeedback()
{
    liveInstance.store(nullptr);
}

void UserFeedback::SetLogWindow(UserFeedbackSink* window)
{
    logWindow = window;
}

void UserFeedback::Detach(UserFeedbackSink* window)
{
    UserFeedback* self = liveInstance.load();
    if (self && self->logWindow == window)
        self->logWindow = nullptr;
}

QString UserFeedback::DefaultTitle() const
{
    return defaultTitle.isEmpty() ? AppEdition::Title() : defaultTitle;
}

void UserFeedback::ToLog(const QString& text, uint type)
{
    if (logWindow)
        logWindow->FeedbackLog(text, type);
}

void UserFeedback::ShowLogMessageSlot(QString msg, uint type)
{
    ToLog(msg, type);
}

void UserFeedback::ShowLogMessageSlot(QString msg)
{
    ToLog(msg, ZarLog::Info);
}

void UserFeedback::ShowStatusMessageSlot(QString msg, int timeout, bool sendToLog)
{
    if (sendToLog)
        ToLog(msg, ZarLog::Info);
}

void UserFeedback::ShowDialogMessageSlot(QString title, QString msg, uint type, bool sendToLog)
{
    if (sendToLog)
        ToLog(msg, LogTypeOfDialog(type));
    if (title.isEmpty())
        title = DefaultTitle();
    switch (type) {
    case DialogQuestion:
        ZarMsgBox::question(nullptr, title, msg, QMessageBox::Ok);
        break;
    case DialogWarning:
        ZarMsgBox::warning(nullptr, title, msg, QMessageBox::Ok);
        break;
    case DialogCritical:
        ZarMsgBox::critical(nullptr, title, msg, QMessageBox::Ok);
        break;
    default:
        ZarMsgBox::information(nullptr, title, msg, QMessageBox::Ok);
        break;
    }
}
