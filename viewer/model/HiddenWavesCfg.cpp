#include "HiddenWavesCfg.h"

#include "WavesCfg.h"
#include "sdf/SdfIntf.h"

#include <QDomElement>

HiddenWavesCfg::~HiddenWavesCfg()
{
    Clear();
}

void HiddenWavesCfg::Add(WaveCfg* wave)
{
    for (const CfgObject* row : root->DisplayList()) {
        if (row->Type() == CfgObject::Wave && static_cast<const WaveCfg*>(row)->SignalId() == wave->SignalId()) {
            delete wave;
            return;
        }
    }
    wave->SetParent(nullptr);
    wave->SetLevel(0);
    Remove(wave->SignalId());
    waves.append(wave);
}

void HiddenWavesCfg::Remove(quint32 signalId)
{
    delete Take(signalId);
}

WaveCfg* HiddenWavesCfg::Take(quint32 signalId)
{
    for (int i = 0; i < waves.size(); ++i) {
        if (waves[i]->SignalId() == signalId)
            return waves.takeAt(i);
    }
    return nullptr;
}

WaveCfg* HiddenWavesCfg::TakeByName(const QString& name)
{
    for (int i = 0; i < waves.size(); ++i) {
        if (waves[i]->Name() == name)
            return waves.takeAt(i);
    }
    return nullptr;
}

WaveCfg* HiddenWavesCfg::Find(quint32 signalId) const
{
    for (WaveCfg* wave : waves) {
        if (wave->SignalId() == signalId)
            return wave;
    }
    return nullptr;
}

WaveCfg* HiddenWavesCfg::At(int index) const
{
    return index >= 0 && index < waves.size() ? waves[index] : nullptr;
}

bool HiddenWavesCfg::ContainsName(const QString& name) const
{
    for (const WaveCfg* wave : waves) {
        if (wave->Name() == name)
            return true;
    }
    return false;
}

void HiddenWavesCfg::Clear()
{
    const QList<WaveCfg*> old = waves;
    waves.clear();
    qDeleteAll(old);
}

bool HiddenWavesCfg::PurgeMissing()
{
    bool removed = false;
    for (int i = waves.size() - 1; i >= 0; --i) {
        if (!sdf || !sdf->SignalById(waves[i]->SignalId())) {
            delete waves.takeAt(i);
            removed = true;
        }
    }
    return removed;
}

void HiddenWavesCfg::ReadXml(quint32& nextId, const QDomElement& element)
{
    Clear();
    for (QDomElement child = element.firstChildElement(QStringLiteral("Wave")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("Wave"))) {
        auto* wave = new WaveCfg(&root->Shared());
        wave->SetId(nextId++);
        wave->SetParent(nullptr);
        wave->SetLevel(0);
        wave->ReadAttributes(child);
        waves.append(wave);
    }
}
