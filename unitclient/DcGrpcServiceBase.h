// Base of the gRPC services that the client serves for a unit (callbacks):
// a mutex, a semaphore and a result shared with the serving threads.
#pragma once

#include "common/ZarLog.h"
#include "common/ZarRes.h"

class QMutex;
class QSemaphore;

class DcGrpcServiceBase : public LoggingQObject
{
    Q_OBJECT
public:
    explicit DcGrpcServiceBase(QObject* parent = nullptr);
    ~DcGrpcServiceBase() override;

protected:
    QMutex* mutex;
    QSemaphore* semaphore;
    ZarRes* result;
};
