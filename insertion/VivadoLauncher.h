// Where Vivado's launcher lives and how it is started.
//
// The setting "Vivado/Path" names the folder that holds the launcher. On
// Windows that is Vivado's start batch file vivado.bat, started through the
// command interpreter. On Linux the launcher is a shell script: the same
// name vivado.bat is looked for first (a wrapper the user or a stand-in
// placed there), then vivado, the script that a Vivado installation has in
// its bin folder; either is started directly.
#pragma once

#include <QString>
#include <QStringList>

class QProcess;

namespace VivadoLauncher {

// The launcher in that folder (the name looked for when none exists).
QString ExecutablePath(const QString& folder);
// The launcher in the folder of the setting "Vivado/Path".
QString ExecutablePath();

// Starts the launcher with these arguments, each passed as it is.
void Start(QProcess& process, const QString& executable, const QStringList& arguments);

}  // namespace VivadoLauncher
