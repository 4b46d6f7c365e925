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

void ResolveDummySignals(HSignalList& list, const HSignalList& reference)
{
    if (list.Items().isEmpty() || !dynamic_cast<HDummySignal*>(list.Items().first()))
        return;
    const QList<HSignal*> read = list.Items();
    list.Clear();
    for (HSignal* signal : read) {
        auto* placeholder = dynamic_cast<HDummySignal*>(signal);
        if (!placeholder) {
            list.Append(signal);
            continue;
        }
        HSignal* found = reference.Find(placeholder->SigId(), placeholder->IpId());
        if (found && !dynamic_cast<HDummySignal*>(found)) {
            found->PutTrigger(placeholder->TakeTrigger());
            list.Append(found);
        }
        delete placeholder;
    }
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
        if (withTriggers && signal->HasTrigger())
            signal->GetTrigger()->Write(writer);
        writer.writeEndElement();
    }
    writer.writeEndElement();
    return ZarRes();
}
