#include "AppEdition.h"

#include <atomic>

namespace {

// Kernwell until main() says otherwise.
std::atomic<int> currentEdition{AppEdition::Kernwell};

}  // namespace

void AppEdition::Set(Id id)
{
    currentEdition.store(id);
}

AppEdition::Id AppEdition::Current()
{
    return Id(currentEdition.load());
}

QString AppEdition::Title()
{
    return Title(Current());
}

QString AppEdition::Title(Id id)
{
    return id == DruneClient ? QStringLiteral("Zarnith Drune Client") : QStringLiteral("Zarnith Kernwell");
}

QString AppEdition::Organisation()
{
    return QStringLiteral("ZARNITH Labs");
}
