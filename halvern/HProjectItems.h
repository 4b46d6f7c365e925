// The records below a unit: an IP (HIp, stored in the project file), its
// capture units and their data groups (built from the IP's main-program
// project file, not stored), and lists of IPs. An IP owns its capture
// units, a capture unit its data groups, a data group its signals.
#pragma once

#include "HCaptureCfg.h"
#include "HSignal.h"

#include "common/ZarRes.h"

#include <QList>
#include <QString>

#include <atomic>

class HCaptureUnit;
class HDataGroup;
class QXmlStreamReader;
class QXmlStreamWriter;

enum CrossTriggeringTypes : qint32 { Master = 0, Slave = 1, PassThrough = 2, Bypass = 3 };

class HIp
{
public:
    explicit HIp(bool ownsCaptureUnits);
    ~HIp();
    HIp(const HIp&) = delete;
    HIp& operator=(const HIp&) = delete;

    qint32 Id() const { return id; }
    QString Name() const { return name; }
    void SetName(const QString& value) { name = value; }
    // The IP's design project file (dpf), held absolute.
    QString ProjectFile() const { return projectFile; }
    void SetProjectFile(const QString& value) { projectFile = value; }
    qint32 Slot() const { return slot; }
    void SetSlot(qint32 value) { slot = value; }
    qint32 Connector() const { return connector; }
    void SetConnector(qint32 value) { connector = value; }

    bool IsProjectLoaded() const { return projectLoaded; }
    // Clearing it deletes the capture units; the same value changes nothing.
    void SetProjectLoaded(bool value);
    bool IsProjectRead() const { return projectRead; }
    void SetProjectRead(bool value) { projectRead = value; }

    const QList<HCaptureUnit*>& CaptureUnits() const { return captureUnits; }
    void AddCaptureUnit(HCaptureUnit* unit) { captureUnits.append(unit); }
    // Deletes the capture units when the IP owns them.
    void ClearCaptureUnits();
    void AllSignals(QList<HSignal*>& list) const;

    // The "IP" element. Reading raises the id counter to the id read and
    // resolves a relative design project path against the project folder.
    ZarRes ReadXml(QXmlStreamReader& reader, const QString& projectFolder);
    ZarRes WriteXml(QXmlStreamWriter& writer, const QString& projectFolder) const;

    // Path rules of the design project files: relative paths are resolved
    // against the folder of the project file and cleaned; absolute ones
    // (also a drive path such as "D:/x") stay as they are. Stored relative
    // to that folder unless the setting "AbsolutePaths" is on.
    static QString AbsoluteProjectFile(const QString& path, const QString& projectFolder);
    static QString StoredProjectFile(const QString& path, const QString& projectFolder);
    // The folder of the project named by the setting "Project/last".
    static QString LastProjectFolder();
    static QString SettingsGroup() { return QStringLiteral("Project/"); }

private:
    static std::atomic<qint32> nextIpId;

    qint32 id;
    QString name;
    QString projectFile;
    bool projectLoaded = false;
    bool projectRead = false;
    QList<HCaptureUnit*> captureUnits;
    bool ownsCaptureUnits;
    qint32 slot = 0;
    qint32 connector = 0;
};

class HCaptureUnit
{
public:
    HCaptureUnit(HIp* ip, bool ownsDataGroups);
    ~HCaptureUnit();
    HCaptureUnit(const HCaptureUnit&) = delete;
    HCaptureUnit& operator=(const HCaptureUnit&) = delete;

    HIp* Ip() const { return ip; }
    QString Name() const { return name; }
    void SetName(const QString& value) { name = value; }
    QString Description() const { return description; }
    void SetDescription(const QString& value) { description = value; }
    quint64 SamplingFrequency() const { return samplingFrequency; }
    void SetSamplingFrequency(quint64 value) { samplingFrequency = value; }
    CaptureRangeInfo& CaptureRange() { return captureRange; }
    const CaptureRangeInfo& CaptureRange() const { return captureRange; }

    CrossTriggeringTypes CrossTriggering() const { return crossTriggering; }
    void SetCrossTriggering(CrossTriggeringTypes value) { crossTriggering = value; }
    bool IsCrossTriggeringMaster() const { return crossTriggering == Master; }
    bool CanTrigger() const { return canTrigger; }
    void SetCanTrigger(bool value) { canTrigger = value; }

    const QList<HDataGroup*>& DataGroups() const { return dataGroups; }
    void AddDataGroup(HDataGroup* group) { dataGroups.append(group); }
    // Null when the index is out of range.
    HDataGroup* DataGroupAt(int index) const;
    // -1 for a group of another unit.
    int IndexOfDataGroup(const HDataGroup* group) const;
    void AllSignals(QList<HSignal*>& list) const;
    void TriggerSignals(QList<HSignal*>& list) const;
    bool HasTriggerSignals() const;
    HDataGroup* FirstSelectedDataGroup() const;
    HSignal* FirstSelectedSignal() const;

private:
    HIp* ip;
    QString name;
    QString description;
    quint64 samplingFrequency = 0;
    QList<HDataGroup*> dataGroups;
    bool ownsDataGroups;
    CaptureRangeInfo captureRange;
    bool canTrigger = true;
    CrossTriggeringTypes crossTriggering = PassThrough;
};

class HDataGroup
{
public:
    HDataGroup(HCaptureUnit* captureUnit, bool ownsSignals);

    HCaptureUnit* CaptureUnit() const { return captureUnit; }
    QString Name() const { return name; }
    void SetName(const QString& value) { name = value; }
    HSignalList& Signals() { return signalList; }
    const HSignalList& Signals() const { return signalList; }
    void AddSignal(HSignal* signal) { signalList.Append(signal); }
    void AppendSignalsTo(QList<HSignal*>& list) const;
    HSignal* FirstSelectedSignal() const;
    bool Available() const { return available; }
    void SetAvailable(bool value) { available = value; }

private:
    HCaptureUnit* captureUnit;
    QString name;
    HSignalList signalList;
    bool available = true;
};

class HIpList
{
public:
    explicit HIpList(bool ownsItems);
    // Copies items and signal list; the owns flag is the given one.
    HIpList(const HIpList& other, bool ownsItems);
    ~HIpList();
    HIpList(const HIpList&) = delete;
    HIpList& operator=(const HIpList&) = delete;

    // Copies the other list's items and signal list; keeps its own flag.
    void Assign(const HIpList& other);
    // Deletes the IPs when owned, and empties the list; a list that does
    // not own them is left unchanged.
    void DeleteItems();
    // Empties the list without deleting anything.
    void Clear();

    const QList<HIp*>& Items() const { return items; }
    QList<HIp*>& Items() { return items; }
    bool OwnsItems() const { return ownsItems; }
    void Append(HIp* ip) { items.append(ip); }
    const HSignalList& AllSignals() const { return signalList; }
    HSignalList& AllSignals() { return signalList; }

    // With the reader on an "IP" start element: appends the IP it names and
    // leaves the reader on its end element (elements inside it are skipped).
    ZarRes ReadIp(QXmlStreamReader& reader, const QString& projectFolder);
    ZarRes WriteIps(QXmlStreamWriter& writer, const QString& projectFolder) const;

    // True when every IP's project was read; else the missing design
    // project files are appended to the list when given.
    bool AllProjectsRead(QStringList* missing = nullptr) const;
    void RebuildSignals();
    // Every capture unit of every IP, in order.
    QList<HCaptureUnit*> CaptureUnits() const;

private:
    QList<HIp*> items;
    bool ownsItems;
    HSignalList signalList{false};
};
