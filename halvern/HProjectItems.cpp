#include "HProjectItems.h"

#include "HalvernSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

std::atomic<qint32> HIp::nextIpId{0};

namespace {

qint32 ItemDecimal(const QStringRef& text)
{
    bool ok = false;
    const qint32 value = text.toInt(&ok);
    return ok ? value : 0;
}

// A drive path ("D:/work", "D:\\work") is absolute wherever the project
// file is opened.
bool IsAbsolutePath(const QString& path)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[/\\\\]"));
    return QDir::isAbsolutePath(path) || drive.match(path).hasMatch();
}

// The path relative to the folder, both absolute, compared part by part
// (a drive letter in either case); a path on another root stays absolute.
QString RelativeTo(const QString& folder, const QString& path)
{
    const QStringList base = QDir::cleanPath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList target = QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const bool rooted = path.startsWith(QLatin1Char('/'));
    if (rooted != folder.startsWith(QLatin1Char('/')) || base.isEmpty() || target.isEmpty() ||
        base.first().compare(target.first(), rooted ? Qt::CaseSensitive : Qt::CaseInsensitive) != 0)
        return path;
    int common = 1;
    while (common < base.size() && common < target.size() && base.at(common) == target.at(common))
        ++common;
    QStringList parts;
    for (int i = common; i < base.size(); ++i)
        parts << QStringLiteral("..");
    parts << target.mid(common);
    return parts.join(QLatin1Char('/'));
}

}  // namespace

HIp::HIp(bool ownsCaptureUnits) : id(++nextIpId), ownsCaptureUnits(ownsCaptureUnits) {}

HIp::~HIp()
{
    ClearCaptureUnits();
}

void HIp::SetProjectLoaded(bool value)
{
    if (value == projectLoaded)
        return;
    projectLoaded = value;
    if (!value)
        ClearCaptureUnits();
}

void HIp::ClearCaptureUnits()
{
    if (!ownsCaptureUnits)
        return;
    while (!captureUnits.isEmpty())
        delete captureUnits.takeFirst();
}

void HIp::AllSignals(QList<HSignal*>& list) const
{
    for (const HCaptureUnit* unit : captureUnits)
        unit->AllSignals(list);
}

ZarRes HIp::ReadXml(QXmlStreamReader& reader, const QString& projectFolder)
{
    if (!reader.isStartElement() || reader.name() != QLatin1String("IP"))
        return ZarRes();
    const QXmlStreamAttributes attributes = reader.attributes();
    if (attributes.hasAttribute(QStringLiteral("id"))) {
        id = ItemDecimal(attributes.value(QStringLiteral("id")));
        qint32 current = nextIpId.load();
        while (id > current && !nextIpId.compare_exchange_weak(current, id)) {
        }
    }
    if (attributes.hasAttribute(QStringLiteral("name")))
        name = attributes.value(QStringLiteral("name")).toString();
    if (attributes.hasAttribute(QStringLiteral("projectFile")))
        projectFile = AbsoluteProjectFile(attributes.value(QStringLiteral("projectFile")).toString(), projectFolder);
    if (attributes.hasAttribute(QStringLiteral("slot")))
        slot = ItemDecimal(attributes.value(QStringLiteral("slot")));
    if (attributes.hasAttribute(QStringLiteral("connector")))
        connector = ItemDecimal(attributes.value(QStringLiteral("connector")));
    return ZarRes();
}

ZarRes HIp::WriteXml(QXmlStreamWriter& writer, const QString& projectFolder) const
{
    writer.writeStartElement(QStringLiteral("IP"));
    writer.writeAttribute(QStringLiteral("id"), QString::number(id));
    writer.writeAttribute(QStringLiteral("name"), name);
    writer.writeAttribute(QStringLiteral("projectFile"), StoredProjectFile(projectFile, projectFolder));
    writer.writeAttribute(QStringLiteral("slot"), QString::number(slot));
    writer.writeAttribute(QStringLiteral("connector"), QString::number(connector));
    writer.writeEndElement();
    return ZarRes();
}

QString HIp::AbsoluteProjectFile(const QString& path, const QString& projectFolder)
{
    if (path.isEmpty() || IsAbsolutePath(path))
        return path;
    return QDir::cleanPath(projectFolder + QLatin1Char('/') + path);
}

QString HIp::StoredProjectFile(const QString& path, const QString& projectFolder)
{
    if (path.isEmpty() || ReadAbsolutePaths() || !IsAbsolutePath(projectFolder) || !IsAbsolutePath(path))
        return path;
    return RelativeTo(projectFolder, path);
}

