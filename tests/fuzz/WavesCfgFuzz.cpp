// libFuzzer target: every input is the wave configuration file (.cfg) beside
// a small database, opened and read as the viewer's load does: the check
// against the database when it opens, then the read of the configuration
// tree with its derived signals replayed. The database is copied fresh for
// every input: replayed actions add signals to it. First the input is read
// by the file's two readers, the plain one (with the general one behind
// it) and the general XML reader alone: they must read it alike.
#include "ConfigFuzzSupport.h"
#include "tests/support/CfgReadTrace.h"

#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "viewer/model/WavesCfg.h"
#include "viewer/model/WavesCfgRead.h"

#include <atomic>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ConfigFuzzInitialize(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    static const CfgSignalList someSignals = {CfgSignalEntry(1, QStringLiteral("data"), 8),
                                              CfgSignalEntry(2, QStringLiteral("a"), 1),
                                              CfgSignalEntry(3, QStringLiteral("b"), 1)};
    for (const CfgSignalList* signalList : {&someSignals, static_cast<const CfgSignalList*>(nullptr)}) {
        if (ReadCfgTrace(bytes, signalList, false).text != ReadCfgTrace(bytes, signalList, true).text)
            abort();
    }
    const QString sdfPath = ConfigFuzzWriteDatabase(QStringLiteral("db.sdf"));
    if (sdfPath.isEmpty() || ConfigFuzzWriteInput(QStringLiteral("db.cfg"), data, size).isEmpty())
        return 0;
    SdfIntf sdf;
    auto* file = new SdfFileLocal(sdfPath);
    if (sdf.Open(file) != 0)
        return 0;
    // The check on opening drops a file it refuses; the viewer's own read
    // gets every input all the same.
    ConfigFuzzWriteInput(QStringLiteral("db.cfg"), data, size);
    WavesCfg cfg(&sdf);
    WavesCfgRead read(&sdf, file, &cfg);
    std::atomic<quint8> progress{0};
    read.Read(&progress);
    cfg.FlushPendingWrite();
    return 0;
}
