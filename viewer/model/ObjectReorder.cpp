#include "ObjectReorder.h"

#include "WavesCfg.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace {

bool IsInside(const CfgObject* object, const CfgObject* ancestor)
{
    for (const CfgObject* up = object->Parent(); up; up = up->Parent()) {
        if (up == ancestor)
            return true;
    }
    return false;
}

bool IsBusMember(const CfgObject* object)
{
    return object->Type() == CfgObject::Wave && object->Parent() && object->Parent()->Type() == CfgObject::Wave;
}

// A bus member stands for its bus.
CfgObject* OutsideBus(CfgObject* target)
{
    return target && IsBusMember(target) ? target->Parent() : target;
}

bool IsWave(const CfgObject* object)
{
    return object->Type() == CfgObject::Wave;
}

}  // namespace

ObjectReorder::ObjectReorder(WavesCfg* cfg) : cfg(cfg) {}

void ObjectReorder::SetMoveList(const QVector<CfgObject*>& objects, bool move)
{
    moveList.clear();
    for (CfgObject* object : objects)
        moveList.append(object);
    moveMode = move;
}

QVector<CfgObject*> ObjectReorder::MoveList() const
{
    QVector<CfgObject*> live;
    for (const QPointer<CfgObject>& object : moveList) {
        if (object)
            live.append(object.data());
    }
    return live;
}

void ObjectReorder::MoveTo(CfgObject* target, bool before)
{
    QVector<CfgObject*> objects = MoveList();
    if (moveMode) {
        MoveObjects(before, target, objects);
        SetMoveList(objects, true);
    } else {
        CopyTo(before, target, objects);
    }
}

QVector<CfgObject*> ObjectReorder::TopMost(const QVector<CfgObject*>& objects)
{
    return CfgTopMost(objects);
}

void ObjectReorder::FixLevels(const QList<CfgObject*>& objects)
{
    for (CfgObject* object : objects) {
        // A separator is never indented, as the file reads it back: inside
        // a group too, so that the layout is the same once read again.
        if (object->Type() == CfgObject::Separator)
            object->SetLevel(0);
        else
            object->SetLevel(object->Parent() ? object->Parent()->Level() + 1 : 0);
        FixLevels(object->Children());
    }
}

void ObjectReorder::Place(bool before, CfgObject* target, const QList<CfgObject*>& objects, bool moving)
{
    target = OutsideBus(target);
    if (!target) {
        if (before && !moving)
            cfg->PrependChildren(objects, false);
        else
            cfg->AppendChildren(objects, false);
    } else if (target->Type() == CfgObject::Group && !before) {
        CfgObject::AdoptChildren(target, objects);
    } else if (!cfg->InsertSiblings(target, objects, false, !before)) {
        // The target is not in the tree: the objects are kept at the end.
        cfg->AppendChildren(objects, false);
    }
    FixLevels(objects);
    cfg->UpdateDisplayList();
}

void ObjectReorder::MoveObjects(bool before, CfgObject* target, QVector<CfgObject*>& objects)
{
    target = OutsideBus(target);
    // Groups that hold the target stay where they are; an object inside
    // another moved one moves with it (taking it out on its own would leave
    // it in two places).
    QVector<CfgObject*> moving;
    for (CfgObject* object : TopMost(objects)) {
        if (target && object->Type() == CfgObject::Group && IsInside(target, object))
            continue;
        moving.append(object);
    }
    // A target that moves itself gives no place to move to: nothing moves.
    for (const CfgObject* object : qAsConst(moving)) {
        if (target && (object == target || IsInside(target, object))) {
            cfg->UpdateDisplayList();
            return;
        }
    }
    cfg->TakeObjects(moving);
    // Waves that had a parent (a group, a bus, or the top level after an
    // earlier edit) move as copies without one.
    QList<CfgObject*> placed;
    placed.reserve(moving.size());
    for (CfgObject* object : qAsConst(moving)) {
        if (IsWave(object) && object->Parent()) {
            CfgObject* copy = object->Clone();
            copy->SetParent(nullptr);
            copy->SetLevel(0);
            delete object;
            object = copy;
        }
        placed.append(object);
    }
    Place(before, target, placed, true);
    objects = QVector<CfgObject*>(placed.begin(), placed.end());
}