QString HIp::LastProjectFolder()
{
    const QString last = ReadLastProject();
    return last.isEmpty() ? QString() : QFileInfo(last).absolutePath();
}

HCaptureUnit::HCaptureUnit(HIp* ip, bool ownsDataGroups) : ip(ip), ownsDataGroups(ownsDataGroups) {}

HCaptureUnit::~HCaptureUnit()
{
    if (ownsDataGroups)
        qDeleteAll(dataGroups);
}

HDataGroup* HCaptureUnit::DataGroupAt(int index) const
{
    return index >= 0 && index < dataGroups.size() ? dataGroups.at(index) : nullptr;
}

int HCaptureUnit::IndexOfDataGroup(const HDataGroup* group) const
{
    return dataGroups.indexOf(const_cast<HDataGroup*>(group));
}

void HCaptureUnit::AllSignals(QList<HSignal*>& list) const
{
    for (const HDataGroup* group : dataGroups)
        group->AppendSignalsTo(list);
}

void HCaptureUnit::TriggerSignals(QList<HSignal*>& list) const
{
    for (const HDataGroup* group : dataGroups) {
        for (HSignal* signal : group->Signals().Items()) {
            if (signal->HasTrigger())
                list.append(signal);
        }
    }
}

bool HCaptureUnit::HasTriggerSignals() const
{
    QList<HSignal*> list;
    TriggerSignals(list);
    return !list.isEmpty();
}

HDataGroup* HCaptureUnit::FirstSelectedDataGroup() const
{
    for (HDataGroup* group : dataGroups) {
        if (group->FirstSelectedSignal())
            return group;
    }
    return nullptr;
}

HSignal* HCaptureUnit::FirstSelectedSignal() const
{
    const HDataGroup* group = FirstSelectedDataGroup();
    return group ? group->FirstSelectedSignal() : nullptr;
}

HDataGroup::HDataGroup(HCaptureUnit* captureUnit, bool ownsSignals)
    : captureUnit(captureUnit), signalList(ownsSignals)
{
}

void HDataGroup::AppendSignalsTo(QList<HSignal*>& list) const
{
    list.append(signalList.Items());
}

HSignal* HDataGroup::FirstSelectedSignal() const
{
    for (HSignal* signal : signalList.Items()) {
        if (signal->Selected())
            return signal;
    }
    return nullptr;
}

HIpList::HIpList(bool ownsItems) : ownsItems(ownsItems) {}

HIpList::HIpList(const HIpList& other, bool ownsItems) : items(other.items), ownsItems(ownsItems)
{
    signalList.Assign(other.signalList);
}

HIpList::~HIpList()
{
    DeleteItems();
}

void HIpList::Assign(const HIpList& other)
{
    items = other.items;
    signalList.Assign(other.signalList);
}

void HIpList::DeleteItems()
{
    if (!ownsItems)
        return;
    signalList.Clear();
    while (!items.isEmpty())
        delete items.takeFirst();
}

void HIpList::Clear()
{
    items.clear();
    signalList.Clear();
}

ZarRes HIpList::ReadIp(QXmlStreamReader& reader, const QString& projectFolder)
{
    ZarRes res;
    if (!reader.isStartElement() || reader.name() != QLatin1String("IP"))
        return res;
    auto* ip = new HIp(true);
    res = ip->ReadXml(reader, projectFolder);
    // Whatever a later version puts inside, the IP ends at its own end.
    reader.skipCurrentElement();
    if (res.HasError())
        delete ip;
    else
        items.append(ip);
    return res;
}

ZarRes HIpList::WriteIps(QXmlStreamWriter& writer, const QString& projectFolder) const
{
    ZarRes res;
    for (const HIp* ip : items)
        res = ip->WriteXml(writer, projectFolder);
    return res;
}

bool HIpList::AllProjectsRead(QStringList* missing) const
{
    bool all = true;
    for (const HIp* ip : items) {
        if (ip->IsProjectRead())
            continue;
        all = false;
        if (missing)
            missing->append(ip->ProjectFile());
    }
    return all;
}

void HIpList::RebuildSignals()
{
    signalList.Clear();
    for (const HIp* ip : items)
        ip->AllSignals(signalList.Items());
}

QList<HCaptureUnit*> HIpList::CaptureUnits() const
{
    QList<HCaptureUnit*> units;
    for (const HIp* ip : items)
        units.append(ip->CaptureUnits());
    return units;
}
