#include "VcdSdfEncoder.h"

#include "sdf/InputSignals.h"

VcdSdfEncoder::VcdSdfEncoder() = default;

// An encoder that was not finished tears the chain down after it has taken
// what it was given, and the new file is discarded.
VcdSdfEncoder::~VcdSdfEncoder() = default;

int VcdSdfEncoder::Open()
{
    if (encoder || !signalDefinitions || !fileInfo)
        return -1;
    encoder.reset(new InputSignalsEncoder);
    if (encoder->Open(fileName, signalDefinitions, fileInfo) != 0) {
        encoder.reset();
        return -1;
    }
    return 0;
}

int VcdSdfEncoder::AddSamples(int signalId, const uchar* values, const quint64* times, int n)
{
    if (!encoder)
        return -1;
    return encoder->AddValues(signalId, times, values, n);
}

int VcdSdfEncoder::Drain()
{
    return encoder ? encoder->Finish() : -1;
}

int VcdSdfEncoder::Finish(const SdfSectionFlags& flags)
{
    if (!encoder)
        return -1;
    const int result = encoder->WriteAndClose(flags);
    encoder.reset();
    return result;
}
