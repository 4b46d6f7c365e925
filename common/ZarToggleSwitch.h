// An animated on/off switch: a round thumb that slides over a rounded track.
#pragma once

#include <QAbstractButton>
#include <QBrush>

class QPropertyAnimation;

class ZarToggleSwitch : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(int offset READ offset WRITE setOffset)
    Q_PROPERTY(QBrush brush READ brush WRITE setBrush)
public:
    explicit ZarToggleSwitch(QWidget* parent = nullptr);
    ~ZarToggleSwitch() override;

    bool isChecked() const { return checked; }
    int offset() const { return thumbX; }
    void setOffset(int offset);
    QBrush brush() const { return onBrush; }
    void setBrush(const QBrush& brush);
    QBrush thumbBrush() const { return thumb; }
    QPropertyAnimation* animation() const { return slide; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void stateChanged(bool checked);

public Q_SLOTS:
    void toggle();
    void setChecked(bool value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;

private:
    void Animate();

    bool checked = false;
    int thumbX = 8;
    int thumbY = 8;
    int thumbSize = 16;
    int margin = 3;
    QBrush thumb;
    QBrush onBrush;
    QPropertyAnimation* slide = nullptr;
};
