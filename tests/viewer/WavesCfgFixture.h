// Signal database files and wave configuration texts of the wave
// configuration cases.
#pragma once

#include "ScratchFiles.h"
#include "tests/sdf/SdfProducerTestUtil.h"

#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "viewer/model/WavesCfg.h"

#include <QDomElement>
#include <QStringList>

// A new database of the bus fixture: data (id 1, 8 bits), a, b, c (ids
// 2-4, 1 bit each), nib (id 5, 4 bits); no configuration beside it.
inline QString NewSdf()
{
    const QString path = FreshPath(QStringLiteral("waves%1.sdf"));
    QFile::remove(SdfIntf::WaveConfigPath(path));
    using namespace SdfProducerTestUtil;
    if (EncodeSamples(path, BusFixtureSignals, BusFixtureSampleBytes, BusFixtureSamples(64)) != 0)
        return QString();
    return path;
}

inline QByteArray CfgDocument(const QByteArray& body)
{
    return "<!DOCTYPE SdbCfg>\n<Root>\n" + body + "</Root>\n";
}

// A new database of the bus fixture whose configuration lists rows one-bit
// rows ("row0", "row1", ...) over the signals a, b and c in turn; a load
// adds the rows of the signals it leaves out (data, nib) below them. Empty
// when it could not be written.
inline QString LongListSdf(int rows)
{
    const QString path = NewSdf();
    QByteArray waves;
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < rows; ++i)
        waves += QStringLiteral(" <Wave Name=\"row%1\" SdfName=\"%2\" SignalId=\"%3\"/>\n")
                     .arg(i)
                     .arg(QLatin1String(names[i % 3]))
                     .arg(2 + i % 3)
                     .toUtf8();
    return !path.isEmpty() && WriteFile(SdfIntf::WaveConfigPath(path), CfgDocument(waves)) ? path : QString();
}

// One wave per signal of the fixture, as the viewer writes them.
inline const QByteArray AllFixtureWaves = " <Wave Name=\"data\" SignalId=\"1\" Width=\"8\"/>\n"
                                          " <Wave Name=\"a\" SignalId=\"2\"/>\n"
                                          " <Wave Name=\"b\" SignalId=\"3\"/>\n"
                                          " <Wave Name=\"c\" SignalId=\"4\"/>\n"
                                          " <Wave Name=\"nib\" SignalId=\"5\" Width=\"4\"/>\n";

// A wave row of a signal, named as in the database, in no tree yet.
inline WaveCfg* NewWave(CfgTree* tree, quint32 signalId, const QString& name, quint32 width = 1)
{
    auto* wave = new WaveCfg(tree);
    wave->SetType(CfgObject::Wave);
    wave->SetId(tree->nextId);
    wave->SetSignalId(signalId);
    wave->SetName(name);
    wave->SetSdfName(name);
    wave->SetWidth(width);
    wave->SetLevel(0);
    return wave;
}

// The same, appended to the parent (the root: a top-level row); the
// display list follows.
inline WaveCfg* AddWave(WavesCfg& cfg, CfgObject* parent, quint32 signalId, const QString& name, quint32 width = 1)
{
    WaveCfg* wave = NewWave(&cfg.Shared(), signalId, name, width);
    if (parent != &cfg) {
        wave->SetParent(parent);
        wave->SetLevel(parent->Level() + 1);
    }
    parent->AddChild(wave);
    cfg.UpdateDisplayList();
    return wave;
}

// "Tag name=value ..." with the attributes in name order (the order in
// which a writer puts them is not fixed).
inline QString ElementText(const QDomElement& element)
{
    QStringList attributes;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i)
        attributes << map.item(i).nodeName() + QLatin1Char('=') + map.item(i).nodeValue();
    attributes.sort();
    return (QStringList{element.tagName()} + attributes).join(QLatin1Char(' '));
}
