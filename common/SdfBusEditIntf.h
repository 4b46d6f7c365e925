// The bus edits of a signal database file in the unit's storage: the unit
// makes them, the program only asks. The unit interface that serves a
// remote file's operations (RemoteFileIntf) offers them too, so that the
// signal database access finds them on the file's unit.
#pragma once

#include "ZarRes.h"

#include <QString>
#include <QVector>

#include <atomic>

class SdfBusEditIntf
{
public:
    virtual ~SdfBusEditIntf() = default;

    // Each asks the unit to make the edit in the file at path (a unit
    // path), writes the unit's progress percentage into progress (when
    // given) while the unit works, and on success writes the ids the unit
    // reports back. A failure leaves the ids as they were and adds an error
    // entry whose code tells why.

    // A bus of the members; busId 0 asks for a new id.
    virtual ZarRes SdfCreateBus(const QString& path, const QVector<quint32>& memberIds, quint32& busId,
                                const QString& busName, std::atomic<quint8>* progress) = 0;
    // One signal per bit of the bus; memberIds, when it has one id per bit,
    // gives their ids, and receives those the unit made.
    virtual ZarRes SdfExpandBus(const QString& path, quint32 busId, QVector<quint32>& memberIds,
                                std::atomic<quint8>* progress) = 0;
    // The bit-reversed copy of the bus; swappedBusId 0 asks for a new id.
    virtual ZarRes SdfSwapBus(const QString& path, quint32 busId, quint32& swappedBusId,
                              std::atomic<quint8>* progress) = 0;
};
