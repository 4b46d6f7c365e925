#include "CfgObject.h"

#include "CfgTextWriter.h"
#include "SyrinthPersistentSettings.h"

#include "sdf/CfgFileReader.h"

#include <QDomElement>
#include <QStringList>

#include <algorithm>

namespace {

QString Indent(int indent)
{
    return QString(indent, QLatin1Char(' '));
}

QString BoolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

bool CfgDomAttributes::Has(QLatin1String name) const
{
    return element.hasAttribute(name);
}

QString CfgDomAttributes::Text(QLatin1String name) const
{
    return element.attribute(name);
}

quint32 CfgDomAttributes::UInt(QLatin1String name) const
{
    return element.attribute(name).toUInt();
}

qint32 CfgDomAttributes::Int(QLatin1String name) const
{
    return element.attribute(name).toInt();
}

quint64 CfgDomAttributes::UInt64(QLatin1String name) const
{
    return element.attribute(name).toULongLong();
}

QString CfgNamedAttributes::Text(QLatin1String name) const
{
    if (names && name == QLatin1String("Name"))
        return names->name;
    if (names && name == QLatin1String("SdfName"))
        return attributes.Has(name) ? names->sdfName : QString();
    return attributes.Text(name);
}

QVector<CfgObject*> CfgTopMost(const QVector<CfgObject*>& objects, CfgObjectSet* allOut)
{
    CfgObjectSet built;
    CfgObjectSet& all = allOut ? *allOut : built;
    all = CfgObjectSet(objects);
    QVector<CfgObject*> top;
    top.reserve(objects.size());
    for (CfgObject* object : objects) {
        bool inner = false;
        for (const CfgObject* up = object->Parent(); up && !inner; up = up->Parent())
            inner = all.Contains(up);
        if (!inner)
            top.append(object);
    }
    // An object listed twice is kept once, at its first place.
    if (all.Size() != objects.size()) {
        std::vector<std::pair<const CfgObject*, int>> order;
        order.reserve(size_t(top.size()));
        for (int i = 0; i < top.size(); ++i)
            order.emplace_back(top.at(i), i);
        std::sort(order.begin(), order.end());
        std::vector<bool> keep(size_t(top.size()), true);
        for (size_t i = 1; i < order.size(); ++i)
            if (order[i].first == order[i - 1].first)
                keep[size_t(order[i].second)] = false;
        QVector<CfgObject*> unique;
        unique.reserve(top.size());
        for (int i = 0; i < top.size(); ++i)
            if (keep[size_t(i)])
                unique.append(top.at(i));
        top.swap(unique);
    }
    return top;
}

QString CfgColorText(const QColor& color)
{
    return QStringLiteral("%1,%2,%3,%4").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

bool CfgColorFromText(const QString& text, QColor& color)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || values[i] < 0 || values[i] > 255)
            return false;
    }
    color = QColor(values[0], values[1], values[2], values[3]);
    return true;
}

qint32 CfgTree::DefaultHeight() const
{
    return settings ? settings->DefaultWaveHeight() : 18;
}

QColor CfgTree::DefaultWaveColor() const
{
    if (settings) {
        const QColor color = settings->DefaultWaveColor();
        if (color.isValid())
            return color;
    }
    return QColor(Qt::green);
}

// ---------------------------------------------------------------------------

void CfgAnalogWave::CopyFrom(const CfgAnalogWave& other)
{
    rangeAutomatic = other.rangeAutomatic;
    rangeMinimum = other.rangeMinimum;
    rangeMaximum = other.rangeMaximum;
    radix = other.radix;
}

QString CfgAnalogWave::Dump(int indent) const
{
    const QString in = Indent(indent + 4);
    return Indent(indent) + QStringLiteral("* CfgAnalogWave:\n") + in +
           QStringLiteral("rangeAutomatic = %1\n").arg(BoolText(rangeAutomatic)) + in +
           QStringLiteral("rangeMinimum = %1\n").arg(rangeMinimum) + in +
           QStringLiteral("rangeMaximum = %1\n").arg(rangeMaximum) + in + QStringLiteral("radix = %1\n").arg(radix);
}

