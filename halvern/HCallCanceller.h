// The gRPC calls one holder has in flight, so that a stop ends them at once.
// A unit client or host mediator that no longer answers would otherwise hold
// the calling thread, and whoever waits for that thread (the window closing
// a session), for ever.
#pragma once

#include <QList>
#include <QMutex>

namespace grpc {
class ClientContext;
}

class HCallCanceller
{
public:
    // Cancels the calls in flight, and every call begun until Resume.
    void CancelAll();
    void Resume();

    // Counts one call for its lifetime; a call begun while cancelled is
    // cancelled at once. A null canceller counts nothing.
    class Scope
    {
    public:
        Scope(HCallCanceller* canceller, grpc::ClientContext& context);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        HCallCanceller* canceller;
        grpc::ClientContext* context;
    };

private:
    QMutex mutex;
    QList<grpc::ClientContext*> calls;
    bool cancelled = false;
};
