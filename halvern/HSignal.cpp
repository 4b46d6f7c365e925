#include "HSignal.h"

#include "HProjectItems.h"
#include "HTrigger.h"
#include "HXmlChildren.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

HSignal::HSignal(HDataGroup* dataGroup) : dataGroup(dataGroup) {}

HSignal::~HSignal() = default;

HIp* HSignal::Ip() const
{
    if (!dataGroup || !dataGroup->CaptureUnit())
        return nullptr;
    return dataGroup->CaptureUnit()->Ip();
}

qint32 HSignal::IpId() const
{
    const HIp* ip = Ip();
    return ip ? ip->Id() : -1;
}

QString HSignal::CaptureUnitName() const
{
    return dataGroup && dataGroup->CaptureUnit() ? dataGroup->CaptureUnit()->Name() : QString();
}

QString HSignal::DataGroupName() const
{
    return dataGroup ? dataGroup->Name() : QString();
}

void HSignal::SetTrigger(bool on)
{
    if (on && !trigger)
        trigger = std::make_unique<Trigger>(this);
    else if (!on)
        trigger.reset();
}

std::unique_ptr<Trigger> HSignal::TakeTrigger()
{
    return std::move(trigger);
}

void HSignal::PutTrigger(std::unique_ptr<Trigger> record)
{
    trigger = std::move(record);
}

ZarRes HDummySignal::ReadXml(QXmlStreamReader& reader)
{
    if (!reader.isStartElement() || reader.name() != QLatin1String("Signal"))
        return ZarRes();
    const QXmlStreamAttributes attributes = reader.attributes();
    if (attributes.hasAttribute(QStringLiteral("ip")))
        ip = attributes.value(QStringLiteral("ip")).toInt();
    if (attributes.hasAttribute(QStringLiteral("sigId")))
        SetSigId(attributes.value(QStringLiteral("sigId")).toInt());
    if (attributes.hasAttribute(QStringLiteral("captureUnit")) || attributes.hasAttribute(QStringLiteral("dataGroup")))
        SetGroupNames(attributes.value(QStringLiteral("captureUnit")).toString(),
                      attributes.value(QStringLiteral("dataGroup")).toString());
    // Up to the signal's own end: other children are skipped whole.
    ReadChildElements(reader, [&](ZarRes&) {
        if (reader.name() != QLatin1String("Trigger"))
            return false;
        ReadTrigger(reader);
        return true;
    });
    return ZarRes();
}

ZarRes HDummySignal::ReadTrigger(QXmlStreamReader& reader)
{
    if (!reader.isStartElement() || reader.name() != QLatin1String("Trigger"))
        return ZarRes();
    SetTrigger(true);
    const ZarRes res = GetTrigger()->Read(reader);
    if (res.HasError())
        SetTrigger(false);
    return res;
}

HSignalList::HSignalList(bool ownsItems) : ownsItems(ownsItems) {}

HSignalList::~HSignalList()
{
    DeleteItems();
}

void HSignalList::Assign(const HSignalList& other)
{
    items = other.items;
    ownsItems = other.ownsItems;
    name = other.name;
}

void HSignalList::DeleteItems()
{
    if (!ownsItems)
        return;
    while (!items.isEmpty())
        delete items.takeFirst();
}

HSignal* HSignalList::Find(qint32 sigId, qint32 ipId) const
{
    for (HSignal* signal : items) {
        if (signal->SigId() == sigId && signal->IpId() == ipId)
            return signal;
    }
    return nullptr;
}

HSignal* HSignalList::FindFor(const HSignal& placeholder, const QList<HSignal*>& taken) const
{
    const bool named = placeholder.NamesGroup();
    HSignal* first = nullptr;
    for (HSignal* signal : items) {
        if (signal->SigId() != placeholder.SigId() || signal->IpId() != placeholder.IpId() ||
            dynamic_cast<HDummySignal*>(signal) || taken.contains(signal))
            continue;
        if (!named || (signal->CaptureUnitName() == placeholder.CaptureUnitName() &&
                       signal->DataGroupName() == placeholder.DataGroupName()))
            return signal;
        if (!first)
            first = signal;
    }
    return first;
}

