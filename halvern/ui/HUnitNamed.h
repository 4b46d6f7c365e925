// Gives a widget or layout of the unit panel and its dialogs, built in
// code, the object name of its form, by which tests, style sheets and
// other panels find it.
#pragma once

#include <QLatin1String>

template <typename T>
T* HUnitNamed(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}
