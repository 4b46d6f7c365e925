// Turns a PLL's attribute codes into DRP register writes for reprogramming a
// running link: one 64-bit word per register field (mask in bits 0-15, data
// in 16-31, address in 32-43, lane in 44-47). Minimal: the base that the PLL
// model drives; the family encoders fill in Encode.
#pragma once

#include <QByteArray>
#include <QVector>

class Pll;
class PllAttributes;

class DrpEnc
{
public:
    DrpEnc() = default;
    virtual ~DrpEnc() = default;
    DrpEnc(const DrpEnc&) = delete;
    DrpEnc& operator=(const DrpEnc&) = delete;

    // The PLL whose setting is encoded; not owned.
    virtual void SetPll(Pll* pll) { this->pll = pll; }
    // One byte per transceiver of the quad, non-zero when enabled.
    void SetEnables(const QByteArray& enables) { this->enables = enables; }
    // Appends the writes for the attribute codes to the list.
    virtual void Encode(const PllAttributes* attributes, QVector<quint64>* writes) = 0;

    Pll* EncodedPll() const { return pll; }
    const QByteArray& Enables() const { return enables; }

private:
    Pll* pll = nullptr;
    QByteArray enables;
};
