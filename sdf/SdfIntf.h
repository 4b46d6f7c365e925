// The one object through which the viewers reach a signal database file:
// it owns the decoder of the open file, keeps a single decode cursor, gives
// the signal list and file information, positions on values and value
// changes, decodes sample ranges ahead of painting and finds the trigger of
// every capture. Shared by a viewer's threads, each use bracketed by Lock
// and Unlock.
#pragma once

#include "SdfTypes.h"
#include "common/ZarLog.h"

#include <QObject>
#include <QRecursiveMutex>
#include <QVector>

class SdfFile;
class SdfSignal;
class CfgFile;
class SignalValue;
class SignalDataBaseDecoder;

class SdfIntf : public QObject
{
    Q_OBJECT
public:
    explicit SdfIntf(QObject* parent = nullptr);
    ~SdfIntf() override;

    // Takes the file object over. A code of SdfResult (sdf/SdfResult.h):
    // Ok, or the reader's failure.
    int Open(SdfFile* file);
    int Reopen();
    void Close();
    bool IsOpen() const { return decoder != nullptr; }

    void Lock(const bool& holdCache);
    void Unlock();

    QVector<SdfSignal*> Signals() const;
    SdfSignal* SignalById(quint32 id) const;
    bool HasSignals(const QVector<quint32>& ids) const;
    bool FindBus(const QVector<quint32>& memberIds, quint32& busId) const;
    int FoldingLevels(quint32 id) const;

    quint64 NrOfSamples() const;
    quint64 NrOfCaptures() const;
    quint64 SamplesPerCapture() const;
    quint64 TriggerPosition() const;
    QString Unit() const;
    qint64 TimeUnitsPerSecond() const;
    qint64 NextTriggerPosition(qint64 position) const;
    qint64 PreviousTriggerPosition(qint64 position) const;

    void SelectSignal(quint32 id) { cursor.signalId = id; }
    void SetFoldingLevel(quint8 level) { cursor.foldingLevel = level; }
    SignalValue* ValueAt(quint64 timestamp);
    SignalValue* NextTransition();
    SignalValue* PreviousTransition();
    SignalValue* SeekSignal(quint32 id, quint64 timestamp);
    SignalValue* CurrentValue() const;

    // Brings the blocks of the criteria's ranges into the block cache.
    // Criteria left without a block to read are removed and deleted. False
    // when a block could not be read or added; nothing unread is cached.
    bool Decode(QVector<DecodeCriteria*>& criteria);

    const SdfFile* File() const { return sdfFile; }
    const CfgFile* WaveConfigFile() const { return cfgFile; }
    SignalDataBaseDecoder* Decoder() const { return decoder; }
    const SdfCursor& Cursor() const { return cursor; }

    // The wave configuration file beside an SDF: "run1.sdf" gives "run1.cfg".
    static QString WaveConfigPath(const QString& sdfPath);

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

private:
    SignalDataBaseDecoder* decoder = nullptr;
    QRecursiveMutex mutex;
    SdfFile* sdfFile = nullptr;
    CfgFile* cfgFile = nullptr;
    SdfCursor cursor;
};
