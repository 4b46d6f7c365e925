#include "PollIbert.h"

#include "AdminCommands.h"

#include "unitclient/DcCfg.h"
#include "unitclient/DcCmd.h"
#include "unitclient/DcCmdEmit.h"
#include "unitclient/DsCmd.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

PollIbert::PollIbert(QObject* parent) : QObject(parent)
{
}

PollIbert::~PollIbert()
{
    stop = true;
    // The running cycle's command passes through this thread on its way to
    // the unit, so events are served while waiting for it.
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(1);
    }
}

void PollIbert::Start()
{
    if (!future.isFinished())
        return;
    future = QtConcurrent::run([this] { Run(); });
}

void PollIbert::Run()
{
    while (!stop) {
        QElapsedTimer cycle;
        cycle.start();
        PollOnce();
        // One cycle per period; a slow poll is followed by the next at once.
        // Slept in steps so that a stop does not wait a whole period.
        while (!stop && cycle.elapsed() < periodMs)
            QThread::msleep(qMin<qint64>(20, periodMs - cycle.elapsed()));
    }
    stop = false;
}

void PollIbert::PollOnce()
{
    QList<DsIbertState> states;
    auto* cmd = new DcCmdIbert;
    cmd->link = link;
    cmd->state = std::make_unique<DsCmdIbertState>();
    cmd->state->linkUuid = link ? link->uuid : 0;
    cmd->states.SetTarget(&states);
    AdminCommands::SendAndWait(this, &PollIbert::DcCmdSignal, cmd);
    // A failed poll shows nothing; the next cycle runs as usual.
    for (int i = 0; i < states.size(); ++i) {
        const DsIbertState& state = states.at(i);
        Q_EMIT UpdateIbert(i, state.locked, state.bits, state.errors, state.bitErrorRate);
    }
}
