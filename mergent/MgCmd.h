// The fusion tool's commands: every question and order between its pages,
// its generation driver and its service travels as an MgCmd up a chain of
// Cmd signals to the main window, which offers it to its handlers on the
// GUI thread and then deletes it, handled or not.
//
// Outputs never leave through a raw pointer into the sender: a command
// keeps its own copy of every output (MgOut), which the handler writes, and
// hands the copies to the sender when it is deleted. A sender waiting in
// SendMgCmd gets them only when its wait ends in time (ZarCmdWait); a sender
// that gave up is detached, so a late dispatch neither releases it nor
// writes into its freed frame. A command sent without waiting writes its
// outputs only when it is deleted on the sender's own thread (a direct,
// synchronous dispatch).
#pragma once

#include "MgTypes.h"
#include "SignalSelection.h"
#include "common/ZarCmd.h"

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

class OutputSignalItem;

template <typename T>
inline T MgOutStart(const T& target)
{
    return target;
}
// Results are merged into the sender's (ZarRes::operator=), so the
// handler starts from an empty one.
inline ZarRes MgOutStart(const ZarRes&)
{
    return ZarRes();
}

// One output of a command: the handler writes *out; the sender's object
// receives it when the command ends (see above).
template <typename T>
class MgOut
{
public:
    MgOut() = default;
    T& operator*() const { return *value; }
    T* operator->() const { return value.get(); }
    bool IsBound() const { return bool(value); }

private:
    friend class MgCmd;
    std::shared_ptr<T> value;
};

class MgCmd : public ZarCmd
{
    Q_OBJECT
public:
    explicit MgCmd(qint32 code);
    ~MgCmd() override;

    qint32 Code() const { return qint32(type); }

protected:
    // Binds an output to the sender's target (may be null: then the handler
    // writes a value nobody reads).
    template <typename T>
    void Bind(MgOut<T>& out, T* target)
    {
        out.value = std::make_shared<T>(target ? MgOutStart(*target) : T());
        if (target) {
            std::shared_ptr<T> v = out.value;
            outputs.push_back([v, target] { *target = *v; });
        }
    }

private:
    QThread* senderThread;
    std::vector<std::function<void()>> outputs;
};

// An emitter for a sender that is not itself on a command route: connect
// its Cmd to the sender's Cmd, send one command, destroy it.
class MgCmdEmit : public QObject
{
    Q_OBJECT
public:
    MgCmdEmit() : QObject(nullptr) {}
    bool HasReceivers() const;

Q_SIGNALS:
    void Cmd(MgCmd* cmd);
};

namespace MgCmdWaitMode {
constexpr int NoWait = 0;
constexpr int Wait = 1;
constexpr int TimeoutMs = 5000;
}  // namespace MgCmdWaitMode

// Emits cmd on emitter. Wait mode 1 waits until the command is deleted,
// at most timeoutMs, and returns whether it was in time (the outputs are
// then written); wait mode 0 returns at once (true). A command nobody
// receives is deleted at once, so no sender waits for it.
bool SendMgCmd(MgCmdEmit* emitter, MgCmd* cmd, int waitMode, int timeoutMs = MgCmdWaitMode::TimeoutMs);

// ---------------------------------------------------------------------------
// The commands, by code.

class MgCmdUpateColors : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x1002;
    MgCmdUpateColors(qint32 sourceId, const QColor& colour) : MgCmd(Type), sourceId(sourceId), colour(colour) {}
    const qint32 sourceId;
    const QColor colour;
};

class MgCmdSetPrefix : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x1003;
    MgCmdSetPrefix(qint32 sourceId, bool prefixOn, const QString& prefix)
        : MgCmd(Type), sourceId(sourceId), prefixOn(prefixOn), prefix(prefix)
    {
    }
    const qint32 sourceId;
    const bool prefixOn;
    const QString prefix;
};

// Carries a copy of the selection: the sender's may be gone by dispatch.
class MgCmdAddSignals : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x1004;
    explicit MgCmdAddSignals(const SignalSelection* s) : MgCmd(Type)
    {
        if (s)
            selection = *s;
    }
    SignalSelection selection;
};

class MgCmdRemoveSignals : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x1005;
    // Names null: every signal of the source.
    MgCmdRemoveSignals(qint32 sourceId, const QStringList* names)
        : MgCmd(Type), all(false), sourceId(sourceId), hasNames(names != nullptr), names(names ? *names : QStringList())
    {
    }
    explicit MgCmdRemoveSignals(bool all) : MgCmd(Type), all(all), sourceId(-1), hasNames(false) {}
    const bool all;
    const qint32 sourceId;
    const bool hasNames;
    const QStringList names;
};

class MgCmdGetFileInfo : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x1006;
    MgCmdGetFileInfo(qint32 sourceId, InputFileInfo* target) : MgCmd(Type), sourceId(sourceId) { Bind(info, target); }
    const qint32 sourceId;
    MgOut<InputFileInfo> info;
};

// Sent only synchronously on the GUI thread: its handler works on the
// sender's items in place.
class MgCmdCheckOutputSignals : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x1007;
    MgCmdCheckOutputSignals(ZarRes* target, QList<OutputSignalItem*>* items, qint32 updateMask)
        : MgCmd(Type), items(items), updateMask(updateMask)
    {
        Bind(result, target);
    }
    MgOut<ZarRes> result;
    QList<OutputSignalItem*>* const items;
    const qint32 updateMask;
};

