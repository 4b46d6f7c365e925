// The part of the fusion service that carries its calls' commands from the
// gRPC threads to the GUI thread: it lives in the GUI thread, so a command
// emitted on its emitter from a gRPC thread is queued there and passes on
// through its Cmd.
#pragma once

#include "MgCmd.h"

#include <QObject>

class MergentGrpcServiceBase : public QObject
{
    Q_OBJECT
public:
    // Constructed on the GUI thread.
    MergentGrpcServiceBase();

    // SendMgCmd through the service's emitter (5000 ms for a waiting send);
    // false when a waiting send timed out.
    bool Send(MgCmd* cmd, int waitMode);

Q_SIGNALS:
    void Cmd(MgCmd* cmd);

private:
    MgCmdEmit emitter;
};
