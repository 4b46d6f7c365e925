// The waves that the user has hidden: kept with their settings, outside the
// configuration tree, so that showing a signal again brings its row back as
// it was. One list per configuration; a hidden wave has no parent and
// level 0, and no two hidden waves show the same signal.
#pragma once

#include <QList>
#include <QString>

class QDomElement;
class SdfIntf;
class WaveCfg;
class WavesCfg;

class HiddenWavesCfg
{
public:
    HiddenWavesCfg(WavesCfg* root, SdfIntf* sdf) : root(root), sdf(sdf) {}
    ~HiddenWavesCfg();
    HiddenWavesCfg(const HiddenWavesCfg&) = delete;
    HiddenWavesCfg& operator=(const HiddenWavesCfg&) = delete;

    // Takes the wave over. A wave whose signal is still displayed is
    // deleted at once; otherwise it replaces a hidden wave of its signal.
    void Add(WaveCfg* wave);
    void Remove(quint32 signalId);
    // Hand the first match over (not deleted); null when none.
    WaveCfg* Take(quint32 signalId);
    WaveCfg* TakeByName(const QString& name);
    WaveCfg* Find(quint32 signalId) const;
    WaveCfg* At(int index) const;
    bool Contains(quint32 signalId) const { return Find(signalId) != nullptr; }
    bool ContainsName(const QString& name) const;
    int Count() const { return waves.size(); }
    const QList<WaveCfg*>& Waves() const { return waves; }
    void Clear();
    // Deletes the hidden waves whose signals the open database lacks; true
    // when any was.
    bool PurgeMissing();
    // Replaces the list by the "Wave" children of a HiddenWaves element,
    // numbered from nextId on (which is advanced).
    void ReadXml(quint32& nextId, const QDomElement& element);

private:
    WavesCfg* root;
    SdfIntf* sdf;
    QList<WaveCfg*> waves;
};
