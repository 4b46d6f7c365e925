// The layout a viewer holds for its database, as text a test compares: the
// stored range and units, every object of the tree depth first (collapsed
// groups and buses included) with what the .cfg file keeps of it, and the
// hidden waves. Ids are left out: a file read again numbers its objects
// anew.
#pragma once

#include "viewer/model/CfgObject.h"
#include "viewer/model/WavesCfg.h"

#include <QStringList>

inline QString LayoutObjectLine(const CfgObject* object)
{
    QStringList fields{CfgObject::TypeName(object->Type()), QStringLiteral("'%1'").arg(object->Name()),
                       QStringLiteral("height %1").arg(object->Height()),
                       QStringLiteral("level %1").arg(object->Level())};
    if (object->Expanded())
        fields << QStringLiteral("expanded");
    fields << QStringLiteral("name colour %1").arg(CfgColorText(object->NameColor()));
    if (object->Type() == CfgObject::Wave) {
        const auto* wave = static_cast<const WaveCfg*>(object);
        const CfgAnalogWave& analog = wave->AnalogSettings();
        fields << QStringLiteral("signal %1 '%2' width %3 radix %4").arg(wave->SignalId()).arg(wave->SdfName())
                      .arg(wave->Width()).arg(wave->Radix())
               << QStringLiteral("value colour %1 wave colour %2")
                      .arg(CfgColorText(wave->ValueColor()), CfgColorText(wave->WaveColor()));
        if (wave->Analog())
            fields << QStringLiteral("analog");
        if (wave->SwappedBus())
            fields << QStringLiteral("swapped");
        fields << QStringLiteral("analog settings %1 %2..%3 radix %4")
                      .arg(analog.rangeAutomatic ? "automatic" : "fixed")
                      .arg(analog.rangeMinimum)
                      .arg(analog.rangeMaximum)
                      .arg(analog.radix);
    }
    return fields.join(QLatin1String(", "));
}

inline void LayoutObjectLines(const CfgObject* object, int depth, QStringList& lines)
{
    lines << QString(depth * 2, QLatin1Char(' ')) + LayoutObjectLine(object);
    for (const CfgObject* child : object->Children())
        LayoutObjectLines(child, depth + 1, lines);
}

inline QStringList LayoutLines(WavesCfg& cfg)
{
    QStringList lines;
    lines << QStringLiteral("range %1..%2, unit '%3', short names %4")
                 .arg(cfg.FirstSample())
                 .arg(cfg.LastSample())
                 .arg(cfg.ViewerUnit())
                 .arg(cfg.ShortSignalNames() ? "on" : "off");
    for (const CfgObject* object : cfg.Children())
        LayoutObjectLines(object, 0, lines);
    for (const WaveCfg* wave : cfg.HiddenWaves().Waves())
        lines << QStringLiteral("hidden ") + LayoutObjectLine(wave);
    return lines;
}
