#include "CfgDBLinkSettings.h"

#include "CfgDBXml.h"
#include "Fpga.h"
#include "FpgaDb.h"
#include "FpgaFamilyRules.h"

#include "common/ZarRes.h"

#include <QDomDocument>
#include <QDomElement>
#include <QLocale>

namespace {

constexpr quint32 FpgaNotFound = 0x80010005;

QString EnableName(int i)
{
    return QStringLiteral("EnableMGT%1").arg(i);
}

QString SwingName(int i)
{
    return QStringLiteral("TxDiffCtrlMGT%1").arg(i);
}

void SetSwingFamily(CfgDBTxDiffCtrl& swing, const QString& family, const QString& type)
{
    swing.SetFamily(IsUltraScaleFamily(family), family.contains(QLatin1String("UltraScale+")),
                    family.contains(QLatin1String("Versal")), type);
}

// The swing of each lane that differs from the default, when Advanced.
void WriteSwing(QDomElement& e, const CfgDBTxDiffCtrl& swing, int lane)
{
    if (swing.Advanced() && swing.Value(lane) != swing.DefaultValue())
        e.setAttribute(SwingName(lane), QString::number(swing.Value(lane)));
}

void ReadSwing(const QDomElement& e, CfgDBTxDiffCtrl& swing)
{
    if (!swing.Advanced())
        return;
    for (int lane = 0; lane < 4; ++lane)
        if (e.hasAttribute(SwingName(lane)))
            swing.SetValue(lane, e.attribute(SwingName(lane)).toInt());  // values not in the list are ignored
}

}  // namespace

// --- CfgDBFpga ---

quint32 CfgDBFpga::SetPart(const QString& text)
{
    part = text;
    const FpgaDb* db = FpgaDb::Instance();
    const FpgaFamily* family = db->FindFamilyOfPart(text);
    const ::Fpga* found = family ? family->FindPart(text) : nullptr;
    if (!found) {
        part.clear();
        return FpgaNotFound;
    }
    package = found->Package();
    speedGrade = found->SpeedGrade();
    tileType = found->TileType();
    return 0;
}

void CfgDBFpga::Clear()
{
    *this = CfgDBFpga();
}

bool CfgDBFpga::operator==(const CfgDBFpga& other) const
{
    return family == other.family && package == other.package && speedGrade == other.speedGrade &&
           part == other.part && tileType == other.tileType;
}

// --- CfgDBUpstream ---

CfgDBUpstream::CfgDBUpstream(const CfgDBUpstream& other)
{
    CopyFrom(other);
}

CfgDBUpstream& CfgDBUpstream::operator=(const CfgDBUpstream& other)
{
    if (&other != this)
        CopyFrom(other);
    return *this;
}

void CfgDBUpstream::CopyFrom(const CfgDBUpstream& other)
{
    linkType = other.linkType;
    mgtType = other.mgtType;
    scrambleSync = other.scrambleSync;
    bank = other.bank;
    enableMgt = other.enableMgt;
    linkDataWidth = other.linkDataWidth;
    txDiffCtrl = other.txDiffCtrl;
    insertVio = other.insertVio;
}

bool CfgDBUpstream::MgtEnabled(int index) const
{
    return index >= 0 && index < 4 && enableMgt[size_t(index)];
}

void CfgDBUpstream::SetMgtEnabled(int index, bool flag)
{
    if (index < 0 || index >= 4)
        return;
    enableMgt[size_t(index)] = flag;
    const int enabled = NrOfEnabledMgts();
    linkDataWidth = enabled == 0 ? 16 : 16 * enabled;
}

int CfgDBUpstream::NrOfEnabledMgts() const
{
    return int(std::count(enableMgt.begin(), enableMgt.end(), true));
}

qint32 CfgDBUpstream::UserDataWidth(quint64 lineRate)
{
    return TransceiverUserDataWidth(lineRate);
}

qint32 CfgDBUpstream::InternalDataWidth(quint64 lineRate) const
{
    return TransceiverInternalDataWidth(mgtType, lineRate);
}

