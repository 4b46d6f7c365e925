// The extensions that carry more than a line of text between a Python API
// call and the context that answers its command, for the contexts below the
// scripting library (the capture control and the wave export contexts) and
// for the project context. None of them knows gRPC: the ones that write to a
// call's reply stream are in scripting/SceStreams.h.
//
// The call that creates an extension owns it for the call's duration and
// attaches it to its command (ScriptCmd::setExtension); the context that
// handles that command knows which class to expect and uses it as such.
#pragma once

#include "common/ScriptCmd.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>

// What the capture control context answers to get_capture_range, in the
// order it fills it.
struct CaptureRangeRecord
{
    quint64 nrOfCapturesMin = 0;
    quint64 nrOfCapturesMax = 0;
    quint64 nrOfCaptures = 0;
    quint64 samplesPerCaptureMin = 0;
    quint64 samplesPerCaptureMax = 0;
    // The selectable samples-per-capture values.
    QList<quint64> samplesPerCaptureList;
    quint64 samplesPerCapture = 0;
    quint64 triggerPositionMin = 0;
    quint64 triggerPositionMax = 0;
    quint64 triggerPosition = 0;
};

class SceGetCaptureRange : public ScriptCmdExtension
{
    Q_OBJECT
public:
    explicit SceGetCaptureRange(QObject* parent = nullptr) : ScriptCmdExtension(parent) {}

    SceGetCaptureRange& operator=(const CaptureRangeRecord& range)
    {
        record = range;
        return *this;
    }
    const CaptureRangeRecord& Record() const { return record; }

    QPair<quint64, quint64> NrOfCapturesRange() const { return {record.nrOfCapturesMin, record.nrOfCapturesMax}; }
    quint64 NrOfCaptures() const { return record.nrOfCaptures; }
    QPair<quint64, quint64> SamplesPerCaptureRange() const
    {
        return {record.samplesPerCaptureMin, record.samplesPerCaptureMax};
    }
    int SamplesPerCaptureListSize() const { return record.samplesPerCaptureList.size(); }
    // The list's value at index; -1 (all bits set) outside the list.
    quint64 SamplesPerCaptureAt(int index) const;
    quint64 SamplesPerCapture() const { return record.samplesPerCapture; }
    QPair<quint64, quint64> TriggerPositionRange() const
    {
        return {record.triggerPositionMin, record.triggerPositionMax};
    }
    quint64 TriggerPosition() const { return record.triggerPosition; }

private:
    CaptureRangeRecord record;
};

// What the wave export context sees of an export's reply stream: one
// progress step at a time. (An interface, not a QObject: the extension that
// implements it is already one.)
class SceExportWavesBase
{
public:
    virtual ~SceExportWavesBase() = default;
    virtual void SetProgress(qint16 progress) = 0;
};

// The extension of an export command; the export context connects its
// dialog's progress signal to SetProgress, so every step reaches the caller.
class SceExportWavesCore : public ScriptCmdExtension, public SceExportWavesBase
{
    Q_OBJECT
public:
    explicit SceExportWavesCore(QObject* parent = nullptr) : ScriptCmdExtension(parent) {}

public Q_SLOTS:
    void SetProgress(qint16 progress) override = 0;
};

// The extension of export_raw; the command answers its files in the reply
// text and leaves the list empty.
class SceExportRawWaves : public ScriptCmdExtension
{
    Q_OBJECT
public:
    explicit SceExportRawWaves(QObject* parent = nullptr) : ScriptCmdExtension(parent) {}

    QStringList fileNames;
};

// A project file sent by the caller in pieces, which the project context's
// transfer command writes. The pieces are kept in a temporary file as they
// come, bytes as sent, so a file of hundreds of megabytes is never held in
// memory; the temporary file goes with the record.
class SceTransferProjectFile : public ScriptCmdExtension
{
    Q_OBJECT
public:
    explicit SceTransferProjectFile(QObject* parent = nullptr);
    ~SceTransferProjectFile() override;

    void SetFileName(const QString& name) { fileName = name; }
    QString FileName() const { return fileName; }
    // Appends a piece of the file. False when it could not be kept (no
    // temporary file, a full disk); the record then stays failed.
    bool AppendContent(const QByteArray& chunk);
    // Whether every piece so far was kept.
    bool ContentKept() const { return kept; }
    qint64 ContentSize() const { return size; }
    // Whether the sender ended its stream itself; a stream that broke off
    // (cancelled, the connection lost) brought only a first part.
    bool Complete() const { return complete; }
    void SetComplete(bool whole) { complete = whole; }
    // Writes the content into the device, checking every write; false when
    // the content was not kept whole or a write failed.
    bool CopyContentTo(QIODevice& out);
    // The whole content at once (small files).
    QByteArray Content();

private:
    QString fileName;
    std::unique_ptr<QTemporaryFile> spool;
    qint64 size = 0;
    bool kept = true;
    bool complete = true;
};
