#include "DcCmdEmit.h"

#include "DcCmd.h"
#include "DcErrorCodes.h"

#include <QDebug>

DcCmdEmit::DcCmdEmit(QObject* parent) : LoggingQObject(parent)
{
    DcCmd::RegisterMetaType();
}

DcCmdEmit::~DcCmdEmit() = default;

bool DcCmdEmit::Emit(DcCmd* cmd, bool wait, bool eventLoop)
{
    if (!cmd)
        return true;
    if (!wait) {
        Q_EMIT DcCmdSignal(cmd);
        return true;
    }
    // The waiter is bound before the hand-off: from then on the command may
    // finish and be deleted at any moment, and only the waiter is used.
    ZarRes* callers = cmd->result && !cmd->resultOwned ? cmd->result : nullptr;
    ZarCmdWait waiter(cmd);
    Q_EMIT DcCmdSignal(cmd);
    if (!waiter.Wait(timeoutMs, eventLoop)) {
        qWarning().noquote() << (eventLoop ? QStringLiteral("DcCmdEmit: command timed out waiting for handler (event loop path)")
                                           : QStringLiteral("DcCmdEmit: command timed out waiting for handler"));
        // A command that did not finish in time is a failure for the
        // sender, never a silent success; whatever it does later no longer
        // reaches the sender.
        ZarRes timedOut;
        timedOut.AddErrorCode(DcErr::Communication);
        if (callers)
            callers->AddMessages(timedOut);
        QMutexLocker lock(&mutex);
        result.AddMessages(timedOut);
        return false;
    }
    const ZarRes done = waiter.Result();
    QMutexLocker lock(&mutex);
    result.AddMessages(done);
    return true;
}

ZarRes DcCmdEmit::Result() const
{
    QMutexLocker lock(&mutex);
    return result;
}
