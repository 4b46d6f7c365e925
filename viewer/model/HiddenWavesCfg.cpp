#include "HiddenWavesCfg.h"

#include "WavesCfg.h"
#include "sdf/SdfIntf.h"

#include <QDomElement>
#include <QHash>
#include <QSet>

#include <algorithm>

HiddenWavesCfg::~HiddenWavesCfg()
{
    Clear();
}

std::vector<HiddenWavesCfg::Entry>::iterator HiddenWavesCfg::Lookup(quint32 signalId)
{
    const auto at = std::lower_bound(bySignal.begin(), bySignal.end(), Entry{signalId, nullptr});
    return at != bySignal.end() && at->signalId == signalId ? at : bySignal.end();
}

std::vector<HiddenWavesCfg::Entry>::const_iterator HiddenWavesCfg::Lookup(quint32 signalId) const
{
    const auto at = std::lower_bound(bySignal.begin(), bySignal.end(), Entry{signalId, nullptr});
    return at != bySignal.end() && at->signalId == signalId ? at : bySignal.end();
}

void HiddenWavesCfg::Add(WaveCfg* wave)
{
    for (const CfgObject* row : root->DisplayList()) {
        if (row->Type() == CfgObject::Wave && static_cast<const WaveCfg*>(row)->SignalId() == wave->SignalId()) {
            delete wave;
            return;
        }
    }
    AddNotShown(wave);
}

void HiddenWavesCfg::AddNotShown(WaveCfg* wave)
{
    wave->SetParent(nullptr);
    wave->SetLevel(0);
    Remove(wave->SignalId());
    waves.append(wave);
    const Entry entry{wave->SignalId(), wave};
    bySignal.insert(std::lower_bound(bySignal.begin(), bySignal.end(), entry), entry);
}

void HiddenWavesCfg::AddManyNotShown(const QVector<WaveCfg*>& added)
{
    if (added.size() < 2) {
        for (WaveCfg* wave : added)
            AddNotShown(wave);
        return;
    }
    // Each replaces a hidden wave of its signal.
    QVector<quint32> signalIds;
    signalIds.reserve(added.size());
    for (const WaveCfg* wave : added)
        signalIds.append(wave->SignalId());
    qDeleteAll(TakeMany(signalIds));
    waves.reserve(waves.size() + added.size());
    for (WaveCfg* wave : added) {
        wave->SetParent(nullptr);
        wave->SetLevel(0);
        waves.append(wave);
    }
    Reindex();
}

void HiddenWavesCfg::Remove(quint32 signalId)
{
    delete Take(signalId);
}

WaveCfg* HiddenWavesCfg::Take(quint32 signalId)
{
    const auto found = Lookup(signalId);
    if (found == bySignal.end())
        return nullptr;
    WaveCfg* wave = found->wave;
    bySignal.erase(found);
    const int at = waves.indexOf(wave);
    waves.removeAt(at);
    // A list read from a file may hold a signal twice: the next of its
    // waves is found once the first has gone.
    for (int i = at; i < waves.size(); ++i) {
        if (waves.at(i)->SignalId() == signalId) {
            const Entry next{signalId, waves.at(i)};
            bySignal.insert(std::lower_bound(bySignal.begin(), bySignal.end(), next), next);
            break;
        }
    }
    return wave;
}

WaveCfg* HiddenWavesCfg::TakeByName(const QString& name)
{
    return TakeManyByName({name}).value(0);
}

QVector<WaveCfg*> HiddenWavesCfg::TakeMany(const QVector<quint32>& signalIds)
{
    QVector<WaveCfg*> found(signalIds.size(), nullptr);
    std::vector<std::pair<WaveCfg*, int>> hits;
    for (int i = 0; i < signalIds.size(); ++i) {
        const auto entry = Lookup(signalIds.at(i));
        if (entry != bySignal.end())
            hits.emplace_back(entry->wave, i);
    }
    // A signal asked twice is handed over once, to the first asking.
    std::sort(hits.begin(), hits.end());
    std::vector<WaveCfg*> taken;
    for (size_t k = 0; k < hits.size(); ++k) {
        if (k > 0 && hits[k].first == hits[k - 1].first)
            continue;
        found[hits[k].second] = hits[k].first;
        taken.push_back(hits[k].first);
    }
    if (!taken.empty())
        Drop(taken);
    return found;
}

QVector<WaveCfg*> HiddenWavesCfg::TakeManyByName(const QStringList& names)
{
    // The first wave of each name wanted, in list order.
    QHash<QString, WaveCfg*> byName;
    const QSet<QString> wanted(names.begin(), names.end());
    for (WaveCfg* wave : qAsConst(waves)) {
        if (byName.size() == wanted.size())
            break;
        if (wanted.contains(wave->Name()) && !byName.contains(wave->Name()))
            byName.insert(wave->Name(), wave);
    }
    QVector<WaveCfg*> found;
    found.reserve(names.size());
    std::vector<WaveCfg*> taken;
    for (const QString& name : names) {
        WaveCfg* wave = byName.take(name);
        if (wave)
            taken.push_back(wave);
        found.append(wave);
    }
    std::sort(taken.begin(), taken.end());
    if (!taken.empty())
        Drop(taken);
    return found;
}

void HiddenWavesCfg::Drop(const std::vector<WaveCfg*>& taken)
{
    int kept = 0;
    for (int i = 0; i < waves.size(); ++i) {
        WaveCfg* wave = waves.at(i);
        if (!std::binary_search(taken.begin(), taken.end(), wave))
            waves[kept++] = wave;
    }
    waves.erase(waves.begin() + kept, waves.end());
    Reindex();
}

void HiddenWavesCfg::Reindex()
{
    // The first wave of a signal in list order wins: a stable sort keeps
    // the list's order among waves of one signal.
    bySignal.clear();
    bySignal.reserve(size_t(waves.size()));
    for (WaveCfg* wave : qAsConst(waves))
        bySignal.push_back({wave->SignalId(), wave});
    // Waves hidden in the order of their signals (a whole list deleted)
    // need no sort.
    if (!std::is_sorted(bySignal.begin(), bySignal.end()))
        std::stable_sort(bySignal.begin(), bySignal.end());
    bySignal.erase(std::unique(bySignal.begin(), bySignal.end(),
                               [](const Entry& a, const Entry& b) { return a.signalId == b.signalId; }),
                   bySignal.end());
}

WaveCfg* HiddenWavesCfg::Find(quint32 signalId) const
{
    const auto found = Lookup(signalId);
    return found == bySignal.end() ? nullptr : found->wave;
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
    bySignal.clear();
    qDeleteAll(old);
}

bool HiddenWavesCfg::PurgeMissing()
{
    std::vector<WaveCfg*> missing;
    for (WaveCfg* wave : qAsConst(waves)) {
        if (!sdf || !sdf->SignalById(wave->SignalId()))
            missing.push_back(wave);
    }
    if (missing.empty())
        return false;
    std::sort(missing.begin(), missing.end());
    Drop(missing);
    qDeleteAll(missing);
    return true;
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
    Reindex();
}

void HiddenWavesCfg::Replace(const QVector<WaveCfg*>& read)
{
    Clear();
    waves.reserve(read.size());
    for (WaveCfg* wave : read)
        waves.append(wave);
    Reindex();
}
