// Sends one unit command to the unit client engine and, when asked, waits
// for it. A sender that waits gives up after 5000 ms; a command that finishes
// after that never writes into the sender's result again.
#pragma once

#include "common/ZarCmd.h"
#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QMutex>

class DcCmd;

class DcCmdEmit : public LoggingQObject
{
    Q_OBJECT
public:
    explicit DcCmdEmit(QObject* parent = nullptr);
    ~DcCmdEmit() override;

    // Emits DcCmdSignal with the command. With wait, waits for the command
    // to finish (in a local event loop when eventLoop is set, so that this
    // thread keeps serving its events); the entries of the command's result
    // are then appended to this object's result and, when the caller lent
    // its own result to the command, to the caller's. Returns false when the
    // wait gave up: both results then hold the error 0x90010001, and the
    // command (and whatever it produces later) is not touched again.
    bool Emit(DcCmd* cmd, bool wait, bool eventLoop = false);

    // The entries of every command waited for so far.
    ZarRes Result() const;

    // The wait limit (5000 ms unless changed).
    void SetTimeout(int ms) { timeoutMs = ms; }
    int Timeout() const { return timeoutMs; }

Q_SIGNALS:
    void DcCmdSignal(DcCmd* cmd);

private:
    mutable QMutex mutex;
    ZarRes result;
    int timeoutMs = ZarCmdWait::DefaultTimeoutMs;
};
