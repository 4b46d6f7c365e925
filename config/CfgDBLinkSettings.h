// The link settings section of the project file ("LinkSettings", first child
// of "CoreInsertion"): the device part, the upstream transceiver link that
// carries captured data out of the FPGA, the downstream link from the unit
// (over transceivers or I2C), the reference clock with the line rate, and
// the connector. A plain value record, used on the GUI thread only.
#pragma once

#include "CfgDBTxDiffCtrl.h"

#include <QString>
#include <QStringList>

#include <array>

class QDomDocument;
class QDomElement;
class ZarRes;

class CfgDBFpga
{
public:
    const QString& Family() const { return family; }
    const QString& Package() const { return package; }
    const QString& SpeedGrade() const { return speedGrade; }
    const QString& Part() const { return part; }
    const QString& TileType() const { return tileType; }
    void SetFamily(const QString& text) { family = text; }
    void SetPackage(const QString& text) { package = text; }
    void SetSpeedGrade(const QString& text) { speedGrade = text; }
    void SetTileType(const QString& text) { tileType = text; }
    // Stores the part name without a database lookup.
    void SetPartText(const QString& text) { part = text; }

    // Looks the part up in the device database (letter case ignored) and takes
    // its Package, SpeedGrade and TileType; 0. A part the database does not
    // know empties Part and gives 0x80010005 ("Fpga not found.").
    quint32 SetPart(const QString& part);

    void Clear();
    bool operator==(const CfgDBFpga& other) const;
    bool operator!=(const CfgDBFpga& other) const { return !(*this == other); }

private:
    QString family;  // display name, for example "Kintex UltraScale+"
    QString package;
    QString speedGrade;
    QString part;
    QString tileType;
};

class CfgDBUpstream
{
public:
    CfgDBUpstream() = default;
    // The transceiver sites and the models' flags belong to the record they
    // were set on: copies start without them and assignment keeps its own.
    CfgDBUpstream(const CfgDBUpstream& other);
    CfgDBUpstream& operator=(const CfgDBUpstream& other);

    qint32 LinkType() const { return linkType; }
    void SetLinkType(qint32 value) { linkType = value; }
    const QString& MGTType() const { return mgtType; }
    void SetMGTType(const QString& text) { mgtType = text; }
    // Whether the transceiver model of the debug IP's side, and that of the
    // probe's side, use the quad PLL rather than the channel PLL.
    bool ModelUpstream() const { return modelUpstream; }
    void SetModelUpstream(bool flag) { modelUpstream = flag; }
    bool ModelProbe() const { return modelProbe; }
    void SetModelProbe(bool flag) { modelProbe = flag; }
    bool ScrambleSync() const { return scrambleSync; }
    void SetScrambleSync(bool flag) { scrambleSync = flag; }
    const QString& Bank() const { return bank; }
    void SetBank(const QString& text) { bank = text; }

    bool MgtEnabled(int index) const;
    std::array<bool, 4> MgtEnables() const { return enableMgt; }
    // Also sets LinkDataWidth to 16 per enabled transceiver (16 when none).
    void SetMgtEnabled(int index, bool flag);
    int NrOfEnabledMgts() const;
    qint32 LinkDataWidth() const { return linkDataWidth; }

    QStringList TransceiverSites() const { return transceiverSites; }
    void SetTransceiverSites(const QStringList& sites) { transceiverSites = sites; }
    // The PLL the IP generation chose ("CPLL", "QPLL0", "QPLL1", ...): the
    // transceiver step writes it, the synthesis step reads it. A run-time
    // value like the sites: not stored, not copied, emptied by Clear.
    const QString& PllName() const { return pllName; }
    void SetPllName(const QString& text) { pllName = text; }

    CfgDBTxDiffCtrl& TxDiffCtrl() { return txDiffCtrl; }
    const CfgDBTxDiffCtrl& TxDiffCtrl() const { return txDiffCtrl; }
    bool InsertVio() const { return insertVio; }
    void SetInsertVio(bool flag) { insertVio = flag; }

