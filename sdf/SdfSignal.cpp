#include "SdfSignal.h"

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
    qDeleteAll(signalMap);
    signalMap.clear();
    ids.clear();
    definitions.clear();
}

void SdfSignalTable::Add(SdfSignal* signal)
{
    SdfSignal* kept = signal;
    SdfSignal* parent = signal->parentId != 0 ? signalMap.value(signal->parentId) : nullptr;
    if (parent) {
        kept = parent->AddMember(signal);
    } else {
        // A definition whose parent was not read before it stands on its
        // own. An id defined twice keeps its first definition, so that no
        // pointer handed out before is freed.
        auto it = signalMap.find(signal->id);
        if (it != signalMap.end()) {
            delete signal;
            kept = it.value();
        } else {
            signalMap.insert(signal->id, signal);
        }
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
    if (SdfSignal* top = signalMap.value(id))
        return top;
    for (SdfSignal* top : signalMap) {
        if (SdfSignal* member = top->members.value(id))
            return member;
    }
    return nullptr;
}