bool CfgAnalogWave::Differs(const CfgAnalogWave& other) const
{
    return rangeAutomatic != other.rangeAutomatic || rangeMinimum != other.rangeMinimum ||
           rangeMaximum != other.rangeMaximum || radix != other.radix;
}

// ---------------------------------------------------------------------------

QString CfgObject::TypeName(qint32 type)
{
    switch (type) {
    case Undefined:
        return QStringLiteral("Undefined");
    case Wave:
        return QStringLiteral("Wave");
    case Separator:
        return QStringLiteral("Separator");
    case Group:
        return QStringLiteral("Group");
    case WithHierarchy:
        return QStringLiteral("WithHierarchy");
    case AnyType:
        return QStringLiteral("AnyType");
    default:
        return QString();
    }
}

CfgObject::CfgObject(CfgTree* tree) : tree(tree)
{
    height = quint32(tree ? tree->DefaultHeight() : CfgTree().DefaultHeight());
}

CfgObject::~CfgObject()
{
    DeleteChildren();
}

void CfgObject::DeleteChildren()
{
    const QList<CfgObject*> old = children;
    children.clear();
    qDeleteAll(old);
}

void CfgObject::CloneInto(CfgObject* clone) const
{
    clone->objectType = objectType;
    clone->tree = tree;
    clone->objectId = clone->NextId();
    clone->SetNextId(clone->objectId + 1);
    clone->parentObject = parentObject;
    clone->height = height;
    clone->verticalOffset = verticalOffset;
    clone->selected = selected;
    clone->visible = visible;
    clone->redraw = redraw;
    clone->expanded = expanded;
    clone->name = name;
    clone->nameColor = nameColor;
    clone->nameStringWidth = nameStringWidth;
    clone->indentLevel = indentLevel;
    for (const CfgObject* child : children) {
        CfgObject* copy = child->Clone();
        copy->parentObject = clone;
        clone->children.append(copy);
    }
}

CfgObject* CfgObject::Clone() const
{
    auto* clone = new CfgObject(tree);
    CloneInto(clone);
    return clone;
}

void CfgObject::Clear()
{
    DeleteChildren();
    objectType = Undefined;
    objectId = 0;
    parentObject = nullptr;
    height = quint32(tree ? tree->DefaultHeight() : CfgTree().DefaultHeight());
    verticalOffset = 0;
    selected = visible = redraw = expanded = false;
    name.clear();
    nameColor = Qt::white;
    nameStringWidth = 0;
    indentLevel = -1;
}

CfgObject* CfgObject::Find(const QString& text, qint32 type)
{
    // Below the object the search takes any type (AnyType); callers that
    // need one kind test what they get.
    if (name == text && (objectType == type || type == AnyType))
        return this;
    for (CfgObject* child : qAsConst(children)) {
        if (CfgObject* found = child->Find(text, AnyType))
            return found;
    }
    return nullptr;
}

void CfgObject::CopyFrom(const CfgObject& other)
{
    if (&other == this)
        return;
    objectType = other.objectType;
    objectId = other.objectId;
    // Each object owns its children: sharing the other's would delete them
    // twice, so this object takes copies of them (with fresh ids).
    DeleteChildren();
    for (const CfgObject* child : other.children) {
        CfgObject* copy = child->Clone();
        copy->parentObject = this;
        children.append(copy);
    }
    height = other.height;
    verticalOffset = other.verticalOffset;
    SetSelected(other.selected);
    visible = other.visible;
    redraw = other.redraw;
    expanded = other.expanded;
    name = other.name;
    nameColor = other.nameColor;
    indentLevel = other.indentLevel;
}

void CfgObject::FillRecord(CfgRecord& record, const CfgRecordDefaults&) const
{
    record.type = objectType;
    record.name = name;
    record.height = height;
    record.expanded = expanded;
    if (nameColor != QColor(Qt::white)) {
        record.style = std::make_unique<CfgRecordStyle>();
        record.style->nameColor = nameColor;
    }
}

const CfgAnalogWave& CfgRecord::AnalogSettings() const
{
    static const CfgAnalogWave defaults;
    return style ? style->analogSettings : defaults;
}

