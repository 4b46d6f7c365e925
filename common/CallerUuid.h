// How a program started for one caller (by Halvern, or by a host mediator on
// Halvern's behalf) tells that caller's calls from anybody else's: the caller
// names the uuid the program was started with in the gRPC metadata of every
// call.
#pragma once

#include <QString>
#include <QUuid>

class QProcessEnvironment;

namespace CallerUuid {

// The metadata key (gRPC keys are lower-case).
constexpr const char* Key = "console-uuid";

// True when the whole value is the expected uuid: its 36 characters, in
// either letter case, alone or in a pair of braces, with blanks around
// ignored. Anything more (a second uuid, a further character) or less is
// refused; a null expected uuid accepts nobody.
bool Matches(const QUuid& expected, const QString& value);

// How the suite's own programs hand the uuid to a program they start: in its
// environment, which only the same user reads (/proc/PID/environ), never on
// its command line, which every account of the machine reads. The option
// of the command line (-python_uuid:, --console_uuid) then only names the
// local socket that the started program reports its port to, a name that is
// no secret (the socket is listed where every account sees it); given alone,
// as a program from outside the suite may start it, the option's uuid is
// also the one its callers name.
constexpr const char* HandOverVariable = "ZAR_CALLER_UUID";
// Set (to "1") beside it by a host mediator that starts the program for
// callers on other machines: it then serves beyond this machine's loopback
// address (the uuid check stays, and a caller on this machine must still be
// the user the program runs as).
constexpr const char* OtherMachinesVariable = "ZAR_SERVE_OTHER_MACHINES";

struct HandOver
{
    // Whether the starter handed a uuid over.
    bool given = false;
    // The uuid; null when the text handed over is none (nobody is served).
    QUuid uuid;
    // The starter asked for callers on other machines.
    bool otherMachines = false;
};

// Takes what the starter handed over out of this process's environment, so
// that the programs this one starts in turn do not inherit it.
HandOver TakeHandedOver();
// Puts the uuid (and, for a start for other machines, the mark) into the
// environment of a program to be started.
void HandTo(QProcessEnvironment& environment, const QUuid& uuid, bool otherMachines = false);

}  // namespace CallerUuid
