#include "ZarMsgBox.h"

#include "ZarGuiRequest.h"

#include <QApplication>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <cstdio>

namespace {

std::atomic<bool> boxesEnabled{true};

}  // namespace

ZarMsgBox* ZarMsgBox::Instance()
{
    static ZarMsgBox instance;
    return &instance;
}

ZarMsgBox::ZarMsgBox()
{
    qRegisterMetaType<QMessageBox::StandardButton>("QMessageBox::StandardButton");
    qRegisterMetaType<QMessageBox::StandardButtons>("QMessageBox::StandardButtons");
    qRegisterMetaType<QMessageBox::StandardButton*>("QMessageBox::StandardButton*");
    qRegisterMetaType<QSemaphore*>("QSemaphore*");
    ZarLog::RegisterMetaType();

    QCoreApplication* app = QCoreApplication::instance();
    appThread = app ? app->thread() : QThread::currentThread();
    moveToThread(appThread);
    worker = new ZarMsgBoxGuiWorker;
    worker->moveToThread(appThread);
    connect(this, &ZarMsgBox::informationReq, worker, &ZarMsgBoxGuiWorker::information);
    connect(this, &ZarMsgBox::questionReq, worker, &ZarMsgBoxGuiWorker::question);
    connect(this, &ZarMsgBox::warningReq, worker, &ZarMsgBoxGuiWorker::warning);
    connect(this, &ZarMsgBox::criticalReq, worker, &ZarMsgBoxGuiWorker::critical);
}

ZarMsgBox::~ZarMsgBox()
{
    delete worker;
}

bool ZarMsgBox::guiEnabled()
{
    return boxesEnabled.load();
}

void ZarMsgBox::setGuiEnabled(bool enabled)
{
    boxesEnabled.store(enabled);
}

ZarMsgBox::Button ZarMsgBox::Show(Kind kind, QWidget* parent, const QString& title, const QString& text,
                                  Buttons buttons, Button defaultButton)
{
    ZarMsgBox* self = Instance();
    if (!guiEnabled()) {
        Q_EMIT self->MessageChannel(text);
        switch (kind) {
        case KindCritical:
            Q_EMIT self->Log(text, ZarLog::CriticalError, false);
            return QMessageBox::Ok;
        case KindInformation:
            Q_EMIT self->Log(text, ZarLog::Info, false);
            return QMessageBox::Ok;
        case KindWarning:
            Q_EMIT self->Log(text, ZarLog::Warning, false);
            return QMessageBox::Ok;
        case KindQuestion:
            return QMessageBox::Yes;
        }
    }

    if (QThread::currentThread() == self->appThread) {
        switch (kind) {
        case KindCritical:
            return QMessageBox::critical(parent, title, text, buttons, defaultButton);
        case KindInformation:
            return QMessageBox::information(parent, title, text, buttons, defaultButton);
        case KindWarning:
            return QMessageBox::warning(parent, title, text, buttons, defaultButton);
        case KindQuestion:
            return QMessageBox::question(parent, title, text, buttons, defaultButton);
        }
    }

    // Another thread: the GUI thread shows the box, this one waits for the
    // answer. The semaphore is released by the GUI thread, which a mutex
    // locked here could not be.
    QSemaphore done;
    Button pressed = QMessageBox::NoButton;
    switch (kind) {
    case KindCritical:
        Q_EMIT self->criticalReq(parent, title, text, buttons, defaultButton, &pressed, &done);
        break;
    case KindInformation:
        Q_EMIT self->informationReq(parent, title, text, buttons, defaultButton, &pressed, &done);
        break;
    case KindWarning:
        Q_EMIT self->warningReq(parent, title, text, buttons, defaultButton, &pressed, &done);
        break;
    case KindQuestion:
        Q_EMIT self->questionReq(parent, title, text, buttons, defaultButton, &pressed, &done);
        break;
    }
    done.acquire();
    return pressed;
}

ZarMsgBox::Button ZarMsgBox::critical(QWidget* parent, const QString& title, const QString& text, Buttons buttons,
                                      Button defaultButton)
{
    return Show(KindCritical, parent, title, text, buttons, defaultButton);
}

ZarMsgBox::Button ZarMsgBox::critical(QWidget* parent, const QString& text, Buttons buttons, Button defaultButton)
{
    return critical(parent, QGuiApplication::applicationDisplayName(), text, buttons, defaultButton);
}