void CfgDBUpstream::Clear()
{
    linkType = 0;
    mgtType = QStringLiteral("GTX");
    modelUpstream = false;
    modelProbe = false;
    scrambleSync = false;
    bank.clear();
    enableMgt = {{true, true, true, true}};
    transceiverSites.clear();
    pllName.clear();
    // Not 64: a cleared record reads as one lane wide until a lane changes.
    linkDataWidth = 16;
    txDiffCtrl.SetAdvanced(false);
    txDiffCtrl.SetFamily(txDiffCtrl.IsUltraScale(), txDiffCtrl.HasUltraScalePlus(), txDiffCtrl.HasVersal(),
                         QStringLiteral("GTY"));
    insertVio = false;
}

bool CfgDBUpstream::operator==(const CfgDBUpstream& other) const
{
    return linkType == other.linkType && mgtType == other.mgtType && scrambleSync == other.scrambleSync &&
           bank == other.bank && enableMgt == other.enableMgt && linkDataWidth == other.linkDataWidth &&
           txDiffCtrl == other.txDiffCtrl && insertVio == other.insertVio;
}

// --- CfgDBDownstream ---

bool CfgDBDownstream::LaneEnabled(int index) const
{
    return index >= 0 && index < 4 && laneEnables[size_t(index)];
}

void CfgDBDownstream::SetLaneEnabled(int index, bool flag)
{
    if (index >= 0 && index < 4)
        laneEnables[size_t(index)] = flag;
}

int CfgDBDownstream::NrOfEnabledLanes() const
{
    if (linkType != 1)
        return 0;
    return int(std::count(laneEnables.begin(), laneEnables.end(), true));
}

QString CfgDBDownstream::SclTypeName() const
{
    return IoStandardName(sclType);
}

QString CfgDBDownstream::SdaTypeName() const
{
    return IoStandardName(sdaType);
}

qint32 CfgDBDownstream::UserDataWidth(quint64 lineRate)
{
    return TransceiverUserDataWidth(lineRate);
}

qint32 CfgDBDownstream::InternalDataWidth(quint64 lineRate) const
{
    return TransceiverInternalDataWidth(mgtType, lineRate);
}

void CfgDBDownstream::Clear()
{
    const CfgDBTxDiffCtrl swing = txDiffCtrl;
    *this = CfgDBDownstream();
    txDiffCtrl = swing;
}

bool CfgDBDownstream::operator==(const CfgDBDownstream& other) const
{
    return linkType == other.linkType && mgtType == other.mgtType && bank == other.bank &&
           laneEnables == other.laneEnables && symLink == other.symLink &&
           preferredLinkRateDivision == other.preferredLinkRateDivision &&
           linkRateDivision == other.linkRateDivision && equalization == other.equalization &&
           txDiffCtrl == other.txDiffCtrl && sclPin == other.sclPin && sclType == other.sclType &&
           sdaPin == other.sdaPin && sdaType == other.sdaType;
}

// --- CfgDBRefClock and CfgDBConnector ---

void CfgDBRefClock::Clear()
{
    *this = CfgDBRefClock();
}

bool CfgDBRefClock::operator==(const CfgDBRefClock& other) const
{
    return bank == other.bank && refClock == other.refClock && frequency == other.frequency &&
           voltage == other.voltage && spare32 == other.spare32 && xilPllType == other.xilPllType &&
           lineRate == other.lineRate && spare64 == other.spare64 && refClockShared == other.refClockShared;
}

void CfgDBConnector::Clear()
{
    *this = CfgDBConnector();
}

bool CfgDBConnector::operator==(const CfgDBConnector& other) const
{
    return type == other.type && outputPower == other.outputPower;
}

// --- CfgDBLinkSettings ---

CfgDBLinkSettings::CfgDBLinkSettings()
{
    Clear();
}

void CfgDBLinkSettings::Clear()
{
    fpga.Clear();
    upstream.Clear();
    downstream.Clear();
    refClock.Clear();
    connector.Clear();
}

