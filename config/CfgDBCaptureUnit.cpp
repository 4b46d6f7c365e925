#include "CfgDBCaptureUnit.h"

#include "CfgDBDataGroup.h"
#include "CfgDBLinkSettings.h"
#include "CfgDBXml.h"
#include "FpgaFamilyRules.h"

#include <QDomDocument>
#include <QDomElement>

#include <algorithm>

namespace {

constexpr int StandardIp = 0;
constexpr int ExtendedWidthIp = 1;

}  // namespace

CfgDBCaptureUnit::CfgDBCaptureUnit(QObject* parent) : QObject(parent)
{
}

CfgDBCaptureUnit::~CfgDBCaptureUnit()
{
    qDeleteAll(groups);
}

CfgDBCaptureUnit& CfgDBCaptureUnit::operator=(const CfgDBCaptureUnit& other)
{
    if (&other == this)
        return *this;
    Clear();
    probesDictionary = other.probesDictionary;
    linkSettings = other.linkSettings;
    number = other.number;
    name = other.name;
    nrOfTriggerUnits = other.nrOfTriggerUnits;
    triggerUnitType = other.triggerUnitType;
    sequencerDepth = other.sequencerDepth;
    counterWidth = other.counterWidth;
    storageQualification = other.storageQualification;
    nrOfPipes = other.nrOfPipes;
    fifoDepth = other.fifoDepth;
    maxDataWidth = other.maxDataWidth;
    dataOnlyProbesEnable = other.dataOnlyProbesEnable;
    dataMinusTriggerWidth = other.dataMinusTriggerWidth;
    dataResync = other.dataResync;
    extendedSamplingFrequency = other.extendedSamplingFrequency;
    linkBandwidthOptimization = other.linkBandwidthOptimization;
    timeStamping = other.timeStamping;
    lostTriggers = other.lostTriggers;
    samplingClock = other.samplingClock;
    // The user's entry; a copy without it would lose it when the copy is
    // taken back (probe remapping, archive restore).
    samplingFrequency = other.samplingFrequency;
    nextGroupNumber = other.nextGroupNumber;
    for (const CfgDBDataGroup* group : other.groups)
        groups.append(new CfgDBDataGroup(*group));
    return *this;
}

bool CfgDBCaptureUnit::SameScalars(const CfgDBCaptureUnit& other) const
{
    return number == other.number && name == other.name && nrOfTriggerUnits == other.nrOfTriggerUnits &&
           triggerUnitType == other.triggerUnitType && sequencerDepth == other.sequencerDepth &&
           counterWidth == other.counterWidth && storageQualification == other.storageQualification &&
           nrOfPipes == other.nrOfPipes && fifoDepth == other.fifoDepth && maxDataWidth == other.maxDataWidth &&
           dataMinusTriggerWidth == other.dataMinusTriggerWidth &&
           dataOnlyProbesEnable == other.dataOnlyProbesEnable && dataResync == other.dataResync &&
           extendedSamplingFrequency == other.extendedSamplingFrequency &&
           linkBandwidthOptimization == other.linkBandwidthOptimization && timeStamping == other.timeStamping &&
           lostTriggers == other.lostTriggers && samplingClock == other.samplingClock &&
           groups.size() == other.groups.size();
}

bool CfgDBCaptureUnit::operator==(const CfgDBCaptureUnit& other) const
{
    // The sampling frequency counts as a change of the project, but not of
    // the IP (SameConfiguration).
    if (!SameScalars(other) || samplingFrequency != other.samplingFrequency)
        return false;
    for (int i = 0; i < groups.size(); ++i)
        if (*groups.at(i) != *other.groups.at(i))
            return false;
    return true;
}

bool CfgDBCaptureUnit::SameConfiguration(const CfgDBCaptureUnit& other) const
{
    if (!SameScalars(other))
        return false;
    for (int i = 0; i < groups.size(); ++i)
        if (!groups.at(i)->SameWidths(*other.groups.at(i)))
            return false;
    return true;
}

