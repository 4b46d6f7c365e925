#include "UserAction.h"

#include <tuple>
#include <typeinfo>

namespace {

// The other action as one of T's class exactly, or null when it is of
// another class (whose payload is then not compared).
template <typename T>
const T* SameClass(const UserAction& other)
{
    return typeid(other) == typeid(T) ? static_cast<const T*>(&other) : nullptr;
}

}  // namespace

UserAction::~UserAction() = default;

bool UserAction::Equals(const UserAction& other) const
{
    return source == other.source && type == other.type;
}

UserActionLoadFile::~UserActionLoadFile()
{
    ReportLoaded(false);
    if (pending)
        pending->fetch_sub(1);
}

void UserActionLoadFile::ReportLoaded(bool success)
{
    if (!loaded)
        return;
    const auto report = std::move(loaded);
    loaded = nullptr;
    report(success);
}

bool UserActionLoadFile::Equals(const UserAction& other) const
{
    if (!UserAction::Equals(other))
        return false;
    const auto* o = SameClass<UserActionLoadFile>(other);
    if (!o)
        return true;
    if (loaded || o->loaded)
        return false;
    return filePath == o->filePath;
}

bool UserActionDragAndDrop::Equals(const UserAction& other) const
{
    if (!UserAction::Equals(other))
        return false;
    const auto* o = SameClass<UserActionDragAndDrop>(other);
    if (!o)
        return true;
    return std::tie(startDrag, startExternalDrag, stopExternalDrag, noModifier, controlModifier) ==
           std::tie(o->startDrag, o->startExternalDrag, o->stopExternalDrag, o->noModifier, o->controlModifier);
}

bool UserActionFind::Equals(const UserAction& other) const
{
    if (!UserAction::Equals(other))
        return false;
    const auto* o = SameClass<UserActionFind>(other);
    if (!o)
        return true;
    // Two snap toggles are no repeat: merged, the second click would be lost
    // and the toolbar's snap button would show the opposite of the panel.
    if (snapToggle && o->snapToggle)
        return false;
    return std::tie(snapToggle, marker, trigger, byName, anyTransition, risingEdge, fallingEdge, forward,
                    openFindValue, openFindSignal) ==
           std::tie(o->snapToggle, o->marker, o->trigger, o->byName, o->anyTransition, o->risingEdge,
                    o->fallingEdge, o->forward, o->openFindValue, o->openFindSignal);
}

bool UserActionMarker::Equals(const UserAction& other) const
{
    if (!UserAction::Equals(other))
        return false;
    const auto* o = SameClass<UserActionMarker>(other);
    if (!o)
        return true;
    return std::tie(fromMarkerMenu, position, addNew, remove, lockUnlock, moved) ==
           std::tie(o->fromMarkerMenu, o->position, o->addNew, o->remove, o->lockUnlock, o->moved);
}

bool UserActionZoom::Equals(const UserAction& other) const
{
    if (!UserAction::Equals(other))
        return false;
    const auto* o = SameClass<UserActionZoom>(other);
    if (!o)
        return true;
    return std::tie(firstSample, lastSample, notFromScrollBar) ==
           std::tie(o->firstSample, o->lastSample, o->notFromScrollBar);
}

bool UserActionKeyboard::Equals(const UserAction& other) const
{
    if (!UserAction::Equals(other))
        return false;
    const auto* o = SameClass<UserActionKeyboard>(other);
    if (!o)
        return true;
    return std::tie(key, pressed, released) == std::tie(o->key, o->pressed, o->released);
}

bool UserActionMouse::Equals(const UserAction& other) const
{
    if (!UserAction::Equals(other))
        return false;
    const auto* o = SameClass<UserActionMouse>(other);
    if (!o)
        return true;
    return std::tie(button, position, press, release, move, wheel, angleDelta) ==
           std::tie(o->button, o->position, o->press, o->release, o->move, o->wheel, o->angleDelta);
}

bool UserActionScrollVertical::Equals(const UserAction& other) const
{
    if (!UserAction::Equals(other))
        return false;
    const auto* o = SameClass<UserActionScrollVertical>(other);
    if (!o)
        return true;
    return std::tie(step, position) == std::tie(o->step, o->position);
}

bool UserActionWaveBus::Equals(const UserAction& other) const
{
    if (!UserAction::Equals(other))
        return false;
    const auto* o = SameClass<UserActionWaveBus>(other);
    if (!o)
        return true;
    return std::tie(create, split, swap) == std::tie(o->create, o->split, o->swap);
}

bool UserActionWaveSetColor::Equals(const UserAction& other) const
{
    if (!UserAction::Equals(other))
        return false;
    const auto* o = SameClass<UserActionWaveSetColor>(other);
    return !o || target == o->target;
}

bool UserActionWaveSetRadix::Equals(const UserAction& other) const
{
    if (!UserAction::Equals(other))
        return false;
    const auto* o = SameClass<UserActionWaveSetRadix>(other);
    return !o || radix == o->radix;
}

bool UserActionWaveSetFormat::Equals(const UserAction& other) const
{
    if (!UserAction::Equals(other))
        return false;
    const auto* o = SameClass<UserActionWaveSetFormat>(other);
    return !o || format == o->format;
}

bool UserActionWaveReorder::Equals(const UserAction& other) const
{
    if (!UserAction::Equals(other))
        return false;
    const auto* o = SameClass<UserActionWaveReorder>(other);
    if (!o)
        return true;
    return std::tie(cut, copy, paste, remove, swap) == std::tie(o->cut, o->copy, o->paste, o->remove, o->swap);
}

bool UserActionWaveGroup::Equals(const UserAction& other) const
{
    if (!UserAction::Equals(other))
        return false;
    const auto* o = SameClass<UserActionWaveGroup>(other);
    return !o || std::tie(make, split) == std::tie(o->make, o->split);
}

bool UserActionCopyNameValue::Equals(const UserAction& other) const
{
    if (!UserAction::Equals(other))
        return false;
    const auto* o = SameClass<UserActionCopyNameValue>(other);
    return !o || std::tie(name, value) == std::tie(o->name, o->value);
}