    static qint32 UserDataWidth(quint64 lineRate);
    qint32 InternalDataWidth(quint64 lineRate) const;

    void Clear();
    bool operator==(const CfgDBUpstream& other) const;
    bool operator!=(const CfgDBUpstream& other) const { return !(*this == other); }

private:
    void CopyFrom(const CfgDBUpstream& other);

    qint32 linkType = 0;
    QString mgtType = QStringLiteral("GTX");
    bool modelUpstream = false;  // set and read by the transceiver models
    bool modelProbe = false;
    bool scrambleSync = false;
    QString bank;
    std::array<bool, 4> enableMgt{{true, true, true, true}};
    QStringList transceiverSites;  // filled by IP generation
    QString pllName;               // filled by IP generation
    qint32 linkDataWidth = 16;
    CfgDBTxDiffCtrl txDiffCtrl{4};
    bool insertVio = false;
};

class CfgDBDownstream
{
public:
    // LinkType 1: the link uses transceivers; otherwise the I2C pins.
    qint32 LinkType() const { return linkType; }
    void SetLinkType(qint32 value) { linkType = value; }
    const QString& MGTType() const { return mgtType; }
    void SetMGTType(const QString& text) { mgtType = text; }
    const QString& Bank() const { return bank; }
    void SetBank(const QString& text) { bank = text; }

    bool LaneEnabled(int index) const;
    std::array<bool, 4> LaneEnables() const { return laneEnables; }
    void SetLaneEnabled(int index, bool flag);
    // 0 unless LinkType is 1.
    int NrOfEnabledLanes() const;

    bool SymLink() const { return symLink; }
    void SetSymLink(bool flag) { symLink = flag; }
    quint32 PreferredLinkRateDivision() const { return preferredLinkRateDivision; }
    void SetPreferredLinkRateDivision(quint32 value) { preferredLinkRateDivision = value; }
    quint32 LinkRateDivision() const { return linkRateDivision; }
    void SetLinkRateDivision(quint32 value) { linkRateDivision = value; }
    quint32 Equalization() const { return equalization; }
    void SetEqualization(quint32 value) { equalization = value; }

    CfgDBTxDiffCtrl& TxDiffCtrl() { return txDiffCtrl; }
    const CfgDBTxDiffCtrl& TxDiffCtrl() const { return txDiffCtrl; }

    const QString& SclPin() const { return sclPin; }
    void SetSclPin(const QString& text) { sclPin = text; }
    qint32 SclType() const { return sclType; }
    void SetSclType(qint32 index) { sclType = index; }
    QString SclTypeName() const;
    const QString& SdaPin() const { return sdaPin; }
    void SetSdaPin(const QString& text) { sdaPin = text; }
    qint32 SdaType() const { return sdaType; }
    void SetSdaType(qint32 index) { sdaType = index; }
    QString SdaTypeName() const;

    static qint32 UserDataWidth(quint64 lineRate);
    qint32 InternalDataWidth(quint64 lineRate) const;

    // Leaves the TX swing as it is.
    void Clear();
    bool operator==(const CfgDBDownstream& other) const;
    bool operator!=(const CfgDBDownstream& other) const { return !(*this == other); }

private:
    qint32 linkType = 1;
    QString mgtType = QStringLiteral("GTX");  // follows the upstream type
    QString bank;
    std::array<bool, 4> laneEnables{{true, false, false, false}};
    bool symLink = true;
    quint32 preferredLinkRateDivision = 1;
    quint32 linkRateDivision = 1;
    quint32 equalization = 0;
    CfgDBTxDiffCtrl txDiffCtrl{4};
    QString sclPin;
    qint32 sclType = 4;  // IoStandardName index
    QString sdaPin;
    qint32 sdaType = 4;
};

