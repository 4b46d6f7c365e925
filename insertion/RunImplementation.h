// The implementation run that may follow a netlist insertion: resets the
// run the user chose on the "Implement design" row, launches it up to
// routing or up to the bitstream in the linked Vivado, and polls its status
// once a second until it completes, fails or is cancelled. Reports on
// progress item 24.
//
// Used from the insertion run's thread. Cancel is called by that thread
// while it processes events inside the wait, possibly while a Vivado
// command of this step is still waiting for its reply under the Vivado
// interface's lock; so Cancel only sets the flag, and the run sends
// "reset_run" itself once the command in progress has returned.
#pragma once

#include "ipgen/IpInsertBase.h"

class CfgDBImplementation;
class VivadoIntf;

namespace IpInsertItem {
constexpr int Implementation = 24;
}

class RunImplementation : public IpInsertBase
{
    Q_OBJECT
public:
    // Both borrowed; they must outlive the step.
    RunImplementation(CfgDBImplementation* implementation, VivadoIntf* vivado, QObject* parent = nullptr);

    // 0 at once when implementation is not enabled; else 0 on completion or
    // on a cancel between commands, or the code of the failed command, or
    // 0x8003050e for a status holding "ERROR".
    quint32 Run();
    // Sets the cancel flag; a run in progress resets the Vivado run at its
    // next step (at most about a second later).
    void Cancel(bool cancel);

    // The machine's ideal thread count used for the launch; 0 (the default)
    // asks the machine.
    void SetIdealThreadCount(unsigned count) { idealThreads = count; }

    // "launch_runs impl_1 -to_step write_bitstream -jobs 8"; a run name that Tcl
    // would cut or substitute goes in braces, so that it stays one word.
    static QString LaunchCommand(const QString& run, bool bitstream, unsigned threads);
    // Whether a (changed) status ends the wait successfully.
    static bool IsCompleteStatus(const QString& status, bool bitstream);

private:
    quint32 WaitForRun();
    // Sends "reset_run" once, after a cancel seen while the Vivado run may
    // be in progress.
    void ResetAfterCancel();
    int Send(const QString& command, QString* reply);

    CfgDBImplementation* implementation;
    VivadoIntf* vivado;
    QString run;
    unsigned idealThreads = 0;
    bool running = false;
    bool cancel = false;
    bool launched = false;
};