CfgRecordDefaults::CfgRecordDefaults(const CfgTree* tree)
    : height(quint32(tree ? tree->DefaultHeight() : CfgTree().DefaultHeight())),
      waveColor(tree ? tree->DefaultWaveColor() : CfgTree().DefaultWaveColor())
{
}

namespace {

// The element name of a type as the writer takes it.
QLatin1String TagOf(qint32 type)
{
    switch (type) {
    case CfgObject::Wave:
        return QLatin1String("Wave");
    case CfgObject::Separator:
        return QLatin1String("Separator");
    case CfgObject::Group:
        return QLatin1String("Group");
    case CfgObject::WithHierarchy:
        return QLatin1String("WithHierarchy");
    case CfgObject::AnyType:
        return QLatin1String("AnyType");
    default:
        return QLatin1String("Undefined");
    }
}

}  // namespace

void WriteCfgRecords(CfgTextWriter& writer, const std::vector<CfgRecord>& records, size_t& index,
                     const CfgRecordDefaults& defaults)
{
    static const QColor white(Qt::white);
    static const CfgAnalogWave defaultAnalog;
    const CfgRecord& record = records[index++];
    const CfgAnalogWave& analog = record.AnalogSettings();
    const bool hasAnalog = record.wave && analog.Differs(defaultAnalog);
    const QLatin1String tag = TagOf(record.type);
    const bool empty = !hasAnalog && record.children == 0;
    if (empty)
        writer.EmptyElement(tag);
    else
        writer.StartElement(tag);
    // The attributes in name order, so that a file changes only where the
    // configuration did; a value equal to a new object's is left out, and a
    // reader takes the default back.
    if (record.wave && record.analog)
        writer.Attribute(QLatin1String("Analog"), quint64(1));
    if (record.expanded)
        writer.Attribute(QLatin1String("Expanded"), quint64(1));
    if (record.height != defaults.height)
        writer.Attribute(QLatin1String("Height"), quint64(record.height));
    writer.Attribute(QLatin1String("Name"), record.name);
    if (record.NameColor() != white)
        writer.Attribute(QLatin1String("NameColor"), CfgColorText(record.NameColor()));
    if (record.wave) {
        if (record.radix != WaveCfg::Hexadecimal)
            writer.Attribute(QLatin1String("Radix"), QString::number(record.radix));
        if (!record.sdfName.isEmpty() && record.sdfName != record.name)
            writer.Attribute(QLatin1String("SdfName"), record.sdfName);
        writer.Attribute(QLatin1String("SignalId"), quint64(record.signalId));
        if (record.swappedBus)
            writer.Attribute(QLatin1String("SwappedBus"), quint64(1));
        if (record.ValueColor() != white)
            writer.Attribute(QLatin1String("ValueColor"), CfgColorText(record.ValueColor()));
        if (record.WaveColor(defaults) != defaults.waveColor)
            writer.Attribute(QLatin1String("WaveColor"), CfgColorText(record.WaveColor(defaults)));
        if (record.width > 1)
            writer.Attribute(QLatin1String("Width"), quint64(record.width));
    }
    if (hasAnalog) {
        writer.EmptyElement(QLatin1String("Analog"));
        if (analog.radix != 2)
            writer.Attribute(QLatin1String("Radix"), QString::number(analog.radix));
        if (!analog.rangeAutomatic)
            writer.Attribute(QLatin1String("RangeAutomatic"), quint64(0));
        if (analog.rangeMaximum != 0)
            writer.Attribute(QLatin1String("RangeMaximum"), quint64(analog.rangeMaximum));
        if (analog.rangeMinimum != 0)
            writer.Attribute(QLatin1String("RangeMinimum"), quint64(analog.rangeMinimum));
    }
    for (int i = 0; i < record.children; ++i)
        WriteCfgRecords(writer, records, index, defaults);
    if (!empty)
        writer.EndElement();
}

