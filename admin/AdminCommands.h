// Sends one unit command on behalf of a view and waits for it (at most
// 5000 ms): the command leaves through the view's own DcCmdSignal, so it
// reaches the unit interface the way every other command of the view does.
// From a worker thread the wait blocks that thread; on the GUI thread pass
// eventLoop so that events are served meanwhile.
#pragma once

#include "common/ZarRes.h"
#include "unitclient/DcCmd.h"
#include "unitclient/DcCmdEmit.h"

namespace AdminCommands {

template <typename Sender>
ZarRes SendAndWait(Sender* sender, void (Sender::*signal)(DcCmd*), DcCmd* cmd, bool eventLoop = false)
{
    DcCmdEmit emitter;
    QObject::connect(&emitter, &DcCmdEmit::DcCmdSignal, sender, signal);
    ZarRes res;
    cmd->result = &res;
    emitter.Emit(cmd, true, eventLoop);
    return res;
}

}  // namespace AdminCommands
