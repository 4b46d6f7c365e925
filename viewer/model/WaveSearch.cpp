#include "WaveSearch.h"

#include "WavesCfg.h"

#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"
#include "sdf/SignalValue.h"

#include <functional>

WaveMarkerAccess::~WaveMarkerAccess() = default;

SdfReadLock::SdfReadLock(SdfIntf& sdf) : sdf(sdf)
{
    sdf.Lock(false);
}

SdfReadLock::~SdfReadLock()
{
    sdf.Unlock();
}

namespace {

// Walks the values of one signal from start, in the search's candidate
// order, until accept takes one; its beginning, or -1.
qint64 WalkValues(SdfIntf& sdf, quint32 signalId, quint64 start, bool forward,
                  const std::function<bool(SignalValue*)>& accept)
{
    SdfReadLock locked(sdf);
    sdf.SetFoldingLevel(0);
    sdf.SelectSignal(signalId);
    SignalValue* value = sdf.ValueAt(start);
    if (!value)
        return -1;
    if (forward) {
        // Before the signal's first change the value handed out is that
        // change itself, the first one after start.
        if (value->Timestamp() <= start)
            value = sdf.NextTransition();
    } else if (value->Timestamp() >= start) {
        // The value in effect begins at start itself: the candidate is the
        // one before it.
        value = sdf.PreviousTransition();
    }
    while (value) {
        if (accept(value))
            return qint64(value->Timestamp());
        value = forward ? sdf.NextTransition() : sdf.PreviousTransition();
    }
    return -1;
}

}  // namespace

qint64 WaveSearch::FindValue(SdfIntf& sdf, quint32 signalId, quint64 start, bool forward, const QString& text,
                             bool wholeWord, qint32 radix)
{
    QString formed;
    return WalkValues(sdf, signalId, start, forward, [&](SignalValue* value) {
        value->ToString(formed, SignalValue::Value, radix);
        return wholeWord ? formed == text : formed.contains(text);
    });
}

qint64 WaveSearch::AdjacentEvent(SdfIntf& sdf, quint32 signalId, quint64 start, bool forward, qint32 kind)
{
    bool oneBit = false;
    {
        SdfReadLock locked(sdf);
        const SdfSignal* signal = sdf.SignalById(signalId);
        if (!signal)
            return -1;
        oneBit = signal->width == 1;
    }
    if (kind == AnyChange || !oneBit)
        return WalkValues(sdf, signalId, start, forward, [](SignalValue*) { return true; });
    const uchar wanted = kind == RisingEdge ? 1 : 0;
    return WalkValues(sdf, signalId, start, forward, [wanted](SignalValue* value) {
        const uchar* bytes = value->Data(SignalValue::Value);
        return bytes && (bytes[0] & 1) == wanted;
    });
}

qint64 WaveSearch::FindTransition(bool forward, qint32 kind)
{
    quint64 start = 0;
    if (!cfg || !sdf || !markers || !markers->CurrentMarkerSample(&start))
        return 0;
    const QVector<CfgObject*> selected = cfg->SelectedObjects();
    if (selected.isEmpty())
        return 0;
    direction = forward ? 1 : 0;
    qint64 best = -1;
    for (CfgObject* object : selected) {
        if (object->Type() != CfgObject::Wave)
            continue;
        const qint64 found = AdjacentEvent(*sdf, static_cast<WaveCfg*>(object)->SignalId(), start, forward, kind);
        if (found < 0)
            continue;
        if (best < 0 || (forward ? found < best : found > best))
            best = found;
    }
    return best;
}

bool WaveSearch::FindEvent(bool forward, qint32 kind)
{
    quint64 start = 0;
    if (!cfg || !sdf || !markers || !markers->CurrentMarkerSample(&start) || cfg->SelectedObjects().isEmpty())
        return false;
    const qint64 found = FindTransition(forward, kind);
    if (found < 0)
        return false;
    markers->MoveCurrentMarker(quint64(found));
    return true;
}

bool WaveSearch::FindTrigger(bool forward)
{
    quint64 start = 0;
    if (!sdf || !markers || !markers->CurrentMarkerSample(&start))
        return false;
    qint64 found = -1;
    {
        SdfReadLock locked(*sdf);
        found = forward ? sdf->NextTriggerPosition(qint64(start)) : sdf->PreviousTriggerPosition(qint64(start));
    }
    if (found < 0)
        return false;
    markers->MoveCurrentMarker(quint64(found));
    return true;
}

bool WaveSearch::IsOnTransition()
{
    quint64 start = 0;
    if (!cfg || !sdf || !markers || !markers->CurrentMarkerSample(&start))
        return false;
    const QVector<CfgObject*> selected = cfg->SelectedObjects();
    if (selected.isEmpty() || selected.first()->Type() != CfgObject::Wave)
        return false;
    SdfReadLock locked(*sdf);
    sdf->SetFoldingLevel(0);
    sdf->SelectSignal(static_cast<WaveCfg*>(selected.first())->SignalId());
    SignalValue* value = sdf->ValueAt(start);
    return value && value->Timestamp() == start;
}
