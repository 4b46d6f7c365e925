// The reference clock limits of a transceiver family: the lowest and the
// highest frequency its reference clock input accepts. Each PLL owns one
// limits object and refreshes its device fields before asking it.
#pragma once

#include <QString>

// Whether a speed-grade text such as "-2", "3E" or "-1L" names the digit
// ('1', '2' or '3'): a case-sensitive search anywhere in the text. Limits
// that depend on the grade all ask this way.
bool SpeedGradeHas(const QString& speedGrade, char digit);

class DeviceAC
{
public:
    DeviceAC() = default;
    virtual ~DeviceAC();
    DeviceAC(const DeviceAC&) = delete;
    DeviceAC& operator=(const DeviceAC&) = delete;

    // Hz, both ends accepted.
    virtual quint64 MaxRefClk() const = 0;
    virtual quint64 MinRefClk() const = 0;

    void SetDevice(const QString& package, const QString& speedGrade, quint32 vccint);
    const QString& Package() const { return package; }
    const QString& SpeedGrade() const { return speedGrade; }
    quint32 Vccint() const { return vccint; }  // mV

private:
    QString package;
    QString speedGrade;
    quint32 vccint = 0;
};

// 60 MHz to 660 MHz.
class DeviceAC_Artix7 : public DeviceAC
{
public:
    quint64 MaxRefClk() const override;
    quint64 MinRefClk() const override;
};

// 60 MHz to 700 MHz with a grade 3 part, else to 670 MHz.
class DeviceAC_Kintex7 : public DeviceAC
{
public:
    quint64 MaxRefClk() const override;
    quint64 MinRefClk() const override;
};

// 60 MHz to 700 MHz with a grade 3 part, else to 670 MHz.
class DeviceAC_Virtex7_Gtx : public DeviceAC
{
public:
    quint64 MaxRefClk() const override;
    quint64 MinRefClk() const override;
};

// 60 MHz to 820 MHz.
class DeviceAC_Virtex7_Gth : public DeviceAC
{
public:
    quint64 MaxRefClk() const override;
    quint64 MinRefClk() const override;
};

// 60 MHz to 650 MHz.
class DeviceAC_UltraScale : public DeviceAC
{
public:
    quint64 MaxRefClk() const override;
    quint64 MinRefClk() const override;
};

// 60 MHz to 650 MHz.
class DeviceAC_UltraScalePlus : public DeviceAC
{
public:
    quint64 MaxRefClk() const override;
    quint64 MinRefClk() const override;
};

// 60 MHz to 820 MHz.
class DeviceAC_Virtex_UltraScale_Gty : public DeviceAC
{
public:
    quint64 MaxRefClk() const override;
    quint64 MinRefClk() const override;
};

// The Versal transceivers take the Virtex UltraScale+ GTY limits.
class DeviceAC_Versal_UltraScale_Gty : public DeviceAC_Virtex_UltraScale_Gty
{
};

class DeviceAC_Versal_UltraScale_Gtm : public DeviceAC_Versal_UltraScale_Gty
{
};
