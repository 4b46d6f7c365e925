#include "VivadoLauncher.h"

#include "common/AppKeys.h"
#include "common/AppPersistentSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace VivadoLauncher {

QString ExecutablePath(const QString& folder)
{
    const QString batch = QStringLiteral("%1/%2").arg(folder, QStringLiteral("vivado.bat"));
#ifdef Q_OS_WIN
    return batch;
#else
    if (QFileInfo::exists(batch))
        return batch;
    const QString script = QStringLiteral("%1/%2").arg(folder, QStringLiteral("vivado"));
    return QFileInfo(script).isFile() ? script : batch;
#endif
}

QString ExecutablePath()
{
    AppPersistentSettings settings;
    return ExecutablePath(settings.value(AppKey::VivadoPath).toString());
}

void Start(QProcess& process, const QString& executable, const QStringList& arguments)
{
#ifdef Q_OS_WIN
    process.start(QStringLiteral("cmd.exe"), QStringList{QStringLiteral("/c"), QDir::toNativeSeparators(executable)} +
                                                 arguments,
                  QIODevice::ReadWrite);
#else
    process.start(executable, arguments, QIODevice::ReadWrite);
#endif
}

}  // namespace VivadoLauncher