void CfgDBLinkSettings::WriteXml(QDomDocument& doc, QDomElement& parent) const
{
    QDomElement root = doc.createElement(QStringLiteral("LinkSettings"));

    // The reader takes an "Fpga" element without a part for a damaged
    // section and stops there; a project that has no part yet (a new one)
    // leaves the element out, so that the rest of it reads back.
    if (!fpga.Part().isEmpty()) {
        QDomElement f = doc.createElement(QStringLiteral("Fpga"));
        f.setAttribute(QStringLiteral("Family"), fpga.Family());
        f.setAttribute(QStringLiteral("Part"), fpga.Part());
        if (!fpga.TileType().isEmpty())
            f.setAttribute(QStringLiteral("TileType"), fpga.TileType());
        root.appendChild(f);
    }

    const CfgDBTxDiffCtrl& upSwing = upstream.TxDiffCtrl();
    QDomElement up = doc.createElement(QStringLiteral("Upstream"));
    up.setAttribute(QStringLiteral("ScrambleSync"), CfgDBFlagText(upstream.ScrambleSync()));
    up.setAttribute(QStringLiteral("Bank"), upstream.Bank());
    up.setAttribute(QStringLiteral("MGTType"), upstream.MGTType());
    if (upSwing.Advanced())
        up.setAttribute(QStringLiteral("AdvancedTransceivers"), QStringLiteral("1"));
    for (int i = 0; i < 4; ++i) {
        up.setAttribute(EnableName(i), CfgDBFlagText(upstream.MgtEnabled(i)));
        WriteSwing(up, upSwing, i);
    }
    if (upSwing.Advanced())
        up.setAttribute(QStringLiteral("InsertVio"), CfgDBFlagText(upstream.InsertVio()));
    root.appendChild(up);

    const CfgDBTxDiffCtrl& downSwing = downstream.TxDiffCtrl();
    QDomElement down = doc.createElement(QStringLiteral("Downstream"));
    down.setAttribute(QStringLiteral("LinkType"), QString::number(quint32(downstream.LinkType())));
    if (downSwing.Advanced())
        down.setAttribute(QStringLiteral("AdvancedTransceivers"), QStringLiteral("1"));
    QDomElement mgt = doc.createElement(QStringLiteral("TransceiverLink"));
    mgt.setAttribute(QStringLiteral("Bank"), downstream.Bank());
    for (int i = 0; i < 4; ++i) {
        mgt.setAttribute(EnableName(i), CfgDBFlagText(downstream.LaneEnabled(i)));
        WriteSwing(mgt, downSwing, i);
    }
    mgt.setAttribute(QStringLiteral("Equalization"), QString::number(downstream.Equalization()));
    mgt.setAttribute(QStringLiteral("SymLink"), CfgDBFlagText(downstream.SymLink()));
    mgt.setAttribute(QStringLiteral("PreferredLinkRateDivision"),
                     QString::number(downstream.PreferredLinkRateDivision()));
    mgt.setAttribute(QStringLiteral("LinkRateDivision"), QString::number(downstream.LinkRateDivision()));
    down.appendChild(mgt);
    QDomElement i2c = doc.createElement(QStringLiteral("I2CLink"));
    i2c.setAttribute(QStringLiteral("SclPin"), downstream.SclPin());
    i2c.setAttribute(QStringLiteral("SclType"), QString::number(quint32(downstream.SclType())));
    i2c.setAttribute(QStringLiteral("SdaPin"), downstream.SdaPin());
    i2c.setAttribute(QStringLiteral("SdaType"), QString::number(quint32(downstream.SdaType())));
    down.appendChild(i2c);
    root.appendChild(down);

    QDomElement clk = doc.createElement(QStringLiteral("RefClock"));
    clk.setAttribute(QStringLiteral("Bank"), refClock.Bank());
    clk.setAttribute(QStringLiteral("RefClock"), QString::number(refClock.RefClock()));
    clk.setAttribute(QStringLiteral("XilPllType"), QString::number(refClock.XilPllType()));
    // Shortest text that reads back to the same double: "125000000".
    clk.setAttribute(QStringLiteral("Frequency"),
                     QString::number(refClock.Frequency(), 'f', QLocale::FloatingPointShortest));
    clk.setAttribute(QStringLiteral("LineRate"), QString::number(refClock.LineRate()));
    clk.setAttribute(QStringLiteral("RefClockShared"), CfgDBFlagText(refClock.RefClockShared()));
    root.appendChild(clk);

    QDomElement con = doc.createElement(QStringLiteral("Connector"));
    con.setAttribute(QStringLiteral("Type"), QString::number(quint32(connector.Type())));
    con.setAttribute(QStringLiteral("OutputPower"), CfgDBFlagText(connector.OutputPower()));
    root.appendChild(con);

    parent.appendChild(root);
}

