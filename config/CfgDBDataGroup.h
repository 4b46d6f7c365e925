// A data group of a capture unit in the core insertion section ("DataGroup"
// inside "CaptureUnit"/"DataGroups"): a named set of probed signals, each
// captured as data, used as trigger input, or both. The group keeps the sums
// of the widths of its data and trigger signals, on which the capture unit's
// limits rest. Used on the GUI thread only.
#pragma once

#include <QList>
#include <QString>

class CfgDBProbe;
class CfgDBProbesDictionary;
class QDomDocument;
class QDomElement;

class CfgDBCaptureUnitSignal
{
public:
    CfgDBCaptureUnitSignal() = default;
    explicit CfgDBCaptureUnitSignal(CfgDBProbe* probe, bool data = true, bool trigger = true)
        : probe(probe), data(data), trigger(trigger)
    {
    }

    // The probe lives in the probes dictionary; its id and width come from it.
    CfgDBProbe* Probe() const { return probe; }
    void SetProbe(CfgDBProbe* value) { probe = value; }
    bool Data() const { return data; }
    void SetData(bool flag) { data = flag; }
    bool Trigger() const { return trigger; }
    void SetTrigger(bool flag) { trigger = flag; }
    bool IsDataOnly() const { return data && !trigger; }

    // Probe id and width; -1 and 0 without a probe.
    qint32 ProbeId() const;
    qint32 ProbeWidth() const;

    // Equal probes (by name, id and width) and equal flags.
    bool operator==(const CfgDBCaptureUnitSignal& other) const;
    bool operator!=(const CfgDBCaptureUnitSignal& other) const { return !(*this == other); }

private:
    CfgDBProbe* probe = nullptr;  // not owned
    bool data = true;
    bool trigger = true;
};

class CfgDBDataGroup
{
public:
    CfgDBDataGroup() = default;
    CfgDBDataGroup(const CfgDBDataGroup& other);
    ~CfgDBDataGroup();

    // The signals are copied with the same probe pointers; the width sums are
    // taken from the source as they stand.
    CfgDBDataGroup& operator=(const CfgDBDataGroup& other);
    bool operator==(const CfgDBDataGroup& other) const;
    bool operator!=(const CfgDBDataGroup& other) const { return !(*this == other); }
    // Only the two width sums are compared.
    bool SameWidths(const CfgDBDataGroup& other) const;

    // Number -1, no name, no signals, both sums 0; the dictionary stays.
    void Clear();

    CfgDBProbesDictionary* ProbesDictionary() const { return probesDictionary; }
    // Looks every signal's probe up again, by id, in the new dictionary;
    // a probe it does not hold is kept.
    void SetProbesDictionary(CfgDBProbesDictionary* dictionary);

    qint32 Number() const { return number; }
    void SetNumber(qint32 value) { number = value; }
    const QString& Name() const { return name; }
    void SetName(const QString& text) { name = text; }
    // The name, or "Data Group <number>" for an unnamed group.
    QString DisplayName() const;

    // The group takes ownership of the signal and adds its widths.
    void AddSignal(CfgDBCaptureUnitSignal* signal);
    void InsertSignal(int index, CfgDBCaptureUnitSignal* signal);
    // Takes the signal out and subtracts its widths; the caller owns it.
    // Null for an index outside the list.
    CfgDBCaptureUnitSignal* TakeSignalAt(int index);
    void RemoveSignalAt(int index);
    CfgDBCaptureUnitSignal* SignalAt(int index) const;
    QList<CfgDBCaptureUnitSignal*> Signals() const { return signalList; }
    QList<CfgDBCaptureUnitSignal*> TriggerSignals() const;
    int NrOfSignals() const { return signalList.size(); }

    // Whether some signal's probe equals the probe (name, id and width).
    bool ContainsProbe(const CfgDBProbe* probe) const;
    // Bits before the first signal on that probe id, whatever the flags; -1
    // when no signal uses it.
    qint32 BitOffsetOfProbe(qint32 probeId) const;
    // Appends, in signal order, the probe ids that were not in ids when the
    // call began.
    void CollectProbeIds(QList<qint32>& ids) const;
    // Replaces the signals by those of other, each bound to the probe of the
    // same id in this group's dictionary; signals on ids it lacks are dropped.
    void RebindSignals(const CfgDBDataGroup& other);

    // The sums as kept: a flag changed in place is not counted until
    // RecomputeWidths. They are summed in 64 bits and told as 32-bit
    // numbers, held at the largest one.
    qint32 DataWidth() const { return ClampedWidth(dataWidth); }
    qint32 TriggerWidth() const { return ClampedWidth(triggerWidth); }
    void RecomputeWidths();
    // The sums counted afresh from the signals, leaving the kept ones alone.
    qint32 CountDataWidth() const;
    qint32 CountTriggerWidth() const;

    // Appends a "DataGroup" element to the parent ("DataGroups").
    void WriteXml(QDomDocument& doc, QDomElement& parent) const;
    // Reads a "DataGroup" element; the signals are added to those present.
    void ReadXml(const QDomElement& element);

private:
    static qint32 ClampedWidth(qint64 width);
    void AddWidths(const CfgDBCaptureUnitSignal* signal, int sign);
    void DeleteSignals();

    CfgDBProbesDictionary* probesDictionary = nullptr;  // not owned
    qint32 number = -1;
    QString name;
    QList<CfgDBCaptureUnitSignal*> signalList;  // owned
    qint64 dataWidth = 0;
    qint64 triggerWidth = 0;
};
