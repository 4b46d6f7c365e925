// Gives a widget or layout built in code the object name by which tests
// and style sheets find it, as a form would.
#pragma once

#include <QLatin1String>

namespace AdminNamed {

template <typename T>
T* Named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

}  // namespace AdminNamed
