#include "DcGrpcServiceBase.h"

#include "DcUnitMessage.h"

#include <QMutex>
#include <QSemaphore>

void DcUnitMessage::RegisterMetaType()
{
    static const int id = qRegisterMetaType<DcUnitMessage>("DcUnitMessage");
    Q_UNUSED(id);
}

DcGrpcServiceBase::DcGrpcServiceBase(QObject* parent)
    : LoggingQObject(parent), mutex(new QMutex), semaphore(new QSemaphore(0)), result(new ZarRes)
{
}

DcGrpcServiceBase::~DcGrpcServiceBase()
{
    delete result;
    delete semaphore;
    delete mutex;
}
