#include "MgCmd.h"

#include <QMetaMethod>

namespace {
void RegisterMgCmdType()
{
    static const bool done = [] {
        qRegisterMetaType<MgCmd*>("MgCmd*");
        return true;
    }();
    Q_UNUSED(done);
}
}  // namespace

MgCmd::MgCmd(qint32 code) : ZarCmd(quint32(code), AnyThread), senderThread(QThread::currentThread())
{
    RegisterMgCmdType();
}

MgCmd::~MgCmd()
{
    // Runs before ZarCmd finishes the completion, as DeliverToSender asks.
    for (std::function<void()>& output : outputs) {
        if (completion)
            DeliverToSender(std::move(output));
        else if (QThread::currentThread() == senderThread)
            output();
    }
}

bool MgCmdEmit::HasReceivers() const
{
    static const QMetaMethod cmdSignal = QMetaMethod::fromSignal(&MgCmdEmit::Cmd);
    return isSignalConnected(cmdSignal);
}

bool SendMgCmd(MgCmdEmit* emitter, MgCmd* cmd, int waitMode, int timeoutMs)
{
    if (!emitter || !emitter->HasReceivers()) {
        delete cmd;
        return true;
    }
    if (waitMode == MgCmdWaitMode::NoWait) {
        Q_EMIT emitter->Cmd(cmd);
        return true;
    }
    ZarCmdWait wait(cmd);
    Q_EMIT emitter->Cmd(cmd);
    return wait.Wait(timeoutMs);
}
