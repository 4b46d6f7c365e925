// Names where a capture goes: one hardware unit (by its device serial number
// and logical unit) and the capture units of its debug IP that an operation
// concerns. Several indexes make a multi capture of one logical unit;
// operations on a single capture unit use the first index. A plain value,
// copied whole and carried through queued signals.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

class CaptureTarget
{
public:
    CaptureTarget() = default;
    // An index of -1 adds nothing to the list.
    CaptureTarget(const QString& deviceSerialNr, qint32 logicalUnit, qint32 captureUnitIndex);

    const QString& getDeviceSerialNr() const { return deviceSerialNr; }
    qint32 getLogicalUnit() const { return logicalUnit; }

    int CaptureUnitIndexCount() const { return captureUnitIndexes.size(); }
    // -1 when the position is outside the list.
    qint32 CaptureUnitIndex(int position) const;
    // Appended as given; duplicates are kept.
    void AddCaptureUnitIndex(qint32 index);

    // Registers the type for queued signals; safe to call any number of times.
    static void RegisterMetaType();

private:
    QString deviceSerialNr;
    qint32 logicalUnit = -1;
    QList<qint32> captureUnitIndexes;
};

Q_DECLARE_METATYPE(CaptureTarget)
