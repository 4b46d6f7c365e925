// The preparation of a run: pending captures, cross-triggering roles,
// configuration and the start order (every other unit first, the master
// last).

#include "HCapture.h"
#include "HCaptureFsm.h"
#include "HDruneIntf.h"
#include "HSession.h"
#include "HTrigger.h"
#include "HalvernCfg.h"

#include "debugging/UnitCaptureState.h"

#include <QThread>

int HCaptureFsm::NrOfCaptureUnits() const
{
    int count = 0;
    for (const HSession* session : Sessions()->Items())
        count += session->CaptureUnits().size();
    return count;
}

ZarRes HCaptureFsm::CheckPendingCaptures(int& counter, int total)
{
    ZarRes res;
    for (HSession* session : Sessions()->Items()) {
        Q_EMIT Log(UnitText(QStringLiteral("Checking for pending captures on %1 '%2', IP '%3', slot %4, connector %5."),
                            session));
        for (HCaptureUnit* unit : session->CaptureUnits()) {
            res.AddMessages(CheckPendingCapture(session->DruneIntf(), session, unit));
            if (res.HasError())
                break;
            Step(counter, total);
        }
    }
    return res;
}

ZarRes HCaptureFsm::CheckPendingCapture(HDruneIntf* intf, const HSession* session, HCaptureUnit* unit)
{
    ZarRes res;
    res.AddMessages(intf->SelectCaptureUnit(unit->Name()));
    bool stopSent = false;
    // A unit that keeps its capture after the stop must not hold the
    // preparation for ever: after the stop it is read 100 ms apart, a
    // bounded number of times.
    for (int readsAfterStop = 0;; ++readsAfterStop) {
        QString state;
        res.AddMessages(intf->GetCaptureState(state));
        if (res.HasError())
            return res;
        // A capture the client did not receive (it lost its unit) is no
        // longer followed there: nothing is pending in the client.
        if (state == QLatin1String("-") || state.contains(QLatin1String("aborted")) ||
            state.contains(QLatin1String("Done")) || state.startsWith(CaptureNotReceivedStatus))
            return res;
        if (!stopSent) {
            Q_EMIT Log(UnitText(QStringLiteral("Aborting capture on %1 '%2', IP '%3', slot %4, connector %5."), session),
                       ZarLog::Warning);
            res.AddMessages(intf->StopCapture(unit->Name()));
            stopSent = true;
            continue;
        }
        if (readsAfterStop >= MaxPendingReads) {
            res.AddEntry(ErrCapturePending,
                         QStringLiteral("The capture on capture unit '%1' did not stop (state '%2').")
                             .arg(unit->Name(), state),
                         ZarRes::SevError);
            return res;
        }
        QThread::msleep(100);
    }
}

void HCaptureFsm::AssignCrossTriggering()
{
    QList<HCaptureUnit*> triggerUnits;
    QList<HCaptureUnit*> otherUnits;
    cfg->SplitCaptureUnits(triggerUnits, otherUnits);
    for (const HDrune* drune : cfg->Drunes().All()) {
        for (const HIp* ip : drune->Ips().Items()) {
            for (HCaptureUnit* unit : ip->CaptureUnits()) {
                if (triggerUnits.contains(unit))
                    unit->SetCrossTriggering(Master);
                else if (otherUnits.contains(unit))
                    unit->SetCrossTriggering(Slave);
                else
                    unit->SetCrossTriggering(Bypass);
            }
        }
    }
}

ZarRes HCaptureFsm::ConfigureCaptureUnits(int& counter, int total)
{
    ZarRes res;
    for (HSession* session : Sessions()->Items()) {
        Q_EMIT Log(UnitText(QStringLiteral("On %1 '%2', selected IP '%3' on slot %4, connector %5."), session));
        for (HCaptureUnit* unit : session->CaptureUnits()) {
            Q_EMIT Log(QStringLiteral("Configuring capture unit '%1'...").arg(unit->Name()));
            res.AddMessages(ConfigureCaptureUnit(session->DruneIntf(), unit));
            Step(counter, total);
        }
    }
    return res;
}

ZarRes HCaptureFsm::ConfigureCaptureUnit(HDruneIntf* intf, HCaptureUnit* unit)
{
    ZarRes res;
    res.AddMessages(intf->SelectCaptureUnit(unit->Name()));
    if (!res.HasError())
        res.AddMessages(ConfigureTriggers(intf, unit));
    if (!res.HasError())
        res.AddMessages(ConfigureCaptureSettings(intf, unit));
    // The unit client keeps the raw captures only: the fusion builds the
    // wave file.
    if (!res.HasError())
        res.AddMessages(intf->SetDisableWaveEncoding(unit->Name(), true));
    return res;
}

