#pragma once

// The scripting-service stub of one unit-client instance, shared by
// HDruneIntf and its message-stream worker. Holds generated gRPC types:
// include only from .cpp files.

#include "HCallCanceller.h"
#include "Python.grpc.pb.h"

#include <memory>

struct HDruneStub
{
    // Replaced as a whole by CreateChannel; a worker that copied the pointer
    // keeps its channel alive until its call ends.
    std::shared_ptr<pythonGrpc::PythonGrpc::Stub> stub;
    // Its owner's calls in flight, which a stop cancels.
    HCallCanceller* calls = nullptr;
};
