// The "Trigger View" window: a zoom toolbar, the trigger and missed-trigger
// timelines one above the other with a 64-bit scroll bar under them, and
// the trigger table at the right. The dialog owns the common visible range:
// every zoom a timeline asks for comes here and goes to both timelines and
// the scroll bar, so the two always show the same samples. A timeline that
// pans by itself reports its range, which the dialog hands to the other one
// and shows on the scroll bar.
#pragma once

#include "viewer/model/TriggerViewRange.h"

#include <QDialog>
#include <QList>

class EventsWidget;
class Scrollbar64;
class TriggerList;
class TriggerTimestamps;
class QToolButton;

class TriggerDialog : public QDialog
{
    Q_OBJECT
public:
    // data must outlive the dialog.
    explicit TriggerDialog(TriggerTimestamps* data, QWidget* parent = nullptr);

    TriggerRange VisibleRange() const { return visible; }
    const QList<EventsWidget*>& Timelines() const { return timelines; }
    Scrollbar64* ScrollBar() const { return scrollBar; }
    TriggerList* List() const { return list; }
    // The toolbar's buttons: zoom full, zoom in, zoom out.
    QList<QToolButton*> ZoomButtons() const { return zoomButtons; }

private Q_SLOTS:
    void ZoomIn();
    void ZoomOut();
    void ZoomRange(qulonglong firstSample, qulonglong lastSample);
    void ZoomFull();
    void ScrollValueChanged(int value);
    void ScrollbarToRange(qulonglong firstSample, qulonglong lastSample);

private:
    void Apply();

    QList<EventsWidget*> timelines;
    qint64 minimumSample = 0;
    qint64 maximumSample = -1;
    qint64 sampleCount = 0;
    TriggerRange visible;
    Scrollbar64* scrollBar = nullptr;
    qint64 scrollPosition = 0;
    qint64 minimumPage = 50;
    TriggerList* list = nullptr;
    QList<QToolButton*> zoomButtons;
};
