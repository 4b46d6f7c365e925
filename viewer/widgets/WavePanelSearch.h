// The wave panel's searches: the name search (on the panel's row
// selection), the event, trigger and value searches, and the two find
// dialogs, at most one of each open. The panel's action handler gives every
// find action to Dispatch.
//
// The marker searches move the current marker of the panel's marker bar;
// tests hand in their own marker with SetMarkers. Without a current marker
// they do nothing.
#pragma once

#include "viewer/model/WaveSearch.h"

#include <QObject>
#include <QPointer>

#include <memory>

class FindSignal;
class FindValue;
class UserAction;
class UserActionFind;
class WavePanel;
class WavesCfg;

class WavePanelSearch : public QObject
{
    Q_OBJECT
public:
    explicit WavePanelSearch(WavePanel* panel);
    ~WavePanelSearch() override;

    WaveSearch& Search() { return search; }
    void SetMarkers(WaveMarkerAccess* markers) { search.SetMarkers(markers); }

    // Runs the find action (any thread; the dialogs open on the GUI thread).
    // False for an action that is not a find action.
    bool Dispatch(UserAction* action);

    // The open dialogs, null when closed.
    FindSignal* FindSignalDialog() const;
    FindValue* FindValueDialog() const;
    // The selected waves changed: an open find-value dialog names the
    // signal it will search (any thread).
    void SelectionChanged();

    static constexpr qint32 NotFoundTimeout = 2000;

Q_SIGNALS:
    void FindSignalMessage(const QString& text, qint32 timeout);
    void FindValueUpdateSignal();

private Q_SLOTS:
    void FindSignalNameFinished();
    void FindSignalValueFinished();

private:
    // Points the searches at the configuration and database open now.
    void AttachOpenDataBase();
    void FindByName(const UserActionFind& find);
    void OpenFindSignal();
    void OpenFindValue();
    // The current marker moved: show it and repaint.
    void ShowCurrentMarker();
    // Scrolls the wave column so that the object's row is shown.
    void ScrollToObject(qint64 objectId);

    WavePanel* panel;
    // The panel's marker bar as the searches see it.
    std::unique_ptr<WaveMarkerAccess> barMarkers;
    WaveSearch search;
    QPointer<FindSignal> findSignal;
    QPointer<FindValue> findValue;
};
