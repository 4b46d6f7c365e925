// Turns a stream of samples into a signal database file.
//
// A sample is a fixed number of bytes that holds every signal side by side
// as one little-endian bit string: the signal whose definition says bit
// offset o and width w occupies sample bits o to o + w - 1, bit 0 being bit
// 0 of byte 0. Samples carry no timestamp (the timestamp is the sample
// number, counted from 0 at Open) unless SetHasTimestamps(true) was given,
// and then each comes with its own; timestamps must not decrease and must
// stay below 2^56.
//
// Calling order, all on one thread:
//
//     SignalDataBaseEncoderForSamples encoder;
//     encoder.SetFileName(path);
//     encoder.SetSampleBytes(bytes);
//     encoder.SetSignalDefinitions(&definitions);   // kept by the caller
//     encoder.SetFileInfo(&info);                   // kept by the caller
//     if (encoder.Open(false) != 0) ...             // nothing was written
//     encoder.AddSamples(samples, count);           // any number of calls
//     encoder.Finish();
//     info.nrOfSamples = encoder.SampleCount();     // complete the info
//     SdfSectionFlags flags;
//     flags.SetDefault();
//     if (encoder.WriteAndClose(flags) != 0) ...    // no file was made
//
// A new file appears at its path only when WriteAndClose succeeds; until
// then an existing file of that name stays as it was. Appending (Open(true),
// for bus edits) adds the new signals' blocks and one index section to a
// complete file, and the header patch makes its header list that section
// after the older ones (flags cleared, then index and headerPatch set, with
// the header position the reader reported); if anything fails, or the
// header area has no room for the new entry, the file is put back as it
// was. Destroying the encoder before WriteAndClose abandons the encoding
// the same way.
//
// The work runs on threads of the encoder's own (sdf/SdfSampleEncoding.h):
// each change of a signal goes straight into its raw block and summary
// levels, each block goes to the file's writing thread the moment it is
// finished (gathered in runs of up to 1 MiB). How many
// threads, at most the encoder thread count, is decided on the first buffer
// of samples from the work it gives: a capture gets no more threads than
// it gains from. The calling
// thread only copies samples into pool buffers and blocks while all of them
// are in flight, which bounds memory; it needs no event loop. Memory does
// not grow with the length of the capture: besides the buffers, each
// signal holds its open blocks, whose raw block ends at the hand-on count.
#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class SdfSignalDefinitions;
class SdfListSection;
class SdfFileWriter;
struct SdfFileInfo;
class SamplesBufferPool;
class SamplesBuffer;
class SdfSampleLayout;
class SdfSampleWorkers;
class SdfSignalEncoder;

// What WriteFileSections writes.
struct SdfSectionFlags
{
    bool header = false;       // the complete header at offset 0
    bool headerPatch = false;  // only the index entries, at headerPosition
    int headerPosition = 0;    // 1-based file position just behind the old header's terminator
    bool index = false;        // signal definitions and block index
    bool info = false;
    bool list = false;

    // Clears the five flags; the header position stays.
    void Clear()
    {
        header = headerPatch = index = info = list = false;
    }
    // A complete new file: header, index, info and list sections.
    void SetDefault()
    {
        header = index = info = list = true;
        headerPatch = false;
    }
};

// Writes the selected sections of an open writer and closes it (header
// last, built from the sections' offsets). 0, or -1 when anything failed.
// Shared by the producers of signal database files.
int SdfWriteSections(SdfFileWriter& writer, const SdfSectionFlags& flags);

class SignalDataBaseEncoderForSamples : public QObject
{
public:
    // Samples per pool buffer, and the fewest a buffer gets.
    static constexpr int SamplesPerBuffer = 65536;
    static constexpr int MinSamplesPerBuffer = 1024;
    // Bytes that the value lists of one buffer may take when every signal
    // changes at every sample; buffers of many signals hold fewer samples.
    static constexpr qint64 ListBudget = qint64(64) << 20;