ZarRes HCaptureFsm::ConfigureTriggers(HDruneIntf* intf, HCaptureUnit* unit)
{
    ZarRes res;
    res.AddMessages(intf->RemoveAllTriggers());
    if (!res.HasError() && unit->HasTriggerSignals()) {
        QList<HSignal*> signalList;
        unit->TriggerSignals(signalList);
        res.AddMessages(intf->SelectTriggerEquation(0, triggerEquation));
        for (const HSignal* signal : signalList) {
            if (res.HasError())
                break;
            const Trigger* trigger = signal->GetTrigger();
            if (!trigger->Enabled())
                continue;
            res.AddMessages(intf->AddTrigger(signal->Name()));
            if (!res.HasError())
                res.AddMessages(intf->SetTriggerRadix(signal->Name(), quint32(RadixFromText(trigger->Value1Radix())),
                                                      quint32(RadixFromText(trigger->Value2Radix()))));
            if (!res.HasError())
                res.AddMessages(intf->SetTriggerOperation(signal->Name(), quint32(trigger->Operation()),
                                                          trigger->Value1(), trigger->Value2()));
        }
    }
    if (!res.HasError())
        res.AddMessages(intf->SetCrossTriggeringType(quint32(unit->CrossTriggering())));
    return res;
}

ZarRes HCaptureFsm::ConfigureCaptureSettings(HDruneIntf* intf, HCaptureUnit* unit)
{
    ZarRes res;
    if (const HDataGroup* group = unit->FirstSelectedDataGroup())
        intf->SelectDataGroup(group->Name());
    res.AddMessages(intf->SetNumberOfCaptures(unit->Name(), quint32(nrOfCaptures)));
    qint64 samples = 0;
    if (!res.HasError()) {
        samples = SamplesPerCapture(unit->SamplingFrequency(), captureLengthInNs);
        res.AddMessages(intf->SetSamplesPerCapture(unit->Name(), quint64(samples)));
    }
    captureMetrics[unit] = CaptureMetrics{nrOfCaptures, quint64(samples)};
    if (!res.HasError())
        res.AddMessages(intf->SetTriggerPosition(unit->Name(), quint64(triggerPosition) * quint64(samples) / 100));
    return res;
}

ZarRes HCaptureFsm::StartCaptureUnits(bool immediate, int& counter, int total)
{
    ZarRes res;
    masterSession = nullptr;
    masterCaptureUnit = nullptr;
    for (HSession* session : Sessions()->Items()) {
        Q_EMIT Log(UnitText(QStringLiteral("On %1 '%2', selected IP '%3' on slot %4, connector %5."), session));
        QList<HCaptureUnit*> startList;
        for (HCaptureUnit* unit : session->CaptureUnits()) {
            if (unit->IsCrossTriggeringMaster()) {
                masterSession = session;
                masterCaptureUnit = unit;
            } else {
                Q_EMIT Log(QStringLiteral("Starting capture unit '%1'...").arg(unit->Name()));
                startList.append(unit);
            }
            Step(counter, total);
        }
        res.AddMessages(StartSessionCaptureUnits(session->DruneIntf(), startList));
    }
    if (masterSession && masterCaptureUnit) {
        Q_EMIT Log(QStringLiteral("Starting capture unit '%1'...").arg(masterCaptureUnit->Name()));
        HDruneIntf* intf = masterSession->DruneIntf();
        ZarRes masterRes;
        masterRes.AddMessages(intf->SelectCaptureUnit(masterCaptureUnit->Name()));
        if (!masterRes.HasError())
            masterRes.AddMessages(StartCaptureUnit(intf, masterCaptureUnit, immediate));
        res.AddMessages(masterRes);
    }
    return res;
}

ZarRes HCaptureFsm::StartSessionCaptureUnits(HDruneIntf* intf, const QList<HCaptureUnit*>& units)
{
    ZarRes res;
    QStringList names;
    for (HCaptureUnit* unit : units) {
        if (unit->CrossTriggering() == PassThrough || unit->CrossTriggering() == Bypass) {
            res.AddMessages(intf->ConfigureCapture(unit->Name()));
        } else {
            runningCaptureUnits.append(unit);
            names.append(unit->Name());
        }
    }
    res.AddMessages(intf->StartCaptureMulti(names, false));
    return res;
}

ZarRes HCaptureFsm::StartCaptureUnit(HDruneIntf* intf, HCaptureUnit* unit, bool forced)
{
    aborted = false;
    if (unit->CrossTriggering() == PassThrough || unit->CrossTriggering() == Bypass)
        return intf->ConfigureCapture(unit->Name());
    runningCaptureUnits.append(unit);
    return intf->StartCapture(unit->Name(), forced);
}

void HCaptureFsm::MoveMasterFirst()
{
    if (!masterSession || !masterCaptureUnit)
        return;
    const int at = runningCaptureUnits.indexOf(masterCaptureUnit);
    if (at <= 0)
        return;
    runningCaptureUnits.move(at, 0);
    masterSession->DruneIntf()->SelectCaptureUnit(masterCaptureUnit->Name());
}
