#include "HalvernResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must stand outside any namespace.
static void InitHalvernResourcesOnce()
{
    Q_INIT_RESOURCE(HalvernResources);
}

void InitHalvernResources()
{
    static const bool done = (InitHalvernResourcesOnce(), true);
    Q_UNUSED(done)
}