void CfgDBCaptureUnit::Clear()
{
    number = -1;
    name.clear();
    nrOfTriggerUnits = 1;
    triggerUnitType = 1;
    sequencerDepth = 0;
    counterWidth = 0;
    storageQualification = false;
    nrOfPipes = 0;
    fifoDepth = 1024;
    maxDataWidth = -1;
    dataOnlyProbesEnable = false;
    dataMinusTriggerWidth = 0;
    dataResync = false;
    extendedSamplingFrequency = false;
    linkBandwidthOptimization = false;
    timeStamping = false;
    lostTriggers = false;
    samplingClock.clear();
    samplingFrequency = 0;
    qDeleteAll(groups);
    groups.clear();
    nextGroupNumber = 1;
    performanceMap = CfgDBPerformanceMap();
}

int CfgDBCaptureUnit::IpType()
{
    quint32 ipType = quint32(-1);
    Q_EMIT RequestIpType(&ipType);
    return int(ipType);
}

int CfgDBCaptureUnit::Index()
{
    qint32 index = 0;
    Q_EMIT CaptureUnitIndex(this, index);
    return index;
}

void CfgDBCaptureUnit::SetProbesDictionary(CfgDBProbesDictionary* dictionary)
{
    probesDictionary = dictionary;
    for (CfgDBDataGroup* group : groups)
        group->SetProbesDictionary(dictionary);
}

QString CfgDBCaptureUnit::DisplayName() const
{
    return name.isEmpty() ? QStringLiteral("Capture Unit %1").arg(number) : name;
}

// --- data groups ---

CfgDBDataGroup* CfgDBCaptureUnit::AddDataGroup()
{
    auto* group = new CfgDBDataGroup;
    group->SetProbesDictionary(probesDictionary);
    if (group->Number() == -1)
        group->SetNumber(nextGroupNumber++);
    groups.append(group);
    return group;
}

void CfgDBCaptureUnit::SetNrOfDataGroups(int count)
{
    count = std::max(count, 0);
    while (groups.size() < count)
        AddDataGroup();
    while (groups.size() > count)
        RemoveDataGroup(groups.last());
}

void CfgDBCaptureUnit::RemoveDataGroup(CfgDBDataGroup* group)
{
    if (!groups.removeOne(group))
        return;
    delete group;
    if (groups.isEmpty())
        nextGroupNumber = 1;
}

void CfgDBCaptureUnit::RemoveAllDataGroups()
{
    while (!groups.isEmpty())
        RemoveDataGroup(groups.last());
}

CfgDBDataGroup* CfgDBCaptureUnit::DataGroupAt(int index) const
{
    return index >= 0 && index < groups.size() ? groups.at(index) : nullptr;
}

CfgDBDataGroup* CfgDBCaptureUnit::DataGroupById(qint32 groupNumber) const
{
    for (CfgDBDataGroup* group : groups)
        if (group->Number() == groupNumber)
            return group;
    return nullptr;
}

int CfgDBCaptureUnit::IndexOfDataGroup(const QString& displayName) const
{
    for (int i = 0; i < groups.size(); ++i)
        if (groups.at(i)->DisplayName() == displayName)
            return i;
    return -1;
}

void CfgDBCaptureUnit::RebindGroupSignals(const CfgDBCaptureUnit& other)
{
    const int count = std::min(groups.size(), other.groups.size());
    for (int i = 0; i < count; ++i)
        groups.at(i)->RebindSignals(*other.groups.at(i));
}

// --- widths and limits ---

qint32 CfgDBCaptureUnit::MaxDataGroupDataWidth() const
{
    qint32 result = 0;
    for (const CfgDBDataGroup* group : groups)
        result = std::max(result, group->CountDataWidth());
    return result;
}

qint32 CfgDBCaptureUnit::MaxDataGroupTriggerWidth() const
{
    qint32 result = 0;
    for (const CfgDBDataGroup* group : groups)
        result = std::max(result, group->CountTriggerWidth());
    return result;
}

void CfgDBCaptureUnit::UpdateMaxGroupWidths()
{
    if (groups.isEmpty()) {
        maxDataWidth = 0;
        dataMinusTriggerWidth = 0;
        return;
    }
    qint32 data = groups.first()->DataWidth();
    qint32 trigger = groups.first()->TriggerWidth();
    for (const CfgDBDataGroup* group : groups) {
        data = std::max(data, group->DataWidth());
        trigger = std::max(trigger, group->TriggerWidth());
    }
    maxDataWidth = data;
    dataMinusTriggerWidth = data - trigger;
}