void CfgObject::ReadAttributes(const CfgAttributes& attributes)
{
    SetName(attributes.Text(QLatin1String("Name")));
    if (attributes.Has(QLatin1String("Height")))
        height = attributes.UInt(QLatin1String("Height"));
    if (attributes.Has(QLatin1String("Expanded")))
        expanded = attributes.Int(QLatin1String("Expanded")) != 0;
    if (attributes.Has(QLatin1String("NameColor")))
        CfgColorFromText(attributes.Text(QLatin1String("NameColor")), nameColor);
}

void CfgObject::ReadAttributes(const QDomElement& element)
{
    ReadAttributes(CfgDomAttributes(element));
    if (objectType != Wave)
        return;
    const QDomElement analog = element.firstChildElement(QStringLiteral("Analog"));
    if (!analog.isNull())
        static_cast<WaveCfg*>(this)->ReadAnalogAttributes(CfgDomAttributes(analog));
}

QString CfgObject::DumpFields(const QString& title, int indent) const
{
    const QString in = Indent(indent + 4);
    QString text = Indent(indent) + QStringLiteral("* %1: (0x%2)\n").arg(title).arg(quintptr(this), 0, 16);
    text += in + QStringLiteral("objectType = %1\n").arg(objectType);
    text += in + QStringLiteral("objectId = %1\n").arg(objectId);
    text += in + QStringLiteral("parentObject = 0x%1\n").arg(quintptr(parentObject), 0, 16);
    text += in + QStringLiteral("children = %1\n").arg(children.size());
    text += in + QStringLiteral("height = %1\n").arg(height);
    text += in + QStringLiteral("verticalOffset = %1\n").arg(verticalOffset);
    text += in + QStringLiteral("selected = %1\n").arg(BoolText(selected));
    text += in + QStringLiteral("visible = %1\n").arg(BoolText(visible));
    text += in + QStringLiteral("redraw = %1\n").arg(BoolText(redraw));
    text += in + QStringLiteral("expanded = %1\n").arg(BoolText(expanded));
    text += in + QStringLiteral("name = %1\n").arg(name);
    text += in + QStringLiteral("nameColor = %1\n").arg(CfgColorText(nameColor));
    text += in + QStringLiteral("nameStringWidth = %1\n").arg(nameStringWidth);
    text += in + QStringLiteral("indentLevel = %1\n").arg(indentLevel);
    return text;
}

QString CfgObject::DumpChildren(int indent) const
{
    QString text;
    for (const CfgObject* child : children)
        text += child->Dump(indent + 4);
    return text;
}

QString CfgObject::Dump(int indent) const
{
    return DumpFields(QStringLiteral("CfgObject"), indent) + DumpChildren(indent);
}

CfgObject* CfgObject::CreateEmpty() const
{
    return new CfgObject;
}

void CfgObject::SetId(quint32 id)
{
    objectId = id;
    if (tree && id >= tree->nextId)
        tree->nextId = id + 1;
}

quint32 CfgObject::NextId() const
{
    return tree ? tree->nextId : 0;
}

void CfgObject::SetNextId(quint32 id)
{
    if (tree)
        tree->nextId = id;
}

void CfgObject::AddChild(CfgObject* object)
{
    children.append(object);
}

void CfgObject::InsertChild(int index, CfgObject* object)
{
    children.insert(index, object);
}

void CfgObject::AppendChildren(const QList<CfgObject*>& objects, bool renumber)
{
    for (CfgObject* object : objects) {
        if (renumber) {
            object->objectId = NextId();
            SetNextId(object->objectId + 1);
        }
        object->parentObject = this;
        children.append(object);
    }
}

void CfgObject::PrependChildren(const QList<CfgObject*>& objects, bool renumber)
{
    for (CfgObject* object : objects) {
        if (renumber) {
            object->objectId = NextId();
            SetNextId(object->objectId + 1);
        }
        object->parentObject = this;
    }
    InsertChildren(0, objects);
}

void CfgObject::AdoptChildren(CfgObject* target, const QList<CfgObject*>& objects)
{
    for (CfgObject* object : objects)
        object->parentObject = target;
    target->InsertChildren(0, objects);
}

