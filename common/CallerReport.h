// How a program started by a host mediator tells the mediator which of its
// connections are its caller's. The mediator ends a started program once
// nobody uses it, and anyone who reaches the program's port can open a TCP
// connection there and keep it: only connections on which a call passed
// the program's own check (the caller's uuid and, on this machine, the
// socket's owner) show that the caller still uses it. The mediator hands
// the program the writing end of a pipe of their own; the program writes
// there the gRPC peer ("ipv4:127.0.0.1:4711") of each connection whose call
// it served, once per connection (a later connection from the same port
// is told again), one line each.
#pragma once

#include "common/CheckedService.h"

namespace CallerReport {

// The variable that names the pipe's descriptor in the started program's
// environment.
constexpr const char* Variable = "ZAR_CALLER_REPORT_FD";

// Takes the descriptor out of this process's environment, as
// CallerUuid::TakeHandedOver takes the uuid, and keeps it from the programs
// this one starts (close-on-exec). A value that names no pipe of this
// process is left alone: nothing is reported then.
void TakeHandedOver();

// Whether a descriptor was handed over and taken.
bool Given();

// The check, and each call it serves tells the mediator its peer (once per
// peer; a write that the pipe does not take now is tried again at the next
// call). Without a descriptor handed over, the check itself.
CallCheck Reporting(CallCheck check);

}  // namespace CallerReport