quint32 CfgDBCaptureUnit::Lanes() const
{
    return linkSettings ? quint32(linkSettings->Upstream().NrOfEnabledMgts()) : 0;
}

quint32 CfgDBCaptureUnit::LaneUserDataWidth() const
{
    return linkSettings ? quint32(CfgDBUpstream::UserDataWidth(linkSettings->RefClock().LineRate())) : 0;
}

qint32 CfgDBCaptureUnit::MaxDataProbes()
{
    switch (IpType()) {
    case StandardIp:
        return extendedSamplingFrequency ? 1024 : 2048;
    case ExtendedWidthIp:
        return qint32(Lanes() * LaneUserDataWidth() * 128) - MaxTriggerWidth();
    default:
        return -1;
    }
}

qint32 CfgDBCaptureUnit::MaxTriggerProbes()
{
    switch (IpType()) {
    case StandardIp:
        return extendedSamplingFrequency ? 1024 : 2048;
    case ExtendedWidthIp:
        return 2048;
    default:
        return -1;
    }
}

void CfgDBCaptureUnit::DataInputRange(qint32& min, qint32& max)
{
    if (IpType() != ExtendedWidthIp)
        return;
    const qint32 laneBits = qint32(Lanes() * LaneUserDataWidth());
    min = std::max(0, laneBits - MaxTriggerWidth());
    max = laneBits * 128 - MaxTriggerWidth();
}

void CfgDBCaptureUnit::TriggerInputRange(qint32& min, qint32& max)
{
    if (IpType() != ExtendedWidthIp)
        return;
    min = 1;
    max = 2048;
}

void CfgDBCaptureUnit::FixNrOfPipes()
{
    if (IpType() == ExtendedWidthIp && nrOfPipes == 0)
        nrOfPipes = 1;
}

// --- performance ---

void CfgDBCaptureUnit::ComputePerformance()
{
    ComputePerformance(Lanes(), linkSettings ? linkSettings->RefClock().LineRate() : 0,
                       quint32(MaxDataGroupDataWidth()), samplingFrequency);
}

void CfgDBCaptureUnit::ComputePerformance(quint32 lanes, quint64 lineRate, quint32 dataWidth,
                                          quint64 samplingFrequency)
{
    switch (IpType()) {
    case StandardIp:
        ComputeStandardPerformance(lanes, lineRate, dataWidth, quint32(samplingFrequency));
        break;
    case ExtendedWidthIp:
        ComputeExtendedWidthPerformance(lanes, lineRate, dataWidth, quint32(samplingFrequency));
        break;
    default:
        break;
    }
}