void CfgObject::InsertChildren(int index, const QList<CfgObject*>& objects)
{
    // One list built anew: inserting one by one into a long list moves
    // its tail once for every object.
    if (objects.isEmpty())
        return;
    if (index >= children.size()) {
        children.append(objects);
        return;
    }
    QList<CfgObject*> joined;
    joined.reserve(children.size() + objects.size());
    joined.append(children.mid(0, index));
    joined.append(objects);
    joined.append(children.mid(index));
    children.swap(joined);
}

bool CfgObject::InsertSiblings(const CfgObject* target, const QList<CfgObject*>& objects, bool renumber, bool after)
{
    for (int i = 0; i < children.size(); ++i) {
        CfgObject* child = children[i];
        if (child->objectId == target->objectId) {
            for (CfgObject* object : objects) {
                if (renumber) {
                    object->objectId = NextId();
                    SetNextId(object->objectId + 1);
                }
                object->indentLevel = child->indentLevel;
                object->parentObject = child->parentObject;
            }
            InsertChildren(after ? i + 1 : i, objects);
            return true;
        }
        if (child->InsertSiblings(target, objects, renumber, after))
            return true;
    }
    return false;
}

CfgObject* CfgObject::TakeById(quint32 id)
{
    for (int i = 0; i < children.size(); ++i) {
        if (children[i]->objectId == id)
            return children.takeAt(i);
        if (CfgObject* found = children[i]->TakeById(id))
            return found;
    }
    return nullptr;
}

void CfgObject::DropChildren(const CfgObjectSet& leaving, QVector<CfgObject*>& taken)
{
    int kept = 0;
    for (int i = 0; i < children.size(); ++i) {
        CfgObject* child = children.at(i);
        if (leaving.Contains(child))
            taken.append(child);
        else
            children[kept++] = child;
    }
    children.erase(children.begin() + kept, children.end());
}

QVector<CfgObject*> CfgObject::TakeObjects(const QVector<CfgObject*>& objects, const CfgObjectSet* known)
{
    QVector<CfgObject*> taken;
    if (objects.isEmpty())
        return taken;
    CfgObjectSet built;
    if (!known)
        built = CfgObjectSet(objects);
    const CfgObjectSet& leaving = known ? *known : built;
    // Each object is looked for in the list of its parent (this one for a
    // row at the top, which may have no parent); an object with a parent
    // found nowhere there (a parent pointer that no longer tells) is looked
    // for in the whole subtree, once for all of them.
    QVector<CfgObject*> holders;
    holders.reserve(objects.size());
    for (CfgObject* object : objects)
        holders.append(object->parentObject ? object->parentObject : this);
    std::sort(holders.begin(), holders.end());
    holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
    for (CfgObject* holder : qAsConst(holders))
        holder->DropChildren(leaving, taken);
    if (taken.size() >= leaving.Size())
        return taken;
    // An object without a parent that the top level does not hold is in no
    // tree (a new group or bus being placed): only the others are looked for.
    const CfgObjectSet found(taken);
    QVector<CfgObject*> stray;
    for (CfgObject* object : objects)
        if (object->parentObject && !found.Contains(object))
            stray.append(object);
    if (stray.isEmpty())
        return taken;
    const CfgObjectSet strays(stray);
    QVector<CfgObject*> open{this};
    while (!open.isEmpty()) {
        CfgObject* holder = open.takeLast();
        holder->DropChildren(strays, taken);
        for (CfgObject* child : qAsConst(holder->children))
            open.append(child);
    }
    return taken;
}

bool CfgObject::Passes(quint32 query) const
{
    if (objectType == Undefined)
        return false;
    if (query & QueryAll)
        return true;
    return !((query & QueryVisible) && !visible) && !((query & QueryExpanded) && !expanded) &&
           !((query & QuerySelected) && !selected);
}

QVector<CfgObject*> CfgObject::Collect(quint32 query, qint32* position)
{
    QVector<CfgObject*> result;
    CollectInto(&result, query, position);
    return result;
}

