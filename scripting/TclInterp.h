// The Tcl shell's interpreter thread: TclInterp is the GUI-thread face that
// the console calls; TclInterpThread lives in the Tcl thread, owns the use
// of the interpreter, turns its standard output into console text and
// carries script commands back to the GUI thread, where the command context
// tree executes them.
#pragma once

#include "common/ScriptCmd.h"
#include "TclCommandRegistry.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QEventLoop;
class QThread;

class TclInterpThread : public QObject
{
    Q_OBJECT
public:
    TclInterpThread();
    ~TclInterpThread() override;

    // The worker of the running interpreter thread, or null.
    static TclInterpThread* Instance();

    // The console's command history, read by the history command.
    void SetHistory(const QStringList* list) { history = list; }
    // Whether the text is a complete Tcl command; called directly from the
    // GUI thread (it takes no interpreter).
    int CommandComplete(const char* cmd);

Q_SIGNALS:
    void ClearConsole();
    void AppendText(QString text);
    void ExecuteZarnithCmd(ScriptCmd scriptCmd, ScriptCmdReply& reply);
    void TclCmdDone(int res, QString reply);
    void Exit();
    void ThreadStopped();

public Q_SLOTS:
    void Start();
    void Stop();
    void Eval(QByteArray script);
    QString GetString();

private:
    void RemoveCommands();
    void Output(const char* buf, int toWrite);
    int RunScriptCmd(const QString& verb, const QString& path, const QString& args);

    static int Clear(void* owner, Tcl_Interp* interp, int argc, const char** argv);
    static int History(void* owner, Tcl_Interp* interp, int argc, const char** argv);
    static int Dir(void* owner, Tcl_Interp* interp, int argc, const char** argv);
    static int SetProperty(void* owner, Tcl_Interp* interp, int argc, const char** argv);
    static int GetProperty(void* owner, Tcl_Interp* interp, int argc, const char** argv);
    static int Execute(void* owner, Tcl_Interp* interp, int argc, const char** argv);
    static int ExitCmd(void* owner, Tcl_Interp* interp, int argc, const char** argv);
    static int OutputProc(void* instanceData, const char* buf, int toWrite, int* errorCodePtr);

    Tcl_Interp* interp = nullptr;
    const QStringList* history = nullptr;
    TclCommandTable table;
};

class TclInterp : public QObject
{
    Q_OBJECT
public:
    // Starts the interpreter thread; the built-in commands are registered
    // before any script sent later runs.
    TclInterp();
    // Stops the thread (interpreter deleted) and joins it.
    ~TclInterp() override;

    // Runs one script in the Tcl thread and waits for it, serving every
    // event but user input meanwhile; returns the Tcl code.
    int Evaluate(const QByteArray& script, QString& result);

    // Script commands from Tcl go to the handler part of the root context
    // from now on, and its MessageChannel reaches this object's.
    void SetCommandHandler(QObject* context);
    ScriptCmdHandler* CommandHandler() const { return handler; }

    TclInterpThread* Worker() const { return worker; }

Q_SIGNALS:
    void StartTread();
    void StopTread();
    void ClearConsole();
    void MessageChannel(QString msg);
    void EvalSignal(QByteArray script);
    void AppendText(QString text);

public Q_SLOTS:
    void ExecuteZarnithCmd(ScriptCmd scriptCmd, ScriptCmdReply& reply);
    void TclCmdDone(int res, QString reply);
    void ThreadStopped();
    void Exit();

private:
    TclInterpThread* worker;
    QThread* thread;
    bool stopped = false;
    ScriptCmdHandler* handler = nullptr;
    QPointer<QObject> handlerObject;
    QEventLoop* loop = nullptr;
    QString resultText;
    int resultCode = 0;
    bool exitRequested = false;
};