// The standard IP sends T 16-bit words per user clock over all lanes, in
// packets of G samples of F words each. With link bandwidth optimisation the
// samples are packed back to back; otherwise each sample takes a whole
// multiple of T words.
void CfgDBCaptureUnit::ComputeStandardPerformance(quint32 L, quint64 R, quint32 W, quint32 S)
{
    CfgDBPerformanceMap& map = performanceMap;
    map.ResetAll();
    // A lane carries 32 and 64 bits per user clock above the rates at which
    // the transceiver's data path widens.
    const quint32 c = R > TransceiverHighRateLimit() ? 64 : R > TransceiverLowRateLimit() ? 32 : 16;
    const quint64 rTotal = quint64(L) * R;
    const quint64 userClock = R / c;
    const quint32 T = (L * c + 15) / 16;

    const auto clockLimit = [&](bool optimised, bool extended, quint32 F, quint32 G) -> qint64 {
        const quint32 e = extended ? 2 : 1;
        const quint64 limit = userClock * e;
        quint32 d = 0;
        quint32 k = 0;
        if (optimised) {
            d = F;
            k = (G * F + T - 1) / T;
        } else {
            const quint32 q = (F + T - 1) / T;
            d = T * q;
            k = G * q;
        }
        const quint32 x = d * 16 / e;
        const quint64 y = k ? quint64(x) * (quint64(k) + 4) / k : 0;
        if (y == 0)
            return 0;  // only for absurd widths that overflow the word counts
        const quint32 f = quint32(rTotal / y);
        return qint64(std::min<quint64>(limit, f));
    };

    const auto widthLimit = [&](bool optimised, bool extended, quint32 G) -> quint32 {
        const quint32 e = extended ? 2 : 1;
        const quint32 q32 = quint32(rTotal / S);
        const quint32 n = q32 / 16;
        const quint32 m = n * e;
        quint32 result = 0;
        if (optimised) {
            const quint32 k = (G * m + T - 1) / T;
            if (k != 0) {
                quint64 t = 16 * m / e;
                t = t * (4 + quint64(k)) / k;
                const quint32 fitting = t <= q32 ? m : m - 1;
                result = (fitting / e) * 16;
            }
        } else {
            const quint32 k = m / T;
            const quint32 g = G * k;
            if (k != 0 && g != 0) {
                quint64 t = 16 * T * k / e;
                t = t * (4 + quint64(g)) / g;
                const quint32 fitting = t <= q32 ? k : k - 1;
                result = ((fitting * T) / e) * 16;
            }
        }
        return std::min(result, quint32(MaxDataProbes()));
    };

    const CfgDBPerformanceMode plain{false, false};
    const CfgDBPerformanceMode extended{false, true};
    const CfgDBPerformanceMode optimised{true, false};
    const CfgDBPerformanceMode both{true, true};

    if (L != 0 && W != 0) {
        const quint32 F = (W + 15) / 16;
        map.SetMaxUserClock(plain, clockLimit(false, false, F, 128));
        if (F >= T)
            map.SetMaxUserClock(optimised, clockLimit(true, false, F, 128));
        const quint32 F2 = (2 * W + 15) / 16;
        map.SetMaxUserClock(extended, clockLimit(false, true, F2, 64));
        if (F2 >= T)
            map.SetMaxUserClock(both, clockLimit(true, true, F2, 64));
    } else {
        map.SetAllMaxUserClockUnknown();
    }

    if (L != 0 && S != 0) {
        map.SetMaxProbes(plain, widthLimit(false, false, 128));
        quint32 width = widthLimit(true, false, 128);
        map.SetMaxProbes(optimised, (width + 15) / 16 < T ? 0 : width);
        map.SetMaxProbes(extended, widthLimit(false, true, 64));
        width = widthLimit(true, true, 64);
        map.SetMaxProbes(both, (2 * width + 15) / 16 < T ? 0 : width);
    } else {
        map.SetAllMaxProbesUnknown();
    }
}

// The extended width IP has the plain mode only.
void CfgDBCaptureUnit::ComputeExtendedWidthPerformance(quint32 L, quint64 R, quint32 W, quint32 S)
{
    CfgDBPerformanceMap& map = performanceMap;
    map.ResetAll();
    if (L == 0)
        return;
    const quint32 w = quint32(CfgDBUpstream::UserDataWidth(R));
    const quint32 q = (W - 1) / (L * w);
    const quint64 f = R / w / (quint64(q) + 3);
    const CfgDBPerformanceMode plain{false, false};
    map.SetMaxUserClock(plain, qint64(quint32(f)));
    map.SetMaxProbes(plain, S <= f ? qint64(W) : 0);
}

// --- file ---

