// libFuzzer target: every input is the stand-in unit's SetCaptureConfig
// request as it arrives (protobuf), taken as the unit takes it: the
// capture configuration document read, the probes mapped to the row, the
// capture sized against the capture memory, and the trigger equation
// evaluated on the first samples.
#include "ConfigFuzzSupport.h"

#include "standins/unit/StandinTrigger.h"

#include "DmtGrpc.pb.h"

#include <cstdint>

namespace {

// What the stand-in gives one run at most.
constexpr quint64 Room = quint64(256) * 1024 * 1024;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ConfigFuzzInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dmtGrpc::SetCaptureConfigRequest request;
    if (size > (4u << 20) || !request.ParseFromArray(data, int(size)))
        return 0;
    const QByteArray document(request.document().data(), int(request.document().size()));
    StandinTrigger::Settings settings;
    QString error;
    if (!StandinTrigger::ParseDocument(document, settings, error))
        return 0;
    const StandinTrigger::ProbeMap map(request.config());
    quint64 captureBytes = 0;
    if (map.probes.empty() ||
        !StandinTrigger::CaptureBytesWithin(map, request.config().datapadding(), settings.samplesPerCapture, Room,
                                            &captureBytes))
        return 0;
    std::vector<quint64> before;
    std::vector<quint64> now;
    map.Values(0, 0, before);
    for (quint64 t = 1; t < 4; ++t) {
        map.Values(t, 0, now);
        StandinTrigger::EquationHolds(map, now, before, settings.trigger);
        StandinTrigger::EquationHolds(map, now, before, settings.qualification);
        before.swap(now);
    }
    return 0;
}
