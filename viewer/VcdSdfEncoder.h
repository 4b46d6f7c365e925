// The VCD import's end of the signal database encoder. The reader hands
// over batches of one signal's (time, value) samples, signals in any order;
// the input-signal front end of sdf/ (InputSignalsEncoder) runs the
// encoding chain on its own threads. This front adds what the import needs
// beside it: the batch interface of the reader, and a file that is only
// put in place by Finish (an encoder deleted before, as after an abort or a
// refused text, discards it).
//
//     VcdSdfEncoder encoder;
//     encoder.SetFileName(path); encoder.SetSignalDefinitions(&defs);
//     encoder.SetFileInfo(&info);
//     if (encoder.Open() != 0) ...
//     encoder.AddSamples(id, values, times, n);   // per batch
//     encoder.Drain();                            // all handed over is encoded
//     info.nrOfSamples = ...;
//     encoder.Finish(flags);                      // sections, close
#pragma once

#include <QString>

#include <memory>

class InputSignalsEncoder;
class SdfSignalDefinitions;
struct SdfFileInfo;
struct SdfSectionFlags;

class VcdSdfEncoder
{
public:
    VcdSdfEncoder();
    ~VcdSdfEncoder();
    VcdSdfEncoder(const VcdSdfEncoder&) = delete;
    VcdSdfEncoder& operator=(const VcdSdfEncoder&) = delete;

    void SetFileName(const QString& name) { fileName = name; }
    // Not owned; both must outlive the encoder's work.
    void SetSignalDefinitions(const SdfSignalDefinitions* definitions) { signalDefinitions = definitions; }
    void SetFileInfo(const SdfFileInfo* info) { fileInfo = info; }

    // Creates a new file (never appends). 0, or -1 when it cannot be made.
    int Open();
    // n samples of one signal: values back to back, (width + 7) / 8 bytes
    // each, and their times, rising. 0, or -1 when the signal is unknown or
    // the encoder is not open.
    int AddSamples(int signalId, const uchar* values, const quint64* times, int n);
    // Returns once the chain has encoded every sample handed over. 0, or -1
    // when a block could not be written.
    int Drain();
    // Writes the closing sections and closes the file. 0, or -1.
    int Finish(const SdfSectionFlags& flags);

private:
    QString fileName;
    const SdfSignalDefinitions* signalDefinitions = nullptr;
    const SdfFileInfo* fileInfo = nullptr;
    std::unique_ptr<InputSignalsEncoder> encoder;
};
