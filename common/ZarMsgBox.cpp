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
    qRegisterMetaType<QSemaphore*>("QSemaphore*");
    ZarLog::RegisterMetaType();

    // Boxes asked from other threads are shown on this object's thread.
    QCoreApplication* app = QCoreApplication::instance();
    moveToThread(app ? app->thread() : QThread::currentThread());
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

    const auto showHere = [&]() -> Button {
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
        return QMessageBox::NoButton;
    };
    // On the GUI thread the box is shown at once; another thread hands it
    // over there and waits for the answer.
    Button pressed = QMessageBox::NoButton;
    ZarGuiRequest::Run(self, [&] { pressed = showHere(); }, ZarGuiRequest::Wait::Block);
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
