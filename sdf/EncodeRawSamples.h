// Raw unit samples to a signal database file: the raw import of the viewer
// reads the raw data info file (RawDataInfo), copies it into a
// CaptureConfigDrune, and runs EncodeRawSamples::Encode in a worker task.
// The raw sample file (the samples file's folder and base name with
// ".rawd") holds one row of probe bits per sample, every trigger probe
// first, then the others, each in list order, from bit 0 on; a row is the
// probes' widths and the padding rounded up to whole 16-bit words. The
// conversion writes "<samplesFile>.tmp", carries the bus edits of the wave
// configuration beside the samples file over into it (one that does not
// fit the probes is named by StaleWaveConfig, for the caller to set aside
// once the new file is in place), and ends every encoding, failed or not, with a
// CcCmdEncodingStartStop whose stop flag is set; the import then renames
// the output.
#pragma once

#include "CfgFileReader.h"
#include "common/ZarCmd.h"
#include "common/ZarRes.h"

#include <QFile>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <memory>
#include <vector>

struct CaptureConfigDrune;
struct SdfFileInfo;
class SdfListSection;
class SdfSignalDefinitions;
class SignalDataBaseEncoderForSamples;

// Result codes of the conversion and of reading the info file (the unit
// and client table holds the texts of those added by code).
namespace RawImportCode {
constexpr quint32 InfoFileRead = 0x80040009u;     // "Failed to read raw data info file."
constexpr quint32 InfoFileInvalid = 0x8004000Au;  // "Raw data info file is not valid."
constexpr quint32 OutputFolder = 0x80050001u;
constexpr quint32 SdfNotMade = 0x80050002u;       // the signal database could not be made
constexpr quint32 RawFileOpen = 0x80050003u;
constexpr quint32 RawFileSize = 0x80050004u;
constexpr quint32 RawFileRead = 0x80050005u;
}  // namespace RawImportCode

// The end (or start) of an encoding, as the unit's encoder reports it; the
// raw import waits for the one whose stop flag is set.
class CcCmdEncodingStartStop : public ZarCmd
{
    Q_OBJECT
public:
    static constexpr quint32 Type = 77833;

    CcCmdEncodingStartStop(quint32 value, bool stop) : ZarCmd(Type, AnyThread), value(value), stop(stop) {}
    bool IsStop() const { return stop; }

    quint32 value;
    bool stop;
};

// The raw data info file as the raw import reads it.
class RawDataInfo
{
public:
    struct Signal
    {
        QString name;
        quint32 width = 0;
        bool isTrigger = false;
    };

    // Replaces the record's content by the file's. On failure the record
    // holds no signals.
    ZarRes Read(const QString& path);

    QList<Signal> signalList;
    quint64 nrOfCaptures = 0;
    quint64 samplesPerCapture = 0;
    quint64 triggerPosition = 0;
    quint64 signalPadding = 0;
    quint64 samplingFrequency = 0;
    quint64 crossTriggerFrequency = 0;
    quint32 triggerLatency = 0;
};

class EncodeRawSamples : public QObject
{
    Q_OBJECT
public:
    // Rows larger than this are refused: no capture needs them, and the
    // encoder's buffers would take gigabytes.
    static constexpr quint64 MaxRowBytes = 1024 * 1024;

    explicit EncodeRawSamples(QObject* parent = nullptr);
    ~EncodeRawSamples() override;

    // Encodes the raw sample file of config into "<samplesFile>.tmp"; runs
    // on the calling (worker) thread until done. The config must stay
    // unchanged until it returns. value goes into the stop command.
    ZarRes Encode(quint32 value, const CaptureConfigDrune& config);
    // Asks a running encoding to stop and waits until it has; the output is
    // then deleted. Returns at once when none runs. From any thread.
    void Cancel();
    // Progress in percent: the read position in the raw sample file; 0
    // while no file is open. From any thread.
    quint8 Run() const;
    // The wave configuration beside the samples file when it does not fit
    // the signals of the last encoding (empty when it fits or there is
    // none; one that could not be read is left alone). It describes the
    // database the new file replaces: the caller sets it aside
    // (CfgFileReader::SetAside) once the new file is in place, never before.
    QString StaleWaveConfig() const { return staleWaveConfig; }

Q_SIGNALS:
    // Once at the end of every encoding; the receiver owns the command.
    void QueueCmdReq(ZarCmd* cmd);

private:
    void OpenRawFile(ZarRes& res);
    void PrepareEncoder(ZarRes& res);
    void ApplyWaveConfig(const CfgSignalList& signalList);
    void EncodeSamples(ZarRes& res);
    void CloseEncoder(ZarRes& res);
    void AddSdfError(ZarRes& res) const;

    QFile rawFile;
    std::vector<char> readBuffer;
    QString tmpName;
    // The wave configuration beside the samples file when it does not fit
    // the new signals.
    QString staleWaveConfig;
    std::unique_ptr<SignalDataBaseEncoderForSamples> encoder;
    bool encoderOpen = false;
    // Whether this encoding made tmpName (which it removes again when it
    // does not end well).
    bool tmpMade = false;
    std::unique_ptr<SdfFileInfo> fileInfo;
    std::unique_ptr<SdfSignalDefinitions> definitions;
    std::unique_ptr<SdfListSection> listSection;
    const CaptureConfigDrune* config = nullptr;
    quint64 rowBytes = 0;
    qint64 bitTotal = 0;

    std::atomic<qint64> readPosition{0};
    std::atomic<qint64> rawFileSize{0};
    std::atomic<bool> abort{false};
    QMutex runMutex;
    QWaitCondition stopped;
    bool running = false;
};
