// Drag and drop of rows on the name column: a transparent widget over the
// name view that starts the panel's own drags (move, or copy with Ctrl),
// paints the insertion line while a drag is over the column, and performs
// drops through the configuration's ObjectReorder.
//
// Move and copy payloads carry a number drawn for the running drag; a
// payload that is not this object's running drag (another panel, another
// process) is ignored. Signals dragged in from the all-signals browser come
// as names, one a line. Every drop ends with a StoreWavesAndRefresh action,
// which stores the configuration and refreshes the rows.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <functional>

#include "viewer/model/WaveDropPlace.h"

class CfgObject;
class ObjectReorder;
class QDrag;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QRecursiveMutex;
class UserAction;
class WaveNameView;
class WavePanelRefresh;
class WavesCfg;

class DragAndDrop : public QWidget
{
    Q_OBJECT
public:
    static const QString MoveMime;
    static const QString CopyMime;
    static const QString AddSignalsMime;

    // labelLock guards the rows' positions against the label workers;
    // refresh is held while the tree changes.
    DragAndDrop(WavesCfg* cfg, WaveNameView* nameView, ObjectReorder* reorder, QRecursiveMutex* labelLock,
                WavePanelRefresh* refresh);
    ~DragAndDrop() override;

    // A new configuration with its reorder object (neither owned).
    void SetConfiguration(WavesCfg* newCfg, ObjectReorder* newReorder)
    {
        cfg = newCfg;
        reorder = newReorder;
    }
    // Where the rows' vertical scroll offset is read.
    void SetOffsetSource(std::function<int()> source) { offsetSource = std::move(source); }
    bool DragActive() const { return dragActive; }
    // The place of the last computation (paint or drop).
    WaveDropPlace LastPlace() const { return place; }
    // Where a drop at y of the drawing surface lands now.
    WaveDropPlace PlaceAt(int y);

Q_SIGNALS:
    void UserActionEvent(UserAction* action);

public Q_SLOTS:
    void StartDrag(bool moveDrag, bool copyDrag);
    void StartExternalDrag();
    void StopExternalDrag();
    void DropMoveWave(QVector<CfgObject*>& cfgObjects);
    void DropCopyWave(QVector<CfgObject*>& cfgObjects);
    void DropAddSignals(const QStringList& signalNames);
    void DragMove(QDragMoveEvent* event);
    void DragDrop(QDropEvent* event);
    bool DropOverlap(const QVector<CfgObject*>& cfgObjects);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Drags over the name view's drawing surface, and the press and move
    // that begin a drag of rows.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OwnPayload(const QMimeData* mime, const QString& type) const;
    void Changed();
    int Offset() const { return offsetSource ? offsetSource() : 0; }

    WavesCfg* cfg;
    WaveNameView* nameView;
    ObjectReorder* reorder;
    QRecursiveMutex* labelLock;
    WavePanelRefresh* refresh;
    std::function<int()> offsetSource;
    bool dragActive = false;
    int dropY = 0;  // last drag position on the drawing surface
    WaveDropPlace place;
    QPointer<QDrag> currentDrag;
    quint64 dragNumber = 0;  // of the running drag, 0 when none
    QVector<CfgObject*> draggedRows;
    QPoint pressPosition;
    bool pressed = false;
};
