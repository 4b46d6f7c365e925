#include "AppImages.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void RegisterAppImages()
{
    Q_INIT_RESOURCE(ZarAppImages);
}

void InitAppImages()
{
    static const bool registered = (RegisterAppImages(), true);
    Q_UNUSED(registered);
}
