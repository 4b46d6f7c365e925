// Package pins of a device part: general I/O pins and transceiver pins.
#pragma once

#include <QList>
#include <QString>

class FpgaPin
{
public:
    FpgaPin() = default;
    virtual ~FpgaPin();
    // A new pin of the same class with the same values; the caller owns it.
    virtual FpgaPin* Clone() const;

    const QString& Location() const { return location; }
    const QString& Name() const { return name; }
    const QString& Bank() const { return bank; }
    const QString& IoType() const { return ioType; }
    const QString& SLR() const { return slr; }
    void SetLocation(const QString& text) { location = text; }
    void SetName(const QString& text) { name = text; }
    void SetBank(const QString& text) { bank = text; }
    void SetIoType(const QString& text) { ioType = text; }
    void SetSLR(const QString& text) { slr = text; }

protected:
    FpgaPin(const FpgaPin&) = default;
    FpgaPin& operator=(const FpgaPin&) = default;

private:
    QString location;  // package pin, for example "AB12"
    QString name;      // pin function, for example "MGTYTXP0_128"
    QString bank;
    QString ioType;
    QString slr;
};

// A pin of a differential pair; only ever the base of a transceiver pin.
class FpgaPinDiff : public FpgaPin
{
public:
    FpgaPinDiff() = default;
    FpgaPin* Clone() const override;

    qint32 Polarity() const { return polarity; }
    void SetPolarity(qint32 value) { polarity = value; }

protected:
    FpgaPinDiff(const FpgaPinDiff&) = default;

private:
    qint32 polarity = 0;  // 0 the P pin, 1 the N pin
};

// A transceiver pin. MgtPinType 0 transmit lanes (the upstream link), 1
// receive lanes (the downstream link), 2 reference-clock inputs; MgtPinIndex
// is the lane 0-3 of its bank or the reference clock number 0-1.
class FpgaPinMgt : public FpgaPinDiff
{
public:
    enum PinType : qint32 { Tx = 0, Rx = 1, RefClk = 2 };

    FpgaPinMgt() = default;
    FpgaPin* Clone() const override;

    qint32 MgtPinIndex() const { return mgtPinIndex; }
    qint32 MgtPinType() const { return mgtPinType; }
    void SetMgtPinIndex(qint32 value) { mgtPinIndex = value; }
    void SetMgtPinType(qint32 value) { mgtPinType = value; }

protected:
    FpgaPinMgt(const FpgaPinMgt&) = default;

private:
    qint32 mgtPinIndex = 0;
    qint32 mgtPinType = 0;
};

// The first pin of the list with that type, index and polarity; null when none.
FpgaPinMgt* FindMgtPin(const QList<FpgaPinMgt*>& pins, qint32 type, qint32 index, qint32 polarity);

// The transceiver type named by a pin name: "MGTYTXP0_128" gives "GTY",
// "GTM_RXP0_230" gives "GTM", "IO_L1P_T0_34" gives "IO".
QString MgtTypeOfPinName(const QString& name);

// Whether a part keeps its "GTM_" pins: Versal parts and Virtex UltraScale(+)
// parts; other parts drop them when their pins are read.
bool KeepsGtmPins(const QString& part);
