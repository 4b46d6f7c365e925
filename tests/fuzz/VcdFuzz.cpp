// libFuzzer target: every input is imported as a value change dump, under
// a memory bound that leaves room for the sanitizers. An import that
// succeeds must have made a database that opens, which is then walked the
// way a viewer walks it (but for the values' texts, the sdf target's); one
// that fails must have left no file.
#include "SdfExercise.h"

#include "sdf/EncoderPools.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "viewer/importexport/VcdReader.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QString vcdPath;
QString sdfPath;

void RemoveFiles()
{
    QFile::remove(vcdPath);
    QFile::remove(sdfPath);
}

[[noreturn]] void Finding(const char* what)
{
    std::fprintf(stderr, "vcd_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const QString shm = QStringLiteral("/dev/shm");
    const QString dir = QDir(shm).exists() ? shm : QDir::tempPath();
    const qint64 pid = QCoreApplication::applicationPid();
    vcdPath = QStringLiteral("%1/vcd-fuzz-%2.vcd").arg(dir).arg(pid);
    sdfPath = QStringLiteral("%1/vcd-fuzz-%2.sdf").arg(dir).arg(pid);
    // Two encoding threads: each input starts them anew.
    SetSdfEncoderThreadCount(2);
    std::atexit(RemoveFiles);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    {
        QFile file(vcdPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            Finding("cannot write the input file");
    }
    QFile::remove(sdfPath);
    VcdReader reader;
    reader.SetFileNames(vcdPath, sdfPath);
    reader.SetMemoryLimit(qint64(256) << 20);
    const int result = reader.Run();
    if (result != 0) {
        if (QFile::exists(sdfPath))
            Finding("a refused import left a database");
        if (reader.ErrorText().isEmpty())
            Finding("a refused import says nothing");
        return 0;
    }
    SdfIntf sdf;
    if (sdf.Open(new SdfFileLocal(sdfPath)) != 0)
        Finding("the database of an import does not open");
    SdfExercise(sdf, false);
    return 0;
}
