#include "SdfSignal.h"

#include <algorithm>

SdfSignal::~SdfSignal()
{
    qDeleteAll(members);
}

SdfSignal* SdfSignal::AddMember(SdfSignal* member)
{
    memberOrder.append(member->id);
    auto it = members.find(member->id);
    if (it != members.end()) {
        if (it.value()->kind != 0) {
            delete member;
            return it.value();
        }
        delete it.value();
        it.value() = member;
        return member;
    }
    members.insert(member->id, member);
    return member;
}

SdfSignalTable::~SdfSignalTable()
{
    Clear();
}

void SdfSignalTable::Clear()
{
    for (SdfSignal* signal : topLevel)
        delete signal;
    std::vector<SdfSignal*>().swap(topLevel);
    memberIndex.clear();
    ids.clear();
    definitions.clear();
}

namespace {

bool SdfIdBelow(const SdfSignal* signal, quint32 id)
{
    return signal->id < id;
}

}  // namespace

SdfSignal* SdfSignalTable::TopLevel(quint32 id) const
{
    if (!topLevel.empty() && topLevel.back()->id == id)
        return topLevel.back();
    const auto it = std::lower_bound(topLevel.cbegin(), topLevel.cend(), id, SdfIdBelow);
    return it != topLevel.cend() && (*it)->id == id ? *it : nullptr;
}

void SdfSignalTable::IndexMember(quint32 holderId, SdfSignal* member)
{
    auto it = memberIndex.find(member->id);
    if (it == memberIndex.end())
        memberIndex.insert(member->id, {holderId, member});
    else if (it->holderId >= holderId)
        // The same holder's member replaced its placeholder, or a holder of
        // a lower id came later.
        *it = {holderId, member};
}

void SdfSignalTable::Add(SdfSignal* signal)
{
    SdfSignal* kept = signal;
    SdfSignal* parent = signal->parentId != 0 ? TopLevel(signal->parentId) : nullptr;
    bool added = true;
    if (parent) {
        kept = parent->AddMember(signal);
        IndexMember(parent->id, kept);
        added = false;
    } else if (topLevel.empty() || topLevel.back()->id < signal->id) {
        topLevel.push_back(signal);
    } else {
        // A definition whose parent was not read before it stands on its
        // own. An id defined twice keeps its first definition, so that no
        // pointer handed out before is freed.
        const auto it = std::lower_bound(topLevel.begin(), topLevel.end(), signal->id, SdfIdBelow);
        if (it != topLevel.end() && (*it)->id == signal->id) {
            delete signal;
            kept = *it;
            added = false;
        } else {
            topLevel.insert(it, signal);
        }
    }
    if (added) {
        for (SdfSignal* member : qAsConst(kept->members))
            IndexMember(kept->id, member);
    }
    ids.append(kept->id);
    definitions.append(kept);
}

SdfSignal* SdfSignalTable::Find(quint32 id) const
{
    // Producers number their signals 1, 2, 3 ...: the definition read in
    // that place is the one asked for, found without a look-up.
    if (id >= 1 && id <= quint32(definitions.size())) {
        SdfSignal* placed = definitions.at(int(id - 1));
        if (placed->id == id && placed->parentId == 0)
            return placed;
    }
    if (SdfSignal* top = TopLevel(id))
        return top;
    const auto held = memberIndex.constFind(id);
    return held != memberIndex.cend() ? held->member : nullptr;
}
