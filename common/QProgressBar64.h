// A progress bar with a 64-bit range. The 32-bit bar shows the values divided
// by a power of ten chosen so that the maximum stays at or below 10^9.
#pragma once

#include <QProgressBar>

class QProgressBar64 : public QProgressBar
{
    Q_OBJECT
public:
    explicit QProgressBar64(QWidget* parent = nullptr);
    ~QProgressBar64() override;

    qint64 Minimum64() const { return minimum64; }
    qint64 Maximum64() const { return maximum64; }
    qint64 Value64() const { return value64; }
    qint64 Divisor() const { return divisor; }

public Q_SLOTS:
    void setMinimum(qint64 minimum);
    void setMaximum(qint64 maximum);
    void setValue(qint64 value);

private:
    void Rescale();

    qint64 minimum64;
    qint64 maximum64;
    qint64 value64;
    qint64 divisor = 1;
};
