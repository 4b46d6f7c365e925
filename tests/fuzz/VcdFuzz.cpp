// libFuzzer target: every input is imported as a value change dump, under
// a memory bound that leaves room for the sanitizers. An import that
// succeeds must have made a database that opens, whose values are then
// walked at every folding level (their texts are the sdf target's: a
// decimal text of a 65,536-bit value takes long); one that fails must have
// left no file.
#include "sdf/EncoderPools.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"
#include "sdf/SignalValue.h"
#include "viewer/VcdReader.h"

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

// The first transitions of up to 16 signals, forward and back, at the raw
// level, the first summary level and the top one.
quint64 Walk(SdfIntf& sdf)
{
    quint64 sum = 0;
    const bool hold = false;
    sdf.Lock(hold);
    const quint64 samples = sdf.NrOfSamples();
    const QVector<SdfSignal*> signalList = sdf.Signals();
    for (int i = 0; i < signalList.size() && i < 16; ++i) {
        const quint32 id = signalList[i]->id;
        const int levels = qBound(0, sdf.FoldingLevels(id), 16);
        for (int level : {0, 1, levels}) {
            sdf.SelectSignal(id);
            sdf.SetFoldingLevel(quint8(level));
            SignalValue* value = sdf.ValueAt(0);
            for (int n = 0; value && n < 64; ++n, value = sdf.NextTransition())
                sum += value->Timestamp() + value->Data(SignalValue::Value)[0];
            value = sdf.ValueAt(samples);
            for (int n = 0; value && n < 64; ++n, value = sdf.PreviousTransition())
                sum += value->Timestamp();
        }
    }
    sdf.Unlock();
    return sum;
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
    volatile quint64 sum = Walk(sdf);
    (void)sum;
    return 0;
}
