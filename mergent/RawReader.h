// Reads several raw captures as one stream of combined records: per input
// only the bytes its selected signals touch, all inputs in parallel (one
// worker thread each), laid side by side in ascending source id.
//
//     RawReader reader;
//     FusionSignalList outputSignals;      // offsets in the combined record
//     ZarRes res = reader.Open(selected, outputSignals, &infoList);
//     reader.Seek(first);
//     reader.Read(count, buffer);          // count × SampleWidth() bytes
//     reader.Close();
#pragma once

#include "MgTypes.h"
#include "RawFiles.h"
#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QSharedPointer>
#include <QThread>
#include <QVector>
#include <QWaitCondition>

#include <atomic>

// Which bytes of an input's records are kept, and where its selected
// signals lie in them.
class RawInputBytes
{
public:
    // Clears, adds every signal, merges touching ranges, sizes the portion.
    void Build(const FusionSignalList& signalList);
    void AddSignal(const FusionSignal& signal);
    void MergeRanges();
    // The signals with their offsets in the combined record, whose first
    // base bytes belong to the inputs before this one.
    QList<FusionSignal> OutputSignals(quint32 base) const;

    // First byte of a record to its length; ascending.
    QMap<quint32, quint32> ranges;
    // Per range, its signals with offsets inside the range.
    QMap<quint32, QList<FusionSignal>> rangeSignals;
    // The kept bytes, plus one when their sum is odd.
    quint32 packedSize = 0;
};

// Reads the requests of one input: the records in runs of at most
// ReadBytes, in one read each, from where the last request ended unless
// told otherwise; then the kept bytes of each record to the destination
// (straight into it when the record is kept whole and the destination
// holds nothing else).
class RawdReaderWorker : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 ReadBytes = qint64(4) << 20;

    // path: the file's name, for what the worker reports (file is opened by
    // its descriptor and has none).
    RawdReaderWorker(QFile* file, const QString& path, QSharedPointer<const RawInputBytes> bytes,
                     quint32 recordBytes);

    // Waits until the worker is idle, then hands it the request. position -1:
    // read on from where the file stands.
    void Request(qint64 position, quint32 count, uchar* destination, quint32 stride);
    // The failure of the requests since the last look (a read that gave
    // fewer bytes than asked), and forgets it. Call between requests.
    ZarRes TakeFailure();
    // Ends Run's loop once the current request is done.
    void Stop();

Q_SIGNALS:
    void Done(quint32 samplesLeft);

public Q_SLOTS:
    void Run();

private:
    // Reads n records at the file's position into the read buffer, or into
    // out when given; a short read leaves zeros. The bytes read.
    qint64 ReadRecords(quint32 n, uchar* out);
    void CopyData(const uchar* source, quint32 count, uchar* dest);

    struct Piece
    {
        quint32 from;    // in the input record
        quint32 length;  // bytes
    };

    QFile* file;
    QString path;
    QSharedPointer<const RawInputBytes> bytes;
    quint32 recordBytes;
    QVector<Piece> pieces;  // the kept ranges, in order
    bool whole = false;     // one range: the whole record
    qint64 position = -1;
    quint32 count = 0;
    uchar* destination = nullptr;
    quint32 stride = 0;
    std::atomic<bool> stop{false};
    QByteArray buffer;
    ZarRes failure;
    QSemaphore requestSemaphore{0};
    QSemaphore idleSemaphore{1};
};

class RawdReader : public LoggingQObject
{
    Q_OBJECT
public:
    explicit RawdReader(QObject* parent = nullptr);
    ~RawdReader() override;

    ZarRes Open(const QString& path, QSharedPointer<const RawInputBytes> bytes, quint32 recordBytes);
    void Seek(quint64 first) { position = quint64(recordBytes) * first; }
    // Posts the request and returns; Done tells when it is copied.
    void Read(quint32 count, uchar* destination, quint32 stride);
    // The failure of the reads since the last look (once they are done).
    ZarRes TakeFailure() { return worker ? worker->TakeFailure() : ZarRes(); }
    void Close();
    // Whole records the file holds (from its size when opened).
    quint64 RecordsInFile() const { return records; }
    QString Path() const { return filePath; }

Q_SIGNALS:
    void Done(quint32 samplesLeft);
    void RunWorker();

private:
    QFile file;
    QString filePath;
    QSharedPointer<const RawInputBytes> bytes;
    quint32 recordBytes = 0;
    quint64 position = 0;
    quint64 records = 0;
    RawdReaderWorker* worker = nullptr;
    QThread* thread = nullptr;  // a child of this reader while the worker exists
};

class RawReader : public LoggingQObject
{
    Q_OBJECT
public:
    // Largest input record read.
    static constexpr quint64 MaxRecordBytes = Mergent::RawDataInfo::MaxRecordBytes;

    explicit RawReader(QObject* parent = nullptr);
    ~RawReader() override;

    // Opens the inputs of the selected signals in ascending source id,
    // stopping at the first failure (the inputs opened are closed again).
    // outSignals gets the output signals; infoList, when given, the capture
    // values of every input read.
    ZarRes Open(const FusionSignalList& selected, FusionSignalList& outSignals, RawDataInfoList* infoList = nullptr);
    void Seek(quint64 first);
    // Fills count combined records at destination and returns when all
    // inputs have copied theirs. An input whose file gave fewer bytes than
    // asked (0x81002006) has zeros in its portion of the records it lacks;
    // the other inputs' portions are whole.
    ZarRes Read(quint32 count, uchar* destination);
    // 0x81002005 for the first input whose raw data file ends before
    // lastSample (its info file may promise more than the file holds).
    ZarRes CheckHolds(quint64 lastSample) const;
    void Close();

    quint32 SampleWidth() const { return outputRecordBytes; }
    int InputCount() const { return inputs.size(); }

private:
    void ReadDone();
    static ZarRes CheckRecords(const RawInputBytes& bytes, quint64 recordBytes, const QString& rawiPath);
    // Every selected signal of an input names a signal (or one bit of a
    // bus) that its info file describes at that place and width.
    static ZarRes CheckDescribed(const FusionSignalList& selected, const Mergent::RawDataInfo& info);
    ZarRes OpenInput(qint32 id, const QString& path, QSharedPointer<const RawInputBytes> bytes, quint32 recordBytes);

    QMap<qint32, RawdReader*> inputs;
    QMap<qint32, quint32> packedSizes;
    QMap<qint32, quint64> promised;  // records the info file promises
    quint32 outputRecordBytes = 0;
    int latch = 0;
    QMutex latchMutex;
    QWaitCondition latchDone;
};
