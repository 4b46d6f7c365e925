// libFuzzer target: every input is a Halvern project file (.hvn), loaded as
// the project handler loads it; a project that loads is saved, and what was
// saved must load again and save to the same bytes (a project the program
// wrote and cannot read back would be lost at the next start).
#include "ConfigFuzzSupport.h"

#include "halvern/HalvernCfg.h"

#include <QFile>

#include <cstdint>
#include <cstdlib>

namespace {

QByteArray ReadWhole(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ConfigFuzzInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = ConfigFuzzWriteInput(QStringLiteral("input.hvn"), data, size);
    if (input.isEmpty())
        return 0;
    HalvernCfg project;
    project.SetFileName(input);
    if (project.Load().HasError())
        return 0;
    const QString saved = ConfigFuzzFolder() + QStringLiteral("/saved.hvn");
    project.SetFileName(saved);
    if (project.Save().HasError())
        return 0;
    HalvernCfg again;
    again.SetFileName(saved);
    if (again.Load().HasError())
        std::abort();
    const QString second = ConfigFuzzFolder() + QStringLiteral("/second.hvn");
    again.SetFileName(second);
    if (again.Save().HasError() || ReadWhole(second) != ReadWhole(saved))
        std::abort();
    return 0;
}
