// One recheck of the units' states: asks every unit of a list, one after
// the other, for its init state (HDrune::CheckState) and announces each
// unit whose state text or up flag (its cards' colour) changed with a
// state-changed action and a session rebuild; a unit that could not be
// asked, and so now shows "?", gets the state-changed action alone. Built on the queue worker's stack for one
// recheck; touches no widget.
#pragma once

#include "halvern/HAction.h"

#include <QList>
#include <QMutex>
#include <QObject>

class HalvernCfg;
class HDrune;

class HDrunesCheckState : public QObject
{
    Q_OBJECT
public:
    // The units are asked on port of their address; 0 is their management
    // port (HDrune::ManagementPort).
    explicit HDrunesCheckState(HalvernCfg* project, QObject* parent = nullptr, quint32 port = 0);

    // Checks the units in list order and returns their merged errors;
    // running receives the running flag of the last unit checked (untouched
    // for an empty list). With wait, each unit is asked until it is up
    // (the just-started probe server).
    ZarRes CheckStates(const QList<HDrune*>& drunes, bool wait, bool* running);
    void CheckDrune(HDrune* drune, bool wait, bool* running, ZarRes& overall);
    // With rebuildSessions, the capture's sessions are built anew from the
    // unit's sessions as just read.
    void EmitStateChanged(HDrune* drune, bool rebuildSessions = true);

Q_SIGNALS:
    void Action(HAction* action);

private:
    HalvernCfg* project;
    quint32 port;
    QMutex mutex;
    HActionEmit emitter;
    QList<HDrune*> changed;
    // Units whose check failed and whose state text changed with it.
    QList<HDrune*> lost;
};
