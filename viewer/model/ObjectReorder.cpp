#include "ObjectReorder.h"

#include "WavesCfg.h"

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
    QVector<CfgObject*> top;
    for (CfgObject* object : objects) {
        bool inner = top.contains(object);
        for (const CfgObject* other : objects)
            inner = inner || (other != object && IsInside(object, other));
        if (!inner)
            top.append(object);
    }
    return top;
}

void ObjectReorder::FixLevels(const QList<CfgObject*>& objects)
{
    for (CfgObject* object : objects) {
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
    for (const CfgObject* object : qAsConst(moving))
        cfg->TakeById(object->Id());
    cfg->UpdateDisplayList();
    // Waves that had a parent (a group, a bus, or the top level after an
    // earlier edit) move as copies without one.
    QList<CfgObject*> placed;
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
    QList<CfgObject*> copies;
    for (const CfgObject* object : objects) {
        CfgObject* copy = nullptr;
        if (IsWave(object))
            copy = cfg->HiddenWaves().Take(static_cast<const WaveCfg*>(object)->SignalId());
        if (!copy)
            copy = object->Clone();
        if (copy->Expanded() && !copy->HasChildren())
            copy->SetExpanded(false);
        copies.append(copy);
    }
    Place(before, target, copies, false);
}

void ObjectReorder::DropSignals(bool before, CfgObject* target, const QStringList& names)
{
    QList<CfgObject*> copies;
    for (const QString& name : names) {
        if (WaveCfg* shown = cfg->FindWave(name)) {
            copies.append(shown->Clone());
        } else if (WaveCfg* hidden = cfg->HiddenWaves().TakeByName(name)) {
            copies.append(hidden->Clone());
            delete hidden;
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

void ObjectReorder::ForgetFromMoveList(const CfgObject* object)
{
    for (int i = moveList.size() - 1; i >= 0; --i) {
        if (!moveList[i] || moveList[i] == object || IsInside(moveList[i], object))
            moveList.removeAt(i);
    }
}

void ObjectReorder::RemoveObjects(QVector<CfgObject*> objects, bool hide, bool dropHidden)
{
    for (CfgObject* object : TopMost(objects)) {
        if (IsWave(object)) {
            auto* wave = static_cast<WaveCfg*>(object);
            const quint32 signalId = wave->SignalId();
            if (cfg->HiddenWaves().Contains(signalId)) {
                if (dropHidden)
                    cfg->HiddenWaves().Remove(signalId);
                continue;
            }
            ForgetFromMoveList(wave);
            cfg->TakeById(wave->Id());
            cfg->UpdateDisplayList();
            if (hide && !cfg->FindWaveBySignalId(signalId))
                cfg->HiddenWaves().Add(wave);
            else
                delete wave;
            continue;
        }
        ForgetFromMoveList(object);
        cfg->TakeById(object->Id());
        cfg->UpdateDisplayList();
        delete object;
    }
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
