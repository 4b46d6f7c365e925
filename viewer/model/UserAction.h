// The viewer's inputs as values: every menu entry, button, key, mouse event,
// scroll, context-menu choice, drop and host request becomes one UserAction
// that the window's UserActionQueue serves in order.
//
// An action says who made it (source), what it asks for (type) and on which
// thread its handler must run (threadType). The subclasses add the data of
// one kind of input. Equals decides which inputs count as repeats: the queue
// drops a new action that equals the one still waiting at its tail, so a
// burst of identical key presses or zoom clicks is served once.
#pragma once

#include <QMetaType>
#include <QPoint>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>

// Who created an action: the upper bits of the source word.
namespace UserActionSource {
enum : qint32 {
    None = 0,
    Window = 0x10000000,  // menu bar, toolbar, the window's own operations, settings dialogs
    Resize = 0x20000000,  // the wave panel or the wave view changed size
    Splitter = 0x30000000,
    NameColumn = 0x40000000,  // also drag and drop, the all-signals tree, find-signal requests
    ValueColumn = 0x50000000,
    WaveArea = 0x60000000,  // wave view, context menus, markers, zoom, search, time unit
};
}

// Where the handler of an action runs.
namespace UserActionThread {
enum : qint32 {
    Any = 0,     // served on the queue's worker, like Worker
    Worker = 1,  // the queue's worker thread
    Gui = 2,     // handed to the GUI thread while the worker waits
};
}

// What an action asks for.
namespace UserActionType {
enum : qint32 {
    None = 0,
    OpenFileDialog = 1,
    LoadFile = 2,
    CloseFile = 3,
    ReloadFile = 4,
    ExportWaves = 5,
    EditSettings = 6,
    ExportSettings = 7,
    ImportSettings = 8,
    ResetSettings = 9,
    CloseWindow = 10,
    Resized = 11,
    SplitterNameResize = 16,   // the name column grows or shrinks against the values
    SplitterValueResize = 17,  // the value column grows or shrinks against the waves
    SplitterValueMove = 18,    // the value column moves as a block
    AddMarker = 32,
    RemoveMarker = 33,
    LockUnlockMarker = 35,
    ZoomIn = 48,
    ZoomOut = 49,
    ZoomFull = 50,
    ZoomLast = 54,
    StoreWavesAndRefresh = 64,
    AllSignals = 65,
    ScrollHorizontal = 80,
    ScrollVertical = 81,
    Mouse = 96,
    Keyboard = 112,
    SetWaveHeight = 128,
    SetWaveColor = 129,
    SetRadix = 130,
    SetFormat = 131,
    RenameWave = 132,
    VisibleRange = 133,
    MarkerMenu = 134,
    DragAndDrop = 135,
    ReorderWaves = 136,
    WaveBus = 137,
    TimeScaleButton = 138,
    AddSeparator = 139,
    WaveGroup = 140,
    CopyNameValue = 141,
    Find = 144,
    GoToSample = 160,
    TriggerTimingTest = 176,
    TimeUnit = 192,
};
}

class UserAction
{
public:
    UserAction() = default;
    UserAction(qint32 source, qint32 type, qint32 threadType)
        : source(source), type(type), threadType(threadType)
    {
    }
    virtual ~UserAction();

    // Same source and type. A subclass also compares its payload, but only
    // against an action of its own class: against any other class the base
    // test alone decides.
    virtual bool Equals(const UserAction& other) const;
    // Whether a new action must be queued behind the last waiting one.
    bool KeepAfter(const UserAction& lastWaiting) const { return !Equals(lastWaiting); }

    qint32 getSource() const { return source; }
    qint32 getType() const { return type; }
    qint32 getThreadType() const { return threadType; }
    bool getHandled() const { return handled; }
    void setHandled(bool value) { handled = value; }
    void setThreadType(qint32 value) { threadType = value; }

protected:
    UserAction(const UserAction&) = default;
    UserAction& operator=(const UserAction&) = default;

private:
    qint32 source = 0;
    qint32 type = 0;
    qint32 threadType = 0;
    bool handled = false;
};

// Open a database file: the host's load request and the export's reopen.
class UserActionLoadFile : public UserAction
{
public:
    using UserAction::UserAction;
    // An action dropped unhandled (merged, discarded while the window closes,
    // taken by no handler) reports a failed load, so no requester waits
    // forever.
    ~UserActionLoadFile() override;

    // A load whose requester waits for its result is never merged with
    // another: each requester is told the outcome of its own load.
    bool Equals(const UserAction& other) const override;

    // Tells the requester whether the database opened; only the first call
    // counts. Called on the thread that handles the action.
    void ReportLoaded(bool success);

    QString filePath;
    // The requester's callback, or empty when nobody waits.
    std::function<void(bool success)> loaded;
    // The window's count of loads waiting or running, raised by the window
    // that queued this one and lowered when the action goes (handled or
    // dropped); null when nobody counts.
    std::shared_ptr<std::atomic<int>> pending;
};

class UserActionDragAndDrop : public UserAction
{
public:
    using UserAction::UserAction;
    bool Equals(const UserAction& other) const override;

    bool startDrag = false;          // a drag of waves from the name column
    bool startExternalDrag = false;  // the all-signals tree starts a drag of signals
    bool stopExternalDrag = false;   // ... and has ended it
    bool noModifier = false;         // no key held: the waves move
    bool controlModifier = false;    // exactly Control held: the waves are copied
};