int CfgDBLinkSettings::ReadXml(const QDomElement& element, ZarRes* warnings)
{
    // "Fpga" comes first: the swing lists of both links follow its family.
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("Fpga")) {
            if (ReadFpga(e, warnings) != 0)
                return -1;
        } else if (tag == QLatin1String("Upstream")) {
            ReadUpstream(e);
        } else if (tag == QLatin1String("Downstream")) {
            ReadDownstream(e);
        } else if (tag == QLatin1String("RefClock")) {
            ReadRefClock(e);
        } else if (tag == QLatin1String("Connector")) {
            ReadConnector(e);
        }
    }
    return 0;
}

int CfgDBLinkSettings::ReadFpga(const QDomElement& e, ZarRes* warnings)
{
    QString family = e.attribute(QStringLiteral("Family"));
    family.replace(QLatin1String("XA"), QLatin1String("Automotive"));
    fpga.SetFamily(family);

    const QString packageAttr = QStringLiteral("Package");
    const QString gradeAttr = QStringLiteral("SpeedGrade");
    if (e.hasAttribute(packageAttr) && e.hasAttribute(gradeAttr)) {
        // Older files name the part by "<device>-<package>" and the grade
        // without its "-".
        const QStringList pieces = e.attribute(packageAttr).split(QLatin1Char('-'));
        const FpgaFamily* dbFamily = pieces.size() == 2 ? FpgaDb::Instance()->FindFamily(family) : nullptr;
        const QString part = dbFamily ? dbFamily->PartName(pieces.at(0), pieces.at(1),
                                                           QStringLiteral("-%1").arg(e.attribute(gradeAttr)))
                                      : QString();
        if (!part.isEmpty())
            fpga.SetPart(part);
        else if (warnings)
            warnings->AddEntry(FpgaNotFound,
                               QStringLiteral("Fpga %1 speed grade %2 not found in the device database.")
                                   .arg(e.attribute(packageAttr), e.attribute(gradeAttr)),
                               ZarRes::SevWarning);
        return 0;
    }

    const QString part = e.attribute(QStringLiteral("Part"));
    if (part.isEmpty())
        return -1;
    if (fpga.SetPart(part) != 0) {
        // A project made with a larger device database keeps its part, so
        // that saving it does not turn it into a project without one.
        fpga.SetPartText(part);
        if (warnings)
            warnings->AddEntry(FpgaNotFound,
                               QStringLiteral("Fpga %1 not found in the device database; the part name is kept.")
                                   .arg(part),
                               ZarRes::SevWarning);
    }
    return 0;
}

void CfgDBLinkSettings::ReadUpstream(const QDomElement& e)
{
    if (e.hasAttribute(QStringLiteral("ScrambleSync")))
        upstream.SetScrambleSync(CfgDBFlagAttr(e, QStringLiteral("ScrambleSync")));
    upstream.SetBank(e.attribute(QStringLiteral("Bank")));
    if (e.hasAttribute(QStringLiteral("MGTType"))) {
        upstream.SetMGTType(e.attribute(QStringLiteral("MGTType")));
        downstream.SetMGTType(upstream.MGTType());
    }
    CfgDBTxDiffCtrl& swing = upstream.TxDiffCtrl();
    SetSwingFamily(swing, fpga.Family(), upstream.MGTType());
    if (e.hasAttribute(QStringLiteral("AdvancedTransceivers")))
        swing.SetAdvanced(CfgDBFlagAttr(e, QStringLiteral("AdvancedTransceivers")));
    // An absent flag disables its transceiver.
    for (int i = 0; i < 4; ++i)
        upstream.SetMgtEnabled(i, CfgDBFlagAttr(e, EnableName(i)));
    if (swing.Advanced()) {
        ReadSwing(e, swing);
        upstream.SetInsertVio(CfgDBFlagAttr(e, QStringLiteral("InsertVio")));
    }
}

