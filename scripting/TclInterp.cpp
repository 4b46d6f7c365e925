#include "TclInterp.h"

#include <tcl.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QThread>
#include <QWidget>

#include <cerrno>

namespace {

TclInterpThread* currentWorker = nullptr;

int RefuseClose(ClientData, Tcl_Interp*)
{
    return EINVAL;
}

void IgnoreWatch(ClientData, int) {}

Tcl_ChannelType MakeConsoleChannelType(const char* name, Tcl_DriverOutputProc* output)
{
    Tcl_ChannelType type{};
    type.typeName = name;
    type.version = TCL_CHANNEL_VERSION_5;
    type.closeProc = RefuseClose;
    type.outputProc = output;
    type.watchProc = IgnoreWatch;
    return type;
}

QString Word(const char* arg)
{
    return QString::fromUtf8(arg);
}

// Once per process, before the first interpreter: lets Tcl find its library
// and encodings.
void InitTclLibrary()
{
    static const bool done = [] {
        const QByteArray exe = QCoreApplication::applicationFilePath().toLocal8Bit();
        Tcl_FindExecutable(exe.isEmpty() ? nullptr : exe.constData());
        return true;
    }();
    Q_UNUSED(done);
}

}  // namespace

// ---------------------------------------------------------------------------

TclInterpThread::TclInterpThread() = default;

TclInterpThread::~TclInterpThread() = default;

TclInterpThread* TclInterpThread::Instance()
{
    return currentWorker;
}

int TclInterpThread::CommandComplete(const char* cmd)
{
    return Tcl_CommandComplete(cmd);
}

void TclInterpThread::RemoveCommands()
{
    TclCommandRegistry* registry = TclCommandRegistry::Instance();
    for (const QString& name : table.names)
        registry->DeleteCommand(name);
    table.names.clear();
    table.handlers.clear();
}

void TclInterpThread::Start()
{
    RemoveCommands();
    TclCommandRegistry* registry = TclCommandRegistry::Instance();
    const struct
    {
        const char* name;
        TclCommandHandler handler;
        const char* description;
    } commands[] = {
        {"clear", &TclInterpThread::Clear, "Clears the Tcl console"},
        {"history", &TclInterpThread::History, "Shows the commands history"},
        {"dir", &TclInterpThread::Dir, "Shows the directory content"},
        {"set_property", &TclInterpThread::SetProperty, "Set a property"},
        {"get_property", &TclInterpThread::GetProperty, "Get a property"},
        {"execute", &TclInterpThread::Execute, "Execute an action"},
        {"exit", &TclInterpThread::ExitCmd, "Exit Tcl interpreter"},
    };
    for (const auto& command : commands) {
        table.names.append(QString::fromLatin1(command.name));
        table.handlers.append(command.handler);
        registry->CreateCommand(QString::fromLatin1(command.name), this, &table,
                                QString::fromLatin1(command.description));
    }
    interp = registry->Interp();

    static Tcl_ChannelType stdoutType = MakeConsoleChannelType("console1", &TclInterpThread::OutputProc);
    static Tcl_ChannelType stderrType = MakeConsoleChannelType("console2", &TclInterpThread::OutputProc);
    const struct
    {
        Tcl_ChannelType* type;
        const char* name;
        int which;
    } channels[] = {{&stdoutType, "stdout", TCL_STDOUT}, {&stderrType, "stderr", TCL_STDERR}};
    for (const auto& c : channels) {
        Tcl_Channel channel = Tcl_CreateChannel(c.type, c.name, this, TCL_WRITABLE);
        if (!channel) {
            if (c.which == TCL_STDERR)
                return;
            continue;
        }
        Tcl_SetChannelOption(nullptr, channel, "-translation", "lf");
        Tcl_SetChannelOption(nullptr, channel, "-buffering", "none");
        Tcl_RegisterChannel(interp, channel);
        Tcl_SetStdChannel(channel, c.which);
    }
}

void TclInterpThread::Stop()
{
    if (interp) {
        RemoveCommands();
        TclCommandRegistry::DeleteInstance();
        interp = nullptr;
    }
    Tcl_FinalizeThread();
    Q_EMIT ThreadStopped();
}

void TclInterpThread::Eval(QByteArray script)
{
    int code = TCL_ERROR;
    QString text;
    if (interp) {
        code = Tcl_Eval(interp, script.constData());
        text = GetString();
    }
    Q_EMIT TclCmdDone(code, text);
}

QString TclInterpThread::GetString()
{
    if (!interp)
        return QString();
    return QString::fromUtf8(Tcl_GetString(Tcl_GetObjResult(interp)));
}

