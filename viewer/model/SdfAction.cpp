#include "SdfAction.h"

#include "sdf/CfgFileReader.h"
#include "sdf/SdfIntf.h"

#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <queue>
#include <vector>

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

int SdfActionNode::RemoveActions(const QSet<const SdfAction*>& targets)
{
    // The children that stay are gathered anew: a take of each that goes
    // moved those after it (every other of a million took 13 s).
    int removed = 0;
    QList<SdfActionNode*> kept;
    kept.reserve(children.size());
    for (SdfActionNode* child : qAsConst(children)) {
        if (targets.contains(child->action)) {
            delete child;
            ++removed;
            continue;
        }
        removed += child->RemoveActions(targets);
        kept.append(child);
    }
    children.swap(kept);
    return removed;
}

// ---------------------------------------------------------------------------

SdfActionTree::SdfActionTree(SdfIntf* sdf, QObject* parent) : QObject(parent), sdf(sdf) {}

SdfActionTree::SdfActionTree(const SdfActionTree& other) : QObject(nullptr), SdfActionNode(), sdf(other.sdf)
{
    CopyFrom(other);
}

namespace {

// A hash of what tells two actions of a file apart: their kind and ids.
uint SdfActionHash(const SdfAction& action)
{
    uint hash = qHash(action.Description());
    for (const QVector<quint32>& ids : {action.SourceIds(), action.TargetIds()})
        hash = hash * 31 + qHashBits(ids.constData(), size_t(ids.size()) * sizeof(quint32), uint(ids.size()));
    return hash;
}

// The action of a record of a file read; null for one of no kind.
SdfAction* SdfActionOfRecord(SdfIntf* sdf, const CfgActionRecord& record)
{
    switch (record.kind) {
    case CfgActionRecord::CreateBus: {
        auto* action = new SdfActionCreateBus(sdf);
        action->SetSignalIds(record.srcIds);
        action->SetDstId(record.dstIds.value(0));
        return action;
    }
    case CfgActionRecord::ExpandBus:
    case CfgActionRecord::SplitBus: {
        auto* action = record.kind == CfgActionRecord::ExpandBus ? new SdfActionExpandBus(sdf)
                                                                 : new SdfActionSplitBus(sdf);
        action->SetSrcId(record.srcIds.value(0));
        action->SetSignalIds(record.dstIds);
        return action;
    }
    case CfgActionRecord::SwapBus: {
        auto* action = new SdfActionSwapBus(sdf);
        action->SetSrcId(record.srcIds.value(0));
        action->SetDstId(record.dstIds.value(0));
        return action;
    }
    default:
        return nullptr;
    }
}

}  // namespace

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
    AddRead(actions);
}

void SdfActionTree::ReadRecords(const QVector<CfgActionRecord>& records)
{
    QList<SdfAction*> actions;
    actions.reserve(records.size());
    for (const CfgActionRecord& record : records) {
        if (SdfAction* action = SdfActionOfRecord(sdf, record))
            actions.append(action);
    }
    AddRead(actions);
}

void SdfActionTree::AddRead(const QList<SdfAction*>& read)
{
    // A file that repeats an action (a hand-made one, a layout of millions
    // of copies) gives it once: each copy would be replayed and checked.
    QList<SdfAction*> actions;
    QMultiHash<uint, SdfAction*> kept;
    kept.reserve(read.size());
    for (SdfAction* action : read) {
        const uint hash = SdfActionHash(*action);
        bool repeated = false;
        for (auto it = kept.constFind(hash); it != kept.cend() && it.key() == hash && !repeated; ++it)
            repeated = it.value()->Equals(*action);
        if (repeated) {
            delete action;
            continue;
        }
        kept.insert(hash, action);
        actions.append(action);
    }
    BuildTree(actions);
}

