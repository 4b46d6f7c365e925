// The probes dictionary section ("ProbesDictionary", first section of the
// project file and of every archived configuration): every distinct probe of
// a project (a net or bus of the user's design with its bit width) gets a
// small integer id, and the other sections refer to probes only by that id.
// Used on the GUI thread only.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

class QDomDocument;
class QDomElement;

class CfgDBProbe
{
public:
    // The widest probe: the most bits an IP captures in one sample. Widths
    // read from a file beyond it (or below 0) are damaged and read as 0.
    static constexpr qint32 MaxWidth = 65536;

    CfgDBProbe() = default;
    CfgDBProbe(const QString& name, qint32 id, qint32 width) : name(name), id(id), width(width) {}

    const QString& Name() const { return name; }
    void SetName(const QString& text) { name = text; }
    qint32 Id() const { return id; }
    void SetId(qint32 value) { id = value; }
    qint32 Width() const { return width; }  // bits
    void SetWidth(qint32 value) { width = value; }

    bool operator==(const CfgDBProbe& other) const
    {
        return name == other.name && id == other.id && width == other.width;
    }
    bool operator!=(const CfgDBProbe& other) const { return !(*this == other); }

private:
    QString name;
    qint32 id = 0;
    qint32 width = 0;
};

class CfgDBProbesDictionary
{
public:
    CfgDBProbesDictionary() = default;
    CfgDBProbesDictionary(const CfgDBProbesDictionary& other);
    ~CfgDBProbesDictionary();

    // Deep copy: the same probes (new objects) and the same next id.
    CfgDBProbesDictionary& operator=(const CfgDBProbesDictionary& other);
    // Same probes by id; the next id and the name lookup are not compared.
    bool operator==(const CfgDBProbesDictionary& other) const;
    bool operator!=(const CfgDBProbesDictionary& other) const { return !(*this == other); }

    CfgDBProbe* ProbeById(qint32 id) const;
    // The probe last stored under the name, when its width is width (any
    // width for 0). Two probes of one name but different widths can exist;
    // only the one stored last is found by name.
    CfgDBProbe* FindProbe(const QString& name, qint32 width) const;
    // The id of the probe found by FindProbe, or of a new probe that gets the
    // next id. Returns that probe.
    CfgDBProbe* AddProbe(const QString& name, qint32 width, qint32& id);
    CfgDBProbe* AddProbe(const QString& name, qint32 width);
    // Stores a copy of the probe under its own id, unless that id is taken;
    // returns the probe the dictionary holds under the id.
    CfgDBProbe* AddProbeCopy(const CfgDBProbe& probe);
    void RenameProbe(qint32 id, const QString& newName);
    // Takes the probe out of the dictionary; the caller deletes it. Null when
    // the id is absent.
    CfgDBProbe* RemoveProbe(qint32 id);
    // Deletes every probe whose id is not in idsInUse. The next id stays.
    void RemoveUnused(const QList<qint32>& idsInUse);
    // Makes this dictionary hold the same probes as other, keeping the probe
    // objects of the ids both hold (so that pointers to them stay valid).
    void SyncFrom(const CfgDBProbesDictionary& other);
    void Clear();

    QList<qint32> Ids() const { return byId.keys(); }  // ascending
    QList<CfgDBProbe*> Probes() const { return byId.values(); }  // ascending id
    int Count() const { return byId.size(); }
    qint32 NextId() const { return nextId; }

    // Appends a "ProbesDictionary" element to the parent.
    void WriteXml(QDomDocument& doc, QDomElement& parent) const;
    // Adds the probes of a "ProbesDictionary" element without clearing first.
    void ReadXml(const QDomElement& element);

private:
    // Stores the probe under its id (deleting a probe that had that id) and
    // its name, and raises the next id above its id.
    void Store(CfgDBProbe* probe);
    // Drops the name entry of name when it points at probe.
    void ForgetName(const QString& name, const CfgDBProbe* probe);

    QMap<qint32, CfgDBProbe*> byId;      // owns the probes
    QMap<QString, CfgDBProbe*> byName;   // the probe last stored under each name
    qint32 nextId = 0;
};