void CfgObject::CollectInto(QVector<CfgObject*>* result, quint32 query, qint32* position)
{
    auto take = [result, query, position](CfgObject* object) {
        if ((query & QueryPositions) && position) {
            object->verticalOffset = *position;
            *position += qint32(object->height);
        }
        if (result)
            result->append(object);
    };
    if (Passes(query))
        take(this);
    if (!expanded)
        return;
    for (CfgObject* child : qAsConst(children)) {
        if (query & QueryHierarchy)
            child->CollectInto(result, query, position);
        else if (child->Passes(query))
            take(child);  // without the hierarchy, the direct children only
    }
}

QVector<quint32> CfgObject::ChildSignalIds() const
{
    QVector<quint32> ids;
    for (const CfgObject* child : children) {
        if (child->objectType == Wave)
            ids.append(static_cast<const WaveCfg*>(child)->SignalId());
    }
    return ids;
}

void CfgObject::SetName(const QString& text)
{
    if (text == name)
        return;
    name = text;
    nameStringWidth = 0;
}

// ---------------------------------------------------------------------------

WaveCfg::WaveCfg(CfgTree* tree) : CfgObject(tree)
{
    ClearWave();
}

void WaveCfg::ClearWave()
{
    signalId = 0;
    sdfName.clear();
    widthInBits = 0;
    widthInBytes = 0;
    radix = Hexadecimal;
    analog = false;
    swappedBus = false;
    valueCurrent.clear();
    valueColor = Qt::white;
    valueCurrentStringWidth = 0;
    waveColor = tree ? tree->DefaultWaveColor() : CfgTree().DefaultWaveColor();
}

CfgObject* WaveCfg::Clone() const
{
    auto* clone = new WaveCfg(tree);
    CloneInto(clone);
    clone->signalId = signalId;
    clone->sdfName = sdfName;
    clone->widthInBits = widthInBits;
    clone->widthInBytes = widthInBytes;
    clone->radix = radix;
    clone->analog = analog;
    clone->swappedBus = swappedBus;
    clone->valueCurrent = valueCurrent;
    clone->valueColor = valueColor;
    clone->valueCurrentStringWidth = valueCurrentStringWidth;
    clone->waveColor = waveColor;
    clone->analogSettings.CopyFrom(analogSettings);
    return clone;
}

void WaveCfg::Clear()
{
    CfgObject::Clear();
    ClearWave();
}

void WaveCfg::CopyFrom(const WaveCfg& other)
{
    if (&other == this)
        return;
    CfgObject::CopyFrom(other);
    signalId = other.signalId;
    sdfName = other.sdfName;
    widthInBits = other.widthInBits;
    widthInBytes = other.widthInBytes;
    radix = other.radix;
    analog = other.analog;
    swappedBus = other.swappedBus;
    valueCurrent = other.valueCurrent;
    valueColor = other.valueColor;
    valueCurrentStringWidth = other.valueCurrentStringWidth;
    waveColor = other.waveColor;
    analogSettings.CopyFrom(other.analogSettings);
}

void WaveCfg::FillRecord(CfgRecord& record, const CfgRecordDefaults& defaults) const
{
    CfgObject::FillRecord(record, defaults);
    record.wave = true;
    record.signalId = signalId;
    record.width = widthInBits;
    record.sdfName = sdfName;
    record.radix = radix;
    record.analog = analog;
    record.swappedBus = swappedBus;
    if (record.style || valueColor != QColor(Qt::white) || waveColor != defaults.waveColor ||
        analogSettings.Differs(CfgAnalogWave())) {
        if (!record.style) {
            record.style = std::make_unique<CfgRecordStyle>();
            record.style->nameColor = nameColor;
        }
        record.style->valueColor = valueColor;
        record.style->waveColor = waveColor;
        record.style->analogSettings.CopyFrom(analogSettings);
    }
}