int TclInterpThread::OutputProc(void* instanceData, const char* buf, int toWrite, int* errorCodePtr)
{
    *errorCodePtr = 0;
    Tcl_SetErrno(0);
    static_cast<TclInterpThread*>(instanceData)->Output(buf, toWrite);
    return toWrite;
}

void TclInterpThread::Output(const char* buf, int toWrite)
{
    const QString text = QString::fromUtf8(buf, toWrite);
    // The console starts a paragraph for every piece of text.
    if (text != QLatin1String("\n"))
        Q_EMIT AppendText(text);
}

int TclInterpThread::RunScriptCmd(const QString& verb, const QString& path, const QString& args)
{
    ScriptCmd cmd(verb, path, args);
    ScriptCmdReply reply;
    // Blocks this thread until the GUI thread has executed the command.
    Q_EMIT ExecuteZarnithCmd(cmd, reply);
    TclCommandRegistry::AppendResult(interp, reply.code() != 0 ? reply.message() : reply.result());
    return reply.code() != 0 ? TCL_ERROR : TCL_OK;
}

int TclInterpThread::Clear(void* owner, Tcl_Interp* interp, int, const char**)
{
    Tcl_ResetResult(interp);
    Q_EMIT static_cast<TclInterpThread*>(owner)->ClearConsole();
    return TCL_OK;
}

int TclInterpThread::History(void* owner, Tcl_Interp* interp, int argc, const char** argv)
{
    auto* self = static_cast<TclInterpThread*>(owner);
    Tcl_ResetResult(interp);
    if (argc != 1) {
        TclCommandRegistry::AppendResult(interp, QStringLiteral("Usage: %1\n").arg(Word(argv[0])));
        return TCL_ERROR;
    }
    if (self->history) {
        QString text;
        for (int i = 0; i < self->history->size(); ++i)
            text += QStringLiteral("%1\t%2\n").arg(i + 1).arg(self->history->at(i));
        TclCommandRegistry::AppendResult(interp, text);
    }
    return TCL_OK;
}

int TclInterpThread::Dir(void*, Tcl_Interp* interp, int, const char**)
{
    QDir dir = QDir::current();
    const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                                                    QDir::Name | QDir::DirsFirst);
    QString text = QStringLiteral("Directory of : ") + dir.absolutePath() + QStringLiteral("\n\n");
    for (const QFileInfo& entry : entries) {
        text += QStringLiteral("%1 %2 %3 %4\n")
                    .arg(entry.lastModified().toString(QStringLiteral("dd/MM/yyyy hh:mm")), 16)
                    .arg(entry.isDir() ? QStringLiteral("<DIR>") : QString(), 5)
                    .arg(entry.size(), 10)
                    .arg(entry.fileName());
    }
    text += QStringLiteral("total %1\n").arg(entries.size());
    TclCommandRegistry::AppendResult(interp, text);
    return TCL_OK;
}

int TclInterpThread::SetProperty(void* owner, Tcl_Interp* interp, int argc, const char** argv)
{
    Tcl_ResetResult(interp);
    if (argc < 3) {
        TclCommandRegistry::AppendResult(interp,
                                         QStringLiteral("Usage: %1 property_name property_values\n").arg(Word(argv[0])));
        return TCL_ERROR;
    }
    QStringList words;
    for (int i = 2; i < argc; ++i)
        words.append(Word(argv[i]));
    return static_cast<TclInterpThread*>(owner)->RunScriptCmd(QStringLiteral("set_property"), Word(argv[1]),
                                                             words.join(QLatin1Char(' ')));
}

int TclInterpThread::GetProperty(void* owner, Tcl_Interp* interp, int argc, const char** argv)
{
    Tcl_ResetResult(interp);
    if (argc != 2) {
        TclCommandRegistry::AppendResult(interp, QStringLiteral("Usage: %1 property_name\n").arg(Word(argv[0])));
        return TCL_ERROR;
    }
    return static_cast<TclInterpThread*>(owner)->RunScriptCmd(QStringLiteral("get_property"), Word(argv[1]),
                                                             QString());
}

int TclInterpThread::Execute(void* owner, Tcl_Interp* interp, int argc, const char** argv)
{
    Tcl_ResetResult(interp);
    if (argc < 2) {
        TclCommandRegistry::AppendResult(interp, QStringLiteral("Usage: %1 arguments\n").arg(Word(argv[0])));
        return TCL_ERROR;
    }
    QStringList words;
    for (int i = 2; i < argc; ++i) {
        const QString word = Word(argv[i]);
        words.append(word.contains(QLatin1Char(' ')) ? QLatin1Char('"') + word + QLatin1Char('"') : word);
    }
    return static_cast<TclInterpThread*>(owner)->RunScriptCmd(QStringLiteral("execute"), Word(argv[1]),
                                                             words.join(QLatin1Char(' ')));
}

