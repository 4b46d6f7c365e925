// libFuzzer target: every input is a Nerith project file (.ner), read whole
// as the window reads it before any tab changes; a document the window
// would open is written back, and what was written must read as the same
// tabs and layout.
#include "ConfigFuzzSupport.h"

#include "nerith/NerithProjectFile.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ConfigFuzzInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Document = NerithProjectFile::Document;
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    const Document doc = NerithProjectFile::Read(input);
    if (doc.tabs.size() > NerithProjectFile::MaxTabs)
        std::abort();
    if (doc.damaged || doc.tooManyTabs || (doc.kind != Document::Valid && doc.kind != Document::NoUuid))
        return 0;
    QByteArray written;
    QBuffer output(&written);
    output.open(QIODevice::WriteOnly);
    if (!NerithProjectFile::Write(output, doc.tabs, doc.dockState))
        return 0;
    output.close();
    output.open(QIODevice::ReadOnly);
    const Document back = NerithProjectFile::Read(output);
    if (back.kind != Document::Valid || back.damaged || back.tabs.size() != doc.tabs.size() ||
        back.dockState != doc.dockState)
        std::abort();
    for (int i = 0; i < doc.tabs.size(); ++i) {
        const NerithProjectFile::Tab& a = doc.tabs.at(i);
        const NerithProjectFile::Tab& b = back.tabs.at(i);
        if (a.tabName != b.tabName || a.dataBase != b.dataBase || a.id != b.id)
            std::abort();
    }
    return 0;
}