    // Samples per buffer for these signals: SamplesPerBuffer, fewer when
    // the lists of a buffer could outgrow ListBudget, never below
    // MinSamplesPerBuffer.
    static int SamplesPerBufferFor(const SdfSignalDefinitions& definitions);
    // Values a signal gathers before they go out as one raw block
    // (SdfHandOnValues); the check is made at the end of each buffer of
    // samples.
    static int HandOnValuesFor(const SdfSignalDefinitions& definitions);

    explicit SignalDataBaseEncoderForSamples(QObject* parent = nullptr);
    ~SignalDataBaseEncoderForSamples() override;

    // Plain stores, read at Open. Definitions, file info and list section
    // stay the caller's and must live until WriteAndClose.
    void SetFileName(const QString& name) { fileName = name; }
    void SetSampleBytes(int bytes) { sampleBytes = bytes; }
    void SetHasTimestamps(bool has) { timestamped = has; }
    void SetSignalDefinitions(const SdfSignalDefinitions* definitions) { this->definitions = definitions; }
    void SetFileInfo(const SdfFileInfo* info) { fileInfo = info; }
    void SetListSection(const SdfListSection* list) { listSection = list; }

    // Samples accepted by AddSamples since Open.
    quint64 SampleCount() const { return sampleCount; }

    // Opens the file (new, or append to a complete one) and starts the
    // pipeline. 0, or -1 when the file cannot be opened or the definitions
    // do not fit the samples (a width of 1 to 2^24 bits inside the sample;
    // a bus with one member id per bit); then nothing is written and the
    // other operations fail.
    int Open(bool append);
    // Takes count samples of the sample bytes each, back to back. 0, or -1
    // when not open.
    int AddSamples(const uchar* samples, int count);
    // Takes count samples with one timestamp each; needs SetHasTimestamps
    // (true) before Open. The sample count stays as it is. 0, or -1.
    int AddSamplesWithTimestamps(const uchar* samples, const quint64* timestamps, int count);
    // Pushes the last samples through and returns when every block of every
    // signal and summary level is written. 0, or -1 when a block could not
    // be written.
    int Finish();
    // Writes the selected sections and closes the file, which completes it.
    // Finishes first when Finish was not called. 0, or -1 when anything
    // failed: then a new file is not made and an append is undone.
    int WriteFileSections(const SdfSectionFlags& flags);
    // WriteFileSections, then stops the pipeline.
    int WriteAndClose(const SdfSectionFlags& flags);
    // The threads encoding, from the first buffer on (0 before).
    int ThreadCount() const;
    // After a failure: the system's reason of the first failed open, write
    // or rename of the file ("No space left on device"), for the line of
    // its own that a failure message gives it; empty when the system gave
    // none. Kept until the next Open.
    QString FailureReason() const;

private:
    bool DefinitionsFit() const;
    void DropWriter();
    void StartWorkers();
    void HandOverBuffer();
    void Publish();
    void Drain();
    void Teardown();

    QString fileName;
    int sampleBytes = 0;
    bool timestamped = false;
    quint64 sampleCount = 0;
    const SdfSignalDefinitions* definitions = nullptr;
    const SdfFileInfo* fileInfo = nullptr;
    const SdfListSection* listSection = nullptr;
    bool finished = false;
    QString failureReason;  // the writer's, once it is gone

    std::unique_ptr<SdfFileWriter> writer;
    std::unique_ptr<SamplesBufferPool> samplesPool;
    std::unique_ptr<SamplesBuffer> firstBuffer;  // until the threads start
    SamplesBuffer* currentBuffer = nullptr;
    int currentIndex = -1;
    std::unique_ptr<SdfSampleLayout> layout;
    std::vector<SdfSignalEncoder> encoders;  // in definition order
    std::unique_ptr<SdfSampleWorkers> workers;
};