void SdfActionNode::WriteXml(QDomDocument& document, QDomElement& parent,
                             const std::function<bool(const SdfAction*)>& keep) const
{
    QList<SdfAction*> actions;
    CollectActions(actions);
    if (keep)
        actions.erase(std::remove_if(actions.begin(), actions.end(), [&keep](const SdfAction* action) { return !keep(action); }),
                      actions.end());
    if (actions.isEmpty())
        return;
    QDomElement list = document.createElement(QStringLiteral("SdfActionList"));
    for (const SdfAction* action : qAsConst(actions))
        action->WriteXml(document, list);
    parent.appendChild(list);
}

namespace {

// The ids in ascending order, each once.
QVector<quint32> SortedDistinctIds(QVector<quint32> ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Where a node sits in the tree being built: enough to tell which of two
// nodes comes first in pre-order without walking the tree.
struct SdfActionPlace
{
    int parent;  // -1 for the root
    int childIndex;
    int depth;
};

// Whether node a comes before node b in pre-order: an ancestor before its
// descendants, else the order of the two children where their paths part.
bool ComesFirstInPreOrder(const std::vector<SdfActionPlace>& places, int a, int b)
{
    if (a == b)
        return false;
    while (places[a].depth > places[b].depth) {
        a = places[a].parent;
        if (a == b)
            return false;  // b is an ancestor of a
    }
    while (places[b].depth > places[a].depth) {
        b = places[b].parent;
        if (a == b)
            return true;  // a is an ancestor of b
    }
    while (places[a].parent != places[b].parent) {
        a = places[a].parent;
        b = places[b].parent;
    }
    return places[a].childIndex < places[b].childIndex;
}

}  // namespace

QList<SdfAction*> SdfActionTree::ProducersFirst(const QList<SdfAction*>& actions)
{
    // An action waits while another action not yet placed produces one of
    // its sources. Rather than comparing every pair, each id counts its
    // producers not yet placed, and each action the sources that still
    // hold it back; an action's own targets never hold it back.
    const int count = actions.size();
    struct IdUse
    {
        int producersLeft = 0;
        QVector<int> consumers;
    };
    QHash<quint32, IdUse> uses;
    QVector<QVector<quint32>> sources(count);
    QVector<QVector<quint32>> targets(count);
    for (int i = 0; i < count; ++i) {
        sources[i] = SortedDistinctIds(actions[i]->SourceIds());
        targets[i] = SortedDistinctIds(actions[i]->TargetIds());
        for (quint32 id : qAsConst(targets[i]))
            ++uses[id].producersLeft;
        for (quint32 id : qAsConst(sources[i]))
            uses[id].consumers.append(i);
    }
    auto producesItself = [&targets](int action, quint32 id) {
        const QVector<quint32>& own = targets.at(action);
        return std::binary_search(own.begin(), own.end(), id);
    };

    QVector<int> waitingFor(count, 0);
    // The actions free to go, lowest position first: among several, the
    // given order decides.
    std::priority_queue<int, std::vector<int>, std::greater<int>> ready;
    for (int i = 0; i < count; ++i) {
        for (quint32 id : qAsConst(sources[i])) {
            if (uses[id].producersLeft - (producesItself(i, id) ? 1 : 0) > 0)
                ++waitingFor[i];
        }
        if (waitingFor[i] == 0)
            ready.push(i);
    }

    QList<SdfAction*> sorted;
    sorted.reserve(count);
    QVector<bool> placed(count, false);
    auto release = [&](int consumer) {
        if (--waitingFor[consumer] == 0)
            ready.push(consumer);
    };
    int firstLeft = 0;
    while (sorted.size() < count) {
        int next;
        if (!ready.empty()) {
            next = ready.top();
            ready.pop();
        } else {
            // Every action left waits on another (a cycle, and what waits
            // on it): the first of them goes, in the given order.
            while (placed[firstLeft])
                ++firstLeft;
            next = firstLeft;
        }
        placed[next] = true;
        sorted.append(actions[next]);
        for (quint32 id : qAsConst(targets[next])) {
            IdUse& use = uses[id];
            --use.producersLeft;
            // With one producer left, a consumer that produces the id
            // itself waits no more on it; with none, every other consumer.
            if (use.producersLeft > 1)
                continue;
            for (int consumer : qAsConst(use.consumers)) {
                if (placed[consumer] || producesItself(consumer, id) != (use.producersLeft == 1))
                    continue;
                release(consumer);
            }
        }
    }
    return sorted;
}

void SdfActionTree::BuildTree(QList<SdfAction*> actions)
{
    // The first producer in pre-order of each id, kept up to date as nodes
    // are added, so that no action walks the tree to find its producers.
    std::vector<SdfActionNode*> nodes{this};
    std::vector<SdfActionPlace> places{{-1, 0, 0}};
    QHash<quint32, int> producer;
    auto noteTargets = [&](int node) {
        const SdfAction* action = nodes[size_t(node)]->Action();
        if (!action)
            return;
        for (quint32 id : action->TargetIds()) {
            auto known = producer.find(id);
            if (known == producer.end())
                producer.insert(id, node);
            else if (ComesFirstInPreOrder(places, node, known.value()))
                known.value() = node;
        }
    };
    auto addNode = [&](int parent, int childIndex, SdfActionNode* node) {
        nodes.push_back(node);
        places.push_back({parent, childIndex, places[size_t(parent)].depth + 1});
        const int added = int(nodes.size()) - 1;
        noteTargets(added);
        return added;
    };
    // What the tree holds already, level by level; the places, not the
    // order of this walk, tell which producer comes first in pre-order.
    for (size_t walked = 0; walked < nodes.size(); ++walked) {
        SdfActionNode* node = nodes[walked];
        for (int i = 0; i < node->ChildCount(); ++i)
            addNode(int(walked), i, node->ChildAt(i));
    }
    auto producerOf = [&producer](quint32 id) { return producer.value(id, -1); };

    for (SdfAction* action : ProducersFirst(actions)) {
        const QVector<quint32> sources = action->SourceIds();
        bool allInSdf = true;
        bool someUnproduced = false;
        bool missingUnproduced = false;
        for (quint32 id : sources) {
            const bool inSdf = sdf && sdf->SignalById(id);
            const bool produced = producerOf(id) >= 0;
            allInSdf = allInSdf && inSdf;
            someUnproduced = someUnproduced || !produced;
            missingUnproduced = missingUnproduced || (!inSdf && !produced);
        }
        int parent = -1;
        if (allInSdf && someUnproduced) {
            parent = 0;
        } else if (!missingUnproduced) {
            const qint64 highest = action->MaxSourceId();
            if (highest >= 0)
                parent = producerOf(quint32(highest));
        }
        if (parent < 0) {
            delete action;
            continue;
        }
        SdfActionNode* node = nodes[size_t(parent)]->AddAction(action);
        addNode(parent, nodes[size_t(parent)]->ChildCount() - 1, node);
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
    // Depth by depth: the nodes of a depth in pre-order are the children,
    // in order, of the nodes one depth up in pre-order.
    QList<SdfActionNode*> nodes;
    for (int i = 0; i < ChildCount(); ++i)
        nodes.append(ChildAt(i));
    while (!nodes.isEmpty()) {
        bool applied = false;
        for (SdfActionNode* node : nodes) {
            if (!node->Pending() || !node->Action())
                continue;
            Q_EMIT ShowProgressBusDialog(QStringLiteral("%1...").arg(node->Action()->Description()), true);
            bool made = false;
            result = node->Action()->Apply(progress, &made);
            // The new signal alone is read (a database of a million signals
            // opened again for each action of a long list would take hours).
            if (sdf && made && result == 0)
                sdf->ReadAddedSignals();
            applied = true;
        }
        Q_EMIT ShowProgressBusDialog(QString(), false);
        if (applied && changed)
            *changed = true;
        QList<SdfActionNode*> below;
        for (const SdfActionNode* node : qAsConst(nodes))
            for (int i = 0; i < node->ChildCount(); ++i)
                below.append(node->ChildAt(i));
        nodes.swap(below);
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
