// What every call of the stand-in's management service shares: the lock of
// the unit's state, the caller's connection and how a refusal is recorded
// as the caller's last error.
#pragma once

#include "StandinServices.h"

#include "unitclient/DcErrorCodes.h"
#include "unitclient/DcGrpcInternal.h"

#include "common/ZarRes.h"

#include <climits>
#include <cstring>

using Lock = std::unique_lock<std::mutex>;
using DcGrpc::QStr;
using DcGrpc::Std;

inline const grpc::Status Ok = grpc::Status::OK;

// A refused call leaves its reason as the caller's last error. A text that
// names what it is about ("Failed to open remote file '%1'.") names the
// subject: the file as the caller gave it, the unit.
inline void SetError(StandinConnection& c, quint32 code, const QString& detail = QString(),
                     const QString& subject = QString())
{
    c.lastError.set_errorcode(code);
    QString text = ZarRes::ErrorText(code);
    if (text.contains(QLatin1String("%1")))
        text = text.arg(subject);
    if (!detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(detail);
    c.lastError.set_errormessage(Std(text));
}

// A client's path for an error text: long ones are cut short, and control
// characters (a NUL among them) are written as escapes.
inline QString ShownPath(const QString& clientPath)
{
    constexpr int MaxChars = 256;
    QString shown;
    for (const QChar ch : clientPath.left(MaxChars)) {
        if (ch.category() == QChar::Other_Control)
            shown += QStringLiteral("\\x%1").arg(ch.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += ch;
    }
    return clientPath.size() <= MaxChars ? shown : shown + QStringLiteral("...");
}

// Records why the walk refused a client's path (StandinStorage::Find) as
// the caller's last error: outside the storage, or changing
// what only an administrator changes, with the unit's codes for those; too
// long, or holding a NUL, with the call's own code. Under the lock.
inline void SetPathError(StandinConnection& c, StandinStorage::Refusal refusal, quint32 callCode,
                         const QString& clientPath)
{
    switch (refusal) {
    case StandinStorage::Refusal::TooLong:
        SetError(c, callCode,
                 QStringLiteral("path too long: at most %1 bytes, %2 per name").arg(PATH_MAX - 1).arg(NAME_MAX),
                 ShownPath(clientPath));
        return;
    case StandinStorage::Refusal::BadName:
        SetError(c, callCode, QStringLiteral("a NUL character in the path: %1").arg(ShownPath(clientPath)),
                 ShownPath(clientPath));
        return;
    case StandinStorage::Refusal::NotAllowed:
        SetError(c, DcErr::AdminRequired,
                 QStringLiteral("only an administrator changes files outside HOME: %1").arg(ShownPath(clientPath)));
        return;
    case StandinStorage::Refusal::Outside:
    case StandinStorage::Refusal::None:
        SetError(c, DcErr::FileOutsideStorage, ShownPath(clientPath));
        return;
    }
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

// Whether the caller holds the session; records the refusal as its last
// error otherwise. Under the lock.
inline bool HoldsSession(StandinState& s, StandinConnection& c, const dmtGrpc::SessionInfo& session)
{
    const auto owner = s.sessionOwner.find(session.uuid());
    if (owner == s.sessionOwner.end() || owner->second != c.id) {
        SetError(c, DcErr::SessionNotAllowed, QStringLiteral("the session is not connected by this user"));
        return false;
    }
    return true;
}

// Whether the caller holds the session that has the logical unit, as
// above. Whatever acts on a logical unit (its captures, its links, its
// project) is for the session's holder alone.
inline bool HoldsLogicalUnit(StandinState& s, StandinConnection& c, quint32 logicalUnitUuid)
{
    dmtGrpc::SessionInfo* session = nullptr;
    if (!s.FindLogicalUnit(logicalUnitUuid, &session)) {
        SetError(c, DcErr::LogicalUnitUnknown);
        return false;
    }
    return HoldsSession(s, c, *session);
}

// A slot for a long call of the caller, under the lock; the refusal, when
// the caller has as many in flight as it may, becomes its last error and the
// call ends with TooManyCalls.
inline bool TakeStreamSlot(StandinStreamSlot& slot, const std::shared_ptr<StandinConnection>& c)
{
    QString why;
    if (slot.Take(c, &why))
        return true;
    SetError(*c, DcErr::Refused, why);
    return false;
}

inline grpc::Status TooManyCalls()
{
    return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, "too many calls in flight; see the last error");
}

// The caller of a request about a logical unit, which it must hold.
#define STANDIN_HOLDER(req)                                          \
    STANDIN_USER(req)                                                \
    if (!HoldsLogicalUnit(s, *c, req->logicalunituuid()))           \
        return Ok;
