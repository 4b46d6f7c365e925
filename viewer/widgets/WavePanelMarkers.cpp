// The panel's marker operations and the values shown at the current
// marker.
#include "WavePanel.h"

#include "viewer/model/CfgObject.h"
#include "WaveCaptures.h"
#include "WaveLabelView.h"
#include "WaveMarkers.h"
#include "viewer/model/WaveSearch.h"

#include "sdf/SdfIntf.h"
#include "sdf/SdfTypes.h"
#include "sdf/SignalValue.h"

namespace {

// Up to this many waves the values at the marker are read through the
// block cache, which mostly holds their blocks already: a refresh then reads
// nothing from the file. More waves are read in one pass in file order,
// which keeps no block or value object for each.
constexpr int MarkerValuesThroughCache = 1024;

}  // namespace

void WavePanel::RangeToBars(quint64 first, quint64 last)
{
    markers->ActionSetRange(first, last);
    captures->SetRange(first, last);
    // The time scale below the waves follows every zoom, scroll and resize.
    timeScale->SetRange(first, last);
}

void WavePanel::UpdateMarkers(bool removeAll, bool addAtPointer, bool store, bool restore)
{
    if (removeAll) {
        markers->ClearMarkers(store);
        markers->SetMarkersVisible(false);
    }
    if (addAtPointer) {
        markers->NewMarker(true);
        markers->SetMarkersVisible(true);
    }
    if (restore) {
        markers->RestoreStoredMarkers();
        markers->SetMarkersVisible(true);
    }
    // There is always a marker to read the values at.
    if (!markers->HasMarkers()) {
        markers->NewMarker(false);
        markers->SetMarkersVisible(true);
    }
}

void WavePanel::UpdateValuesAtMarker()
{
    // The value column shows the rows in sight: the values of a list of a
    // million rows are not all read for each refresh. A row scrolled into
    // sight is read by the refresh that shows it.
    ReadValuesAtMarker(database->Cfg().VisibleWaves());
}

void WavePanel::ReadValuesAtMarker(const QVector<WaveCfg*>& waves)
{
    if (!markers->CurrentMarker() || !database->IsOpen())
        return;
    const quint64 sample = markers->CurrentSample();
    SdfIntf& sdf = database->Sdf();
    SdfReadLock access(sdf);
    QString text;
    auto show = [&waves, &text, sample](int i, SignalValue* value) {
        if (!value)
            return false;
        WaveCfg* wave = waves.at(i);
        // Before a signal's first change the database hands out that
        // change: the signal has no value yet, as its wave shows.
        if (value->Timestamp() > sample) {
            wave->SetValueText(QString());
            return true;
        }
        const int radix = wave->Radix() >= 1 && wave->Radix() <= 5 ? wave->Radix() : int(SignalValue::Hexadecimal);
        value->ToString(text, SignalValue::Value, radix);
        wave->SetValueText(text);
        return true;
    };
    if (waves.size() <= MarkerValuesThroughCache) {
        // One request for all waves, so that a database on the unit is
        // asked once per refresh.
        QVector<DecodeCriteria*> criteria;
        criteria.reserve(waves.size());
        for (const WaveCfg* wave : qAsConst(waves)) {
            auto* criterion = new DecodeCriteria;
            criterion->signalId = wave->SignalId();
            criterion->firstTimestamp = sample;
            criterion->lastTimestamp = sample;
            criteria.append(criterion);
        }
        sdf.Decode(criteria);
        qDeleteAll(criteria);
        sdf.SetFoldingLevel(0);
        for (int i = 0; i < waves.size(); ++i) {
            sdf.SelectSignal(waves.at(i)->SignalId());
            if (!show(i, sdf.ValueAt(sample)))
                break;
        }
        return;
    }
    QVector<quint32> ids;
    ids.reserve(waves.size());
    for (const WaveCfg* wave : qAsConst(waves))
        ids.append(wave->SignalId());
    sdf.ValuesAt(ids, sample, show);
}

void WavePanel::AddMarker(bool atPointer)
{
    {
        WaveRefreshLocker lock(*refresher);
        markers->NewMarker(atPointer);
    }
    Refresh(3);
}

void WavePanel::RemoveCurrentMarker()
{
    {
        WaveRefreshLocker lock(*refresher);
        markers->DeleteCurrentMarker();
    }
    Refresh(3);
}

void WavePanel::ToggleMarkerLock()
{
    markers->ToggleCurrentLock();
    Refresh(7);
}

void WavePanel::MoveCurrentMarker(qint32 x)
{
    markers->MoveCurrentToPos(x);
    Refresh(7);
}

void WavePanel::FindMarker(bool forward)
{
    WaveMarker* found = forward ? markers->NextMarker() : markers->PreviousMarker();
    if (found)
        markers->SetCurrent(found);
    CenterOnCurrentMarker();
    Refresh(7);
}

void WavePanel::CenterOnCurrentMarker()
{
    if (markers->CurrentMarker())
        CenterOnSample(markers->CurrentSample());
}

bool WavePanel::TransitionsAroundMarker(qint64* previous, qint64* next)
{
    if (!markers->CurrentMarker() || !database->IsOpen())
        return false;
    const QVector<WaveCfg*> waves = database->Cfg().SelectedWaves();
    if (waves.isEmpty())
        return false;
    const quint64 sample = markers->CurrentSample();
    SdfIntf& sdf = database->Sdf();
    SdfReadLock access(sdf);
    *previous = -1;
    *next = -1;
    for (const WaveCfg* wave : waves) {
        const qint64 before = WaveSearch::AdjacentEvent(sdf, wave->SignalId(), sample, false, WaveSearch::AnyChange);
        const qint64 after = WaveSearch::AdjacentEvent(sdf, wave->SignalId(), sample, true, WaveSearch::AnyChange);
        if (before != -1 && (*previous == -1 || before > *previous))
            *previous = before;
        if (after != -1 && (*next == -1 || after < *next))
            *next = after;
    }
    return true;
}

void WavePanel::SnapMarkerToTransition()
{
    if (!database->IsOpen() || !database->Cfg().SnapTransition() || !markers->CurrentMarker())
        return;
    const QVector<WaveCfg*> waves = database->Cfg().SelectedWaves();
    // A marker already on a transition of the first selected wave stays.
    if (!waves.isEmpty()) {
        SdfIntf& sdf = database->Sdf();
        SdfReadLock access(sdf);
        sdf.SetFoldingLevel(0);
        sdf.SelectSignal(waves.first()->SignalId());
        SignalValue* value = sdf.ValueAt(markers->CurrentSample());
        if (value && value->Timestamp() == markers->CurrentSample())
            return;
    }
    qint64 previous = -1;
    qint64 next = -1;
    if (!TransitionsAroundMarker(&previous, &next) || (previous == -1 && next == -1))
        return;
    markers->SnapToTransition(previous, next);
}