class CfgDBRefClock
{
public:
    const QString& Bank() const { return bank; }
    void SetBank(const QString& text) { bank = text; }
    // The reference clock input of the bank, 0 or 1.
    quint32 RefClock() const { return refClock; }
    void SetRefClock(quint32 value) { refClock = value; }
    double Frequency() const { return frequency; }  // hertz
    void SetFrequency(double hertz) { frequency = hertz; }
    qint32 Voltage() const { return voltage; }  // millivolts
    void SetVoltage(qint32 millivolts) { voltage = millivolts; }
    qint32 Spare32() const { return spare32; }
    void SetSpare32(qint32 value) { spare32 = value; }
    qint32 XilPllType() const { return xilPllType; }
    void SetXilPllType(qint32 value) { xilPllType = value; }
    quint64 LineRate() const { return lineRate; }  // bit/s
    void SetLineRate(quint64 bitsPerSecond) { lineRate = bitsPerSecond; }
    quint64 Spare64() const { return spare64; }
    void SetSpare64(quint64 value) { spare64 = value; }
    bool RefClockShared() const { return refClockShared; }
    void SetRefClockShared(bool flag) { refClockShared = flag; }

    void Clear();
    bool operator==(const CfgDBRefClock& other) const;
    bool operator!=(const CfgDBRefClock& other) const { return !(*this == other); }

private:
    QString bank;
    quint32 refClock = 0;
    double frequency = 125000000.0;
    qint32 voltage = 950;  // not stored in the project file
    // Two values kept for the transceiver model, copied and compared with
    // the record but not stored in the project file.
    qint32 spare32 = 0;
    qint32 xilPllType = 0;
    quint64 lineRate = 0;
    quint64 spare64 = 0;
    bool refClockShared = false;
};

class CfgDBConnector
{
public:
    qint32 Type() const { return type; }
    void SetType(qint32 value) { type = value; }
    bool OutputPower() const { return outputPower; }
    void SetOutputPower(bool flag) { outputPower = flag; }

    void Clear();
    bool operator==(const CfgDBConnector& other) const;
    bool operator!=(const CfgDBConnector& other) const { return !(*this == other); }

private:
    qint32 type = 1;
    bool outputPower = false;
};

class CfgDBLinkSettings
{
public:
    CfgDBLinkSettings();

    CfgDBFpga& Fpga() { return fpga; }
    const CfgDBFpga& Fpga() const { return fpga; }
    CfgDBUpstream& Upstream() { return upstream; }
    const CfgDBUpstream& Upstream() const { return upstream; }
    CfgDBDownstream& Downstream() { return downstream; }
    const CfgDBDownstream& Downstream() const { return downstream; }
    CfgDBRefClock& RefClock() { return refClock; }
    const CfgDBRefClock& RefClock() const { return refClock; }
    CfgDBConnector& Connector() { return connector; }
    const CfgDBConnector& Connector() const { return connector; }

    void Clear();

    // Appends a "LinkSettings" element to the parent.
    void WriteXml(QDomDocument& doc, QDomElement& parent) const;
    // Reads the children of a "LinkSettings" element into the record without
    // clearing it first. -1, and nothing after it is read, when the "Fpga"
    // element names no part; else 0. A part the device database does not know
    // is kept as read, with a warning added to warnings when given.
    int ReadXml(const QDomElement& element, ZarRes* warnings = nullptr);

    // Whether an IP built for the other settings still fits these.
    bool SameIpConfiguration(const CfgDBLinkSettings& other) const;

    bool operator==(const CfgDBLinkSettings& other) const;
    bool operator!=(const CfgDBLinkSettings& other) const { return !(*this == other); }

private:
    int ReadFpga(const QDomElement& element, ZarRes* warnings);
    void ReadUpstream(const QDomElement& element);
    void ReadDownstream(const QDomElement& element);
    void ReadRefClock(const QDomElement& element);
    void ReadConnector(const QDomElement& element);

    CfgDBFpga fpga;
    CfgDBUpstream upstream;
    CfgDBDownstream downstream;
    CfgDBRefClock refClock;
    CfgDBConnector connector;
};
