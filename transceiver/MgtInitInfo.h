// What a transceiver side model hands its PLL choice: the device and the
// link's transceivers. The class of the object names the transceiver kind
// (7-series GTP; 7-series GTX or GTH; UltraScale, UltraScale+ or Versal GTH,
// GTY, GTYP or GTM) and nothing else.
#pragma once

#include <QByteArray>
#include <QString>

class InitInfo
{
public:
    virtual ~InitInfo();

    // As the device database names families, e.g. "Kintex-7 - Low Voltage".
    const QString& Family() const { return family; }
    void SetFamily(const QString& text) { family = text; }
    const QString& Package() const { return package; }
    void SetPackage(const QString& text) { package = text; }
    const QString& SpeedGrade() const { return speedGrade; }
    void SetSpeedGrade(const QString& text) { speedGrade = text; }
    // mV: 1000, or 900 on the low-voltage 7-series families.
    quint32 Vccint() const { return vccint; }
    void SetVccint(quint32 millivolts) { vccint = millivolts; }
    // One byte per transceiver of the quad, non-zero when enabled.
    const QByteArray& Enables() const { return enables; }
    void SetEnables(const QByteArray& flags) { enables = flags; }
    double RefClock() const { return refClock; }  // Hz
    void SetRefClock(double hertz) { refClock = hertz; }
    // Non-zero: the side wants its quad PLL (LCPLL on Versal).
    qint32 QuadPll() const { return quadPll; }
    void SetQuadPll(qint32 flag) { quadPll = flag; }
    // 1 on the debug IP's side, 0 on the probe's.
    qint32 IpSide() const { return ipSide; }
    void SetIpSide(qint32 flag) { ipSide = flag; }

private:
    QString family;
    QString package;
    QString speedGrade;
    quint32 vccint = 1000;
    QByteArray enables;
    double refClock = 0.0;
    qint32 quadPll = 1;
    qint32 ipSide = 0;
};

class InitInfo_Gtp : public InitInfo
{
};

class InitInfo_GtxGth : public InitInfo
{
};

class InitInfo_Gth : public InitInfo_GtxGth
{
};

class InitInfo_Gtx : public InitInfo_GtxGth
{
};

class InitInfo_GthuGtyuGtypuGtmu : public InitInfo
{
};

class InitInfo_Gthu : public InitInfo_GthuGtyuGtypuGtmu
{
};

class InitInfo_Gtyu : public InitInfo_GthuGtyuGtypuGtmu
{
};

class InitInfo_Gtypu : public InitInfo_GthuGtyuGtypuGtmu
{
};

class InitInfo_Gtmu : public InitInfo_GthuGtyuGtypuGtmu
{
};