QList<HUnresolvedSignal> ResolveDummySignals(HSignalList& list, const HSignalList& reference)
{
    QList<HUnresolvedSignal> unresolved;
    if (list.Items().isEmpty() || !dynamic_cast<HDummySignal*>(list.Items().first()))
        return unresolved;
    const QList<HSignal*> read = list.Items();
    list.Clear();
    for (HSignal* signal : read) {
        auto* placeholder = dynamic_cast<HDummySignal*>(signal);
        if (!placeholder) {
            list.Append(signal);
            continue;
        }
        HSignal* found = reference.FindFor(*placeholder, list.Items());
        if (found) {
            if (placeholder->NamesGroup() && (found->CaptureUnitName() != placeholder->CaptureUnitName() ||
                          found->DataGroupName() != placeholder->DataGroupName())) {
                HUnresolvedSignal moved;
                moved.reason = HUnresolvedSignal::OtherGroup;
                moved.ipId = placeholder->IpId();
                moved.sigId = placeholder->SigId();
                moved.captureUnit = placeholder->CaptureUnitName();
                moved.dataGroup = placeholder->DataGroupName();
                moved.takenInstead = found;
                unresolved.append(moved);
            }
            found->PutTrigger(placeholder->TakeTrigger());
            list.Append(found);
        } else {
            HUnresolvedSignal dropped;
            dropped.ipId = placeholder->IpId();
            dropped.sigId = placeholder->SigId();
            dropped.captureUnit = placeholder->CaptureUnitName();
            dropped.dataGroup = placeholder->DataGroupName();
            if (placeholder->HasTrigger())
                dropped.trigger = placeholder->GetTrigger()->Text();
            dropped.reason = reference.Find(placeholder->SigId(), placeholder->IpId())
                                 ? HUnresolvedSignal::Twice
                                 : HUnresolvedSignal::NotInReference;
            unresolved.append(dropped);
        }
        delete placeholder;
    }
    return unresolved;
}

void HSignalList::RemoveIpSignals(const HIp* ip)
{
    for (int i = items.size() - 1; i >= 0; --i) {
        if (items.at(i)->Ip() == ip && ip)
            items.removeAt(i);
    }
}

ZarRes HSignalList::Read(QXmlStreamReader& reader)
{
    return ReadChildElements(reader, [&](ZarRes& res) {
        if (reader.name() != QLatin1String("Signal"))
            return false;
        auto* placeholder = new HDummySignal;
        const ZarRes read = placeholder->ReadXml(reader);
        res = read;
        if (read.HasError())
            delete placeholder;
        else
            items.append(placeholder);
        return true;
    });
}

ZarRes HSignalList::Write(QXmlStreamWriter& writer) const
{
    const bool withTriggers = name == QLatin1String("TriggerSignals");
    writer.writeStartElement(name);
    for (const HSignal* signal : items) {
        writer.writeStartElement(QStringLiteral("Signal"));
        writer.writeAttribute(QStringLiteral("ip"), QString::number(signal->IpId()));
        writer.writeAttribute(QStringLiteral("sigId"), QString::number(signal->SigId()));
        // Only where the signal knows them: a file that named neither keeps
        // naming neither.
        if (signal->NamesGroup()) {
            writer.writeAttribute(QStringLiteral("captureUnit"), signal->CaptureUnitName());
            writer.writeAttribute(QStringLiteral("dataGroup"), signal->DataGroupName());
        }
        if (withTriggers && signal->HasTrigger())
            signal->GetTrigger()->Write(writer);
        writer.writeEndElement();
    }
    writer.writeEndElement();
    return ZarRes();
}
