// The capture units of the core insertion section ("CaptureUnits"): the list
// of capture units of the debug IP and the cross-triggering settings shared
// by all of them. The IP cache writes and reads this element alone through
// the same writer and reader. Used on the GUI thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

class CfgDBCaptureUnit;
class CfgDBLinkSettings;
class CfgDBProbesDictionary;
class QDomDocument;
class QDomElement;

// The cross-trigger time reference chosen on the core-insertion page for the
// IP generator; not stored in the project file.
struct CrossTriggerClockSetting
{
    bool WithCrossTrigTimeRef = false;
    // 0 "CU_CLK", 1 "GT_REFCLK", 2 "GT_TXUSRCLK", -1 none (several IPs).
    int CrossTrigTimeRefSource = -1;
    int CrossTrigTimeRefCuClkIndex = 0;
    bool CrossTrigTimeRefPllBypass = true;
    int CrossTrigTimeRefPllRange = 0;

    bool operator==(const CrossTriggerClockSetting& other) const
    {
        return WithCrossTrigTimeRef == other.WithCrossTrigTimeRef &&
               CrossTrigTimeRefSource == other.CrossTrigTimeRefSource &&
               CrossTrigTimeRefCuClkIndex == other.CrossTrigTimeRefCuClkIndex &&
               CrossTrigTimeRefPllBypass == other.CrossTrigTimeRefPllBypass &&
               CrossTrigTimeRefPllRange == other.CrossTrigTimeRefPllRange;
    }
    bool operator!=(const CrossTriggerClockSetting& other) const { return !(*this == other); }
};

class CfgDBCaptureUnits : public QObject
{
    Q_OBJECT
public:
    // The most capture units an IP holds; a project file offering more is
    // damaged, and only the first ones are read.
    static constexpr int MaxCaptureUnits = 16;

    // The link settings are handed to every unit and must outlive the list.
    explicit CfgDBCaptureUnits(CfgDBLinkSettings* linkSettings, QObject* parent = nullptr);
    ~CfgDBCaptureUnits() override;

    // Copies the units (bound to this list's link settings), the next unit
    // number, the probes dictionary pointer and the cross-triggering
    // settings; the cross-trigger clock setting stays.
    CfgDBCaptureUnits& operator=(const CfgDBCaptureUnits& other);
    // Same units by full equality and the same cross-triggering settings.
    bool operator==(const CfgDBCaptureUnits& other) const;
    bool operator!=(const CfgDBCaptureUnits& other) const { return !(*this == other); }
    // Whether an IP built for the other list serves this one: the units'
    // scalars and the width sums of their groups.
    bool SameConfiguration(const CfgDBCaptureUnits& other) const;

    // Removes every unit and resets the cross-triggering settings.
    void Clear();

    CfgDBLinkSettings* LinkSettings() const { return linkSettings; }
    CfgDBProbesDictionary* ProbesDictionary() const { return probesDictionary; }
    // Hands the dictionary to every unit and data group.
    void SetProbesDictionary(CfgDBProbesDictionary* dictionary);

    // A new unit numbered from the list's counter, optionally with one data
    // group, appended to the list.
    CfgDBCaptureUnit* AddCaptureUnit(bool withFirstDataGroup);
    // Takes ownership of the unit and connects its questions to the list.
    void AppendCaptureUnit(CfgDBCaptureUnit* unit);
    // Deletes the unit; numbering restarts at 1 once the list is empty.
    void RemoveCaptureUnit(CfgDBCaptureUnit* unit);
    void RemoveAllCaptureUnits();

    int Count() const { return units.size(); }
    CfgDBCaptureUnit* CaptureUnitAt(int index) const;
    CfgDBCaptureUnit* CaptureUnitById(qint32 number) const;
    int IndexOfCaptureUnit(const QString& displayName) const;
    qint32 NextUnitNumber() const { return nextUnitNumber; }

    // The ids of every probe used by a signal of a data group, each once.
    void CollectProbeIds(QList<qint32>& ids) const;
    // For every unit index, the unit's groups take over the signals of the
    // groups of the unit at that index in other (as far as other has units
    // and groups). Returns the number of units rebound.
    int RebindGroupSignals(const CfgDBCaptureUnits& other);

    bool CrossTriggeringEnabled() const { return crossTriggeringEnabled; }
    void SetCrossTriggeringEnabled(bool flag) { crossTriggeringEnabled = flag; }
    // 0 single IP, 1 several IPs, -1 not set.
    int IpTopology() const { return ipTopology; }
    void SetIpTopology(int value) { ipTopology = value; }
    // "single_ip" or "multiple_ips": 0; any other text leaves the value, -1.
    int SetIpTopology(const QString& text);
    QString IpTopologyText() const;
    quint64 Clock() const { return clock; }  // cross-trigger counter clock, Hz
    void SetClock(quint64 hertz) { clock = hertz; }
    bool ClockGating() const { return clockGating; }
    void SetClockGating(bool flag) { clockGating = flag; }
    const CrossTriggerClockSetting& CrossTriggerClock() const { return crossTriggerClock; }
    void SetCrossTriggerClock(const CrossTriggerClockSetting& setting) { crossTriggerClock = setting; }
    // "CU_CLK", "GT_REFCLK", "GT_TXUSRCLK", or empty.
    static QString CrossTrigTimeRefSourceText(int source);

    // Appends a "CaptureUnits" element to the parent ("CoreInsertion").
    void WriteXml(QDomDocument& doc, QDomElement& parent) const;
    // Replaces the units by those of the element; the numbering goes on.
    void ReadXml(const QDomElement& element);

Q_SIGNALS:
    void RequestIpType(quint32* ipType);
    // An assignment replaced every unit (probe remapping, archive restore):
    // pointers to the old units and their data groups are gone.
    void UnitsReplaced();

public Q_SLOTS:
    void CaptureUnitIndex(const CfgDBCaptureUnit* cfgDBCaptureUnit, qint32& index);
    void ConnectRequestIpType(CfgDBCaptureUnit* captureUnit);

private:
    void DeleteUnits();

    CfgDBProbesDictionary* probesDictionary = nullptr;  // not owned
    CfgDBLinkSettings* linkSettings = nullptr;          // not owned
    qint32 nextUnitNumber = 1;
    QList<CfgDBCaptureUnit*> units;  // owned
    bool crossTriggeringEnabled = false;
    int ipTopology = -1;
    quint64 clock = 0;
    bool clockGating = false;
    CrossTriggerClockSetting crossTriggerClock;
};