int TclInterpThread::ExitCmd(void* owner, Tcl_Interp* interp, int, const char**)
{
    TclCommandRegistry::SetResult(interp, QStringLiteral("Exiting..."));
    Q_EMIT static_cast<TclInterpThread*>(owner)->Exit();
    return TCL_OK;
}

// ---------------------------------------------------------------------------

TclInterp::TclInterp()
{
    InitTclLibrary();
    ScriptCmd::RegisterMetaTypes();
    thread = new QThread;
    thread->setObjectName(QStringLiteral("TclInterpThread"));
    worker = new TclInterpThread;
    worker->moveToThread(thread);
    currentWorker = worker;

    connect(worker, &TclInterpThread::ClearConsole, this, &TclInterp::ClearConsole);
    connect(this, &TclInterp::StartTread, worker, &TclInterpThread::Start);
    connect(this, &TclInterp::StopTread, worker, &TclInterpThread::Stop);
    connect(this, &TclInterp::EvalSignal, worker, &TclInterpThread::Eval);
    connect(worker, &TclInterpThread::TclCmdDone, this, &TclInterp::TclCmdDone);
    connect(worker, &TclInterpThread::AppendText, this, &TclInterp::AppendText);
    connect(worker, &TclInterpThread::ThreadStopped, this, &TclInterp::ThreadStopped);
    connect(worker, &TclInterpThread::Exit, this, &TclInterp::Exit);
    connect(worker, &TclInterpThread::ExecuteZarnithCmd, this, &TclInterp::ExecuteZarnithCmd,
            Qt::BlockingQueuedConnection);

    thread->start(QThread::InheritPriority);
    Q_EMIT StartTread();
}

TclInterp::~TclInterp()
{
    // The owner is often a widget being destroyed, so no events are served
    // here: this thread waits until the Tcl thread has stopped the
    // interpreter, which needs nothing of this thread.
    stopped = false;
    disconnect(this, &TclInterp::StopTread, worker, &TclInterpThread::Stop);
    connect(this, &TclInterp::StopTread, worker, &TclInterpThread::Stop, Qt::BlockingQueuedConnection);
    Q_EMIT StopTread();
    stopped = true;
    thread->quit();
    thread->wait();
    delete thread;
    if (currentWorker == worker)
        currentWorker = nullptr;
    delete worker;
}

int TclInterp::Evaluate(const QByteArray& script, QString& result)
{
    QEventLoop eventLoop;
    QEventLoop* outer = loop;
    loop = &eventLoop;
    resultCode = TCL_ERROR;
    resultText.clear();
    Q_EMIT EvalSignal(script);
    eventLoop.exec(QEventLoop::ExcludeUserInputEvents);
    loop = outer;
    result = resultText;

    if (exitRequested) {
        exitRequested = false;
        // The whole script has run (and its result is shown) before the
        // program closes.
        QWidget* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->inherits("MainWindow")) {
                window = w;
                break;
            }
        }
        QPointer<QWidget> target = window;
        QMetaObject::invokeMethod(
            qApp,
            [target]() {
                if (target)
                    target->close();
                QCoreApplication::quit();
            },
            Qt::QueuedConnection);
    }
    return resultCode;
}

void TclInterp::SetCommandHandler(QObject* context)
{
    if (handlerObject)
        disconnect(handlerObject, SIGNAL(MessageChannel(QString)), this, SIGNAL(MessageChannel(QString)));
    handlerObject = context;
    handler = context ? dynamic_cast<ScriptCmdHandler*>(context) : nullptr;
    if (context && context->metaObject()->indexOfSignal("MessageChannel(QString)") >= 0)
        connect(context, SIGNAL(MessageChannel(QString)), this, SIGNAL(MessageChannel(QString)));
}

void TclInterp::ExecuteZarnithCmd(ScriptCmd scriptCmd, ScriptCmdReply& reply)
{
    if (handler && handlerObject) {
        handler->Handle(scriptCmd, reply);
    } else {
        reply.setCode(-1);
        reply.setMessage(QStringLiteral("Unknown context \"%1\"").arg(scriptCmd.FullPath()));
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TclInterp::TclCmdDone(int res, QString reply)
{
    resultCode = res;
    resultText = reply;
    if (loop)
        loop->exit(0);
}

void TclInterp::ThreadStopped()
{
    stopped = true;
}

void TclInterp::Exit()
{
    exitRequested = true;
}