// Searches, the find dialogs, go to sample and the snap toggle. The search
// text is not compared: a second search while the first still waits is a
// repeat whatever it looks for. Snap toggles are never repeats of each other.
class UserActionFind : public UserAction
{
public:
    using UserAction::UserAction;
    bool Equals(const UserAction& other) const override;

    bool snapToggle = false;
    bool marker = false;
    bool trigger = false;
    bool byName = false;
    bool anyTransition = false;
    bool risingEdge = false;
    bool fallingEdge = false;
    bool forward = false;
    bool openFindValue = false;
    bool openFindSignal = false;
    QString text;
};

class UserActionMarker : public UserAction
{
public:
    UserActionMarker(qint32 source, qint32 type) : UserAction(source, type, UserActionThread::Worker) {}
    bool Equals(const UserAction& other) const override;

    bool fromMarkerMenu = false;  // chosen in the marker bar's menu: add at the pointer
    qint32 position = 0;          // pixels, for a moved marker
    bool addNew = false;
    bool remove = false;
    bool lockUnlock = false;
    bool moved = false;  // the marker bar asks to move the current marker to position
};

class UserActionZoom : public UserAction
{
public:
    UserActionZoom(qint32 source, qint32 type) : UserAction(source, type, UserActionThread::Worker) {}
    bool Equals(const UserAction& other) const override;

    quint64 firstSample = 0;
    quint64 lastSample = 0;
    // Set when the range does not come from the horizontal scroll bar, which
    // must then be moved to it.
    bool notFromScrollBar = false;
};

class UserActionTimeStamps : public UserAction
{
public:
    UserActionTimeStamps()
        : UserAction(UserActionSource::Window, UserActionType::TriggerTimingTest, UserActionThread::Worker)
    {
    }

    bool run = false;  // not compared
};

class UserActionKeyboard : public UserAction
{
public:
    UserActionKeyboard(qint32 source, qint32 type) : UserAction(source, type, UserActionThread::Worker) {}
    bool Equals(const UserAction& other) const override;

    qint32 key = 0;  // Qt::Key; modifiers are not carried
    bool pressed = false;
    bool released = false;
};

class UserActionMouse : public UserAction
{
public:
    using UserAction::UserAction;
    bool Equals(const UserAction& other) const override;

    qint32 button = 0;  // Qt::MouseButton, none at start
    QPoint position;    // widget coordinates
    bool press = false;
    bool release = false;
    bool move = false;
    bool wheel = false;
    QPoint angleDelta;  // of a wheel turn
};

class UserActionScrollVertical : public UserAction
{
public:
    UserActionScrollVertical(qint32 source, qint32 type) : UserAction(source, type, UserActionThread::Worker) {}
    bool Equals(const UserAction& other) const override;

    qint32 step = 1;
    qint32 position = 0;  // the vertical scroll position, pixels
};

class UserActionWaveBus : public UserAction
{
public:
    UserActionWaveBus(qint32 source, qint32 type) : UserAction(source, type, UserActionThread::Worker) {}
    bool Equals(const UserAction& other) const override;

    bool create = false;
    bool split = false;
    bool swap = false;
};

class UserActionWaveSetColor : public UserAction
{
public:
    // The colour choices of the wave context menu.
    enum Target : qint32 { Name = 0x30001, Value = 0x30002, Wave = 0x30003, All = 0x30004, Default = 0x30005 };

    UserActionWaveSetColor(qint32 source, qint32 type) : UserAction(source, type, UserActionThread::Worker) {}
    bool Equals(const UserAction& other) const override;

    qint32 target = 0;
};

class UserActionWaveSetRadix : public UserAction
{
public:
    UserActionWaveSetRadix(qint32 source, qint32 type) : UserAction(source, type, UserActionThread::Worker) {}
    bool Equals(const UserAction& other) const override;

    // 1 binary, 2 hexadecimal, 3 unsigned, 4 signed two's complement,
    // 5 signed with sign bit.
    quint8 radix = 2;
};

class UserActionWaveSetFormat : public UserAction
{
public:
    using UserAction::UserAction;
    bool Equals(const UserAction& other) const override;

    quint8 format = 0;  // 0 literal / logic, 1 analog
};

class UserActionWaveReorder : public UserAction
{
public:
    using UserAction::UserAction;
    bool Equals(const UserAction& other) const override;

    bool cut = false;
    bool copy = false;
    bool paste = false;
    bool remove = false;
    bool swap = false;
};

class UserActionWaveGroup : public UserAction
{
public:
    using UserAction::UserAction;
    bool Equals(const UserAction& other) const override;

    bool make = false;
    bool split = false;
};

class UserActionCopyNameValue : public UserAction
{
public:
    using UserAction::UserAction;
    bool Equals(const UserAction& other) const override;

    bool name = false;
    bool value = false;
};

class UserActionTimeUnit : public UserAction
{
public:
    UserActionTimeUnit() : UserAction(UserActionSource::WaveArea, UserActionType::TimeUnit, UserActionThread::Worker) {}

    bool apply = false;  // not compared
    QString unit;        // not compared
};

// Actions travel from worker threads to the queue through queued signals.
Q_DECLARE_METATYPE(UserAction*)
