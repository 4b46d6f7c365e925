// Archived configurations of a project ("Archives" after "System" in the
// project file): copies of the probes, core insertion, design debugging and
// system sections, taken after every successful insertion or ECO run and
// whenever the user asks, oldest first, at most MaxArchives of them. Each
// archive owns its own probes dictionary and its sections refer only to it.
// Used on the GUI thread only.
#pragma once

#include "CfgDBCoreInsertion.h"
#include "CfgDBDesignDebugging.h"
#include "CfgDBProbesDictionary.h"
#include "CfgDBSystem.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

class CfgDB;
class QDomDocument;
class QDomElement;

class CfgDBArchive
{
public:
    // Empty sections, stamped with the present local date and time.
    CfgDBArchive();
    // A duplicate with sections of its own, the ECO flow options included.
    CfgDBArchive(const CfgDBArchive& other);
    CfgDBArchive& operator=(const CfgDBArchive& other);
    ~CfgDBArchive();

    // Name, Implemented, Date and the four sections; not the time.
    bool operator==(const CfgDBArchive& other) const;
    bool operator!=(const CfgDBArchive& other) const { return !(*this == other); }

    // Copies the project's sections into the archive, bound to the
    // archive's own dictionary. Name, date, time and flag stay.
    void CopyFrom(const CfgDB& project);

    const QString& Name() const { return name; }
    void SetName(const QString& text) { name = text; }
    const QDate& Date() const { return date; }
    void SetDate(const QDate& value) { date = value; }
    const QTime& Time() const { return time; }
    void SetTime(const QTime& value) { time = value; }
    bool Implemented() const { return implemented; }
    void SetImplemented(bool flag) { implemented = flag; }

    CfgDBProbesDictionary* ProbesDictionary() { return &probesDictionary; }
    const CfgDBProbesDictionary* ProbesDictionary() const { return &probesDictionary; }
    CfgDBCoreInsertion* CoreInsertion() { return &coreInsertion; }
    const CfgDBCoreInsertion* CoreInsertion() const { return &coreInsertion; }
    CfgDBDesignDebugging* DesignDebugging() { return &designDebugging; }
    const CfgDBDesignDebugging* DesignDebugging() const { return &designDebugging; }
    CfgDBSystem* System() { return &system; }
    const CfgDBSystem* System() const { return &system; }

    // Appends an "Archive" element.
    void WriteXml(QDomDocument& doc, QDomElement& parent) const;
    // 0, or the non-zero code of the core insertion reader (reading then
    // stops and the attributes stay unread).
    int ReadXml(const QDomElement& element);

private:
    void BindSections();

    QString name;
    QDate date;
    QTime time;
    bool implemented = false;
    CfgDBProbesDictionary probesDictionary;
    CfgDBCoreInsertion coreInsertion;
    CfgDBDesignDebugging designDebugging;
    CfgDBSystem system;
};

class CfgDBArchives
{
public:
    CfgDBArchives() = default;
    CfgDBArchives(const CfgDBArchives& other);
    CfgDBArchives& operator=(const CfgDBArchives& other);
    ~CfgDBArchives();

    bool operator==(const CfgDBArchives& other) const;
    bool operator!=(const CfgDBArchives& other) const { return !(*this == other); }

    // Archives the project's present configuration, then drops the oldest
    // beyond MaxArchives. Returns the number of archives.
    int Add(const CfgDB& project, bool implemented);
    // Renames the archive at index (nothing outside the list).
    void SetName(int index, const QString& name);
    // Takes ownership and appends, without dropping any.
    void Append(CfgDBArchive* archive);
    // Null outside the list.
    CfgDBArchive* At(int index) const;
    // Takes the archive out of the list; the caller deletes it. Null outside
    // the list.
    CfgDBArchive* TakeAt(int index);
    int Count() const { return archives.size(); }
    QList<CfgDBArchive*> List() const { return archives; }

    // Deletes every archive; MaxArchives stays.
    void Clear();

    // The most archives a project keeps whatever its maximum says (the
    // archive manager's highest choice).
    static constexpr int MaxKept = 100;

    // The number of archives kept, compared as an unsigned number: 0 keeps
    // none, a negative value keeps all (up to MaxKept).
    qint32 MaxArchives() const { return maxArchives; }
    void SetMaxArchives(qint32 n);

    // Grows with every change of the list through this class (adding,
    // taking out, renaming, the maximum, reading) and with MarkChanged, so
    // that the project can tell whether its archives changed since a point.
    quint64 Revision() const { return revision; }
    // Counts a change made elsewhere that the project file keeps (an
    // archive restored into the present configuration).
    void MarkChanged() { ++revision; }

    // Appends an "Archives" element.
    void WriteXml(QDomDocument& doc, QDomElement& parent) const;
    // Appends the readable archives of the element (the list is not cleared
    // first) and keeps the newest MaxArchives of them, reading no more than
    // it keeps. Returns the code of the last archive read.
    int ReadXml(const QDomElement& element);

private:
    void DropOldest();

    QList<CfgDBArchive*> archives;  // owned, oldest first
    qint32 maxArchives = 1;
    quint64 revision = 0;
};
