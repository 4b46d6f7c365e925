// What the user set up for capturing with one capture unit of the core
// insertion section ("CaptureUnitSettings" inside "DesignDebugging"): the
// capture options (the "CaptureUnit" element), the selected data group and,
// per data group, the trigger settings. Used on the GUI thread only.
#pragma once

#include "CfgDBTriggerSettings.h"

#include "debugging/CaptureTarget.h"

class CfgDBCaptureUnit;
class CfgDBProbesDictionary;
class QDomDocument;
class QDomElement;

// Capture options of a capture unit.
class CfgDBCaptureSettings
{
public:
    // Cross-triggering roles.
    enum CrossTriggeringRole { Master = 0, Slave = 1, PassThrough = 2, Bypass = 3 };

    quint64 CaptureMemory() const { return captureMemory; }
    void SetCaptureMemory(quint64 value) { captureMemory = value; }
    // 0 burst, anything else stream.
    quint32 TransferMode() const { return transferMode; }
    void SetTransferMode(quint32 value) { transferMode = value; }
    quint64 NumberOfSegments() const { return numberOfSegments; }
    void SetNumberOfSegments(quint64 value) { numberOfSegments = value; }
    quint64 SamplesPerSegmentBurst() const { return samplesPerSegmentBurst; }
    void SetSamplesPerSegmentBurst(quint64 value) { samplesPerSegmentBurst = value; }
    quint64 SamplesPerSegmentStream() const { return samplesPerSegmentStream; }
    void SetSamplesPerSegmentStream(quint64 value) { samplesPerSegmentStream = value; }
    // The value of the present transfer mode.
    quint64 SamplesPerSegment() const;
    void SetSamplesPerSegment(quint64 value);
    bool ManualDataDownload() const { return manualDataDownload; }
    void SetManualDataDownload(bool flag) { manualDataDownload = flag; }
    bool DisableWaveEncoding() const { return disableWaveEncoding; }
    void SetDisableWaveEncoding(bool flag) { disableWaveEncoding = flag; }
    quint64 TriggerPosition() const { return triggerPosition; }
    void SetTriggerPosition(quint64 value) { triggerPosition = value; }
    int TriggerDelay() const { return triggerDelay; }
    void SetTriggerDelay(int value) { triggerDelay = value; }
    int OtherCaptureUnitsCommonClock() const { return otherCaptureUnitsCommonClock; }
    void SetOtherCaptureUnitsCommonClock(int value) { otherCaptureUnitsCommonClock = value; }
    bool TriggerCounterEnable() const { return triggerCounterEnable; }
    void SetTriggerCounterEnable(bool flag) { triggerCounterEnable = flag; }
    // Counters count up to 2^CounterWidth events, 2^32 for a 32-bit counter:
    // more than an int holds.
    quint64 TriggerCounterValue() const { return triggerCounterValue; }
    void SetTriggerCounterValue(quint64 value) { triggerCounterValue = value; }
    bool TriggerCounterContiguous() const { return triggerCounterContiguous; }
    void SetTriggerCounterContiguous(bool flag) { triggerCounterContiguous = flag; }
    bool QualificationCounterEnable() const { return qualificationCounterEnable; }
    void SetQualificationCounterEnable(bool flag) { qualificationCounterEnable = flag; }
    quint64 QualificationCounterValue() const { return qualificationCounterValue; }
    void SetQualificationCounterValue(quint64 value) { qualificationCounterValue = value; }
    bool QualificationCounterContiguous() const { return qualificationCounterContiguous; }
    void SetQualificationCounterContiguous(bool flag) { qualificationCounterContiguous = flag; }
    int CrossTriggering() const { return crossTriggering; }
    void SetCrossTriggering(int role) { crossTriggering = role; }
    bool AutoExportEnable() const { return autoExportEnable; }
    void SetAutoExportEnable(bool flag) { autoExportEnable = flag; }
    int AutoExportFileFormat() const { return autoExportFileFormat; }
    void SetAutoExportFileFormat(int code) { autoExportFileFormat = code; }
    int AutoExportRadix() const { return autoExportRadix; }
    void SetAutoExportRadix(int code) { autoExportRadix = code; }

