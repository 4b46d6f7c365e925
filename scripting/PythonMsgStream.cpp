#include "PythonMsgStream.h"

#include "Python.grpc.pb.h"

#include <grpcpp/grpcpp.h>

void PythonMsgStream::Run(Stream* stream)
{
    {
        QMutexLocker locker(&lock);
        writer = stream;
    }
    pythonGrpc::MsgStreamRequest request;
    // A read waits without the lock, so events go out meanwhile.
    while (stream->Read(&request)) {
        QMutexLocker locker(&lock);
        if (request.ping() != 0) {
            pythonGrpc::MsgStreamReply reply;
            reply.set_pong(request.ping());
            stream->Write(reply);
            break;
        }
        if (request.start() || request.stop()) {
            pythonGrpc::MsgStreamReply reply;
            reply.set_started(request.start());
            reply.set_stopped(request.stop());
            stream->Write(reply);
            if (request.start())
                running = true;
            if (request.stop()) {
                running = false;
                break;
            }
        }
    }
    QMutexLocker locker(&lock);
    // A call that began after this one keeps the events: only this call's
    // own stream is let go, never one that may still be written to.
    if (writer == stream)
        writer = nullptr;
}

void PythonMsgStream::PushIpLinkState(quint16 slotNr, quint16 connectorNr, bool linkUp)
{
    QMutexLocker locker(&lock);
    if (!running || !writer)
        return;
    pythonGrpc::MsgStreamReply reply;
    auto* state = reply.add_iplinkstate();
    state->set_slotnr(slotNr);
    state->set_connectornr(connectorNr);
    state->set_linkup(linkUp);
    writer->Write(reply);
}

bool PythonMsgStream::Running() const
{
    QMutexLocker locker(&lock);
    return running;
}
