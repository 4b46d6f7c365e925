// What every call of the stand-in's management service shares: the lock of
// the unit's state, the caller's connection and how a refusal is recorded
// as the caller's last error.
#pragma once

#include "StandinServices.h"

#include "unitclient/DcErrorCodes.h"
#include "unitclient/DcGrpcInternal.h"

#include "common/ZarRes.h"

using Lock = std::unique_lock<std::mutex>;
using DcGrpc::QStr;
using DcGrpc::Std;

inline const grpc::Status Ok = grpc::Status::OK;

// A refused call leaves its reason as the caller's last error.
inline void SetError(StandinConnection& c, quint32 code, const QString& detail = QString())
{
    c.lastError.set_errorcode(code);
    QString text = ZarRes::ErrorText(code);
    if (!detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(detail);
    c.lastError.set_errormessage(Std(text));
}

// The caller of a request, under the lock: its connection, with the role
// its user has now. The call ends with success false when the id is not
// connected or its user is gone.
#define STANDIN_CALLER(id)                                      \
    Lock lock(s.mutex);                                         \
    std::shared_ptr<StandinConnection> c = s.Caller(id);        \
    if (!c)                                                     \
        return Ok;

// The same for a request without file data, which must be small.
#define STANDIN_USER(req)                        \
    if (Oversized(*req))                         \
        return TooLarge();                       \
    STANDIN_CALLER(req->userid())

#define STANDIN_ADMIN(req)                       \
    STANDIN_USER(req)                            \
    if (c->role != 1) {                          \
        SetError(*c, DcErr::AdminRequired);      \
        return Ok;                               \
    }

// Whether the caller holds the session that has the logical unit; records
// the refusal as its last error otherwise. Under the lock. Whatever acts on
// a logical unit (its captures, its links) is for the session's holder
// alone.
inline bool HoldsLogicalUnit(StandinState& s, StandinConnection& c, quint32 logicalUnitUuid)
{
    dmtGrpc::SessionInfo* session = nullptr;
    if (!s.FindLogicalUnit(logicalUnitUuid, &session)) {
        SetError(c, DcErr::LogicalUnitUnknown);
        return false;
    }
    const auto owner = s.sessionOwner.find(session->uuid());
    if (owner == s.sessionOwner.end() || owner->second != c.id) {
        SetError(c, DcErr::SessionNotAllowed, QStringLiteral("the session is not connected by this user"));
        return false;
    }
    return true;
}

// The caller of a request about a logical unit, which it must hold.
#define STANDIN_HOLDER(req)                                          \
    STANDIN_USER(req)                                                \
    if (!HoldsLogicalUnit(s, *c, req->logicalunituuid()))           \
        return Ok;
