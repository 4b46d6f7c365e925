#include "MergentGrpcServiceBase.h"

MergentGrpcServiceBase::MergentGrpcServiceBase()
{
    connect(&emitter, &MgCmdEmit::Cmd, this, &MergentGrpcServiceBase::Cmd);
}

bool MergentGrpcServiceBase::Send(MgCmd* cmd, int waitMode)
{
    return SendMgCmd(&emitter, cmd, waitMode, MgCmdWaitMode::TimeoutMs);
}
