#include "AppPersistentSettings.h"

#include "AppEdition.h"

namespace {

constexpr QSettings::Format StoreFormat =
#ifdef Q_OS_WIN
    QSettings::NativeFormat;
#else
    QSettings::IniFormat;
#endif

}  // namespace

AppPersistentSettings::AppPersistentSettings(QObject* parent)
    : AppPersistentSettings(AppEdition::Organisation(), AppEdition::Title(), parent)
{
}

AppPersistentSettings::AppPersistentSettings(const QString& organisation, const QString& application,
                                             QObject* parent)
    : QSettings(StoreFormat, QSettings::UserScope, organisation, application, parent)
{
}

AppPersistentSettings::~AppPersistentSettings() = default;
