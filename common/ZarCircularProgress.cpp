#include "ZarCircularProgress.h"

#include <QPainter>
#include <QTimerEvent>

ZarCircularProgress::Geometry ZarCircularProgress::GeometryFor(int extent)
{
    Geometry g;
    g.outerRadius = int((extent - 1) * 0.5);
    g.innerRadius = (extent - 1) * 0.5 * 0.38;
    g.capsuleHeight = g.outerRadius - int(g.innerRadius);
    g.capsuleWidth = int(g.capsuleHeight * (extent < 33 ? 0.35 : 0.23));
    g.cornerRadius = g.capsuleWidth / 2.0;
    return g;
}

ZarCircularProgress::ZarCircularProgress(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

ZarCircularProgress::~ZarCircularProgress() = default;

QSize ZarCircularProgress::sizeHint() const
{
    return QSize(20, 20);
}

int ZarCircularProgress::heightForWidth(int width) const
{
    return width;
}

void ZarCircularProgress::startAnimation()
{
    currentAngle = 0;
    if (timerId == -1)
        timerId = startTimer(delay);
}

void ZarCircularProgress::stopAnimation()
{
    if (timerId != -1)
        killTimer(timerId);
    timerId = -1;
    update();
}

void ZarCircularProgress::setAnimationDelay(int newDelay)
{
    const bool running = timerId != -1;
    if (running)
        killTimer(timerId);
    delay = newDelay;
    timerId = running ? startTimer(delay) : -1;
}

void ZarCircularProgress::setDisplayedWhenStopped(bool state)
{
    displayedWhenStopped = state;
    update();
}

void ZarCircularProgress::setColor(const QColor& newColour)
{
    colour = newColour;
    update();
}

void ZarCircularProgress::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timerId || timerId == -1) {
        QWidget::timerEvent(event);
        return;
    }
    currentAngle = (currentAngle + 30) % 360;
    update();
}

void ZarCircularProgress::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    if (!displayedWhenStopped && !isAnimated())
        return;
    const int extent = qMin(width(), height());
    const Geometry g = GeometryFor(extent);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
        QColor c = colour;
        c.setAlphaF(1.0 - i / 12.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(c);
        painter.save();
        painter.translate(rect().center());
        painter.rotate(currentAngle - 30 * i);
        painter.drawRoundedRect(int(-(g.capsuleWidth * 0.5)), -g.outerRadius, g.capsuleWidth, g.capsuleHeight,
                                g.cornerRadius, g.cornerRadius);
        painter.restore();
    }
}

CircularProgressIndicator::CircularProgressIndicator(QWidget* parent) : ZarCircularProgress(parent)
{
}

CircularProgressIndicator::~CircularProgressIndicator() = default;
