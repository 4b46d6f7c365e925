#include "AppImages.h"

#include "common/AppEdition.h"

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

QString EditionIconPath()
{
    return AppEdition::Current() == AppEdition::Kernwell ? QStringLiteral(":/images/ZarnithDrune-KW-X-Icon.png")
                                                         : QStringLiteral(":/images/ZarnithDrune-DC-Icon.png");
}
