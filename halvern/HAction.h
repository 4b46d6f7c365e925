// Halvern's unit of work. Every change to the project document and every
// request that must reach the GUI thread from elsewhere travels as an
// HAction (or a subclass) through the one serial action queue
// (HActionQueue.h): an emitter hands it over, optionally waiting until a
// handler has marked it done.
#pragma once

#include "common/ZarRes.h"

#include <QDataStream>
#include <QObject>
#include <QSemaphore>

// The action types. Their values travel inside drag data and through the
// API, so they are fixed.
namespace HActionType {
enum : qint32 {
    HalvernProject = 32,
    DpfProject = 33,
    TabWidgetChanged = 34,
    CloseApplication = 35,
    DruneFirst = 64,
    DruneRemove = 70,
    DruneCheckState = 71,
    DruneStateChanged = 72,
    ApiDruneFirst = 73,
    ApiDruneLast = 79,
    ApiIpFirst = 80,
    ApiIpLast = 88,
    SignalFirst = 128,
    RefreshSignalViews = 134,
    // Resolves the signal placeholders of a loaded project.
    SignalsProjectLoaded = 136,
    SignalLast = 137,
    IpEdit = 192,
    IpRemove = 193,
    IpLink = 194,
    IpRelocateForProbe = 195,
    ConnectionStatus = 256,
    ShowSelectedSignalsDialog = 257,
    Capture = 258,
    CaptureState = 259,
    DisableFirstTab = 260,
    EnableFirstTab = 261,
    Widgets = 384,
    EndOfQueue = 1024,
};
}

class HAction
{
public:
    explicit HAction(qint32 type) : type(type) {}
    virtual ~HAction() = default;
    HAction(const HAction&) = delete;
    HAction& operator=(const HAction&) = delete;

    qint32 Type() const { return type; }
    void SetType(qint32 value) { type = value; }
    bool RunInGuiThread() const { return runInGuiThread; }
    void SetRunInGuiThread(bool value) { runInGuiThread = value; }
    bool AutoDelete() const { return autoDelete; }
    void SetAutoDelete(bool value) { autoDelete = value; }
    ZarRes* Result() const { return result; }
    void SetResult(ZarRes* value) { result = value; }
    QSemaphore* Semaphore() const { return semaphore; }
    void SetSemaphore(QSemaphore* value) { semaphore = value; }
    // Receives the done value when the action is marked, before a waiting
    // requester is released; left false when no handler took the action.
    bool* FinishedFlag() const { return finishedFlag; }
    void SetFinishedFlag(bool* value) { finishedFlag = value; }

    bool Done() const { return done; }
    // Stores the flag and releases a waiting emitter once. The emitter may
    // resume at once: the action must not be touched after this call unless
    // its creator still owns it.
    void SetDone(bool value);

    friend QDataStream& operator<<(QDataStream& out, const HAction& action);
    friend QDataStream& operator>>(QDataStream& in, HAction& action);

private:
    qint32 type;
    bool runInGuiThread = false;
    bool done = false;
    bool* finishedFlag = nullptr;
    QSemaphore* semaphore = nullptr;
    bool autoDelete = true;
    ZarRes* result = nullptr;
};

Q_DECLARE_METATYPE(HAction*)

// The emitter every action source owns.
class HActionEmit : public QObject
{
    Q_OBJECT
public:
    explicit HActionEmit(QObject* parent = nullptr);

    // Hands the action over (the queue owns it from here when autoDelete is
    // set). With wait, returns only after a handler called SetDone on it: a
    // caller on the GUI thread waiting for a GUI-thread action keeps serving
    // queued calls (but not user input) meanwhile; any other caller blocks.
    void EmitAction(HAction* action, bool wait);

Q_SIGNALS:
    void Action(HAction* action);
};
