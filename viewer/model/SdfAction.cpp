#include "SdfAction.h"

#include "sdf/SdfIntf.h"

#include <QDomDocument>
#include <QDomElement>
#include <QSet>
#include <QStringList>

namespace {

// Ids are written as signed decimal numbers.
QString IdText(quint32 id)
{
    return QString::number(qint32(id));
}

QString IdListText(const QVector<quint32>& ids)
{
    QStringList parts;
    for (quint32 id : ids)
        parts << IdText(id);
    return parts.join(QLatin1Char(','));
}

// A list skips empty parts; a part that is no number counts as 0.
QVector<quint32> IdListAttribute(const QDomElement& element, const QString& name)
{
    QVector<quint32> ids;
    for (const QString& part : element.attribute(name).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids.append(quint32(part.toInt()));
    return ids;
}

quint32 IdAttribute(const QDomElement& element, const QString& name)
{
    return element.attribute(name).toUInt();
}

bool TypeIs(const QDomElement& element, const QString& type)
{
    return element.attribute(QStringLiteral("Type")) == type;
}

}  // namespace

QVector<quint32> SdfAction::LowerTargetIds() const
{
    QVector<quint32> ids = TargetIds();
    for (quint32& id : ids)
        --id;
    return ids;
}

bool SdfAction::AdoptEquivalent(SdfAction*, bool&) const
{
    return false;
}

bool SdfAction::Equals(const SdfAction&) const
{
    return true;
}

qint64 SdfAction::MaxSourceId() const
{
    qint64 highest = -1;
    for (quint32 id : SourceIds())
        highest = qMax(highest, qint64(id));
    return highest;
}

QDomElement SdfAction::NewElement(QDomDocument& document, QDomElement& parent, const QString& type) const
{
    QDomElement element = document.createElement(QStringLiteral("SdfAction"));
    element.setAttribute(QStringLiteral("Type"), type);
    parent.appendChild(element);
    return element;
}

int SdfAction::Locked(const std::function<int()>& call) const
{
    if (!sdf)
        return -1;
    sdf->Lock(false);
    const int result = call();
    sdf->Unlock();
    return result;
}

// ---------------------------------------------------------------------------

SdfAction* SdfActionCreateBus::Clone() const
{
    auto* clone = new SdfActionCreateBus(sdf);
    clone->srcIds = srcIds;
    clone->dstId = dstId;
    return clone;
}

int SdfActionCreateBus::Apply(std::atomic<quint8>* progress, bool* done)
{
    return Locked([&] { return sdf->CreateBus(srcIds, dstId, name, progress, done); });
}

bool SdfActionCreateBus::AdoptEquivalent(SdfAction* other, bool& exact) const
{
    auto* bus = dynamic_cast<SdfActionCreateBus*>(other);
    if (!bus || bus->srcIds != srcIds)
        return false;
    bus->dstId = dstId;
    exact = true;
    return true;
}

void SdfActionCreateBus::WriteXml(QDomDocument& document, QDomElement& parent) const
{
    QDomElement element = NewElement(document, parent, QStringLiteral("CreateBus"));
    element.setAttribute(QStringLiteral("SrcIds"), IdListText(srcIds));
    element.setAttribute(QStringLiteral("DstId"), IdText(dstId));
}

void SdfActionCreateBus::ReadXml(const QDomElement& element)
{
    if (!TypeIs(element, QStringLiteral("CreateBus")))
        return;
    srcIds = IdListAttribute(element, QStringLiteral("SrcIds"));
    dstId = IdAttribute(element, QStringLiteral("DstId"));
}

bool SdfActionCreateBus::Equals(const SdfAction& other) const
{
    auto* bus = dynamic_cast<const SdfActionCreateBus*>(&other);
    return bus && typeid(other) == typeid(*this) && bus->srcIds == srcIds && bus->dstId == dstId &&
           bus->name == name && SdfAction::Equals(other);
}

// ---------------------------------------------------------------------------

SdfAction* SdfActionExpandBus::Clone() const
{
    auto* clone = new SdfActionExpandBus(sdf);
    clone->srcId = srcId;
    clone->dstIds = dstIds;
    return clone;
}

int SdfActionExpandBus::Apply(std::atomic<quint8>* progress, bool* done)
{
    return Locked([&] { return sdf->ExpandBus(srcId, dstIds, progress, done); });
}

bool SdfActionExpandBus::AdoptEquivalent(SdfAction* other, bool& exact) const
{
    auto* bus = dynamic_cast<SdfActionExpandBus*>(other);
    if (!bus || typeid(*other) != typeid(*this) || bus->srcId != srcId)
        return false;
    bus->dstIds = dstIds;
    exact = true;
    return true;
}

void SdfActionExpandBus::WriteXml(QDomDocument& document, QDomElement& parent) const
{
    QDomElement element = NewElement(document, parent, TypeName());
    element.setAttribute(QStringLiteral("SrcId"), IdText(srcId));
    element.setAttribute(QStringLiteral("DstIds"), IdListText(dstIds));
}

void SdfActionExpandBus::ReadXml(const QDomElement& element)
{
    if (!TypeIs(element, TypeName()))
        return;
    srcId = IdAttribute(element, QStringLiteral("SrcId"));
    dstIds = IdListAttribute(element, QStringLiteral("DstIds"));
}

bool SdfActionExpandBus::Equals(const SdfAction& other) const
{
    auto* bus = dynamic_cast<const SdfActionExpandBus*>(&other);
    return bus && typeid(other) == typeid(*this) && bus->srcId == srcId && bus->dstIds == dstIds &&
           SdfAction::Equals(other);
}

SdfAction* SdfActionSplitBus::Clone() const
{
    auto* clone = new SdfActionSplitBus(sdf);
    clone->srcId = srcId;
    clone->dstIds = dstIds;
    return clone;
}

// ---------------------------------------------------------------------------

SdfAction* SdfActionSwapBus::Clone() const
{
    auto* clone = new SdfActionSwapBus(sdf);
    clone->srcId = srcId;
    clone->dstId = dstId;
    return clone;
}

int SdfActionSwapBus::Apply(std::atomic<quint8>* progress, bool* done)
{
    return Locked([&] { return sdf->SwapBus(srcId, dstId, progress, done); });
}

bool SdfActionSwapBus::AdoptEquivalent(SdfAction* other, bool& exact) const
{
    auto* swap = dynamic_cast<SdfActionSwapBus*>(other);
    if (!swap)
        return false;
    if (swap->srcId == srcId) {
        swap->dstId = dstId;
        exact = true;
        return true;
    }
    if (swap->dstId == dstId) {
        swap->srcId = srcId;
        exact = false;
        return true;
    }
    return false;
}

void SdfActionSwapBus::WriteXml(QDomDocument& document, QDomElement& parent) const
{
    QDomElement element = NewElement(document, parent, QStringLiteral("SwapBus"));
    element.setAttribute(QStringLiteral("SrcId"), IdText(srcId));
    element.setAttribute(QStringLiteral("DstId"), IdText(dstId));
}

void SdfActionSwapBus::ReadXml(const QDomElement& element)
{
    if (!TypeIs(element, QStringLiteral("SwapBus")))
        return;
    srcId = IdAttribute(element, QStringLiteral("SrcId"));
    dstId = IdAttribute(element, QStringLiteral("DstId"));
}

bool SdfActionSwapBus::Equals(const SdfAction& other) const
{
    auto* swap = dynamic_cast<const SdfActionSwapBus*>(&other);
    return swap && swap->srcId == srcId && swap->dstId == dstId && SdfAction::Equals(other);
}

// ---------------------------------------------------------------------------

SdfActionNode::~SdfActionNode()
{
    Clear();
}

void SdfActionNode::Clear()
{
    const QList<SdfActionNode*> old = children;
    children.clear();
    qDeleteAll(old);
    delete action;
    action = nullptr;
}

void SdfActionNode::CopyFrom(const SdfActionNode& other)
{
    Clear();
    action = other.action ? other.action->Clone() : nullptr;
    for (const SdfActionNode* child : other.children) {
        auto* copy = new SdfActionNode;
        copy->CopyFrom(*child);
        children.append(copy);
    }
    pending = other.pending;
}

SdfActionNode* SdfActionNode::AddAction(SdfAction* newAction)
{
    auto* node = new SdfActionNode(newAction);
    children.append(node);
    return node;
}

void SdfActionNode::AddNode(SdfActionNode* node)
{
    children.append(node);
}

void SdfActionNode::CollectActions(QList<SdfAction*>& actions) const
{
    for (const SdfActionNode* child : children) {
        if (child->action)
            actions.append(child->action);
        child->CollectActions(actions);
    }
}

void SdfActionNode::CollectLeaves(QList<SdfAction*>& actions) const
{
    for (const SdfActionNode* child : children) {
        if (child->children.isEmpty()) {
            if (child->action)
                actions.append(child->action);
        } else {
            child->CollectLeaves(actions);
        }
    }
}

bool SdfActionNode::HasEquivalent(SdfAction* other, bool& exact) const
{
    for (const SdfActionNode* child : children) {
        if (child->action && child->action->AdoptEquivalent(other, exact))
            return true;
        if (child->HasEquivalent(other, exact))
            return true;
    }
    return false;
}

SdfActionNode* SdfActionNode::FindProducer(quint32 id)
{
    for (SdfActionNode* child : qAsConst(children)) {
        if (child->action && child->action->TargetIds().contains(id))
            return child;
        if (SdfActionNode* found = child->FindProducer(id))
            return found;
    }
    return nullptr;
}

QList<SdfActionNode*> SdfActionNode::NodesAtDepth(int depth)
{
    if (depth == 0)
        return children;
    QList<SdfActionNode*> nodes;
    for (SdfActionNode* child : qAsConst(children))
        nodes += child->NodesAtDepth(depth - 1);
    return nodes;
}

bool SdfActionNode::RemoveAction(const SdfAction* target)
{
    for (int i = 0; i < children.size(); ++i) {
        if (children[i]->action == target) {
            delete children.takeAt(i);
            return true;
        }
        if (children[i]->RemoveAction(target))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------

SdfActionTree::SdfActionTree(SdfIntf* sdf, QObject* parent) : QObject(parent), sdf(sdf) {}

SdfActionTree::SdfActionTree(const SdfActionTree& other) : QObject(nullptr), SdfActionNode(), sdf(other.sdf)
{
    CopyFrom(other);
}

void SdfActionTree::ReadXml(const QDomElement& element)
{
    QList<SdfAction*> actions;
    for (QDomElement child = element.firstChildElement(QStringLiteral("SdfAction")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("SdfAction"))) {
        const QString type = child.attribute(QStringLiteral("Type"));
        SdfAction* action = nullptr;
        if (type == QLatin1String("SwapBus"))
            action = new SdfActionSwapBus(sdf);
        else if (type == QLatin1String("ExpandBus"))
            action = new SdfActionExpandBus(sdf);
        else if (type == QLatin1String("SplitBus"))
            action = new SdfActionSplitBus(sdf);
        else if (type == QLatin1String("CreateBus"))
            action = new SdfActionCreateBus(sdf);
        else
            continue;
        action->ReadXml(child);
        actions.append(action);
    }
    BuildTree(actions);
}

void SdfActionTree::WriteXml(QDomDocument& document, QDomElement& parent) const
{
    QList<SdfAction*> actions;
    CollectActions(actions);
    if (actions.isEmpty())
        return;
    QDomElement list = document.createElement(QStringLiteral("SdfActionList"));
    for (const SdfAction* action : qAsConst(actions))
        action->WriteXml(document, list);
    parent.appendChild(list);
}

namespace {

bool Produces(const SdfAction* producer, const SdfAction* consumer)
{
    const QVector<quint32> sources = consumer->SourceIds();
    for (quint32 id : producer->TargetIds()) {
        if (sources.contains(id))
            return true;
    }
    return false;
}

// Producers before their consumers; otherwise the given order. Actions
// caught in a cycle keep their order at the end.
QList<SdfAction*> ProducersFirst(QList<SdfAction*> actions)
{
    QList<SdfAction*> sorted;
    while (!actions.isEmpty()) {
        int next = -1;
        for (int i = 0; i < actions.size() && next < 0; ++i) {
            bool waits = false;
            for (int j = 0; j < actions.size() && !waits; ++j)
                waits = j != i && Produces(actions[j], actions[i]);
            if (!waits)
                next = i;
        }
        if (next < 0)
            next = 0;
        sorted.append(actions.takeAt(next));
    }
    return sorted;
}

}  // namespace

void SdfActionTree::BuildTree(QList<SdfAction*> actions)
{
    for (SdfAction* action : ProducersFirst(actions)) {
        const QVector<quint32> sources = action->SourceIds();
        bool allInSdf = true;
        bool someUnproduced = false;
        bool missingUnproduced = false;
        for (quint32 id : sources) {
            const bool inSdf = sdf && sdf->SignalById(id);
            const bool produced = FindProducer(id) != nullptr;
            allInSdf = allInSdf && inSdf;
            someUnproduced = someUnproduced || !produced;
            missingUnproduced = missingUnproduced || (!inSdf && !produced);
        }
        SdfActionNode* parent = nullptr;
        if (allInSdf && someUnproduced) {
            parent = this;
        } else if (!missingUnproduced) {
            const qint64 highest = action->MaxSourceId();
            if (highest >= 0)
                parent = FindProducer(quint32(highest));
        }
        if (!parent) {
            delete action;
            continue;
        }
        SdfActionNode* node = parent->AddAction(action);
        const QVector<quint32> targets = action->TargetIds();
        bool targetsExist = true;
        for (quint32 id : targets)
            targetsExist = targetsExist && sdf && sdf->SignalById(id);
        node->SetPending(!targets.isEmpty() && !targetsExist);
    }
}

bool SdfActionTree::FindEquivalent(SdfAction* action, bool& exact)
{
    if (HasEquivalent(action, exact))
        return true;
    if (auto* expand = dynamic_cast<SdfActionExpandBus*>(action)) {
        const QVector<quint32> targets = expand->TargetIds();
        return !targets.isEmpty() && AllSignalsExist(targets);
    }
    if (auto* create = dynamic_cast<SdfActionCreateBus*>(action)) {
        quint32 busId = 0;
        if (FindBus(create->SourceIds(), busId)) {
            create->SetDstId(busId);
            return true;
        }
    }
    return false;
}

int SdfActionTree::ApplyAll(std::atomic<quint8>* progress, bool* changed)
{
    int result = 0;
    for (int depth = 0;; ++depth) {
        const QList<SdfActionNode*> nodes = NodesAtDepth(depth);
        if (nodes.isEmpty())
            break;
        bool applied = false;
        for (SdfActionNode* node : nodes) {
            if (!node->Pending() || !node->Action())
                continue;
            Q_EMIT ShowProgressBusDialog(QStringLiteral("%1...").arg(node->Action()->Description()), true);
            result = node->Action()->Apply(progress, nullptr);
            if (sdf)
                sdf->Reopen();
            applied = true;
        }
        Q_EMIT ShowProgressBusDialog(QString(), false);
        if (applied && changed)
            *changed = true;
    }
    return result;
}

bool SdfActionTree::FindBus(const QVector<quint32>& ids, quint32& busId)
{
    if (!sdf)
        return false;
    sdf->Lock(false);
    const bool found = sdf->FindBus(ids, busId);
    sdf->Unlock();
    return found;
}

bool SdfActionTree::AllSignalsExist(const QVector<quint32>& ids)
{
    if (!sdf)
        return false;
    sdf->Lock(false);
    bool all = true;
    for (quint32 id : ids)
        all = all && sdf->SignalById(id);
    sdf->Unlock();
    return all;
}
