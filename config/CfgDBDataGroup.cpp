#include "CfgDBDataGroup.h"

#include "CfgDBProbesDictionary.h"
#include "CfgDBXml.h"

#include <QDomDocument>
#include <QDomElement>
#include <QSet>

#include <algorithm>
#include <limits>

// --- CfgDBCaptureUnitSignal ---

qint32 CfgDBCaptureUnitSignal::ProbeId() const
{
    return probe ? probe->Id() : -1;
}

qint32 CfgDBCaptureUnitSignal::ProbeWidth() const
{
    return probe ? probe->Width() : 0;
}

bool CfgDBCaptureUnitSignal::operator==(const CfgDBCaptureUnitSignal& other) const
{
    const bool sameProbe = probe && other.probe ? *probe == *other.probe : probe == other.probe;
    return sameProbe && data == other.data && trigger == other.trigger;
}

// --- CfgDBDataGroup ---

CfgDBDataGroup::CfgDBDataGroup(const CfgDBDataGroup& other)
{
    *this = other;
}

CfgDBDataGroup::~CfgDBDataGroup()
{
    qDeleteAll(signalList);
}

CfgDBDataGroup& CfgDBDataGroup::operator=(const CfgDBDataGroup& other)
{
    if (&other == this)
        return *this;
    Clear();
    probesDictionary = other.probesDictionary;
    number = other.number;
    name = other.name;
    for (const CfgDBCaptureUnitSignal* signal : other.signalList)
        signalList.append(new CfgDBCaptureUnitSignal(*signal));
    dataWidth = other.dataWidth;
    triggerWidth = other.triggerWidth;
    return *this;
}

bool CfgDBDataGroup::operator==(const CfgDBDataGroup& other) const
{
    if (number != other.number || name != other.name || signalList.size() != other.signalList.size() ||
        dataWidth != other.dataWidth || triggerWidth != other.triggerWidth)
        return false;
    for (int i = 0; i < signalList.size(); ++i)
        if (*signalList.at(i) != *other.signalList.at(i))
            return false;
    return true;
}

bool CfgDBDataGroup::SameWidths(const CfgDBDataGroup& other) const
{
    return dataWidth == other.dataWidth && triggerWidth == other.triggerWidth;
}

void CfgDBDataGroup::Clear()
{
    number = -1;
    name.clear();
    DeleteSignals();
}

void CfgDBDataGroup::DeleteSignals()
{
    qDeleteAll(signalList);
    signalList.clear();
    dataWidth = 0;
    triggerWidth = 0;
}

void CfgDBDataGroup::SetProbesDictionary(CfgDBProbesDictionary* dictionary)
{
    probesDictionary = dictionary;
    if (!dictionary)
        return;
    for (CfgDBCaptureUnitSignal* signal : signalList) {
        if (!signal->Probe())
            continue;
        if (CfgDBProbe* probe = dictionary->ProbeById(signal->Probe()->Id()))
            signal->SetProbe(probe);
    }
}

QString CfgDBDataGroup::DisplayName() const
{
    // A name of blanks alone shows as none: the group keeps its numbered name.
    return name.trimmed().isEmpty() ? QStringLiteral("Data Group %1").arg(number) : name;
}

