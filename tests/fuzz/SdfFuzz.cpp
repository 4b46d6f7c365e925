// libFuzzer target: every input is opened as a signal database file, from
// the local disk and through the unit's file operations, and walked the way
// a viewer walks it.
#include "SdfExercise.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>

namespace {

QString localPath;

void RemoveLocal()
{
    QFile::remove(localPath);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const QString shm = QStringLiteral("/dev/shm");
    const QString dir = QDir(shm).exists() ? shm : QDir::tempPath();
    localPath = QStringLiteral("%1/sdf-fuzz-%2.sdf").arg(dir).arg(QCoreApplication::applicationPid());
    std::atexit(RemoveLocal);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    SdfExerciseBytes(QByteArray(reinterpret_cast<const char*>(data), int(size)), localPath);
    return 0;
}
