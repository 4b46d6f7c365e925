// Turns a PLL's attribute codes (PllAttributes.h) into DRP register writes
// for reprogramming a running link. Each write is one 64-bit word per
// register field:
//
//   bits  0-15  mask: the register bits that the write changes
//   bits 16-31  data, already shifted to the field's position
//   bits 32-43  DRP address
//   bits 44-47  lane: 0-3 a channel of the quad, 4 the quad's common block
//   bit  51     last-lane marker: the last write of the last enabled lane
//
// Channel writes go to the enabled lanes, in ascending order; PLL writes go
// to the common block (quad PLLs) or to every enabled lane (channel PLLs).
// An encoder given the writer of another transceiver type writes nothing.
#pragma once

#include <QByteArray>
#include <QVector>

class Pll;
class PllAttributes;
class PllAttributes_GtxGth;

// The lane of the quad's common block.
constexpr quint32 DrpCommonLane = 4;

// One write word; data and mask keep their low 16 bits, the address 12 and
// the lane 4.
quint64 DrpWord(quint32 lane, quint32 address, quint32 data, quint32 mask, bool lastLane = false);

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
    // The indices of the non-zero enables among the first four, ascending.
    QVector<quint32> EnabledLanes() const;

private:
    Pll* pll = nullptr;
    QByteArray enables;
};

// The 7-series GTP quad: PLL0 or PLL1 in the common block, then the
// channels.
class DrpEnc_Gtp : public DrpEnc
{
public:
    void Encode(const PllAttributes* attributes, QVector<quint64>* writes) override;

    // 0 encodes PLL0's registers, anything else PLL1's; 0 unless set.
    quint32 PllSelector() const { return pllSelector; }
    void SetPllSelector(quint32 selector) { pllSelector = selector; }

private:
    quint32 pllSelector = 0;
};

// The CPLL writes or the quad PLL writes, then the channel writes.
// SetPll chooses by the PLL's class: a channel PLL selects the CPLL writes,
// a quad PLL the others; any other PLL leaves the choice as it was.
class DrpEnc_CpllQpll : public DrpEnc
{
public:
    void SetPll(Pll* pll) override;
    void Encode(const PllAttributes* attributes, QVector<quint64>* writes) override;

    // True until a quad PLL is set.
    bool Cpll() const { return cpll; }

protected:
    // Whether the writer is of this encoder's transceiver type.
    virtual bool Accepts(const PllAttributes* attributes) const = 0;
    virtual void EncodeCpll(const PllAttributes* attributes, QVector<quint64>* writes) = 0;
    virtual void EncodeQpll(const PllAttributes* attributes, QVector<quint64>* writes) = 0;
    virtual void EncodeChannel(const PllAttributes* attributes, QVector<quint64>* writes) = 0;

private:
    bool cpll = true;
};

// The 7-series GTX and GTH.
class DrpEnc_GtxGth : public DrpEnc_CpllQpll
{
protected:
    bool Accepts(const PllAttributes* attributes) const override;
    void EncodeCpll(const PllAttributes* attributes, QVector<quint64>* writes) override;
    void EncodeQpll(const PllAttributes* attributes, QVector<quint64>* writes) override;
    // Ends each lane with its clock-recovery words.
    void EncodeChannel(const PllAttributes* attributes, QVector<quint64>* writes) override;
    virtual void EncodeRxCdr(const PllAttributes_GtxGth& attributes, QVector<quint64>* writes, quint32 lane,
                             bool lastLane) = 0;
};

// RXCDR_CFG in six words, the last carrying the last-lane marker.
class DrpEnc_Gth : public DrpEnc_GtxGth
{
protected:
    void EncodeRxCdr(const PllAttributes_GtxGth& attributes, QVector<quint64>* writes, quint32 lane,
                     bool lastLane) override;
};

// RXCDR_CFG in five words, the last one 8 bits wide with the marker.
class DrpEnc_Gtx : public DrpEnc_GtxGth
{
protected:
    void EncodeRxCdr(const PllAttributes_GtxGth& attributes, QVector<quint64>* writes, quint32 lane,
                     bool lastLane) override;
};

// The UltraScale and UltraScale+ GTH and GTY: the quad writes go to the
// registers of the QPLL that the setting belongs to.
class DrpEnc_GthuGtyu : public DrpEnc_CpllQpll
{
protected:
    bool Accepts(const PllAttributes* attributes) const override;
    void EncodeCpll(const PllAttributes* attributes, QVector<quint64>* writes) override;
    void EncodeQpll(const PllAttributes* attributes, QVector<quint64>* writes) override;
    void EncodeChannel(const PllAttributes* attributes, QVector<quint64>* writes) override;
};

class DrpEnc_Gthu : public DrpEnc_GthuGtyu
{
};

class DrpEnc_Gtyu : public DrpEnc_GthuGtyu
{
};