void ObjectReorder::CopyTo(bool before, CfgObject* target, const QVector<CfgObject*>& objects)
{
    // A wave whose signal is hidden brings the hidden wave back: all of
    // them are looked for at once.
    QVector<quint32> signalIds;
    signalIds.reserve(objects.size());
    for (const CfgObject* object : objects)
        signalIds.append(IsWave(object) ? static_cast<const WaveCfg*>(object)->SignalId() : 0);
    QVector<WaveCfg*> hidden(objects.size(), nullptr);
    {
        QVector<quint32> wanted;
        QVector<int> at;
        for (int i = 0; i < objects.size(); ++i) {
            if (IsWave(objects.at(i))) {
                wanted.append(signalIds.at(i));
                at.append(i);
            }
        }
        const QVector<WaveCfg*> found = cfg->HiddenWaves().TakeMany(wanted);
        for (int i = 0; i < found.size(); ++i)
            hidden[at.at(i)] = found.at(i);
    }
    QList<CfgObject*> copies;
    copies.reserve(objects.size());
    for (int i = 0; i < objects.size(); ++i) {
        CfgObject* copy = hidden.at(i);
        if (!copy)
            copy = objects.at(i)->Clone();
        if (copy->Expanded() && !copy->HasChildren())
            copy->SetExpanded(false);
        copies.append(copy);
    }
    Place(before, target, copies, false);
}

void ObjectReorder::DropSignals(bool before, CfgObject* target, const QStringList& names)
{
    // The shown wave of each name (the first, as WavesCfg::FindWave finds
    // it), all found in one walk of the tree; then the hidden ones.
    const QHash<QString, WaveCfg*> shown = cfg->FindWaves(names);
    QStringList notShown;
    for (const QString& name : names)
        if (!shown.contains(name))
            notShown.append(name);
    const QVector<WaveCfg*> hidden = cfg->HiddenWaves().TakeManyByName(notShown);
    QList<CfgObject*> copies;
    int next = 0;
    for (const QString& name : names) {
        if (WaveCfg* wave = shown.value(name)) {
            copies.append(wave->Clone());
        } else if (WaveCfg* taken = hidden.value(next++)) {
            copies.append(taken->Clone());
            delete taken;
        }
    }
    Place(before, target, copies, false);
}

GroupCfg* ObjectReorder::MakeGroup(const QString& name, const QVector<CfgObject*>& selected)
{
    if (selected.isEmpty())
        return nullptr;
    auto* group = new GroupCfg(&cfg->Shared());
    group->SetType(CfgObject::Group);
    group->SetId(group->NextId());
    group->SetLevel(0);
    group->SetName(name);
    group->SetExpanded(true);
    QVector<CfgObject*> objects{group};
    MoveObjects(true, selected.first(), objects);
    SetMoveList(objects, true);
    QList<CfgObject*> copies;
    for (const CfgObject* object : selected)
        copies.append(object->Clone());
    CfgObject::AdoptChildren(group, copies);
    FixLevels(copies);
    cfg->UpdateDisplayList();
    cfg->UpdateTextWidths();
    return group;
}

void ObjectReorder::ForgetFromMoveList(const CfgObjectSet& removed)
{
    int kept = 0;
    for (int i = 0; i < moveList.size(); ++i) {
        const CfgObject* object = moveList.at(i).data();
        bool gone = !object || removed.Contains(object);
        for (const CfgObject* up = object ? object->Parent() : nullptr; up && !gone; up = up->Parent())
            gone = removed.Contains(up);
        if (!gone)
            moveList[kept++] = moveList.at(i);
    }
    moveList.resize(kept);
}

namespace {

// The signals an edit of many rows looks up: how many of their waves are
// still found among the rows, and the wave of each that the edit has hidden
// so far. A database numbers its signals from 1 on: ids within twice
// the count are kept in an array by id, others sorted once.
class SignalTable
{
public:
    struct Entry
    {
        quint32 signalId;
        int findable;
        WaveCfg* hidden;
    };

    SignalTable() = default;
    SignalTable(const QVector<quint32>& findable, const QVector<quint32>& others)
    {
        quint32 highest = 0;
        for (quint32 signalId : findable)
            highest = std::max(highest, signalId);
        for (quint32 signalId : others)
            highest = std::max(highest, signalId);
        const qint64 count = qint64(findable.size()) + others.size();
        if (qint64(highest) <= 2 * count + 1024) {
            dense.assign(size_t(highest) + 1, Entry{0, 0, nullptr});
            for (quint32 signalId : findable)
                ++dense[signalId].findable;
            return;
        }
        std::vector<std::pair<quint32, int>> all;
        all.reserve(size_t(count));
        for (quint32 signalId : findable)
            all.emplace_back(signalId, 1);
        for (quint32 signalId : others)
            all.emplace_back(signalId, 0);
        std::sort(all.begin(), all.end());
        for (const auto& item : all) {
            if (sorted.empty() || sorted.back().signalId != item.first)
                sorted.push_back({item.first, 0, nullptr});
            sorted.back().findable += item.second;
        }
    }
    // Null for a signal that was not given.
    Entry* Find(quint32 signalId)
    {
        if (!dense.empty())
            return signalId < dense.size() ? &dense[signalId] : nullptr;
        const auto at = std::lower_bound(sorted.begin(), sorted.end(), signalId,
                                         [](const Entry& entry, quint32 id) { return entry.signalId < id; });
        return at != sorted.end() && at->signalId == signalId ? &*at : nullptr;
    }

private:
    std::vector<Entry> dense;
    std::vector<Entry> sorted;
};

}  // namespace

