#include "HDrunesCheckState.h"

#include "HDruneActions.h"

#include "halvern/HCaptureActions.h"
#include "halvern/HalvernCfg.h"

HDrunesCheckState::HDrunesCheckState(HalvernCfg* project, QObject* parent, quint32 port)
    : QObject(parent), project(project), port(port != 0 ? port : HDrune::ManagementPort())
{
    connect(&emitter, &HActionEmit::Action, this, &HDrunesCheckState::Action);
}

ZarRes HDrunesCheckState::CheckStates(const QList<HDrune*>& drunes, bool wait, bool* running)
{
    ZarRes overall;
    for (HDrune* drune : drunes)
        CheckDrune(drune, wait, running, overall);
    for (HDrune* drune : qAsConst(changed)) {
        // A probe server that runs without a probe answers with an empty
        // text; say so on its card.
        if (project->IsProbeMode() && !drune->Up() && drune->StateText().isEmpty())
            drune->SetStateText(QStringLiteral("Probe not found."));
        EmitStateChanged(drune);
    }
    // A unit that answered before and cannot be asked now is gone: its card
    // says so. Its sessions stay as they are, as nothing new was read.
    for (HDrune* drune : qAsConst(lost))
        EmitStateChanged(drune, false);
    return overall;
}

void HDrunesCheckState::CheckDrune(HDrune* drune, bool wait, bool* running, ZarRes& overall)
{
    const QString before = drune->StateText();
    const bool upBefore = drune->Up();
    bool up = upBefore;
    ZarRes res = drune->CheckState(project, drune->Address(), wait, &up, port);
    if (running)
        *running = up;
    // What a card shows is the text and, in its colour, whether the unit is
    // up: a change of either is announced, so that every card of the unit
    // shows the same ("?" of a unit never reached turns red everywhere).
    const bool shownChanged = drune->StateText() != before || drune->Up() != upBefore;
    QMutexLocker lock(&mutex);
    if (res.HasError()) {
        overall.AddMessages(res);
        // A unit that could not be asked is announced only when that changed
        // what it showed; a refused login is an answer, which its card and
        // dots show.
        if (!res.HasCode(HDrune::ErrLoginRefused)) {
            if (shownChanged)
                lost.append(drune);
            return;
        }
    }
    if (shownChanged)
        changed.append(drune);
}

void HDrunesCheckState::EmitStateChanged(HDrune* drune, bool rebuildSessions)
{
    auto* stateChanged = new HDruneActionStateChanged(drune->Address(), drune->Up());
    stateChanged->SetRunInGuiThread(true);
    emitter.EmitAction(stateChanged, false);
    if (!rebuildSessions)
        return;
    auto* sessions = new HCaptureAction;
    sessions->createSessions = true;
    sessions->SetRunInGuiThread(true);
    emitter.EmitAction(sessions, false);
}
