// The waves that the user has hidden: kept with their settings, outside the
// configuration tree, so that showing a signal again brings its row back as
// it was. One list per configuration; a hidden wave has no parent and
// level 0, and no two hidden waves show the same signal.
//
// The list keeps its order (the file lists the hidden waves in it); a
// lookup by signal goes through an index, so that hiding or showing many
// waves costs no walk of the list for each.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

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
    // The same for waves the caller knows no row displays (and no two of
    // them of one signal), in their order.
    void AddNotShown(WaveCfg* wave);
    void AddManyNotShown(const QVector<WaveCfg*>& added);
    void Remove(quint32 signalId);
    // Hand the first match over (not deleted); null when none.
    WaveCfg* Take(quint32 signalId);
    WaveCfg* TakeByName(const QString& name);
    // The first match of each signal (each name), in the order asked, in one
    // pass; null where none is left (a signal or name asked twice is handed
    // over once).
    QVector<WaveCfg*> TakeMany(const QVector<quint32>& signalIds);
    QVector<WaveCfg*> TakeManyByName(const QStringList& names);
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
    // Replaces the list by the waves read (taken over), in their order.
    void Replace(const QVector<WaveCfg*>& read);

private:
    struct Entry
    {
        quint32 signalId;
        WaveCfg* wave;
        bool operator<(const Entry& other) const { return signalId < other.signalId; }
    };
    // The list without the waves taken (a sorted list of them), and the
    // index made again.
    void Drop(const std::vector<WaveCfg*>& taken);
    void Reindex();
    std::vector<Entry>::iterator Lookup(quint32 signalId);
    std::vector<Entry>::const_iterator Lookup(quint32 signalId) const;

    WavesCfg* root;
    SdfIntf* sdf;
    QList<WaveCfg*> waves;
    // The first wave of each signal in the list, by signal; sorted arrays
    // rather than a hash, which costs an allocation for each of a million.
    std::vector<Entry> bySignal;
};
