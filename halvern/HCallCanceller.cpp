#include "HCallCanceller.h"

#include <grpcpp/client_context.h>

void HCallCanceller::CancelAll()
{
    QMutexLocker lock(&mutex);
    cancelled = true;
    for (grpc::ClientContext* context : qAsConst(calls))
        context->TryCancel();
}

void HCallCanceller::Resume()
{
    QMutexLocker lock(&mutex);
    cancelled = false;
}

HCallCanceller::Scope::Scope(HCallCanceller* canceller, grpc::ClientContext& context)
    : canceller(canceller), context(&context)
{
    if (!canceller)
        return;
    QMutexLocker lock(&canceller->mutex);
    canceller->calls.append(this->context);
    if (canceller->cancelled)
        context.TryCancel();
}

HCallCanceller::Scope::~Scope()
{
    if (!canceller)
        return;
    QMutexLocker lock(&canceller->mutex);
    canceller->calls.removeOne(context);
}
