#include "ConfigFuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdlib>

namespace {

QString folder;

void RemoveFolder()
{
    QDir(folder).removeRecursively();
}

}  // namespace

void ConfigFuzzInitialize()
{
    static int argc = 1;
    static char name[] = "config_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);

    const QString shm = QStringLiteral("/dev/shm");
    const QString base = QDir(shm).exists() ? shm : QDir::tempPath();
    folder = QStringLiteral("%1/config-fuzz-%2").arg(base).arg(QCoreApplication::applicationPid());
    QDir().mkpath(folder);
    std::atexit(RemoveFolder);
}

QString ConfigFuzzFolder()
{
    return folder;
}

QString ConfigFuzzWriteInput(const QString& name, const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return QString();
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        return QString();
    return path;
}
