// Joins signal database files of one capture each into one file that holds
// all their signals, without decoding a sample: the encoded data blocks of
// the inputs are copied one after the other (1 MiB chunks), then the index,
// file information and header are written anew, pointing at the copies.
// The output appears only when it is complete.
#pragma once

#include "common/ZarLog.h"
#include "common/ZarRes.h"
#include "sdf/SdfSignalDefinition.h"
#include "sdf/SdfTypes.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVector>

#include <memory>

class QSaveFile;

class SdfMerge : public LoggingQObject
{
    Q_OBJECT
public:
    static constexpr qint64 ChunkBytes = 0x100000;

    // One input as the merge keeps it.
    struct Input
    {
        QString name;
        QVector<quint64> indexOffsets;
        quint64 infoOffset = 0;
        SdfFileInfo info;
        // Blocks per key (signal id | level << 32).
        QHash<quint64, QVector<SdfBlockEntry>> blocks;
        quint64 dataEnd = 0;  // where its first index section starts
        quint64 shift = 0;    // added to its block offsets in the output
    };

    explicit SdfMerge(QObject* parent = nullptr);
    ~SdfMerge() override;

    // The shift of each input's blocks for data ends in list order (each
    // input's blocks start at 1024 in its own file).
    static QList<quint64> Shifts(const QList<quint64>& dataEnds);

    // masterIndex: the input whose trigger position the output takes (-1:
    // the first input's stays).
    ZarRes Run(const QStringList& inputs, int masterIndex, const QString& outputName);
    // The file the output is written to when it is not outputName (a
    // temporary file that the caller puts in place); messages still name
    // outputName.
    void SetWritePath(const QString& path) { writePath = path; }

    const QList<Input>& Inputs() const { return inputs; }
    const QVector<qint64>& IndexOffsets() const { return indexOffsets; }
    qint64 InfoOffset() const { return infoOffset; }

Q_SIGNALS:
    void Progress(uchar percent);

private:
    ZarRes OpenInputs();
    ZarRes Write();
    void CloseInputs();
    // Adds the signal definitions of an open decoder (a later id replaces
    // an earlier one).
    void CopyDefinitions(const class SignalDataBaseDecoder& decoder);
    ZarRes CopyBlocks(QSaveFile& out);
    void ComputeShifts();
    ZarRes WriteSignalIndexes(QSaveFile& out);
    ZarRes WriteFileInfo(QSaveFile& out);
    ZarRes WriteHeader(QSaveFile& out);

    QStringList inputNames;
    int masterIndex = -1;
    QString outputName;
    QString writePath;
    QList<Input> inputs;
    QMap<int, SdfSignalDefinition> definitions;
    QVector<qint64> indexOffsets;
    qint64 infoOffset = 0;
};