class MgCmdCheckOutputConfig : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x1008;
    explicit MgCmdCheckOutputConfig(ZarRes* target) : MgCmd(Type) { Bind(result, target); }
    MgOut<ZarRes> result;
};

class MgCmdCheckRange : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x1009;
    MgCmdCheckRange(const QList<qint32>& sourceIds, quint64 first, quint64 last, ZarRes* target)
        : MgCmd(Type), sourceIds(sourceIds), first(first), last(last)
    {
        Bind(result, target);
    }
    const QList<qint32> sourceIds;
    const quint64 first;
    const quint64 last;
    MgOut<ZarRes> result;
};

class MgCmdGetSelectedSignals : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x100A;
    explicit MgCmdGetSelectedSignals(FusionSignalList* target) : MgCmd(Type) { Bind(signalList, target); }
    MgOut<FusionSignalList> signalList;
};

class MgCmdGetOutputCfg : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x100B;
    explicit MgCmdGetOutputCfg(OutputConfig* target) : MgCmd(Type) { Bind(config, target); }
    MgOut<OutputConfig> config;
};

class MgCmdGetAllSamplesRange : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x100C;
    MgCmdGetAllSamplesRange(const QList<qint32>& sourceIds, QString* rangeTarget, QString* messageTarget)
        : MgCmd(Type), sourceIds(sourceIds)
    {
        Bind(range, rangeTarget);
        Bind(message, messageTarget);
    }
    const QList<qint32> sourceIds;
    MgOut<QString> range;
    MgOut<QString> message;
};

class MgCmdGetOutputRange : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x100D;
    MgCmdGetOutputRange(const QList<qint32>& sourceIds, quint64* lastTarget, QString* rangeTarget,
                        QString* messageTarget)
        : MgCmd(Type), sourceIds(sourceIds)
    {
        Bind(lastSample, lastTarget);
        Bind(range, rangeTarget);
        Bind(message, messageTarget);
    }
    const QList<qint32> sourceIds;
    MgOut<quint64> lastSample;
    MgOut<QString> range;
    MgOut<QString> message;
};

class MgCmdGetCaptureSettings : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x100E;
    explicit MgCmdGetCaptureSettings(QList<FusionCaptureSettings>* target) : MgCmd(Type) { Bind(settings, target); }
    MgOut<QList<FusionCaptureSettings>> settings;
};

class MgCmdSetLogFile : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x1010;
    explicit MgCmdSetLogFile(const QString& path) : MgCmd(Type), path(path) {}
    const QString path;
};

class MgCmdRequestClose : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x1011;
    MgCmdRequestClose() : MgCmd(Type) {}
};

class MgCmdRequestRun : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x1012;
    MgCmdRequestRun() : MgCmd(Type) {}
};

class MgCmdRequestAbort : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x1013;
    MgCmdRequestAbort() : MgCmd(Type) {}
};

class MgCmdGetOffsets : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x1014;
    using Map = QMap<QString, AlignmentEntry>;
    explicit MgCmdGetOffsets(Map* target) : MgCmd(Type) { Bind(offsets, target); }
    MgOut<Map> offsets;
};

class MgCmdGetInputSignals : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x1015;
    explicit MgCmdGetInputSignals(QList<InputSignalInfo>* target) : MgCmd(Type) { Bind(inputSignals, target); }
    MgOut<QList<InputSignalInfo>> inputSignals;
};

class MgCmdIsFileUsed : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x1016;
    MgCmdIsFileUsed(const QString& path, bool* target) : MgCmd(Type), path(path) { Bind(used, target); }
    const QString path;
    MgOut<bool> used;
};

// widget: the input file tab whose master box changed (compared, never
// dereferenced by the engine).
class MgCmdCtMasterChanged : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x1017;
    MgCmdCtMasterChanged(QObject* widget, qint32 checkState) : MgCmd(Type), widget(widget), checkState(checkState) {}
    QObject* const widget;
    const qint32 checkState;
};

class MgCmdLoadProject : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x1018;
    explicit MgCmdLoadProject(const QString& path) : MgCmd(Type), path(path) {}
    const QString path;
    // Whatever keeps the file at path in being (a temporary file) until
    // the command is gone, also when its sender stopped waiting.
    std::shared_ptr<void> keepAlive;
};

class MgCmdGetProgress : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x1019;
    explicit MgCmdGetProgress(FusionProgress* target) : MgCmd(Type) { Bind(progress, target); }
    MgOut<FusionProgress> progress;
};

class MgCmdRawFileLoaded : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x101A;
    explicit MgCmdRawFileLoaded(const QString& path) : MgCmd(Type), path(path) {}
    const QString path;
};

class MgCmdCrossTriggering : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x101B;
    MgCmdCrossTriggering(bool on, bool off) : MgCmd(Type), on(on), off(off) {}
    const bool on;
    const bool off;
};

class MgCmdGetProjectFile : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x101C;
    explicit MgCmdGetProjectFile(QString* target) : MgCmd(Type) { Bind(path, target); }
    MgOut<QString> path;
};

class MgCmdStartGeneration : public MgCmd
{
    Q_OBJECT
public:
    static constexpr qint32 Type = 0x101F;
    MgCmdStartGeneration(bool closeWhenDone, const QString& logFile)
        : MgCmd(Type), closeWhenDone(closeWhenDone), logFile(logFile)
    {
    }
    const bool closeWhenDone;
    const QString logFile;
};

Q_DECLARE_METATYPE(MgCmd*)
