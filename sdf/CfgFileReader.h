// The consistency check of a wave configuration file (.cfg, document type
// SdbCfg) against the signals of its signal database: the file is read
// token by token, its waves and actions are compared with each other and
// with the database's signal list. A file that was read and does not fit
// belongs to another database (or was damaged) and is set aside as
// "<name>.cfg.bad", so that the viewer builds a fresh configuration instead
// of showing waves of the wrong signals, and the user's layout is not lost;
// a file that could not be read at all (no right to read it, a device, a
// pipe or a folder in its place) is left as it is. A file that passes gives
// its derived-signal action records, which a producer of a new database
// (the raw sample conversion) recreates in it. It lives below the viewer
// because the signal database side runs it.
//
// The same read can hand every element to a builder (CfgElementSink): the
// viewer builds its rows while the file is checked, so the file is read
// once. A file in the plain form the viewer writes is read by a reader of
// its own (CfgPlainXml), any other by the general XML reader.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <vector>

class QIODevice;
class QStringRef;

// One signal of the database as the check sees it.
struct CfgSignalEntry
{
    CfgSignalEntry() = default;
    CfgSignalEntry(quint32 id, const QString& name, quint32 width) : id(id), name(name), width(width) {}

    quint32 id = 0;
    QString name;
    quint32 width = 0;
};

using CfgSignalList = QList<CfgSignalEntry>;

// Asked now and then while a file is read: true stops the read.
using CfgReadStop = std::function<bool()>;

// How many signals the database has, for the bound of the actions a file
// may hold: count(false) gives -1 while that is not known yet (the database
// still opens), count(true) waits until it is (-1 when it never will be).
using CfgSignalCount = std::function<qint64(bool wait)>;

// The signals of the database, handed one by one to visit(id, name, width)
// in the database's order: a database of a million signals need not be
// copied into a list for its check.
using CfgSignalSource =
    std::function<void(const std::function<void(quint32 id, const QString& name, quint32 width)>& visit)>;

// An SdfAction element.
struct CfgActionRecord
{
    enum Kind { None = 0, CreateBus = 1, ExpandBus = 2, SplitBus = 3, SwapBus = 4 };

    int kind = None;
    QVector<quint32> srcIds;
    QVector<quint32> dstIds;
    QString busName;  // CreateBus: the Name of the wave that shows the bus
};

// The waves of a file as the action checks see them: every named Wave
// element that lies in no other Wave element (at the top, in groups, among
// the hidden waves), each followed by its named direct members, in document
// order. Of each signal id it keeps whether a wave shows it, and the member
// ids of the first such wave that is not a hidden one: hidden waves are
// written without their members, so only a shown bus can be asked for its
// members. The writer of the file asks the same questions of what it is
// about to write.
class CfgWaveIndex
{
public:
    // The next wave of that order; members: the ids of its named direct
    // members. False when the id was there already.
    bool Add(quint32 signalId, bool hidden, const QVector<quint32>& members);
    bool Contains(quint32 signalId) const { return IndexOf(signalId) >= 0; }
    // The place of the id in the order of first appearance; -1 when none.
    int IndexOf(quint32 signalId) const;
    int Count() const { return int(entries.size()); }
    quint32 SignalIdAt(int at) const;
    // Why the action does not fit the waves (the check's own words), empty
    // when it does.
    QString ActionRefusal(const CfgActionRecord& action) const;

private:
    struct Entry
    {
        quint32 signalId = 0;
        bool shown = false;
        // Of the first shown wave of the id; sorted once when there are
        // many (a bus of every row of a long list), for the actions'
        // look-ups.
        QVector<quint32> members;
        bool HasMember(quint32 id) const;
        void SetMembers(const QVector<quint32>& ids);
    };
    std::vector<Entry> entries;
    // By signal id: a plain array while the ids stay near the count of
    // entries (a hash costs an allocation for each of a million), else a
    // hash.
    std::vector<int> dense;
    QHash<quint32, int> sparse;
};

// The attributes of one element of the .cfg file as its readers take them,
// whichever way the file was read. Numbers read as the layout's readers
// have always read them (QString::toUInt and its kin): absent, or no
// number, gives 0.
class CfgAttributes
{
public:
    virtual ~CfgAttributes();
    virtual bool Has(QLatin1String name) const = 0;
    // Empty when absent.
    virtual QString Text(QLatin1String name) const = 0;
    virtual quint32 UInt(QLatin1String name) const = 0;
    virtual qint32 Int(QLatin1String name) const = 0;
    virtual quint64 UInt64(QLatin1String name) const = 0;
    // UInt, and whether the attribute is there and its text a number.
    virtual bool ParsedUInt(QLatin1String name, quint32* value) const;
    // The parts of the text between commas, handed to part in order (each
    // valid during the call) until it returns false; none when absent. A
    // list of megabytes is not made into a list of parts, nor copied whole.
    virtual void Parts(QLatin1String name, const std::function<bool(const QStringRef& part)>& part) const;
};

