// One capture unit of the core insertion section ("CaptureUnit" inside
// "CaptureUnits"): its trigger resources, data options, sampling clock and
// data groups, and the probe limits and performance figures it computes from
// the link settings and the IP type. The unit learns the IP type and its own
// position by asking through its signals, which the capture units list
// answers synchronously. Used on the GUI thread only.
#pragma once

#include "CfgDBPerformanceMap.h"

#include <QList>
#include <QObject>
#include <QString>

class CfgDBDataGroup;
class CfgDBLinkSettings;
class CfgDBProbesDictionary;
class QDomDocument;
class QDomElement;

class CfgDBCaptureUnit : public QObject
{
    Q_OBJECT
public:
    // The most data groups a capture unit holds.
    static constexpr int MaxDataGroups = 16;

    explicit CfgDBCaptureUnit(QObject* parent = nullptr);
    ~CfgDBCaptureUnit() override;

    // Copies everything but the performance map, the groups deeply (their
    // signals keep the source's probe pointers).
    CfgDBCaptureUnit& operator=(const CfgDBCaptureUnit& other);
    // Scalars, the number of groups and each pair of groups.
    bool operator==(const CfgDBCaptureUnit& other) const;
    bool operator!=(const CfgDBCaptureUnit& other) const { return !(*this == other); }
    // Scalars and the width sums of each pair of groups: whether an IP built
    // for one unit serves the other.
    bool SameConfiguration(const CfgDBCaptureUnit& other) const;

    // Every field to its default, all groups deleted. The dictionary and the
    // link settings stay.
    void Clear();

    // 0 standard IP, 1 extended width IP, -1 when nobody answers.
    int IpType();
    // Position in the capture units list.
    int Index();

    CfgDBProbesDictionary* ProbesDictionary() const { return probesDictionary; }
    // Hands the dictionary to every group, which looks its probes up again.
    void SetProbesDictionary(CfgDBProbesDictionary* dictionary);
    CfgDBLinkSettings* LinkSettings() const { return linkSettings; }
    void SetLinkSettings(CfgDBLinkSettings* settings) { linkSettings = settings; }

    qint32 Number() const { return number; }
    void SetNumber(qint32 value) { number = value; }
    const QString& Name() const { return name; }
    void SetName(const QString& text) { name = text; }
    // The name, or "Capture Unit <number>" for an unnamed unit.
    QString DisplayName() const;

    qint32 NrOfTriggerUnits() const { return nrOfTriggerUnits; }
    void SetNrOfTriggerUnits(qint32 value) { nrOfTriggerUnits = value; }
    qint8 TriggerUnitType() const { return triggerUnitType; }
    void SetTriggerUnitType(qint8 value) { triggerUnitType = value; }
    qint32 SequencerDepth() const { return sequencerDepth; }
    void SetSequencerDepth(qint32 value) { sequencerDepth = value; }
    qint32 CounterWidth() const { return counterWidth; }
    void SetCounterWidth(qint32 value) { counterWidth = value; }
    bool StorageQualification() const { return storageQualification; }
    void SetStorageQualification(bool flag) { storageQualification = flag; }
    qint32 NrOfPipes() const { return nrOfPipes; }
    void SetNrOfPipes(qint32 value) { nrOfPipes = value; }
    qint32 FifoDepth() const { return fifoDepth; }
    void SetFifoDepth(qint32 value) { fifoDepth = value; }
    bool DataOnlyProbesEnable() const { return dataOnlyProbesEnable; }
    void SetDataOnlyProbesEnable(bool flag) { dataOnlyProbesEnable = flag; }
    bool DataResync() const { return dataResync; }
    void SetDataResync(bool flag) { dataResync = flag; }
    bool ExtendedSamplingFrequency() const { return extendedSamplingFrequency; }
    void SetExtendedSamplingFrequency(bool flag) { extendedSamplingFrequency = flag; }
    bool LinkBandwidthOptimization() const { return linkBandwidthOptimization; }
    void SetLinkBandwidthOptimization(bool flag) { linkBandwidthOptimization = flag; }
    bool TimeStamping() const { return timeStamping; }
    void SetTimeStamping(bool flag) { timeStamping = flag; }
    bool LostTriggers() const { return lostTriggers; }
    void SetLostTriggers(bool flag) { lostTriggers = flag; }
    const QString& SamplingClock() const { return samplingClock; }
    void SetSamplingClock(const QString& net) { samplingClock = net; }
    quint64 SamplingFrequency() const { return samplingFrequency; }  // Hz, 0 when not set
    void SetSamplingFrequency(quint64 hertz) { samplingFrequency = hertz; }

