// A wave panel as a window holds it: attached to settings, a feature lock
// and a wait cursor of its own, its actions served by a queue of its own,
// with message boxes off and their texts collected.
#pragma once

#include "WavesCfgFixture.h"

#include "common/ZarMsgBox.h"
#include "viewer/model/ShellActions.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/model/UiLocker.h"
#include "viewer/model/UserAction.h"
#include "viewer/model/UserActionQueue.h"
#include "viewer/model/WaitCursor.h"
#include "viewer/widgets/WavePanel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QMutex>
#include <QRandomGenerator>
#include <QStringList>

#include <atomic>
#include <memory>

// An action that no handler takes: the queue deletes it once it has been
// offered, after every action queued before it.
class QueueSentinel : public UserAction
{
public:
    explicit QueueSentinel(std::atomic<bool>* reached) : reached(reached) {}
    ~QueueSentinel() override { *reached = true; }

private:
    std::atomic<bool>* reached;
};

// Waits until the queue that the panel's actions go to (a fixture's, a
// window's) has served every action queued so far, and every action those
// gave rise to, and the panel is idle. An action that a handler or a
// refresh emits on its worker (the view's own scroll after a key, say)
// reaches the queue through this thread's events, behind a sentinel queued
// meanwhile: so the sentinel goes round again until a round brings no
// action but its own.
inline bool SettleQueueOf(WavePanel& panel)
{
    int arrived = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&panel, &WavePanel::UserActionEvent, &panel, [&arrived] { ++arrived; });
    bool settled = false;
    for (int round = 0; round < 100 && !settled; ++round) {
        const int before = arrived;
        std::atomic<bool> reached{false};
        Q_EMIT panel.UserActionEvent(new QueueSentinel(&reached));
        if (!ZarTest::WaitFor([&] { return reached.load(); }))
            break;
        panel.WaitIdle();
        // What the handlers and refreshes posted to this thread arrives now.
        QCoreApplication::sendPostedEvents();
        settled = arrived == before + 1;
    }
    QObject::disconnect(counting);
    return settled;
}

// A mouse event on the widget at a point of its own, as the window system
// hands it over.
inline void SendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
                      const QPoint& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

// The pointer moved to at, then a left click there.
inline void ClickAt(QWidget* widget, const QPoint& at)
{
    SendMouse(widget, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, at);
    SendMouse(widget, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at);
    SendMouse(widget, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at);
}

// The names of the rows shown, in display order.
inline QStringList RowNames(WavesCfg& cfg)
{
    QStringList names;
    for (CfgObject* object : cfg.DisplayList())
        names.append(object->Name());
    return names;
}

// A database whose file-type identifier is not ours: laid out like one, but
// of another type.
inline QByteArray OtherTypeFile()
{
    QByteArray bytes = ReadFile(NewSdf());
    if (bytes.size() > 17)
        bytes.replace(1, 16, QByteArray(16, '\0'));
    return bytes;
}

// Files named .sdf that hold no readable database, as users meet them: an
// empty file, a database cut short inside its header or in its middle, and
// bytes of no format at all (seeded, so each run sees the same).
inline QByteArray DamagedDatabase(const QString& kind)
{
    if (kind == QLatin1String("empty"))
        return QByteArray();
    if (kind == QLatin1String("random")) {
        QRandomGenerator random(75);
        QByteArray bytes(1024, '\0');
        for (char& byte : bytes)
            byte = char(random.bounded(256));
        return bytes;
    }
    const QByteArray whole = ReadFile(NewSdf());
    return kind == QLatin1String("cut in its header") ? whole.left(12) : whole.left(whole.size() / 2);
}

// Records every lock and unlock as "lock0", "unlock0", ...
class RecordingLockTarget : public UiLockTarget
{
public:
    void ApplyLock(UiFeatures feature, bool locked) override
    {
        QMutexLocker lock(&mutex);
        steps.append(QStringLiteral("%1%2").arg(locked ? "lock" : "unlock").arg(feature));
    }
    QString Trace()
    {
        QMutexLocker lock(&mutex);
        return steps.join(' ');
    }

private:
    QMutex mutex;
    QStringList steps;
};

struct PanelFixture
{
    PanelFixture() : settings(FreshPath(QStringLiteral("panel%1.ini"))), locker({&target})
    {
        UserActionQueue::RegisterMetaTypes();
        ZarMsgBox::setGuiEnabled(false);
        QObject::connect(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel, &panel,
                         [this](const QString& text) { messages.append(text); });
        panel.Attach(&settings, &locker, &waitCursor);
        queue = std::make_unique<UserActionQueue>(panel.ActionHandler());
        QObject::connect(&panel, &WavePanel::UserActionEvent, queue.get(), &UserActionQueue::Add);
        // The file chosen in the file dialog is queued as the window queues it.
        QObject::connect(&panel, &WavePanel::OpenChosen, &panel,
                         [this](const QString& fileName) { queue->Add(ShellActions::LoadFile(fileName)); });
    }
    ~PanelFixture()
    {
        queue.reset();
        panel.StopHandling();
        ZarMsgBox::setGuiEnabled(true);
    }

    // Queues the action as an input of the display would, and waits until
    // the panel has handled it and every refresh it asked for has run.
    bool Act(UserAction* action)
    {
        queue->Add(action);
        return Settle();
    }
    // Waits until every queued action and refresh has run.
    bool Settle() { return SettleQueueOf(panel); }

    SyrinthPersistentSettings settings;
    RecordingLockTarget target;
    UiLocker locker;
    WaitCursor waitCursor;
    WavePanel panel;
    std::unique_ptr<UserActionQueue> queue;
    QStringList messages;
};
