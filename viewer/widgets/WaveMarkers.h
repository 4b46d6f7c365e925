// The marker bar: up to 16 vertical markers on sample numbers of the open
// database. Each marker (WaveMarker) shows as a line across the wave area,
// drawn by the bar, which lies as a transparent overlay over the wave view,
// and as one 20-pixel row below the waves in each column: in the wave column
// a box with the marker's time and the distances to its neighbours
// (WaveMarkerPointer), in the name and value columns a blank filler
// (WaveMarkerLabel) that keeps the columns aligned.
//
// One marker is the current one: moves, locking, removal, the values column
// and the searches act on it. The panel calls the operations below from its
// action worker and its refresh worker, one at a time; every change of the
// widgets and the row layouts is handed to the GUI thread and waited for
// (ZarGuiRequest). Markers removed before a reload are kept in a store under
// the database's file name and brought back afterwards.
#pragma once

#include "viewer/painting/WaveRulerImage.h"

#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>
#include <QVector>
#include <QWidget>

#include <atomic>
#include <functional>

class UserAction;
class WavesCfg;

// A marker below another one in the bar, as the rows of the wave column
// need it for their lines and distances.
struct WaveMarkerInfo
{
    quint64 sample = ~quint64(0);
    qint32 sampleX = -1;
    bool current = false;
    bool locked = false;

    bool operator==(const WaveMarkerInfo& other) const
    {
        return sample == other.sample && sampleX == other.sampleX && current == other.current &&
               locked == other.locked;
    }
};

// The colour of a marker's line and box, through the colour preset of the
// configuration's settings: locked and current red, locked dark red,
// current yellow, else dark yellow.
QColor WaveMarkerColor(const WavesCfg* cfg, bool current, bool locked);

// The filler row of a marker in the name and value columns.
class WaveMarkerLabel : public QWidget
{
    Q_OBJECT
public:
    explicit WaveMarkerLabel(QWidget* parent = nullptr);
    void SetWavesCfg(WavesCfg* configuration) { cfg = configuration; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WavesCfg* cfg = nullptr;
};

// The row of a marker in the wave column.
class WaveMarkerPointer : public QWidget
{
    Q_OBJECT
public:
    WaveMarkerPointer(const quint64& sample, const bool& locked, QWidget* parent = nullptr);

    void SetWavesCfg(WavesCfg* configuration);
    // Where the marker stands on the screen: -1 left of the area, the last
    // pixel from the right edge on; the sample's pixel is computed again.
    void SetX(qint32 pos);
    qint32 X() const { return x; }
    qint32 SampleX() const { return sampleX; }
    void SetRange(quint64 first, quint64 last);
    void SetDrawingRect(const QRect& rect) { drawingRect = rect; }
    void SetHidden(bool value) { hidden = value; }
    bool Hidden() const { return hidden; }
    // Whether the list changed (the row then needs a paint of its own).
    bool SetFollowing(const QVector<WaveMarkerInfo>& markers)
    {
        if (markers == following)
            return false;
        following = markers;
        return true;
    }
    // The label box of the last paint.
    QRect BoxRect() const { return boxRect; }
    // The marker's time as its box shows it.
    QString TimeText();

Q_SIGNALS:
    void MarkerMovePos(qint32 pos);
    void ShowContextMenu();
    void SetCurrent();
    void IsCurrent(bool& current);
    void RequestUpdate(qint32 pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    qint32 PixelOf(quint64 value) const;
    void DrawDistance(QPainter& painter, const QRect& segment, quint64 distance);

    QFont font;
    qint32 x = -1;
    qint32 sampleX = -1;
    quint64 firstSample = 0;
    quint64 lastSample = 0;
    quint64 range = 0;
    const quint64& sample;
    const bool& locked;
    QRect boxRect;
    bool hidden = true;
    QRect drawingRect;
    QVector<WaveMarkerInfo> following;
    WaveRulerImage formatter;
    WavesCfg* cfg = nullptr;
};

// One marker: its position and lock, and its three rows. Lives in the GUI
// thread; its rows go into the bar's three layouts while it is shown.
class WaveMarker : public QObject
{
    Q_OBJECT
public:
    explicit WaveMarker(QObject* parent = nullptr);
    ~WaveMarker() override;

    quint64 Sample() const { return sample; }
    bool IsLocked() const { return locked; }
    void ToggleLock() { locked = !locked; }
    // Shows or hides the box of the wave-column row.
    void SetShown(bool shown);
    void SetDrawingRect(const QRect& rect);
    void SetWavesCfg(WavesCfg* cfg);
    // The pointer to the pixel of the stored sample.
    void UpdatePosition();

    WaveMarkerLabel* NameRow() const { return nameRow; }
    WaveMarkerLabel* ValueRow() const { return valueRow; }
    WaveMarkerPointer* Pointer() const { return pointer; }

Q_SIGNALS:
    void ShowContextMenu();
    void RequestUpdate(qint32 pos);
    void SetCurrentReq(WaveMarker* marker);
    void IsCurrentReq(WaveMarker* marker, bool& current);

public Q_SLOTS:
    // A locked marker keeps its pixel and only reads its sample back from
    // it; a position outside the area leaves the marker where it is.
    void MarkerMovePos(qint32 pos);
    // Locked or not, the marker goes to the sample.
    void MarkerMoveSample(quint64 sampleNr);
    void SetHeight(int height);
    void SetRange(quint64 first, quint64 last);
    void SetCurrent() { Q_EMIT SetCurrentReq(this); }
    void IsCurrent(bool& current) { Q_EMIT IsCurrentReq(this, current); }

private:
    QPointer<WaveMarkerLabel> nameRow;
    QPointer<WaveMarkerLabel> valueRow;
    QPointer<WaveMarkerPointer> pointer;
    quint64 firstSample = 0;
    quint64 lastSample = 0;
    quint64 range = 0;
    quint64 sample = 0;
    bool locked = false;
    QRect drawingRect;
};

class WaveMarkerContextMenu : public QMenu
{
    Q_OBJECT
public:
    explicit WaveMarkerContextMenu(QWidget* parent = nullptr) : QMenu(parent) {}
    // "Add New" (1), "Lock" or "Unlock" (2), "Remove" (3, only enabled
    // when removable).
    void Rebuild();