// The elements of the format, told apart by name; Other for any other.
enum class CfgTag { Other, Root, Global, HiddenWaves, Wave, Separator, Group, Analog, SdfActionList, SdfAction };

// The names a Wave element gives: its Name, and the database signal's name
// (its SdfName, else the Name), read once for the check and for the builder.
struct CfgWaveNames
{
    QString name;
    QString sdfName;
};

// Builds something of the file while it is read and checked.
class CfgElementSink
{
public:
    virtual ~CfgElementSink();
    // Each element inside the root element, in document order: Start with
    // its kind and attributes (names given for a "Wave" element that the
    // check reads as a wave), End once the element and everything inside it
    // has been read.
    virtual void Start(CfgTag tag, const CfgAttributes& attributes, const CfgWaveNames* names) = 0;
    virtual void End() = 0;
    // The read begins again at the start of the file: what was handed over
    // until now is to be forgotten (a file the plain reader could not take
    // is read once more by the general one).
    virtual void Restart() = 0;
};

class CfgFileReader
{
public:
    // The largest file read: a layout of ten million rows is about 500 MB.
    static constexpr qint64 MaxFileBytes = qint64(1) << 30;
    // Why a file of that many bytes (more than MaxFileBytes) is not read.
    static QString TooLargeReason(const QString& path, qint64 bytes);
    // The most actions a checked file may hold for a database of that many
    // signals: every edit the viewer records made a signal of its database,
    // and a small database keeps room for more buses than it has signals
    // (MinActionLimit). A file that holds more is refused as soon as it
    // passes the bound, not read to its end.
    static constexpr qint64 MinActionLimit = 65536;
    static qint64 ActionLimit(qint64 signalCount);
    // The most ids an action may list: a bus has at most that many bits.
    static constexpr int MaxActionIds = 1 << 24;

    enum Outcome {
        Absent,      // no local file at the path
        Passed,      // read, and it fits the signals
        Unreadable,  // could not be read (rights, I/O, not a regular file, too large): left as it is
        Refused,     // read, and it does not fit
        Cancelled,   // the read was asked to stop
    };
    struct Result
    {
        Outcome outcome = Absent;
        // Why the file could not be read or does not fit (the texts of the
        // check); empty otherwise.
        QString reason;
        bool Fits() const { return outcome == Absent || outcome == Passed; }
    };

    // True when no local file exists at the path, or when the file passes.
    // A file read that fails is set aside (SetAside); one that could not be
    // read stays. The reason goes to error when asked.
    bool ReadAndCheck(const CfgSignalList& signalList, const QString& path, QString* error = nullptr);
    // As ReadAndCheck, but a failing file stays where it is: for a caller
    // whose signal list belongs to a file that does not exist yet.
    bool Check(const CfgSignalList& signalList, const QString& path, QString* error = nullptr);

    // The read itself: the local file at the .cfg path of path, opened
    // without waiting and only when it is a regular file; checked against
    // the signals when some are given; each element handed to sink when
    // one is given. stop, when given, is asked now and then: true ends the
    // read (Cancelled); progress, when given, receives the per cent read.
    Result Read(const CfgSignalSource* signals, const QString& path, CfgElementSink* sink = nullptr,
                const CfgReadStop& stop = CfgReadStop(), std::atomic<quint8>* progress = nullptr);
    // The same from a device open for reading (a file on the unit, read
    // whole), named path in the messages. Without signals, neither the
    // document type nor the root element's name is asked for: only a
    // document that reads.
    Result Read(const CfgSignalSource* signals, QIODevice& device, const QString& path,
                CfgElementSink* sink = nullptr, const CfgReadStop& stop = CfgReadStop(),
                std::atomic<quint8>* progress = nullptr);

    // The action records of the last file read, in document order (a read
    // without signals, which checks nothing, gives those whose ids read).
    const QVector<CfgActionRecord>& Actions() const { return actions; }
    // The signal count of the database for the checked reads that follow
    // (the action bound); without one, a read is bounded by the signals it
    // is given once it has read the file (ReadAndCheck and Check count
    // their list at once).
    void SetSignalCount(const CfgSignalCount& count) { signalCount = count; }

    // The path of the .cfg file for a given path: its folder, its complete
    // base name and ".cfg".
    static QString CfgPath(const QString& path);
    // Moves a configuration that does not fit out of the way, to
    // "<path>.bad" (or "<path>.bad.2", ... when one is there already, so an
    // earlier one is kept too). The path it now has; empty, with why, when
    // it could not be moved (it is then left where it is).
    static QString SetAside(const QString& cfgPath, QString* why = nullptr);

    static CfgSignalSource SourceOf(const CfgSignalList& signalList);

private:
    QVector<CfgActionRecord> actions;
    CfgSignalCount signalCount;
};
