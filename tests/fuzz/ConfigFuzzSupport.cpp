#include "ConfigFuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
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
