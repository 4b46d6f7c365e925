// The actions that the window's menu bar, toolbar and host requests send:
// one function per entry, so that the menu and the toolbar only emit what
// these return. Each returns a new action that the caller owns (and hands
// to the queue).
#pragma once

#include <QString>

class UserAction;
class UserActionFind;
class UserActionLoadFile;
class UserActionMarker;
class UserActionTimeStamps;
class UserActionZoom;

namespace ShellActions {

// The positions of the toolbar's event-type box; 3 and 5 are separators.
enum EventTypeIndex : int {
    EventAnyTransition = 0,
    EventRisingEdge = 1,
    EventFallingEdge = 2,
    EventTrigger = 4,
    EventMarker = 6,
};

UserAction* OpenFileDialog();
UserAction* ReloadFile();
// From the menu: handled on the GUI thread.
UserAction* CloseFile();
// From the host's Refresh: handled on the worker.
UserAction* CloseFileForHost();
UserAction* ExportWaves();
UserAction* EditSettings();
UserAction* ExportSettings();
UserAction* ImportSettings();
UserAction* CloseWindow();
UserAction* AllSignals();
UserActionLoadFile* LoadFile(const QString& filePath);
UserActionTimeStamps* RunTriggerTimingTest();

UserActionMarker* AddMarker();
UserActionMarker* RemoveCurrentMarker();
UserActionMarker* LockUnlockCurrentMarker();

UserActionZoom* ZoomIn();
UserActionZoom* ZoomOut();
UserActionZoom* ZoomFull();
UserActionZoom* ZoomLast();

// The menu's next and previous event: any transition.
UserActionFind* FindAnyTransition(bool forward);
// The toolbar's next and previous event, of the kind chosen in the event-type
// box; a position that names no kind gives a search without a kind.
UserActionFind* FindEvent(bool forward, int eventTypeIndex);
UserActionFind* FindValue();
UserActionFind* FindSignal();
UserActionFind* GoToSample();
// Inverts the panel's snap setting: every click sends the same action.
UserActionFind* SnapTransition();

}  // namespace ShellActions
