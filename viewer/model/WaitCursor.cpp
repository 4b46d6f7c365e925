#include "WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

namespace {

QGuiApplication* GuiApp()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

bool OnOwnThread(const QObject* object)
{
    return QThread::currentThread() == object->thread();
}

}  // namespace

WaitCursor::WaitCursor(QObject* parent) : QObject(parent)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && thread() != app->thread() && !parent)
        moveToThread(app->thread());
    connect(this, &WaitCursor::RequestWaitCursor, this, &WaitCursor::SetWaitCursor);
}

WaitCursor::~WaitCursor()
{
    if (shown && GuiApp())
        QGuiApplication::restoreOverrideCursor();
}

void WaitCursor::Request()
{
    {
        QMutexLocker lock(&mutex);
        ++requests;
        if (requests != 1)
            return;
    }
    CountChanged();
}

void WaitCursor::Release()
{
    {
        QMutexLocker lock(&mutex);
        if (requests == 0)
            return;
        --requests;
        if (requests != 0)
            return;
    }
    CountChanged();
}

bool WaitCursor::Busy() const
{
    QMutexLocker lock(&mutex);
    return requests > 0;
}

void WaitCursor::CountChanged()
{
    if (OnOwnThread(this))
        SetWaitCursor();
    else
        Q_EMIT RequestWaitCursor();
}

// The cursor follows the count as it is when this runs, not as it was when
// the request was made: a worker's request still on its way cannot push a
// cursor after the GUI thread's release has already brought the count back
// to zero, which would leave the wait cursor up for good.
void WaitCursor::SetWaitCursor()
{
    if (!GuiApp())
        return;
    const bool busy = Busy();
    if (busy && !shown) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        shown = true;
    } else if (!busy && shown) {
        QGuiApplication::restoreOverrideCursor();
        shown = false;
    }
}
