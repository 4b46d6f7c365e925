// The consistency check of a wave configuration file (.cfg, document type
// SdbCfg) against the signals of its signal database: the file is read a
// second way, token by token, into wave and action records, and compared
// with the database's signal list. A file that fails the check is deleted,
// so that the viewer builds a fresh configuration instead of showing waves
// of the wrong signals. A file that passes gives its derived-signal action
// records, which a producer of a new database (the raw sample conversion)
// recreates in it. It lives below the viewer because the signal database
// side runs it.
#pragma once

#include <QList>
#include <QString>
#include <QVector>

class QXmlStreamReader;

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

// A Wave element: its name, the database signal's name (SdfName, else the
// name), width, signal id and its member waves in order.
struct CfgWaveRecord
{
    QString name;
    QString sdfName;
    quint32 width = 1;
    quint32 signalId = 0;
    QList<CfgWaveRecord> members;
};

// An SdfAction element.
struct CfgActionRecord
{
    enum Kind { None = 0, CreateBus = 1, ExpandBus = 2, SplitBus = 3, SwapBus = 4 };

    int kind = None;
    QVector<quint32> srcIds;
    QVector<quint32> dstIds;
    QString busName;  // CreateBus: the Name of the wave that shows the bus
};

class CfgFileReader
{
public:
    // True when no local file exists at the path, or when the file passes.
    // A failing file is deleted; its reason goes to error when asked.
    bool ReadAndCheck(const CfgSignalList& signalList, const QString& path, QString* error = nullptr);
    // As ReadAndCheck, but a failing file stays where it is: for a caller
    // whose signal list belongs to a file that does not exist yet.
    bool Check(const CfgSignalList& signalList, const QString& path, QString* error = nullptr);

    // The action records of the last file read, in document order.
    const QList<CfgActionRecord>& Actions() const { return actions; }
    // The top-level wave records of the last file read.
    const QList<CfgWaveRecord>& Waves() const { return waves; }

    // The path of the .cfg file for a given path: its folder, its complete
    // base name and ".cfg".
    static QString CfgPath(const QString& path);

private:
    bool ReadFile(const QString& path, QString& error);
    bool ReadWave(QXmlStreamReader& xml, CfgWaveRecord& wave, QString& error);
    bool ReadAction(QXmlStreamReader& xml, QString& error);
    bool CheckDuplicateIds(const QList<const CfgWaveRecord*>& flat, QString& error) const;
    bool CheckActions(const QList<const CfgWaveRecord*>& flat, QString& error);
    bool CheckAgainstSdf(const CfgSignalList& signalList, const QList<const CfgWaveRecord*>& flat,
                         QString& error) const;

    QList<CfgWaveRecord> waves;
    QList<CfgActionRecord> actions;
};
