// Searches that move the current marker: to the next or previous event
// (any change, rising or falling edge) of the selected waves, to a capture
// trigger, or to a value of a wave whose text matches.
//
// The marker is reached through WaveMarkerAccess, so that the searches do
// not depend on how the marker rows are drawn. Every database read takes
// the database lock and reads at full resolution (folding level 0).
#pragma once

#include <QObject>
#include <QString>

class SdfIntf;
class WaveCfg;
class WaveSelection;
class WavesCfg;

// Holds the database's access lock (without keeping decoded blocks) for
// one reader; the lock is recursive, so readers may nest.
class SdfReadLock
{
public:
    explicit SdfReadLock(SdfIntf& sdf);
    ~SdfReadLock();
    SdfReadLock(const SdfReadLock&) = delete;
    SdfReadLock& operator=(const SdfReadLock&) = delete;

private:
    SdfIntf& sdf;
};

// The current marker as the searches see it.
class WaveMarkerAccess
{
public:
    virtual ~WaveMarkerAccess();
    // The current marker's sample; false when there is no current marker.
    virtual bool CurrentMarkerSample(quint64* sample) const = 0;
    // Moves the current marker there (any thread).
    virtual void MoveCurrentMarker(quint64 sample) = 0;
};

class WaveSearch : public QObject
{
public:
    enum EventKind : qint32 { AnyChange = 0, RisingEdge = 1, FallingEdge = 2 };

    explicit WaveSearch(QObject* parent = nullptr) : QObject(parent) {}

    void SetCfg(WavesCfg* newCfg) { cfg = newCfg; }
    void SetSelection(WaveSelection* newSelection) { selection = newSelection; }
    void SetMarkers(WaveMarkerAccess* newMarkers) { markers = newMarkers; }
    void SetSdf(SdfIntf* newSdf) { sdf = newSdf; }
    WaveMarkerAccess* Markers() const { return markers; }

    // Moves the current marker to the event found; false (marker left) when
    // none was found, or without a current marker or a selected object.
    bool FindEvent(bool forward, qint32 kind);
    // The sample of the nearest event of the selected waves in that
    // direction (forward the smallest, backward the largest), -1 when there
    // is none, 0 without a current marker or a selected object.
    qint64 FindTransition(bool forward, qint32 kind);
    // Moves the current marker to the first capture trigger after it
    // (forward) or the last before it; false when there is none.
    bool FindTrigger(bool forward);
    // Whether a value of the first selected object, a wave, begins exactly
    // at the current marker.
    bool IsOnTransition();

    // The next (forward) or previous value of the signal from start whose
    // text in the radix matches text (upper-case): equal with wholeWord,
    // else containing it. Forward, the first candidate begins after start;
    // backward, the value in effect at start when it began before start,
    // else the one before it. The beginning of the value found, -1 when
    // none matches. Takes the database lock.
    static qint64 FindValue(SdfIntf& sdf, quint32 signalId, quint64 start, bool forward, const QString& text,
                            bool wholeWord, qint32 radix);
    // The beginning of the value change next to start (as FindValue's
    // candidates), -1 when there is none. With kind 1 or 2 on a one-bit
    // signal, the next change to 1 or to 0.
    static qint64 AdjacentEvent(SdfIntf& sdf, quint32 signalId, quint64 start, bool forward, qint32 kind);

private:
    WavesCfg* cfg = nullptr;
    WaveSelection* selection = nullptr;
    WaveMarkerAccess* markers = nullptr;
    SdfIntf* sdf = nullptr;
    quint8 direction = 0;
};
