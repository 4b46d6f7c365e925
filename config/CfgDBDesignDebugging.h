// The design debugging section ("DesignDebugging", after "CoreInsertion" in
// the project file and in every archive): for each capture unit of the core
// insertion section, in unit order, what the user set up for capturing with
// it. The section follows the capture units through SyncCaptureUnits. It
// refers to probes through the project's probes dictionary. Used on the GUI
// thread only.
#pragma once

#include <QList>
#include <QString>

class CfgDBCaptureUnitSettings;
class CfgDBCaptureUnits;
class CfgDBProbesDictionary;
class QDomDocument;
class QDomElement;

class CfgDBDesignDebugging
{
public:
    CfgDBDesignDebugging() = default;
    CfgDBDesignDebugging(const CfgDBDesignDebugging& other);
    ~CfgDBDesignDebugging();

    // New records bound to this section's dictionary, copied from the
    // source's (their conditions keep the source's probe objects until the
    // owner binds the section to its own dictionary); then the source's
    // dictionary pointer.
    CfgDBDesignDebugging& operator=(const CfgDBDesignDebugging& other);
    bool operator==(const CfgDBDesignDebugging& other) const;
    bool operator!=(const CfgDBDesignDebugging& other) const { return !(*this == other); }
    // As the assignment, and also every record's capture memory,
    // cross-triggering role, selected data group and the location of each
    // group's last capture, which an archive or an edited copy leaves as they
    // are: the whole of what a project holds, for a copy of the project
    // itself (a project read from its file).
    void CopyWhole(const CfgDBDesignDebugging& other);

    CfgDBProbesDictionary* ProbesDictionary() const { return probesDictionary; }
    // The dictionary for records and conditions created from now on.
    void SetProbesDictionary(CfgDBProbesDictionary* dictionary);
    // Also binds every condition to the probe of the same id in the
    // dictionary (deleting conditions on ids it lacks), so that the section
    // refers only to probes its owner holds.
    void BindToDictionary(CfgDBProbesDictionary* dictionary);

    int Count() const { return records.size(); }
    // Null past the end.
    CfgDBCaptureUnitSettings* CaptureUnitSettingsAt(int index) const;

    // Records for new units, none for removed ones, and each record's data
    // groups in step with its unit. Returns the number of units.
    int SyncCaptureUnits(const CfgDBCaptureUnits& units);
    // The unit and logical unit that the capture units are captured on: from
    // now on every record's target names them, with the record's position as
    // its capture-unit index (also for records added later and after a
    // removal). An empty serial number leaves the targets naming no unit.
    // Not stored in the file, and kept when records are copied in.
    void SetCaptureTargets(const QString& deviceSerialNr, qint32 logicalUnit);
    QString TargetSerialNr() const { return targetSerialNr; }
    qint32 TargetLogicalUnit() const { return targetLogicalUnit; }

    // Drops the conditions whose probe left the data group or changed width.
    void PruneEquationSignals(const CfgDBCaptureUnits& units);
    // Drops the conditions whose probe id is not in the list.
    void PruneEquationSignalsToIds(const QList<qint32>& ids);

    void Clear();

    // Appends a "DesignDebugging" element.
    void WriteXml(QDomDocument& doc, QDomElement& parent) const;
    // Replaces the records by those of the element; the k-th record belongs
    // to the capture unit numbered k.
    void ReadXml(const QDomElement& element);

private:
    void RetargetRecords();

    CfgDBProbesDictionary* probesDictionary = nullptr;  // not owned
    QString targetSerialNr;
    qint32 targetLogicalUnit = -1;
    QList<CfgDBCaptureUnitSettings*> records;           // owned
};
