// A spinning busy indicator of twelve fading capsules. It is hidden while
// stopped unless displayedWhenStopped is set.
#pragma once

#include <QColor>
#include <QWidget>

class ZarCircularProgress : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int delay READ animationDelay WRITE setAnimationDelay)
    Q_PROPERTY(bool displayedWhenStopped READ isDisplayedWhenStopped WRITE setDisplayedWhenStopped)
    Q_PROPERTY(QColor color READ color WRITE setColor)
public:
    // Sizes of the capsules drawn for a given extent (the smaller of width
    // and height).
    struct Geometry
    {
        int outerRadius;
        double innerRadius;
        int capsuleHeight;
        int capsuleWidth;
        double cornerRadius;
    };
    static Geometry GeometryFor(int extent);

    explicit ZarCircularProgress(QWidget* parent = nullptr);
    ~ZarCircularProgress() override;

    bool isAnimated() const { return timerId != -1; }
    bool isDisplayedWhenStopped() const { return displayedWhenStopped; }
    int animationDelay() const { return delay; }
    QColor color() const { return colour; }
    int angle() const { return currentAngle; }

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;

public Q_SLOTS:
    void startAnimation();
    void stopAnimation();
    void setAnimationDelay(int delay);
    void setDisplayedWhenStopped(bool state);
    void setColor(const QColor& color);

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int currentAngle = 0;
    int timerId = -1;
    int delay = 40;
    bool displayedWhenStopped = false;
    QColor colour = Qt::black;
};

// The same indicator under the name that some pages use.
class CircularProgressIndicator : public ZarCircularProgress
{
    Q_OBJECT
public:
    explicit CircularProgressIndicator(QWidget* parent = nullptr);
    ~CircularProgressIndicator() override;
};
