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
    for (const auto& entry : topLevel)
        delete entry.second;
    std::vector<std::pair<quint32, SdfSignal*>>().swap(topLevel);
    ids.clear();
    definitions.clear();
}

SdfSignal* SdfSignalTable::TopLevel(quint32 id) const
{
    if (!topLevel.empty() && topLevel.back().first == id)
        return topLevel.back().second;
    const auto it = std::lower_bound(topLevel.cbegin(), topLevel.cend(), id,
                                     [](const std::pair<quint32, SdfSignal*>& entry, quint32 key) { return entry.first < key; });
    return it != topLevel.cend() && it->first == id ? it->second : nullptr;
}

void SdfSignalTable::Add(SdfSignal* signal)
{
    SdfSignal* kept = signal;
    SdfSignal* parent = signal->parentId != 0 ? TopLevel(signal->parentId) : nullptr;
    if (parent) {
        kept = parent->AddMember(signal);
    } else if (topLevel.empty() || topLevel.back().first < signal->id) {
        topLevel.emplace_back(signal->id, signal);
    } else {
        // A definition whose parent was not read before it stands on its
        // own. An id defined twice keeps its first definition, so that no
        // pointer handed out before is freed.
        const auto it = std::lower_bound(topLevel.begin(), topLevel.end(), signal->id,
                                         [](const std::pair<quint32, SdfSignal*>& entry, quint32 key) {
                                             return entry.first < key;
                                         });
        if (it != topLevel.end() && it->first == signal->id) {
            delete signal;
            kept = it->second;
        } else {
            topLevel.insert(it, {signal->id, signal});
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
    if (SdfSignal* top = TopLevel(id))
        return top;
    for (const auto& entry : topLevel) {
        if (SdfSignal* member = entry.second->members.value(id))
            return member;
    }
    return nullptr;
}
