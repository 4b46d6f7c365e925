// The project values that the generation writes into HDL, Tcl and file
// names, checked before it uses them: a project file or a script may carry
// anything. The instance name must be an HDL identifier, the part one of
// the device database, the transceiver type one the generation knows.
#pragma once

#include <QString>
#include <QStringList>

class CfgDBCoreInsertion;
class FpgaFamilyList;

// [A-Za-z][A-Za-z0-9_]*
bool IsIpInstanceName(const QString& name);
// GTP, GTX, GTH, GTY, GTYP, GTM.
QStringList KnownMgtTypes();

// 0 when the values can be used; otherwise the code and, in message, what
// is wrong: 0x8003041c (no instance name), 0x80030504 (an instance name
// that is not an identifier), 0x80010005 (a part the database does not
// hold for the family), 0x80010601 (an unknown transceiver type).
int CheckGenerationInputs(const CfgDBCoreInsertion& coreInsertion, const FpgaFamilyList& database, QString* message);
