#include "Splitter.h"

#include "viewer/model/UserAction.h"

#include <QMouseEvent>
#include <QPainter>

Splitter::Splitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setHandleWidth(3);
}

QSplitterHandle* Splitter::createHandle()
{
    auto* handle = new SplitterHandle(orientation(), this);
    connect(handle, &SplitterHandle::Pressed, this, &Splitter::HandlePressed);
    connect(handle, &SplitterHandle::Moved, this, &Splitter::Moved);
    return handle;
}

QList<SplitterHandle*> Splitter::Handles() const
{
    QList<SplitterHandle*> inOrder;
    for (int i = 0; i < count(); ++i)
        inOrder.append(static_cast<SplitterHandle*>(handle(i)));
    return inOrder;
}

bool Splitter::IsFirstHandle(const SplitterHandle* splitterHandle) const
{
    return count() > 1 && handle(1) == splitterHandle;
}

void Splitter::HandlePressed(SplitterHandle* handle, bool shiftKey)
{
    shift = shiftKey;
    QWidget* values = widget(1);
    if (!values)
        return;
    // The frozen value column keeps its width while the splitter moves.
    const bool freeze = IsFirstHandle(handle) != shiftKey;
    if (freeze) {
        values->setFixedWidth(values->width());
    } else {
        values->setMinimumWidth(0);
        values->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void Splitter::Moved(SplitterHandle* handle)
{
    const bool first = IsFirstHandle(handle);
    qint32 type;
    if (!shift)
        type = first ? UserActionType::SplitterValueMove : UserActionType::SplitterValueResize;
    else
        type = first ? UserActionType::SplitterNameResize : UserActionType::SplitterValueMove;
    Q_EMIT UserActionEvent(new UserAction(UserActionSource::Splitter, type, UserActionThread::Any));
}

SplitterHandle::SplitterHandle(Qt::Orientation orientation, QSplitter* parent) : QSplitterHandle(orientation, parent)
{
    gradient.setColorAt(0, Qt::gray);
    gradient.setColorAt(0.25, Qt::white);
    gradient.setColorAt(1, Qt::gray);
}

SplitterHandle::~SplitterHandle() = default;

void SplitterHandle::mousePressEvent(QMouseEvent* event)
{
    QSplitterHandle::mousePressEvent(event);
    if (event->buttons() == Qt::LeftButton)
        Q_EMIT Pressed(this, event->modifiers() == Qt::ShiftModifier);
}

void SplitterHandle::mouseMoveEvent(QMouseEvent* event)
{
    QSplitterHandle::mouseMoveEvent(event);
    if (event->buttons() == Qt::LeftButton)
        Q_EMIT Moved(this);
}

void SplitterHandle::resizeEvent(QResizeEvent* event)
{
    QSplitterHandle::resizeEvent(event);
    handleImage = std::make_unique<QImage>(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    const QRect r = handleImage->rect();
    if (orientation() == Qt::Horizontal) {
        gradient.setStart(r.left(), r.height() / 2.0);
        gradient.setFinalStop(r.right(), r.height() / 2.0);
    } else {
        gradient.setStart(r.width() / 2.0, r.top());
        gradient.setFinalStop(r.width() / 2.0, r.bottom());
    }
    QPainter painter(handleImage.get());
    painter.fillRect(r, gradient);
}

void SplitterHandle::paintEvent(QPaintEvent*)
{
    if (!handleImage)
        return;
    QPainter painter(this);
    painter.drawImage(rect(), *handleImage);
}