ZarMsgBox::Button ZarMsgBox::information(QWidget* parent, const QString& title, const QString& text,
                                         Buttons buttons, Button defaultButton)
{
    return Show(KindInformation, parent, title, text, buttons, defaultButton);
}

ZarMsgBox::Button ZarMsgBox::information(QWidget* parent, const QString& text, Buttons buttons,
                                         Button defaultButton)
{
    return information(parent, QGuiApplication::applicationDisplayName(), text, buttons, defaultButton);
}

ZarMsgBox::Button ZarMsgBox::question(QWidget* parent, const QString& title, const QString& text, Buttons buttons,
                                      Button defaultButton)
{
    return Show(KindQuestion, parent, title, text, buttons, defaultButton);
}

ZarMsgBox::Button ZarMsgBox::question(QWidget* parent, const QString& text, Buttons buttons, Button defaultButton)
{
    return question(parent, QGuiApplication::applicationDisplayName(), text, buttons, defaultButton);
}

ZarMsgBox::Button ZarMsgBox::warning(QWidget* parent, const QString& title, const QString& text, Buttons buttons,
                                     Button defaultButton)
{
    return Show(KindWarning, parent, title, text, buttons, defaultButton);
}

ZarMsgBox::Button ZarMsgBox::warning(QWidget* parent, const QString& text, Buttons buttons, Button defaultButton)
{
    return warning(parent, QGuiApplication::applicationDisplayName(), text, buttons, defaultButton);
}

// ---------------------------------------------------------------------------

void ZarMsgBoxGuiWorker::information(QWidget* parent, QString title, QString text,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                                     QMessageBox::StandardButton* pressedButton, QSemaphore* done)
{
    {
        const ZarGuiRequest::WaitedWorkScope waited;
        *pressedButton = QMessageBox::information(parent, title, text, buttons, defaultButton);
    }
    done->release();
}

void ZarMsgBoxGuiWorker::question(QWidget* parent, QString title, QString text, QMessageBox::StandardButtons buttons,
                                  QMessageBox::StandardButton defaultButton,
                                  QMessageBox::StandardButton* pressedButton, QSemaphore* done)
{
    {
        const ZarGuiRequest::WaitedWorkScope waited;
        *pressedButton = QMessageBox::question(parent, title, text, buttons, defaultButton);
    }
    done->release();
}

void ZarMsgBoxGuiWorker::warning(QWidget* parent, QString title, QString text, QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton defaultButton, QMessageBox::StandardButton* pressedButton,
                                 QSemaphore* done)
{
    {
        const ZarGuiRequest::WaitedWorkScope waited;
        *pressedButton = QMessageBox::warning(parent, title, text, buttons, defaultButton);
    }
    done->release();
}

void ZarMsgBoxGuiWorker::critical(QWidget* parent, QString title, QString text, QMessageBox::StandardButtons buttons,
                                  QMessageBox::StandardButton defaultButton,
                                  QMessageBox::StandardButton* pressedButton, QSemaphore* done)
{
    {
        const ZarGuiRequest::WaitedWorkScope waited;
        *pressedButton = QMessageBox::critical(parent, title, text, buttons, defaultButton);
    }
    done->release();
}

// ---------------------------------------------------------------------------

void ConsoleReport(const QString& text, int type, bool box)
{
    if (text.isEmpty())
        return;
    QString line = text;
    if (!line.endsWith(QLatin1Char('\n')))
        line += QLatin1Char('\n');
    switch (type) {
    case 0:
        line.prepend(QStringLiteral("Info : "));
        break;
    case 1:
        line.prepend(QStringLiteral("Warning : "));
        break;
    case 2:
        line.prepend(QStringLiteral("Error : "));
        break;
    default:
        break;
    }
    const QByteArray out = line.toUtf8();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
    if (!box)
        return;
    switch (type) {
    case 0:
        ZarMsgBox::information(nullptr, text, QMessageBox::Ok, QMessageBox::NoButton);
        break;
    case 1:
        ZarMsgBox::warning(nullptr, text, QMessageBox::Ok, QMessageBox::NoButton);
        break;
    case 2:
        ZarMsgBox::critical(nullptr, text, QMessageBox::Ok, QMessageBox::NoButton);
        break;
    default:
        break;
    }
}