    // Data groups, owned, in display and file order.
    CfgDBDataGroup* AddDataGroup();
    void SetNrOfDataGroups(int count);
    void RemoveDataGroup(CfgDBDataGroup* group);
    void RemoveAllDataGroups();
    int NrOfDataGroups() const { return groups.size(); }
    CfgDBDataGroup* DataGroupAt(int index) const;
    CfgDBDataGroup* DataGroupById(qint32 groupNumber) const;
    int IndexOfDataGroup(const QString& displayName) const;
    // For every group index, the group takes over the signals of the group
    // at that index of the other unit, as far as the other unit has groups.
    void RebindGroupSignals(const CfgDBCaptureUnit& other);

    // Largest sum over the groups of the widths of the data (trigger)
    // signals, counted afresh from the signals.
    qint32 MaxDataGroupDataWidth() const;
    qint32 MaxDataGroupTriggerWidth() const;
    // Takes the largest data width and the largest data minus trigger width
    // from the groups' kept sums.
    void UpdateMaxGroupWidths();
    qint32 MaxDataWidth() const { return maxDataWidth; }
    qint32 DataMinusTriggerWidth() const { return dataMinusTriggerWidth; }
    // A signal's Trigger flag changed in place: moves the kept
    // data-minus-trigger width by its width until the next update.
    void AdjustDataMinusTriggerWidth(qint32 delta) { dataMinusTriggerWidth += delta; }

    // Probe limits of the present IP type; -1 for an unknown type.
    qint32 MaxDataProbes();
    qint32 MaxTriggerProbes();
    // Extended width IP only; the outputs are left alone otherwise.
    void DataInputRange(qint32& min, qint32& max);
    void TriggerInputRange(qint32& min, qint32& max);
    // Fills the performance map for the present IP type from the enabled
    // upstream lanes, the line rate (bit/s), the data width (bits) and the
    // sampling frequency (Hz; its low 32 bits are used).
    void ComputePerformance(quint32 lanes, quint64 lineRate, quint32 dataWidth, quint64 samplingFrequency);
    // The same with the lanes and line rate of the link settings, the largest
    // group data width and the unit's sampling frequency.
    void ComputePerformance();
    const CfgDBPerformanceMap& PerformanceMap() const { return performanceMap; }
    CfgDBPerformanceMap& PerformanceMap() { return performanceMap; }

    // The extended width IP needs at least one pipeline stage.
    void FixNrOfPipes();

    // Appends a "CaptureUnit" element to the parent ("CaptureUnits").
    void WriteXml(QDomDocument& doc, QDomElement& parent) const;
    void ReadXml(const QDomElement& element);

Q_SIGNALS:
    void RequestIpType(quint32* ipType);
    void CaptureUnitIndex(const CfgDBCaptureUnit* cfgDBCaptureUnit, qint32& index);

private:
    bool SameScalars(const CfgDBCaptureUnit& other) const;
    // Lanes and user data width of the link, 0 without link settings.
    quint32 Lanes() const;
    quint32 LaneUserDataWidth() const;
    qint32 MaxTriggerWidth() const { return maxDataWidth - dataMinusTriggerWidth; }
    void ComputeStandardPerformance(quint32 lanes, quint64 lineRate, quint32 dataWidth, quint32 samplingFrequency);
    void ComputeExtendedWidthPerformance(quint32 lanes, quint64 lineRate, quint32 dataWidth,
                                         quint32 samplingFrequency);

    CfgDBProbesDictionary* probesDictionary = nullptr;  // not owned
    CfgDBLinkSettings* linkSettings = nullptr;          // not owned
    qint32 number = -1;
    QString name;
    qint32 nrOfTriggerUnits = 1;
    qint8 triggerUnitType = 1;
    qint32 sequencerDepth = 0;
    qint32 counterWidth = 0;
    bool storageQualification = false;
    qint32 nrOfPipes = 0;
    qint32 fifoDepth = 1024;
    qint32 maxDataWidth = -1;
    bool dataOnlyProbesEnable = false;
    qint32 dataMinusTriggerWidth = 0;
    bool dataResync = false;
    bool extendedSamplingFrequency = false;
    bool linkBandwidthOptimization = false;
    bool timeStamping = false;
    bool lostTriggers = false;
    QString samplingClock;
    quint64 samplingFrequency = 0;
    qint32 nextGroupNumber = 1;
    QList<CfgDBDataGroup*> groups;  // owned
    CfgDBPerformanceMap performanceMap;
};