void WaveCfg::ReadAttributes(const CfgAttributes& attributes)
{
    CfgObject::ReadAttributes(attributes);
    objectType = Wave;
    signalId = attributes.UInt(QLatin1String("SignalId"));
    SetWidth(attributes.Has(QLatin1String("Width")) ? attributes.UInt(QLatin1String("Width")) : 1);
    sdfName = attributes.Has(QLatin1String("SdfName")) ? attributes.Text(QLatin1String("SdfName")) : name;
    if (attributes.Has(QLatin1String("Radix")))
        radix = attributes.Int(QLatin1String("Radix"));
    if (attributes.Has(QLatin1String("Analog")))
        analog = attributes.Int(QLatin1String("Analog")) != 0;
    if (attributes.Has(QLatin1String("SwappedBus")))
        swappedBus = attributes.Int(QLatin1String("SwappedBus")) != 0;
    if (attributes.Has(QLatin1String("ValueColor")))
        CfgColorFromText(attributes.Text(QLatin1String("ValueColor")), valueColor);
    if (attributes.Has(QLatin1String("WaveColor")))
        CfgColorFromText(attributes.Text(QLatin1String("WaveColor")), waveColor);
}

void WaveCfg::ReadAnalogAttributes(const CfgAttributes& attributes)
{
    if (attributes.Has(QLatin1String("RangeAutomatic")))
        analogSettings.rangeAutomatic = attributes.Int(QLatin1String("RangeAutomatic")) != 0;
    if (attributes.Has(QLatin1String("RangeMinimum")))
        analogSettings.rangeMinimum = attributes.UInt64(QLatin1String("RangeMinimum"));
    if (attributes.Has(QLatin1String("RangeMaximum")))
        analogSettings.rangeMaximum = attributes.UInt64(QLatin1String("RangeMaximum"));
    if (attributes.Has(QLatin1String("Radix")))
        analogSettings.radix = attributes.Int(QLatin1String("Radix"));
}

QString WaveCfg::Dump(int indent) const
{
    const QString in = Indent(indent + 4);
    QString text = DumpFields(QStringLiteral("WaveCfg"), indent);
    text += in + QStringLiteral("signalId = %1\n").arg(signalId);
    text += in + QStringLiteral("sdfName = %1\n").arg(sdfName);
    text += in + QStringLiteral("widthInBits = %1\n").arg(widthInBits);
    text += in + QStringLiteral("widthInBytes = %1\n").arg(widthInBytes);
    text += in + QStringLiteral("radix = %1\n").arg(radix);
    text += in + QStringLiteral("analog = %1\n").arg(BoolText(analog));
    text += in + QStringLiteral("swappedBus = %1\n").arg(BoolText(swappedBus));
    text += in + QStringLiteral("valueCurrent = %1\n").arg(valueCurrent);
    text += in + QStringLiteral("valueColor = %1\n").arg(CfgColorText(valueColor));
    text += in + QStringLiteral("valueCurrentStringWidth = %1\n").arg(valueCurrentStringWidth);
    text += in + QStringLiteral("waveColor = %1\n").arg(CfgColorText(waveColor));
    text += analogSettings.Dump(indent + 4);
    return text + DumpChildren(indent);
}

CfgObject* WaveCfg::CreateEmpty() const
{
    return new WaveCfg;
}

void WaveCfg::SetWidth(quint32 bits)
{
    widthInBits = bits;
    widthInBytes = (bits + 7) / 8;
}

void WaveCfg::SetValueText(const QString& text)
{
    if (text == valueCurrent)
        return;
    valueCurrent = text;
    valueCurrentStringWidth = 0;
}

// ---------------------------------------------------------------------------

CfgObject* SeparatorCfg::Clone() const
{
    auto* clone = new SeparatorCfg(tree);
    CloneInto(clone);
    return clone;
}

void SeparatorCfg::ReadAttributes(const CfgAttributes& attributes)
{
    CfgObject::ReadAttributes(attributes);
    objectType = Separator;
}

QString SeparatorCfg::Dump(int indent) const
{
    return DumpFields(QStringLiteral("SeparatorCfg"), indent) + DumpChildren(indent);
}

CfgObject* GroupCfg::Clone() const
{
    auto* clone = new GroupCfg(tree);
    CloneInto(clone);
    return clone;
}

void GroupCfg::ReadAttributes(const CfgAttributes& attributes)
{
    CfgObject::ReadAttributes(attributes);
    objectType = Group;
}

QString GroupCfg::Dump(int indent) const
{
    return DumpFields(QStringLiteral("GroupCfg"), indent) + DumpChildren(indent);
}