namespace {

// The waves inside the object (the object itself not), depth first.
void InnerWaves(const CfgObject* object, QVector<WaveCfg*>& waves)
{
    for (CfgObject* child : object->Children()) {
        if (IsWave(child))
            waves.append(static_cast<WaveCfg*>(child));
        InnerWaves(child, waves);
    }
}

}  // namespace

void ObjectReorder::RemoveObjects(QVector<CfgObject*> objects, bool hide, bool dropHidden)
{
    // The objects are taken out of the tree together, in one pass, but each
    // is decided on as if they went one after the other: a wave goes to the
    // hidden waves when no wave of its signal is left to be found
    // (WavesCfg::FindWaveBySignalId: the rows, their direct children and the
    // hidden waves) once the objects before it have gone.
    CfgObjectSet all;
    const QVector<CfgObject*> top = CfgTopMost(objects, &all);
    HiddenWavesCfg& hiddenWaves = cfg->HiddenWaves();
    SignalTable table;
    if (hide) {
        QVector<quint32> removed;
        QVector<WaveCfg*> inner;
        for (const CfgObject* object : top) {
            if (IsWave(object))
                removed.append(static_cast<const WaveCfg*>(object)->SignalId());
            InnerWaves(object, inner);
        }
        for (const WaveCfg* wave : qAsConst(inner))
            removed.append(wave->SignalId());
        table = SignalTable(cfg->FindableSignals(), removed);
    }
    auto forget = [&table](quint32 signalId) {
        if (SignalTable::Entry* entry = table.Find(signalId))
            --entry->findable;
    };
    QVector<CfgObject*> leaving;
    QVector<CfgObject*> deleted;
    QVector<WaveCfg*> hidden;
    // The waves inside what the user deletes (the members of a bus, which a
    // hidden bus keeps no longer, the waves of a group) are hidden too when
    // no wave of their signals is left, each right after what held it: the
    // layout read again would otherwise show their signals anew.
    auto hideInner = [&](const CfgObject* object) {
        QVector<WaveCfg*> inner;
        InnerWaves(object, inner);
        for (const WaveCfg* wave : qAsConst(inner)) {
            SignalTable::Entry* entry = table.Find(wave->SignalId());
            if (!entry || entry->findable > 0 || entry->hidden || hiddenWaves.Contains(wave->SignalId()))
                continue;
            auto* copy = static_cast<WaveCfg*>(wave->Clone());
            const QList<CfgObject*> members = copy->Children();
            qDeleteAll(copy->TakeObjects(QVector<CfgObject*>(members.cbegin(), members.cend())));
            copy->SetParent(nullptr);
            copy->SetLevel(0);
            copy->SetSelected(false);
            hidden.append(copy);
            entry->hidden = copy;
        }
    };
    leaving.reserve(top.size());
    for (CfgObject* object : top) {
        SignalTable::Entry* entry = nullptr;
        if (IsWave(object)) {
            const quint32 signalId = static_cast<WaveCfg*>(object)->SignalId();
            entry = hide ? table.Find(signalId) : nullptr;
            if (entry && entry->hidden) {
                // Hidden a moment ago by this edit: a wave of a hidden
                // signal stays.
                if (dropHidden) {
                    hidden.removeOne(entry->hidden);
                    deleted.append(entry->hidden);
                    entry->hidden = nullptr;
                }
                continue;
            }
            if (hiddenWaves.Contains(signalId)) {
                if (dropHidden)
                    hiddenWaves.Remove(signalId);
                continue;
            }
        }
        leaving.append(object);
        if (hide)
            cfg->FindableIn(object, forget);
        if (entry && entry->findable <= 0) {
            auto* wave = static_cast<WaveCfg*>(object);
            hidden.append(wave);
            entry->hidden = wave;
        } else {
            deleted.append(object);
        }
        if (hide)
            hideInner(object);
    }
    // Everything given leaves (the common case): its set serves as is.
    CfgObjectSet leavingSet;
    const bool allLeave = leaving.size() == all.Size();
    if (!allLeave && (!moveList.isEmpty() || !leaving.isEmpty()))
        leavingSet = CfgObjectSet(leaving);
    const CfgObjectSet& gone = allLeave ? all : leavingSet;
    if (!moveList.isEmpty())
        ForgetFromMoveList(gone);
    cfg->TakeObjects(leaving, &gone);
    hiddenWaves.AddManyNotShown(hidden);
    qDeleteAll(deleted);
    cfg->UpdateDisplayList();
}

void ObjectReorder::ReverseSelection(const QVector<CfgObject*>& selected)
{
    if (selected.size() < 2)
        return;
    QVector<CfgObject*> reversed;
    for (int i = selected.size() - 1; i >= 1; --i)
        reversed.append(selected[i]);
    MoveObjects(true, selected.first(), reversed);
    SetMoveList(reversed, true);
    cfg->UpdateDisplayList();
}