qint32 CfgDBDataGroup::ClampedWidth(qint64 width)
{
    return qint32(std::clamp<qint64>(width, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

void CfgDBDataGroup::AddWidths(const CfgDBCaptureUnitSignal* signal, int sign)
{
    const qint64 width = qint64(signal->ProbeWidth()) * sign;
    if (signal->Data())
        dataWidth += width;
    if (signal->Trigger())
        triggerWidth += width;
}

void CfgDBDataGroup::AddSignal(CfgDBCaptureUnitSignal* signal)
{
    if (!signal)
        return;
    signalList.append(signal);
    AddWidths(signal, 1);
}

void CfgDBDataGroup::InsertSignal(int index, CfgDBCaptureUnitSignal* signal)
{
    if (!signal)
        return;
    signalList.insert(qBound(0, index, signalList.size()), signal);
    AddWidths(signal, 1);
}

CfgDBCaptureUnitSignal* CfgDBDataGroup::TakeSignalAt(int index)
{
    if (index < 0 || index >= signalList.size())
        return nullptr;
    CfgDBCaptureUnitSignal* signal = signalList.takeAt(index);
    AddWidths(signal, -1);
    return signal;
}

void CfgDBDataGroup::RemoveSignalAt(int index)
{
    delete TakeSignalAt(index);
}

CfgDBCaptureUnitSignal* CfgDBDataGroup::SignalAt(int index) const
{
    return index >= 0 && index < signalList.size() ? signalList.at(index) : nullptr;
}

QList<CfgDBCaptureUnitSignal*> CfgDBDataGroup::TriggerSignals() const
{
    QList<CfgDBCaptureUnitSignal*> result;
    for (CfgDBCaptureUnitSignal* signal : signalList)
        if (signal->Trigger())
            result.append(signal);
    return result;
}

bool CfgDBDataGroup::ContainsProbe(const CfgDBProbe* probe) const
{
    if (!probe)
        return false;
    for (const CfgDBCaptureUnitSignal* signal : signalList)
        if (signal->Probe() && *signal->Probe() == *probe)
            return true;
    return false;
}

qint32 CfgDBDataGroup::BitOffsetOfProbe(qint32 probeId) const
{
    qint64 offset = 0;
    for (const CfgDBCaptureUnitSignal* signal : signalList) {
        if (signal->Probe() && signal->Probe()->Id() == probeId)
            return ClampedWidth(offset);
        offset += signal->ProbeWidth();
    }
    return -1;
}

void CfgDBDataGroup::CollectProbeIds(QList<qint32>& ids) const
{
    const QSet<qint32> known(ids.cbegin(), ids.cend());
    for (const CfgDBCaptureUnitSignal* signal : signalList)
        if (signal->Probe() && !known.contains(signal->Probe()->Id()))
            ids.append(signal->Probe()->Id());
}

void CfgDBDataGroup::RebindSignals(const CfgDBDataGroup& other)
{
    if (&other == this)
        return;
    DeleteSignals();
    for (const CfgDBCaptureUnitSignal* signal : other.signalList) {
        CfgDBProbe* probe =
            probesDictionary && signal->Probe() ? probesDictionary->ProbeById(signal->Probe()->Id()) : nullptr;
        if (probe)
            AddSignal(new CfgDBCaptureUnitSignal(probe, signal->Data(), signal->Trigger()));
    }
}

void CfgDBDataGroup::RecomputeWidths()
{
    dataWidth = CountDataWidth();
    triggerWidth = CountTriggerWidth();
}

qint32 CfgDBDataGroup::CountDataWidth() const
{
    qint64 sum = 0;
    for (const CfgDBCaptureUnitSignal* signal : signalList)
        if (signal->Data())
            sum += signal->ProbeWidth();
    return ClampedWidth(sum);
}

qint32 CfgDBDataGroup::CountTriggerWidth() const
{
    qint64 sum = 0;
    for (const CfgDBCaptureUnitSignal* signal : signalList)
        if (signal->Trigger())
            sum += signal->ProbeWidth();
    return ClampedWidth(sum);
}

void CfgDBDataGroup::WriteXml(QDomDocument& doc, QDomElement& parent) const
{
    QDomElement group = doc.createElement(QStringLiteral("DataGroup"));
    group.setAttribute(QStringLiteral("Name"), DisplayName());
    for (const CfgDBCaptureUnitSignal* signal : signalList) {
        if (!signal->Probe())
            continue;  // nothing to refer to
        QDomElement e = doc.createElement(QStringLiteral("Probe"));
        e.setAttribute(QStringLiteral("ProbeId"), QString::number(signal->Probe()->Id()));
        e.setAttribute(QStringLiteral("Data"), CfgDBFlagText(signal->Data()));
        e.setAttribute(QStringLiteral("Trigger"), CfgDBFlagText(signal->Trigger()));
        group.appendChild(e);
    }
    parent.appendChild(group);
}

void CfgDBDataGroup::ReadXml(const QDomElement& element)
{
    name = element.attribute(QStringLiteral("Name"));
    // The sums start from the signals already present (none in a group just
    // created from the file), so that they stay true to the list.
    RecomputeWidths();
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (!e.tagName().contains(QLatin1String("Probe")))
            continue;
        const qint32 id = e.attribute(QStringLiteral("ProbeId")).toInt();
        CfgDBProbe* probe = probesDictionary ? probesDictionary->ProbeById(id) : nullptr;
        if (!probe)
            continue;
        AddSignal(new CfgDBCaptureUnitSignal(probe, CfgDBFlagAttr(e, QStringLiteral("Data")),
                                             CfgDBFlagAttr(e, QStringLiteral("Trigger"))));
    }
}
