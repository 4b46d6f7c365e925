// Captures of the stand-in unit: every capture unit of a logical unit keeps
// its capture configuration (the document and the unit-side record, kept in
// the storage across restarts), samples the stand-in's own design
// (StandinDesign.h) by the document's trigger and qualification equations,
// runs through the unit's capture states on a thread of its own, and writes
// the raw capture files and the signal database of each run.
#pragma once

#include "StandinState.h"
#include "StandinTrigger.h"

#include <QDateTime>
#include <QJsonObject>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

class EncodeRawSamples;

class StandinCaptures
{
public:
    explicit StandinCaptures(StandinState& state);
    // Stops every run and waits for it.
    ~StandinCaptures();

    // Each returns 0, or the code of the refusal with a detail text.
    quint32 SetConfig(quint32 logicalUnit, quint32 index, const std::string& document,
                      const dmtGrpc::CaptureConfig& config, QString& detail);
    quint32 GetConfig(quint32 logicalUnit, quint32 index, dmtGrpc::GetCaptureConfigReply& reply);
    quint32 StartStop(quint32 logicalUnit, const std::vector<quint32>& indexes, bool start, bool forced, bool stop,
                      QString& detail);
    quint32 State(quint32 logicalUnit, quint32 index, dmtGrpc::CaptureStateReply& reply, QString& detail);
    quint32 Ranges(const dmtGrpc::CaptureRangesRequest& request, dmtGrpc::CaptureRangesReply& reply);
    quint32 Download(quint32 logicalUnit, quint32 index, bool start, bool stop, QString& detail);
    quint32 StopEncoding(quint32 logicalUnit, quint32 index);
    quint32 Delete(quint32 logicalUnit, quint32 index, bool updateSdf);

    using Settings = StandinTrigger::Settings;

private:
    struct Unit;
    using Key = std::pair<quint32, quint32>;

    // The capture unit of the configuration and its capture memory in
    // bytes; false when the logical unit or the capture unit does not exist.
    bool Exists(quint32 logicalUnit, quint32 index, quint64* memoryBytes);
    // The unit path of the folder a capture of the logical unit goes to:
    // the IP's capture data folder, the session's folder and the base name
    // of the project file the client sent for the logical unit (where
    // Halvern's fusion looks for the raw captures); "HOME/captures/lu<n>"
    // while no project was sent.
    QString OutputFolder(quint32 logicalUnit);
    Unit& UnitOf(const Key& key);
    // The session of the logical unit was released: a run still capturing
    // or waiting for a trigger is stopped (the captures it made are kept),
    // one waiting for its manual download is transferred and encoded as if
    // the download had been asked for, so that nothing stays pending that
    // nobody will come back for and the unit is free for the next holder.
    // Called under the state's lock; takes only the captures' own.
    void Release(quint32 logicalUnit);
    void ReloadFaults();
    // The faults of the configuration or of the faults file, replacing the
    // ones in force.
    void ApplyFaults(const QJsonObject& faults);
    void Persist(const Unit& unit);
    void LoadStored();
    struct RunPlan;
    // A run: capturing (states 1 to 4), the manual download's wait, the
    // transfer into the raw files (5, 6) and the encoding (7, 8); each
    // phase returns false when the run ends there.
    void Run(Unit* unit, bool forced);
    bool Capture(Unit* unit, RunPlan& plan, bool forced);
    bool WaitForDownload(Unit* unit, const RunPlan& plan);
    bool Transfer(Unit* unit, RunPlan& plan);
    bool Encode(Unit* unit, RunPlan& plan);
    // Waits up to ms, or until the unit is told to stop; false once the
    // stand-in shuts down.
    bool Pause(Unit* unit, int ms);
    // In the state the faults name for holding, waits until the unit is told
    // to stop; false once the stand-in shuts down.
    bool HoldIfAsked(Unit* unit, quint32 state);
    void SetState(Unit* unit, quint32 state);

    StandinState& s;
    std::mutex m;
    std::condition_variable wake;
    std::map<Key, std::unique_ptr<Unit>> units;
    bool shuttingDown = false;
    int stepMs = 100;
    quint32 seed = 0;

    // Faults for tests, from the configuration's "captureFaults" and the
    // storage's "capture-faults.json" (read again when it changes).
    std::set<quint32> refuseConfig;
    int failStateReads = 0;
    int failStarts = 0;
    int failDownloads = 0;
    quint32 holdInState = 0;  // 0: no hold
    qint64 faultsFileTime = -1;  // its modification time in ns, once read
};