    // Every option but the capture memory and the cross-triggering role,
    // which belong to the unit's hardware set-up rather than to the capture.
    void CopyOptionsFrom(const CfgDBCaptureSettings& other);
    bool SameOptions(const CfgDBCaptureSettings& other) const;

    // Appends a "CaptureUnit" element.
    void WriteXml(QDomDocument& doc, QDomElement& parent) const;
    void ReadXml(const QDomElement& element);

private:
    quint64 captureMemory = 0;
    quint32 transferMode = 0;
    quint64 numberOfSegments = 1;
    quint64 samplesPerSegmentBurst = 32;
    quint64 samplesPerSegmentStream = 32;
    bool manualDataDownload = false;
    bool disableWaveEncoding = false;
    quint64 triggerPosition = 8;
    int triggerDelay = 0;
    int otherCaptureUnitsCommonClock = 0;
    bool triggerCounterEnable = false;
    quint64 triggerCounterValue = 1;
    bool triggerCounterContiguous = false;
    bool qualificationCounterEnable = false;
    quint64 qualificationCounterValue = 1;
    bool qualificationCounterContiguous = false;
    int crossTriggering = PassThrough;
    bool autoExportEnable = false;
    int autoExportFileFormat = 0;
    int autoExportRadix = 1;
};

class CfgDBCaptureUnitSettings
{
public:
    explicit CfgDBCaptureUnitSettings(CfgDBProbesDictionary* dictionary = nullptr);
    CfgDBCaptureUnitSettings(const CfgDBCaptureUnitSettings& other);

    // Target, unit number, run-time handle, trigger settings and the capture
    // options but capture memory and cross-triggering; not the selected
    // data group.
    CfgDBCaptureUnitSettings& operator=(const CfgDBCaptureUnitSettings& other);
    // Trigger settings and capture options (as copied).
    bool operator==(const CfgDBCaptureUnitSettings& other) const;
    // What the assignment leaves: capture memory, cross-triggering role, the
    // selected data group and where each group's last capture lives.
    void CopyUnitSetupFrom(const CfgDBCaptureUnitSettings& other);
    bool operator!=(const CfgDBCaptureUnitSettings& other) const { return !(*this == other); }

    // Everything to its defaults; the trigger settings records stay, reset.
    void Clear();

    const CaptureTarget& Target() const { return target; }
    CaptureTarget& Target() { return target; }
    void SetTarget(const CaptureTarget& value) { target = value; }
    // Number of the capture unit the record belongs to; -1 when not known.
    qint32 CaptureUnitNumber() const { return captureUnitNumber; }
    void SetCaptureUnitNumber(qint32 number) { captureUnitNumber = number; }
    // Index of the data group selected for capture.
    int DataGroup() const { return dataGroup; }
    void SetDataGroup(int index) { dataGroup = index; }
    // A value of the capture pages; never stored in the file.
    quint64 RuntimeHandle() const { return runtimeHandle; }
    void SetRuntimeHandle(quint64 value) { runtimeHandle = value; }

    CfgDBTriggerSettingsList& TriggerSettings() { return triggerSettings; }
    const CfgDBTriggerSettingsList& TriggerSettings() const { return triggerSettings; }
    CfgDBCaptureSettings& CaptureSettings() { return captureSettings; }
    const CfgDBCaptureSettings& CaptureSettings() const { return captureSettings; }

    // Brings the trigger settings in step with the unit's data groups:
    // records for new groups, none for removed ones, and conditions only on
    // probes the group holds.
    void SyncDataGroups(const CfgDBCaptureUnit& unit);

    void SetProbesDictionary(CfgDBProbesDictionary* dictionary) { triggerSettings.SetProbesDictionary(dictionary); }
    void BindToDictionary(CfgDBProbesDictionary* dictionary) { triggerSettings.BindToDictionary(dictionary); }

    // Appends a "CaptureUnitSettings" element.
    void WriteXml(QDomDocument& doc, QDomElement& parent) const;
    void ReadXml(const QDomElement& element);

private:
    CaptureTarget target;
    qint32 captureUnitNumber = -1;
    int dataGroup = 0;
    CfgDBTriggerSettingsList triggerSettings;
    CfgDBCaptureSettings captureSettings;
    quint64 runtimeHandle = 0;
};