void CfgDBCaptureUnit::WriteXml(QDomDocument& doc, QDomElement& parent) const
{
    QDomElement unit = doc.createElement(QStringLiteral("CaptureUnit"));
    unit.setAttribute(QStringLiteral("Name"), DisplayName());

    QDomElement triggering = doc.createElement(QStringLiteral("Triggering"));
    triggering.setAttribute(QStringLiteral("NrOfTriggerUnits"), QString::number(nrOfTriggerUnits));
    triggering.setAttribute(QStringLiteral("TriggerUnitType"), QString::number(int(triggerUnitType)));
    triggering.setAttribute(QStringLiteral("CounterWidth"), QString::number(counterWidth));
    triggering.setAttribute(QStringLiteral("SequencerDepth"), QString::number(sequencerDepth));
    triggering.setAttribute(QStringLiteral("StorageQualification"), CfgDBFlagText(storageQualification));
    triggering.setAttribute(QStringLiteral("NrOfPipes"), QString::number(nrOfPipes));
    unit.appendChild(triggering);

    QDomElement data = doc.createElement(QStringLiteral("Data"));
    data.setAttribute(QStringLiteral("FifoDepth"), QString::number(fifoDepth));
    data.setAttribute(QStringLiteral("NrOfDataGroups"), QString::number(groups.size()));
    if (dataOnlyProbesEnable)
        data.setAttribute(QStringLiteral("DataOnlyProbesEnable"), QStringLiteral("1"));
    data.setAttribute(QStringLiteral("DataResync"), CfgDBFlagText(dataResync));
    data.setAttribute(QStringLiteral("ExtendedSamplingFrequency"), CfgDBFlagText(extendedSamplingFrequency));
    data.setAttribute(QStringLiteral("LinkBandwidthOptimization"), CfgDBFlagText(linkBandwidthOptimization));
    if (timeStamping)
        data.setAttribute(QStringLiteral("TimeStamping"), QStringLiteral("1"));
    if (lostTriggers)
        data.setAttribute(QStringLiteral("LostTriggers"), QStringLiteral("1"));
    unit.appendChild(data);

    QDomElement sampling = doc.createElement(QStringLiteral("Sampling"));
    sampling.setAttribute(QStringLiteral("SamplingClock"), samplingClock);
    if (samplingFrequency != 0)
        sampling.setAttribute(QStringLiteral("SamplingFrequency"), QString::number(samplingFrequency));
    unit.appendChild(sampling);

    QDomElement dataGroups = doc.createElement(QStringLiteral("DataGroups"));
    for (const CfgDBDataGroup* group : groups)
        group->WriteXml(doc, dataGroups);
    unit.appendChild(dataGroups);

    parent.appendChild(unit);
}

void CfgDBCaptureUnit::ReadXml(const QDomElement& element)
{
    name = element.attribute(QStringLiteral("Name"));
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("Triggering")) {
            nrOfTriggerUnits = e.attribute(QStringLiteral("NrOfTriggerUnits")).toInt();
            triggerUnitType = qint8(e.attribute(QStringLiteral("TriggerUnitType")).toInt());
            counterWidth = e.attribute(QStringLiteral("CounterWidth")).toInt();
            sequencerDepth = e.attribute(QStringLiteral("SequencerDepth")).toInt();
            storageQualification = CfgDBFlagAttr(e, QStringLiteral("StorageQualification"));
            nrOfPipes = e.attribute(QStringLiteral("NrOfPipes")).toInt();
        } else if (tag == QLatin1String("Data")) {
            fifoDepth = e.attribute(QStringLiteral("FifoDepth")).toInt();
            // A damaged count would have the reader build groups until
            // memory runs out; no unit holds more than MaxDataGroups.
            SetNrOfDataGroups(std::min(e.attribute(QStringLiteral("NrOfDataGroups")).toInt(), MaxDataGroups));
            if (e.hasAttribute(QStringLiteral("DataOnlyProbesEnable")))
                dataOnlyProbesEnable = CfgDBFlagAttr(e, QStringLiteral("DataOnlyProbesEnable"));
            dataResync = CfgDBFlagAttr(e, QStringLiteral("DataResync"));
            extendedSamplingFrequency = CfgDBFlagAttr(e, QStringLiteral("ExtendedSamplingFrequency"));
            linkBandwidthOptimization = CfgDBFlagAttr(e, QStringLiteral("LinkBandwidthOptimization"));
            if (e.hasAttribute(QStringLiteral("TimeStamping")))
                timeStamping = CfgDBFlagAttr(e, QStringLiteral("TimeStamping"));
            if (e.hasAttribute(QStringLiteral("LostTriggers")))
                lostTriggers = CfgDBFlagAttr(e, QStringLiteral("LostTriggers"));
        } else if (tag == QLatin1String("Sampling")) {
            samplingClock = e.attribute(QStringLiteral("SamplingClock"));
            if (e.hasAttribute(QStringLiteral("SamplingFrequency")))
                samplingFrequency = e.attribute(QStringLiteral("SamplingFrequency")).toULongLong();
        } else if (tag == QLatin1String("DataGroups")) {
            // The n-th "DataGroup" element fills the n-th group; other nodes
            // (comments, unknown elements) do not shift the count.
            int index = 0;
            for (QDomElement g = e.firstChildElement(QStringLiteral("DataGroup")); !g.isNull();
                 g = g.nextSiblingElement(QStringLiteral("DataGroup")), ++index)
                if (CfgDBDataGroup* group = DataGroupAt(index))
                    group->ReadXml(g);
        }
    }
    FixNrOfPipes();
    UpdateMaxGroupWidths();
}
