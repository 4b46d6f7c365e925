// The event stream of the scripting API (the MsgStream call): the main
// program pushes the debug IP's link state to a client that has started
// the stream, and the stream answers a ping and acknowledges start and stop.
#pragma once

#include <QMutex>

namespace grpc {
class Status;
template <class W, class R>
class ServerReaderWriterInterface;
}  // namespace grpc

namespace pythonGrpc {
class MsgStreamReply;
class MsgStreamRequest;
}  // namespace pythonGrpc

class PythonMsgStream
{
public:
    using Stream = grpc::ServerReaderWriterInterface<pythonGrpc::MsgStreamReply, pythonGrpc::MsgStreamRequest>;

    // Serves one call on its gRPC thread until the client pings, stops,
    // closes its side or the call is cancelled. The call that began last
    // receives the events.
    void Run(Stream* stream);

    // Writes one link state event to the open stream when it has been
    // started; otherwise the event is dropped, not queued. Any thread.
    void PushIpLinkState(quint16 slotNr, quint16 connectorNr, bool linkUp);

    bool Running() const;

private:
    mutable QMutex lock;
    bool running = false;
    Stream* writer = nullptr;
};
