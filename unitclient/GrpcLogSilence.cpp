#include "GrpcLogSilence.h"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>

#include <grpc/support/log.h>

namespace {

QMutex silenceMutex;
int silences = 0;

gpr_log_severity GrpcLogOff()
{
    return gpr_log_severity(GPR_LOG_SEVERITY_ERROR + 1);
}

gpr_log_severity GrpcEnvironmentVerbosity()
{
    const QByteArray level = qgetenv("GRPC_VERBOSITY").trimmed().toUpper();
    if (level == "DEBUG")
        return GPR_LOG_SEVERITY_DEBUG;
    if (level == "INFO")
        return GPR_LOG_SEVERITY_INFO;
    if (level == "NONE")
        return GrpcLogOff();
    return GPR_LOG_SEVERITY_ERROR;
}

}  // namespace

GrpcLogSilence::GrpcLogSilence()
{
    QMutexLocker lock(&silenceMutex);
    if (silences++ == 0)
        gpr_set_log_verbosity(GrpcLogOff());
}

GrpcLogSilence::~GrpcLogSilence()
{
    QMutexLocker lock(&silenceMutex);
    if (--silences == 0)
        gpr_set_log_verbosity(GrpcEnvironmentVerbosity());
}