    bool locked = false;
    bool removable = false;
};

class WaveMarkers : public QWidget
{
    Q_OBJECT
public:
    explicit WaveMarkers(QWidget* parent = nullptr);
    ~WaveMarkers() override;

    // The rows of the name, value and wave columns, top to bottom; the
    // views put them below their columns.
    QVBoxLayout* NameLayout() const { return nameLayout; }
    QVBoxLayout* ValueLayout() const { return valueLayout; }
    QVBoxLayout* WaveLayout() const { return waveLayout; }

    // Where the pointer is, in the bar's pixels; false when it is not over
    // the wave area. Any thread.
    void SetCursorSource(std::function<bool(qint32*)> source) { cursorSource = std::move(source); }
    // Runs the marker menu and returns the entry chosen (null: none);
    // tests stand in for the menu here.
    void SetMenuRunner(std::function<QAction*(WaveMarkerContextMenu&)> runner) { menuRunner = std::move(runner); }

    // The window closes: from now on the bar leaves its widgets and the
    // columns' rows alone (a refresh still running would otherwise add rows
    // to columns that are being torn down). Any thread.
    void Freeze() { frozen = true; }

    // --- operations of the panel (its workers or the GUI thread)
    // Adds a marker at the pointer, or in the middle of the visible range;
    // refuses a 17th one with a message. The new marker, or null.
    WaveMarker* NewMarker(bool atCursor);
    // Removes the current marker, unless it is the only one.
    void DeleteCurrentMarker();
    // Removes every marker; with storeMarkers (and a database open) they are
    // kept for RestoreStoredMarkers, else deleted.
    void ClearMarkers(bool storeMarkers);
    // Brings the kept markers back (those after the last sample are
    // dropped); true when the bar then holds a marker.
    bool RestoreStoredMarkers();
    void SetMarkersVisible(bool visible);
    void SetDrawingRect(const QRect& rect);
    void SetWavesCfg(WavesCfg* configuration);
    void MoveNearestMarker(qint32 pos);
    void MoveCurrentToPos(qint32 pos);
    void MoveCurrentToSample(quint64 sample);
    void ToggleCurrentLock();
    WaveMarker* NextMarker();
    WaveMarker* PreviousMarker();
    // Moves the current, unlocked marker to the previous or next transition
    // (-1: none) when one lies within 10 pixels of the pointer.
    void SnapToTransition(qint64 previous, qint64 next);
    WaveMarker* CurrentMarker() const { return current; }
    quint64 CurrentSample() const { return current ? current->Sample() : 0; }
    bool HasMarkers() const { return !markers.isEmpty(); }
    const QVector<WaveMarker*>& Markers() const { return markers; }
    bool Hidden() const { return hidden; }
    // The sample under a pixel of the bar.
    quint64 SampleAtPixel(qint32 pos) const;
    int StoredCount() const;

Q_SIGNALS:
    void UserActionEvent(UserAction* action);

public Q_SLOTS:
    void MakeCurrent(QPoint pos);
    void ActionSetRange(quint64 firstSample, quint64 lastSample);
    void ShowContextMenu();
    void ContextMenuAction(QAction* action);
    void SetCurrent(WaveMarker* marker) { current = marker; }
    void IsCurrent(WaveMarker* marker, bool& isCurrent) { isCurrent = marker == current; }
    void RequestUpdate(qint32 pos);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // On the GUI thread.
    void AddRows(WaveMarker* marker);
    void TakeRows(WaveMarker* marker);
    void RemoveCurrent(bool onlyIfMore, bool store);
    void RemoveAll(bool storeMarkers);
    bool Restore();
    void DeleteStored();
    QString DataBaseName() const;
    WaveMarker* NearestTo(quint64 sample) const;
    void RunOnGui(const std::function<void()>& work);

    WavesCfg* cfg = nullptr;
    QVector<WaveMarker*> markers;
    WaveMarker* current = nullptr;
    QPointer<QVBoxLayout> nameLayout;
    QPointer<QVBoxLayout> valueLayout;
    QPointer<QVBoxLayout> waveLayout;
    WaveMarkerContextMenu* menu;
    quint64 firstSample = 0;
    quint64 lastSample = 0;
    quint64 range = 0;
    bool hidden = true;
    QRect drawingRect;
    // Kept markers, by database file name (at most one entry), and the
    // marker that was current when they were kept.
    QMap<QString, QVector<WaveMarker*>> store;
    WaveMarker* remembered = nullptr;
    std::atomic<bool> frozen{false};
    std::function<bool(qint32*)> cursorSource;
    std::function<QAction*(WaveMarkerContextMenu&)> menuRunner;
};
