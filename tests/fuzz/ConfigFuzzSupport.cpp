#include "ConfigFuzzSupport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdlib>

#include <unistd.h>

namespace {

QString folder;

void RemoveFolder()
{
    QDir(folder).removeRecursively();
}

}  // namespace

// Font lookup on the offscreen platform keeps a cache that fontconfig never
// frees; only our own leaks count.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

void ConfigFuzzInitialize(bool gui)
{
    const QString shm = QStringLiteral("/dev/shm");
    const QString base = QDir(shm).exists() ? shm : QDir::tempPath();
    folder = QStringLiteral("%1/config-fuzz-%2").arg(base).arg(::getpid());
    QDir().mkpath(folder);
    std::atexit(RemoveFolder);
    // Per-user files (the shortcut sets a bundle brings) land in the folder.
    qputenv("HOME", folder.toLocal8Bit());

    static int argc = 1;
    static char name[] = "config_fuzz";
    static char* argv[] = {name, nullptr};
    if (gui) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Kept to the end: torn down at exit, the offscreen platform leaves
        // its screen behind, which the leak check would report.
        static QGuiApplication* app = new QGuiApplication(argc, argv);
        Q_UNUSED(app);
    } else {
        static QCoreApplication app(argc, argv);
    }
    QStandardPaths::setTestModeEnabled(true);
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

QString ConfigFuzzWriteDatabase(const QString& name)
{
    static const QByteArray database = [] {
        QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/wavescfg-database.sdf"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    if (database.isEmpty())
        return QString();
    return ConfigFuzzWriteInput(name, reinterpret_cast<const uint8_t*>(database.constData()),
                                size_t(database.size()));
}
