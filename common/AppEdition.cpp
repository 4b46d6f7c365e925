#include "AppEdition.h"
#include "common/AppKeys.h"

#include "AppPersistentSettings.h"

#include <QThread>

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

QString AppEdition::BuildTarget()
{
    return QStringLiteral("A");
}

QString AppEdition::Vendor()
{
    return QStringLiteral("AMD");
}

QString AppEdition::ActedUiMode()
{
    return Current() == DruneClient ? QStringLiteral("headless") : QStringLiteral("shell");
}

QString AppVersionText()
{
    return QStringLiteral("%1.%2.%3").arg(AppVersionMajor).arg(AppVersionMinor).arg(AppVersionBuild);
}

QString AppBuildText()
{
    return QStringLiteral("Build %1").arg(AppBuildNumber);
}

unsigned VivadoThreadCount()
{
    return VivadoThreadCount(unsigned(QThread::idealThreadCount()));
}

unsigned VivadoThreadCount(unsigned idealThreadCount)
{
    AppPersistentSettings settings;
    const unsigned configured = settings.value(AppKey::VivadoMaxThreadCount, 32u).toUInt();
    return qMin(configured, idealThreadCount);
}
