// How a program started for one caller (by Halvern, or by a host mediator on
// Halvern's behalf) tells that caller's calls from anybody else's: the caller
// names the uuid the program was started with in the gRPC metadata of every
// call.
#pragma once

#include <QString>
#include <QUuid>

namespace CallerUuid {

// The metadata key (gRPC keys are lower-case).
constexpr const char* Key = "console-uuid";

// True when the whole value is the expected uuid: its 36 characters, in
// either letter case, alone or in a pair of braces, with blanks around
// ignored. Anything more (a second uuid, a further character) or less is
// refused; a null expected uuid accepts nobody.
bool Matches(const QUuid& expected, const QString& value);

}  // namespace CallerUuid
