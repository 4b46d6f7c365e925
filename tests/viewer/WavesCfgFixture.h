// Signal database files and wave configuration texts of the wave
// configuration cases.
#pragma once

#include "ScratchFiles.h"
#include "tests/sdf/SdfProducerTestUtil.h"

#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"

// A new database of the bus fixture: data (id 1, 8 bits), a, b, c (ids
// 2-4, 1 bit each), nib (id 5, 4 bits); no configuration beside it.
inline QString NewSdf()
{
    const QString path = FreshPath(QStringLiteral("waves%1.sdf"));
    QFile::remove(SdfIntf::WaveConfigPath(path));
    using namespace SdfProducerTestUtil;
    if (EncodeSamples(path, BusFixtureSpecs, BusFixtureSampleBytes, BusFixtureSamples(64)) != 0)
        return QString();
    return path;
}

inline QByteArray CfgDocument(const QByteArray& body)
{
    return "<!DOCTYPE SdbCfg>\n<Root>\n" + body + "</Root>\n";
}

// One wave per signal of the fixture, as the viewer writes them.
inline const QByteArray AllFixtureWaves = " <Wave Name=\"data\" SignalId=\"1\" Width=\"8\"/>\n"
                                          " <Wave Name=\"a\" SignalId=\"2\"/>\n"
                                          " <Wave Name=\"b\" SignalId=\"3\"/>\n"
                                          " <Wave Name=\"c\" SignalId=\"4\"/>\n"
                                          " <Wave Name=\"nib\" SignalId=\"5\" Width=\"4\"/>\n";
