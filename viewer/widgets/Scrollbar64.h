// A scroll bar over an unsigned 64-bit range. The int range of the slider
// holds the 64-bit range scaled by one factor (1 when the maximum fits in
// 30 bits), so files of more than 2^30 samples still scroll; the bar's two
// ends read back exactly as the 64-bit minimum and maximum.
//
// Clients connect the ordinary valueChanged(int) and read Value64.
#pragma once

#include <QScrollBar>

class Scrollbar64 : public QScrollBar
{
    Q_OBJECT
public:
    explicit Scrollbar64(Qt::Orientation orientation, QWidget* parent = nullptr);

    void SetRange64(quint64 min, quint64 max);
    void SetPageStep64(quint64 step);
    void SetSingleStep64(quint64 step);
    void SetValue64(quint64 value);
    // The bar's value in the 64-bit range: exactly the minimum or maximum
    // at the bar's ends, else the value divided by the scale.
    quint64 Value64() const;
    quint64 Minimum64() const { return min64; }
    quint64 Maximum64() const { return max64; }
    double Scale() const { return scale; }

private:
    qint64 Scaled(quint64 value) const;

    quint64 min64 = 0;
    quint64 max64 = 0;
    quint64 value64 = 0;
    qint64 scaledMin = 0;
    qint64 scaledMax = 0;
    qint64 scaledValue = 0;
    qint64 scaledSingleStep = 0;
    qint64 scaledPageStep = 0;
    double scale = 1.0;
};
