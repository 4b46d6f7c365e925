#include "ZarToggleSwitch.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

namespace {

const QColor OffThumb(213, 213, 213);
const QColor DisabledThumb(189, 189, 189);

}  // namespace

ZarToggleSwitch::ZarToggleSwitch(QWidget* parent)
    : QAbstractButton(parent), thumb(OffThumb), onBrush(QColor(255, 83, 31, 255))
{
    slide = new QPropertyAnimation(this, "offset", this);
}

ZarToggleSwitch::~ZarToggleSwitch() = default;

void ZarToggleSwitch::setOffset(int value)
{
    thumbX = value;
    update();
}

void ZarToggleSwitch::setBrush(const QBrush& brush)
{
    onBrush = brush;
}

QSize ZarToggleSwitch::sizeHint() const
{
    return QSize(2 * (thumbSize + margin), thumbSize + 2 * margin);
}

void ZarToggleSwitch::toggle()
{
    checked = !checked;
    Animate();
    Q_EMIT stateChanged(checked);
}

void ZarToggleSwitch::setChecked(bool value)
{
    checked = value;
    Animate();
    Q_EMIT stateChanged(checked);
}

void ZarToggleSwitch::Animate()
{
    thumb = checked ? onBrush : QBrush(OffThumb);
    slide->stop();
    if (checked) {
        slide->setStartValue(thumbSize / 2);
        slide->setEndValue(width() - thumbSize);
    } else {
        slide->setStartValue(thumbX);
        slide->setEndValue(thumbSize / 2);
    }
    slide->setDuration(120);
    slide->start();
}

void ZarToggleSwitch::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        checked = !checked;
        Animate();
        Q_EMIT stateChanged(checked);
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void ZarToggleSwitch::enterEvent(QEvent* event)
{
    setCursor(Qt::PointingHandCursor);
    QAbstractButton::enterEvent(event);
}

void ZarToggleSwitch::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRect track = rect().adjusted(margin, margin, -margin, -margin);
    if (isEnabled()) {
        painter.setBrush(checked ? onBrush : QBrush(Qt::black));
        painter.setOpacity(checked ? 0.5 : 0.38);
        painter.drawRoundedRect(track, 8.0, 8.0);
        painter.setOpacity(1.0);
        painter.setBrush(thumb);
    } else {
        painter.setBrush(QBrush(Qt::black));
        painter.setOpacity(0.12);
        painter.drawRoundedRect(track, 8.0, 8.0);
        painter.setOpacity(1.0);
        painter.setBrush(QBrush(DisabledThumb));
    }
    painter.drawEllipse(QRectF(thumbX - thumbSize / 2, thumbY - thumbSize / 2, height(), height()));
}