void CfgDBLinkSettings::ReadDownstream(const QDomElement& e)
{
    downstream.SetLinkType(qint32(e.attribute(QStringLiteral("LinkType")).toUInt()));
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        if (c.tagName() == QLatin1String("TransceiverLink")) {
            downstream.SetBank(c.attribute(QStringLiteral("Bank")));
            CfgDBTxDiffCtrl& swing = downstream.TxDiffCtrl();
            SetSwingFamily(swing, fpga.Family(), downstream.MGTType());
            if (e.hasAttribute(QStringLiteral("AdvancedTransceivers")))
                swing.SetAdvanced(CfgDBFlagAttr(e, QStringLiteral("AdvancedTransceivers")));
            for (int i = 0; i < 4; ++i)
                downstream.SetLaneEnabled(i, CfgDBFlagAttr(c, EnableName(i)));
            ReadSwing(c, swing);
            if (c.hasAttribute(QStringLiteral("Equalization")))
                downstream.SetEqualization(c.attribute(QStringLiteral("Equalization")).toUInt());
            downstream.SetSymLink(CfgDBFlagAttr(c, QStringLiteral("SymLink")));
            // The divisions are chosen again on the link page; a stored
            // value only says that the setting was there.
            if (c.hasAttribute(QStringLiteral("PreferredLinkRateDivision")))
                downstream.SetPreferredLinkRateDivision(1);
            if (c.hasAttribute(QStringLiteral("LinkRateDivision")))
                downstream.SetLinkRateDivision(1);
        } else if (c.tagName() == QLatin1String("I2CLink")) {
            downstream.SetSclPin(c.attribute(QStringLiteral("SclPin")));
            downstream.SetSclType(qint32(c.attribute(QStringLiteral("SclType")).toUInt()));
            downstream.SetSdaPin(c.attribute(QStringLiteral("SdaPin")));
            downstream.SetSdaType(qint32(c.attribute(QStringLiteral("SdaType")).toUInt()));
        }
    }
}

void CfgDBLinkSettings::ReadRefClock(const QDomElement& e)
{
    refClock.SetBank(e.attribute(QStringLiteral("Bank")));
    refClock.SetRefClock(e.attribute(QStringLiteral("RefClock")).toUInt());
    refClock.SetFrequency(e.attribute(QStringLiteral("Frequency")).toDouble());
    if (e.hasAttribute(QStringLiteral("XilPllType")))
        refClock.SetXilPllType(e.attribute(QStringLiteral("XilPllType")).toInt());
    refClock.SetLineRate(e.attribute(QStringLiteral("LineRate")).toULongLong());
    refClock.SetRefClockShared(e.attribute(QStringLiteral("RefClockShared")).toInt() == 1);
}

void CfgDBLinkSettings::ReadConnector(const QDomElement& e)
{
    connector.SetType(qint32(e.attribute(QStringLiteral("Type")).toUInt()));
    connector.SetOutputPower(CfgDBFlagAttr(e, QStringLiteral("OutputPower")));
}

bool CfgDBLinkSettings::SameIpConfiguration(const CfgDBLinkSettings& other) const
{
    const CfgDBUpstream& u = upstream;
    const CfgDBUpstream& ou = other.upstream;
    const bool sameUp = u.LinkType() == ou.LinkType() && u.MGTType() == ou.MGTType() && u.Bank() == ou.Bank() &&
                        u.LinkDataWidth() == ou.LinkDataWidth() && u.InsertVio() == ou.InsertVio() &&
                        u.TxDiffCtrl() == ou.TxDiffCtrl() &&
                        (u.LinkType() != 1 || u.NrOfEnabledMgts() == ou.NrOfEnabledMgts());
    const CfgDBDownstream& d = downstream;
    const CfgDBDownstream& od = other.downstream;
    const bool sameDown = d.LinkType() == od.LinkType() && d.MGTType() == od.MGTType() && d.Bank() == od.Bank() &&
                          d.LaneEnables() == od.LaneEnables() && d.Equalization() == od.Equalization() &&
                          d.LinkRateDivision() == od.LinkRateDivision() && d.SymLink() == od.SymLink() &&
                          (d.LinkType() != 1 || d.NrOfEnabledLanes() == od.NrOfEnabledLanes());
    return fpga == other.fpga && sameUp && sameDown && refClock == other.refClock && connector == other.connector;
}

bool CfgDBLinkSettings::operator==(const CfgDBLinkSettings& other) const
{
    return fpga == other.fpga && upstream == other.upstream && downstream == other.downstream &&
           refClock == other.refClock && connector == other.connector;
}
